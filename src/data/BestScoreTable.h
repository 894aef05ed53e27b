// The ten best scores: the 114-byte table and its file.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <system_error>

inline constexpr const char* kBestScoreFileName = "PELMORA.BTS";
constexpr size_t kBestScoreFileSize = 114;
constexpr size_t kBestScoreNameBytes = 8;
constexpr uint16_t kMaxScoreDiv10 = 0xFFFF;

struct TBestScoreEntry {
  uint16_t ScoreDiv10 = 0;
  uint8_t NameLength = 0;                           // 0..8 in a well-formed file
  std::array<uint8_t, kBestScoreNameBytes> Name{};  // Shift-JIS bytes
  // The name's bytes, never more than the eight the record holds.
  std::string NameBytes() const;
};

struct TBestScoreTable {
  std::array<char, 4> Magic{};
  std::array<TBestScoreEntry, 10> Entries{};
  std::array<uint8_t, kBestScoreFileSize> ToBytes() const;
  // Replaces the bytes it is given (a short file only its first bytes).
  void ReadBytes(std::span<const uint8_t> bytes);
  bool HasMagic() const;
  // The magic every written file begins with.
  void SetMagic();
  // The ten entries of a fresh table; the magic is left as it is.
  void SetDefaults();

  // Where a finished game's score enters: below every equal or better
  // entry; none when it is not better than the tenth.
  std::optional<size_t> RankOf(int32_t score) const;
  // Enters the score at `rank`, moving the entries below it down one. The
  // name is cut to the eight bytes the record holds without splitting a
  // character; a score past the 16-bit field keeps the largest value.
  void Insert(size_t rank, int32_t score, const std::string& sjisName);
};

// The file the table is read from: `file`, or, while nothing is there yet,
// `seed` (an installed game's own copy; empty: none).
std::filesystem::path BestScoreSource(const std::filesystem::path& file,
                                      const std::filesystem::path& seed);
// The table of the best-score file: its first 114 bytes when they begin
// with the magic (a short file replacing only the bytes it holds), the
// defaults otherwise. What a save killed halfway left is removed first.
void LoadBestScoreFile(const std::filesystem::path& file, TBestScoreTable& table);

// What entering a score into the file came to.
enum class BestScoreEntry {
  Saved,        // the file holds the score
  NoLongerTen,  // the ten the file holds now all beat it: nothing written
  NotSaved,     // the file could not be written
};
// Enters a finished game's score into the file as it is now, so that a
// score another copy of the game saved meanwhile keeps its place: under the
// lock every copy takes, `table` (as last loaded) is read again from
// BestScoreSource(file, seed), the score is ranked into it and the table,
// with the magic, is written over the file's first 114 bytes (a longer file
// keeps the rest). `table` ends as entered, or as read when the score no
// longer makes the ten. `why` tells why it could not be saved.
BestScoreEntry EnterIntoBestScoreFile(const std::filesystem::path& file,
                                      const std::filesystem::path& seed, int32_t score,
                                      const std::string& sjisName, TBestScoreTable& table,
                                      std::error_code& why);
