// The board of rank numerals, scores and names, cut from the atlas.
#include "dialogs/BestScoreBoard.h"

#include <string>

#include "data/BestScoreTable.h"
#include "dialogs/AtlasRegions.h"
#include "platform/ShiftJis.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"

namespace {

constexpr plat::Rect kBoard = atlas::kBestScoreBoard;
// Digits are shrunk to the rank numerals' height for the board.
constexpr int kNumeralHeight = atlas::kRankTenNumeral.Bottom - atlas::kRankTenNumeral.Top;
// The second digit of ten, overlapping the first.
constexpr int kRankTenSecondX = 17;

// Board rows, and the score digits in them: right-aligned in five places.
constexpr int kRowPitch = 25;
constexpr int kScorePlaces = 5;
constexpr int kDigitTop = 2;

// ANDs digit d, shrunk to width x 21, onto dest at (x, y).
void AndShrunkDigit(plat::Bitmap& dest, int x, int y, int width, const plat::Bitmap& art, int d) {
  const plat::Rect digit = atlas::Digit(d);
  dest.StretchBlt(x, y, width, kNumeralHeight, art, digit.Left, digit.Top, digit.Width(),
                  digit.Height(), plat::Rop::SrcAnd);
}

}  // namespace

TBestScoreBoard::TBestScoreBoard(Parts parts) : parts_(std::move(parts)) {}

void TBestScoreBoard::ApplyPalette(plat::Bitmap& picture) {
  if (parts_.ApplyPalette) parts_.ApplyPalette(picture);
}

void TBestScoreBoard::PrepareBestScoreBoard() {
  if (!parts_.Atlas) return;
  plat::Bitmap& art = *parts_.Atlas;
  const int digitWidth = atlas::kDigitWidth;
  plat::Bitmap scratch(digitWidth, kNumeralHeight);
  ApplyPalette(scratch);
  for (int k = 1; k <= 9; ++k) {
    const plat::Rect numeral = atlas::RankNumeral(k);
    scratch.Blt(0, 0, numeral.Width(), numeral.Height(), art, numeral.Left, numeral.Top);
    AndShrunkDigit(scratch, 0, 0, digitWidth, art, k);
    art.Draw(numeral.Left, numeral.Top, scratch);
  }
  // Ten is two digits drawn close enough to overlap.
  const plat::Rect tenNumeral = atlas::kRankTenNumeral;
  plat::Bitmap ten(tenNumeral.Width(), tenNumeral.Height());
  ApplyPalette(ten);
  ten.Blt(0, 0, tenNumeral.Width(), tenNumeral.Height(), art, tenNumeral.Left, tenNumeral.Top);
  AndShrunkDigit(ten, 0, 0, digitWidth, art, 1);
  AndShrunkDigit(ten, kRankTenSecondX, 0, digitWidth, art, 0);
  art.Draw(tenNumeral.Left, tenNumeral.Top, ten);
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
      const int step = count <= kScorePlaces ? atlas::kDigitWidth : kBoard.Width() / count;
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
