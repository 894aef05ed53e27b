// The board of rank numerals, scores and names, cut from the atlas.
#include "dialogs/BestScoreBoard.h"

#include <string>

#include "data/BestScoreTable.h"
#include "platform/Text.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"

namespace {

// Atlas regions.
constexpr int kDigitX = 288, kDigitY = 8, kDigitWidth = 24, kDigitHeight = 25;
constexpr int kNumeralHeight = 21;  // digits are shrunk to this for the board
constexpr int kRankNumeralX = 336, kRankNumeralY = 35, kRowPitch = 25;
constexpr int kRankTenX = 320, kRankTenY = 285, kRankTenWidth = 40, kRankTenSecondX = 17;
constexpr plat::Rect kBoard{500, 58, 500 + 120, 58 + 250};

// Score digits on the board: right-aligned in five places.
constexpr int kScorePlaces = 5;
constexpr int kDigitTop = 2;

// ANDs digit d, shrunk to width x 21, onto dest at (x, y).
void AndShrunkDigit(plat::Bitmap& dest, int x, int y, int width, const plat::Bitmap& art, int d) {
  dest.StretchBlt(x, y, width, kNumeralHeight, art, kDigitX, kDigitY + kRowPitch * d, kDigitWidth,
                  kDigitHeight, plat::Rop::SrcAnd);
}

}  // namespace

TBestScoreBoard::TBestScoreBoard(Parts parts) : parts_(std::move(parts)) {}

void TBestScoreBoard::ApplyPalette(plat::Bitmap& picture) {
  if (parts_.ApplyPalette) parts_.ApplyPalette(picture);
}

void TBestScoreBoard::PrepareBestScoreBoard() {
  if (!parts_.Atlas) return;
  plat::Bitmap& art = *parts_.Atlas;
  plat::Bitmap scratch(kDigitWidth, kNumeralHeight);
  ApplyPalette(scratch);
  for (int k = 1; k <= 9; ++k) {
    const int y = kRankNumeralY + kRowPitch * k;
    scratch.Blt(0, 0, kDigitWidth, kNumeralHeight, art, kRankNumeralX, y);
    AndShrunkDigit(scratch, 0, 0, kDigitWidth, art, k);
    art.Draw(kRankNumeralX, y, scratch);
  }
  // Ten is two digits drawn close enough to overlap.
  plat::Bitmap ten(kRankTenWidth, kNumeralHeight);
  ApplyPalette(ten);
  ten.Blt(0, 0, kRankTenWidth, kNumeralHeight, art, kRankTenX, kRankTenY);
  AndShrunkDigit(ten, 0, 0, kDigitWidth, art, 1);
  AndShrunkDigit(ten, kRankTenSecondX, 0, kDigitWidth, art, 0);
  art.Draw(kRankTenX, kRankTenY, ten);
}

void TBestScoreBoard::DrawBestScores(const TBestScoreTable& table) {
  if (parts_.Atlas && parts_.BoardImage) {
    const plat::Bitmap& art = *parts_.Atlas;
    plat::Bitmap& board = parts_.BoardImage->Picture();
    if (board.Width() != kBoard.Width() || board.Height() != kBoard.Height()) {
      board = plat::Bitmap(kBoard.Width(), kBoard.Height());
      ApplyPalette(board);
    }
    board.Blt(0, 0, kBoard.Width(), kBoard.Height(), art, kBoard.Left, kBoard.Top);
    for (size_t k = 0; k < table.Entries.size(); ++k) {
      // The score is the stored tenth with its last digit 0.
      const std::string text = std::to_string(table.Entries[k].ScoreDiv10) + "0";
      const int count = int(text.size());
      // Six digits (scores of 100000 and more) are narrowed to fit.
      const int step = count <= kScorePlaces ? kDigitWidth : kBoard.Width() / count;
      int x = kBoard.Width() - step;
      const int y = kRowPitch * int(k) + kDigitTop;
      for (int i = count - 1; i >= 0; --i) {
        AndShrunkDigit(board, x, y, step, art, text[size_t(i)] - '0');
        x -= step;
      }
    }
    parts_.BoardImage->Invalidate();
  }
  for (size_t k = 0; k < table.Entries.size(); ++k) {
    if (plat::Label* label = parts_.NameLabels[k]) {
      label->SetCaption(plat::SjisToUtf8(table.Entries[k].NameBytes()));
    }
  }
}
