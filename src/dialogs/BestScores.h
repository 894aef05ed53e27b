// The ten best scores: the 114-byte table, its file and its board.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>

#include "platform/Bitmap.h"

namespace plat {
class Application;
class Image;
class Label;
}  // namespace plat
class TFrm_YourName;

inline constexpr const char* kBestScoreFileName = "PELMORA.BTS";
constexpr size_t kBestScoreFileSize = 114;
constexpr size_t kBestScoreNameBytes = 8;
constexpr uint16_t kMaxScoreDiv10 = 0xFFFF;

inline constexpr const char* kMsgCannotWriteBestScores = "ベストスコアを書き込めません。";
inline constexpr const char* kBestScoreWarningCaption = "警告";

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
};

// The board and the table, as the main window holds them.
class TBestScoreBoard {
 public:
  struct Parts {
    std::filesystem::path Folder;  // the program folder
    // Where the scores are read from until the first save makes the file in
    // Folder (an installed game's own copy); empty: none.
    std::filesystem::path SeedFolder;
    plat::Bitmap* Atlas = nullptr;      // rank numerals are drawn into it
    plat::Image* BoardImage = nullptr;  // Img_BestScores
    std::array<plat::Label*, 10> NameLabels{};
    std::function<void(plat::Bitmap&)> ApplyPalette;
    plat::Application* App = nullptr;  // for the warning box
  };
  explicit TBestScoreBoard(Parts parts);

  TBestScoreTable BestScores;

  void PrepareBestScoreBoard();
  void LoadBestScores();
  void DrawBestScores();
  // The finished game's score; shows the name dialog when it enters.
  void EnterBestScore(int32_t score, TFrm_YourName& nameDialog);

  std::filesystem::path FilePath() const;

 private:
  void ApplyPalette(plat::Bitmap& picture);
  // The file the scores are read from.
  std::filesystem::path ReadPath() const;
  // Writes the table until it succeeds or the player gives up.
  void SaveBestScores();

  Parts parts_;
};
