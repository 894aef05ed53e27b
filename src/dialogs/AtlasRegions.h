// Where everything lies in the background atlas (atlas pixels; Rect is
// left, top, right exclusive, bottom exclusive): the one list the main
// window, the dialogs, the best-score board and the atlas generator share.
#pragma once

#include "platform/Bitmap.h"

namespace atlas {

constexpr plat::Rect Region(int x, int y, int w, int h) {
  return {x, y, x + w, y + h};
}

// Beat button faces: raised face in the left 100 columns, pressed in the right.
constexpr plat::Rect kLeftButtonFaces = Region(8, 8, 200, 82);
constexpr plat::Rect kRightButtonFaces = Region(8, 90, 200, 82);
constexpr int kButtonFaceWidth = 100;

// Button labels, 80 x 70, black on white.
constexpr plat::Rect kStartLabel = Region(8, 172, 80, 70);     // 始める
constexpr plat::Rect kEndLabel = Region(8, 242, 80, 70);       // 終わる
constexpr plat::Rect kNextPairLabel = Region(208, 8, 80, 70);  // 次の組
constexpr plat::Rect kDecideLabel = Region(208, 78, 80, 70);   // 決定
// The play labels lie under the beat buttons in the backdrop's button area.
constexpr plat::Rect kLeftPlayLabel = Region(423, 320, 80, 70);
constexpr plat::Rect kRightPlayLabel = Region(525, 320, 80, 70);

// Words and signs, black on white.
constexpr plat::Rect kTitleCaption = Region(88, 172, 180, 52);  // 「始める」を / 押して下さい。
constexpr plat::Rect kSelectionCaption = Region(88, 224, 145, 25);  // 対戦相手は？
constexpr plat::Rect kPointsSign = Region(233, 224, 24, 25);        // 点
constexpr plat::Rect kNamePrompt = Region(88, 249, 180, 25);        // あなたの名前は？
constexpr plat::Rect kRecordLabel = Region(233, 274, 48, 25);       // 登録

// Level glyphs 初, 中, 上 for levels 1..3, then 級 and 編; 29 x 29 each.
constexpr int kGlyphSize = 29;
constexpr plat::Rect LevelGlyph(int level) {
  return Region(59 + 29 * level, 274, 29, 29);
}
constexpr plat::Rect kGradeGlyph = Region(175, 274, 29, 29);  // 級
constexpr plat::Rect kPartGlyph = Region(204, 274, 29, 29);   // 編

// Digits 0..9, 24 x 25, in one column.
constexpr int kDigitWidth = 24;
constexpr int kDigitHeight = 25;
constexpr plat::Rect Digit(int d) {
  return Region(288, 8 + 25 * d, 24, 25);
}

// Tempo gauge cells, 24 x 8: 0 unlit, 1 yellow, 2 green, 3 red.
constexpr int kGaugeCellWidth = 24;
constexpr int kGaugeCellHeight = 8;
constexpr plat::Rect GaugeCell(int row) {
  return Region(288, 258 + 8 * row, 24, 8);
}

// The information panel's backdrop and the same panel with its frame.
constexpr plat::Rect kInfoPanel = Region(215, 325, 195, 71);
constexpr plat::Rect kInfoBoard = Region(214, 324, 197, 73);
// Backdrop under the score and the level glyph (inside the info panel).
constexpr plat::Rect kScoreBackdrop = Region(223, 365, 120, 25);
constexpr plat::Rect kLevelIconBackdrop = Region(223, 331, 29, 29);

// The best-score board.
constexpr plat::Rect kBestScoreBoard = Region(500, 58, 120, 250);
constexpr plat::Rect RankNumeral(int rank) {  // rank 1..9
  return Region(336, 35 + 25 * rank, 24, 21);
}
constexpr plat::Rect kRankTenNumeral = Region(320, 285, 40, 21);
constexpr plat::Rect NameLabel(int k) {  // entry 0..9
  return Region(362, 57 + 25 * k, 135, 25);
}

// Plain wood for the skinned dialogs (cut at the dialog's own size) and
// for the level message.
constexpr plat::Rect kMessageBoxSkin = Region(360, 60, 260, 180);
constexpr plat::Rect kLevelMessageFrame = Region(400, 54, 209, 85);

// Parts of the backdrop that are not cut: the views, the logo and the
// beat-button panels.
constexpr plat::Rect kLeftView = Region(8, 8, 304, 304);
constexpr plat::Rect kRightView = Region(320, 8, 304, 304);
constexpr plat::Rect kLeftButtonPanel = Region(423, 319, 100, 82);
constexpr plat::Rect kRightButtonPanel = Region(525, 319, 100, 82);
constexpr plat::Rect kTitleLogo = Region(8, 316, 196, 84);

}  // namespace atlas
