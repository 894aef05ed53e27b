// The best-score table: its file image, loading, entering a new score with
// the name dialog, saving, and the board of rank numerals, names and
// digits cut from the atlas.
#include "dialogs/BestScores.h"

#include <algorithm>
#include <string>
#include <system_error>
#include <vector>

#include "dialogs/fGetName.h"
#include "platform/Files.h"
#include "platform/Text.h"
#include "platform/ui/Application.h"
#include "platform/ui/Form.h"
#include "platform/ui/Label.h"
#include "platform/ui/MessageBox.h"

namespace {

constexpr std::array<char, 4> kMagic = {'P', 'M', 'S', 'C'};
constexpr size_t kMagicSize = 4;
constexpr size_t kEntrySize = 11;

// ScoreDiv10 of a fresh table, best first; the names are AAA to JJJ.
constexpr std::array<uint16_t, 10> kDefaultBestScores = {3400, 3200, 3000, 2200, 2000,
                                                         1800, 1400, 250,  200,  150};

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

// --- the table ---

std::string TBestScoreEntry::NameBytes() const {
  const size_t length = std::min<size_t>(NameLength, Name.size());
  return std::string(Name.begin(), Name.begin() + std::ptrdiff_t(length));
}

std::array<uint8_t, kBestScoreFileSize> TBestScoreTable::ToBytes() const {
  std::array<uint8_t, kBestScoreFileSize> out{};
  std::copy(Magic.begin(), Magic.end(), out.begin());
  for (size_t k = 0; k < Entries.size(); ++k) {
    const TBestScoreEntry& e = Entries[k];
    uint8_t* p = out.data() + kMagicSize + kEntrySize * k;
    p[0] = uint8_t(e.ScoreDiv10 & 0xFF);
    p[1] = uint8_t(e.ScoreDiv10 >> 8);
    p[2] = e.NameLength;
    std::copy(e.Name.begin(), e.Name.end(), p + 3);
  }
  return out;
}

void TBestScoreTable::ReadBytes(std::span<const uint8_t> bytes) {
  std::array<uint8_t, kBestScoreFileSize> image = ToBytes();
  std::copy_n(bytes.begin(), std::min(bytes.size(), image.size()), image.begin());
  std::copy_n(image.begin(), kMagicSize, Magic.begin());
  for (size_t k = 0; k < Entries.size(); ++k) {
    TBestScoreEntry& e = Entries[k];
    const uint8_t* p = image.data() + kMagicSize + kEntrySize * k;
    e.ScoreDiv10 = uint16_t(p[0] | (p[1] << 8));
    e.NameLength = p[2];
    std::copy_n(p + 3, e.Name.size(), e.Name.begin());
  }
}

bool TBestScoreTable::HasMagic() const {
  return Magic == kMagic;
}

// --- the board ---

TBestScoreBoard::TBestScoreBoard(Parts parts) : parts_(std::move(parts)) {}

std::filesystem::path TBestScoreBoard::FilePath() const {
  return parts_.Folder / kBestScoreFileName;
}

std::filesystem::path TBestScoreBoard::ReadPath() const {
  std::error_code ec;
  if (parts_.SeedFolder.empty() ||
      std::filesystem::exists(std::filesystem::symlink_status(FilePath(), ec))) {
    return FilePath();
  }
  return parts_.SeedFolder / kBestScoreFileName;
}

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

void TBestScoreBoard::LoadBestScores() {
  // What a save killed halfway left, so nothing outlives this run.
  plat::RemoveStaleTemporaries(FilePath());
  if (const auto bytes = plat::ReadFileHead(ReadPath(), kBestScoreFileSize)) {
    // A short file replaces only the bytes it holds.
    BestScores.ReadBytes(*bytes);
    if (BestScores.HasMagic()) return;
  }
  // No file or a foreign one: the defaults; the magic is left as it is.
  for (size_t k = 0; k < BestScores.Entries.size(); ++k) {
    TBestScoreEntry& e = BestScores.Entries[k];
    e.ScoreDiv10 = kDefaultBestScores[k];
    e.NameLength = 3;
    e.Name.fill(0);
    std::fill_n(e.Name.begin(), 3, uint8_t('A' + k));
  }
}

void TBestScoreBoard::DrawBestScores() {
  if (parts_.Atlas && parts_.BoardImage) {
    const plat::Bitmap& art = *parts_.Atlas;
    plat::Bitmap& board = parts_.BoardImage->Picture();
    if (board.Width() != kBoard.Width() || board.Height() != kBoard.Height()) {
      board = plat::Bitmap(kBoard.Width(), kBoard.Height());
      ApplyPalette(board);
    }
    board.Blt(0, 0, kBoard.Width(), kBoard.Height(), art, kBoard.Left, kBoard.Top);
    for (size_t k = 0; k < BestScores.Entries.size(); ++k) {
      // The score is the stored tenth with its last digit 0.
      const std::string text = std::to_string(BestScores.Entries[k].ScoreDiv10) + "0";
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
  for (size_t k = 0; k < BestScores.Entries.size(); ++k) {
    if (plat::Label* label = parts_.NameLabels[k]) {
      label->SetCaption(plat::SjisToUtf8(BestScores.Entries[k].NameBytes()));
    }
  }
}

namespace {

// The first `limit` bytes of a Shift-JIS text, without splitting a
// two-byte character.
std::string CutSjis(const std::string& sjis, size_t limit) {
  size_t end = 0;
  while (end < sjis.size()) {
    const auto lead = uint8_t(sjis[end]);
    const bool twoBytes = (lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC);
    const size_t next = end + (twoBytes ? 2 : 1);
    if (next > limit || next > sjis.size()) break;
    end = next;
  }
  return sjis.substr(0, end);
}

}  // namespace

void TBestScoreBoard::EnterBestScore(int32_t score, TFrm_YourName& nameDialog) {
  LoadBestScores();
  const int32_t v = score / 10;
  auto& entries = BestScores.Entries;
  // An equal score stays above the new one.
  size_t rank = 0;
  while (rank < entries.size() && int32_t(entries[rank].ScoreDiv10) >= v) ++rank;
  if (rank == entries.size()) return;
  for (size_t k = entries.size() - 1; k > rank; --k) entries[k] = entries[k - 1];

  nameDialog.ShowModal();

  const std::string name = CutSjis(nameDialog.Txt_YourName.SjisText(), kBestScoreNameBytes);
  TBestScoreEntry& entry = entries[rank];
  entry.Name.fill(0);
  std::copy(name.begin(), name.end(), entry.Name.begin());
  entry.NameLength = uint8_t(name.size());
  // A score past the 16-bit field keeps the largest value it can hold.
  entry.ScoreDiv10 = uint16_t(std::min<int32_t>(v, kMaxScoreDiv10));

  // Letter keys are game keys again.
  if (parts_.App) parts_.App->CloseInputMethod();
  SaveBestScores();
}

void TBestScoreBoard::SaveBestScores() {
  for (;;) {
    TBestScoreTable image = BestScores;
    image.Magic = kMagic;
    // A longer file is not shortened.
    if (!plat::SaveFile(FilePath(), image.ToBytes(), plat::OldTail::Keep, 0644)) {
      BestScores.Magic = kMagic;
      DrawBestScores();
      return;
    }
    // Cancelled, the entry stays in memory and shows at the next title
    // screen; the next entry reloads the file.
    if (!parts_.App) return;
    const int answer =
        plat::MessageBox(*parts_.App, kMsgCannotWriteBestScores, kBestScoreWarningCaption,
                         plat::MsgButtons::CancelRetry, plat::MsgIcon::Warning);
    if (answer != plat::mrRetry) return;
  }
}
