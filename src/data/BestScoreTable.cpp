// The best-score table's file image, its defaults, entering a score, and
// reading and writing the file.
#include "data/BestScoreTable.h"

#include <algorithm>
#include <chrono>

#include "platform/Files.h"

namespace {

constexpr std::array<char, 4> kMagic = {'P', 'M', 'S', 'C'};
constexpr size_t kMagicSize = 4;
constexpr size_t kEntrySize = 11;
// Another copy holds the scores' lock while it reads and writes 114 bytes;
// one that holds it longer than this is stuck, and the player is told.
constexpr std::chrono::milliseconds kLockPatience{3000};

// ScoreDiv10 of a fresh table, best first; the names are AAA to JJJ.
constexpr std::array<uint16_t, 10> kDefaultBestScores = {3400, 3200, 3000, 2200, 2000,
                                                         1800, 1400, 250,  200,  150};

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

void TBestScoreTable::SetMagic() {
  Magic = kMagic;
}

void TBestScoreTable::SetDefaults() {
  for (size_t k = 0; k < Entries.size(); ++k) {
    TBestScoreEntry& e = Entries[k];
    e.ScoreDiv10 = kDefaultBestScores[k];
    e.NameLength = 3;
    e.Name.fill(0);
    std::fill_n(e.Name.begin(), 3, uint8_t('A' + k));
  }
}

std::optional<size_t> TBestScoreTable::RankOf(int32_t score) const {
  const int32_t v = score / 10;
  size_t rank = 0;
  while (rank < Entries.size() && int32_t(Entries[rank].ScoreDiv10) >= v) ++rank;
  if (rank == Entries.size()) return std::nullopt;
  return rank;
}

void TBestScoreTable::Insert(size_t rank, int32_t score, const std::string& sjisName) {
  for (size_t k = Entries.size() - 1; k > rank; --k) Entries[k] = Entries[k - 1];
  const std::string name = CutSjis(sjisName, kBestScoreNameBytes);
  TBestScoreEntry& entry = Entries[rank];
  entry.Name.fill(0);
  std::copy(name.begin(), name.end(), entry.Name.begin());
  entry.NameLength = uint8_t(name.size());
  entry.ScoreDiv10 = uint16_t(std::min<int32_t>(score / 10, kMaxScoreDiv10));
}

void LoadBestScoreFile(const std::filesystem::path& file, TBestScoreTable& table) {
  // What a save killed halfway left, so nothing outlives this run.
  plat::RemoveStaleTemporaries(file);
  if (const auto bytes = plat::ReadFileHead(file, kBestScoreFileSize)) {
    table.ReadBytes(*bytes);
    if (table.HasMagic()) return;
  }
  table.SetDefaults();
}

std::filesystem::path BestScoreSource(const std::filesystem::path& file,
                                      const std::filesystem::path& seed) {
  std::error_code ec;
  if (seed.empty() || std::filesystem::exists(std::filesystem::symlink_status(file, ec))) {
    return file;
  }
  return seed;
}

BestScoreEntry EnterIntoBestScoreFile(const std::filesystem::path& file,
                                      const std::filesystem::path& seed, int32_t score,
                                      const std::string& sjisName, TBestScoreTable& table,
                                      std::error_code& why) {
  const std::optional<plat::FileLock> lock = plat::FileLock::Take(file, kLockPatience, &why);
  // Without the lock the entry still goes into the table in memory.
  if (lock) LoadBestScoreFile(BestScoreSource(file, seed), table);
  const std::optional<size_t> rank = table.RankOf(score);
  if (!rank) return BestScoreEntry::NoLongerTen;
  table.Insert(*rank, score, sjisName);
  if (!lock) return BestScoreEntry::NotSaved;
  TBestScoreTable image = table;
  image.SetMagic();
  // A longer file is not shortened.
  why = plat::SaveFile(file, image.ToBytes(), plat::OldTail::Keep, 0644);
  if (why) return BestScoreEntry::NotSaved;
  table.SetMagic();
  return BestScoreEntry::Saved;
}
