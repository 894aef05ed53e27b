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

struct TBestScoreEntry {
  uint16_t ScoreDiv10 = 0;
  uint8_t NameLength = 0;         // 0..8
  std::array<uint8_t, 8> Name{};  // Shift-JIS bytes
};

struct TBestScoreTable {
  std::array<char, 4> Magic{};
  std::array<TBestScoreEntry, 10> Entries{};
  std::array<uint8_t, kBestScoreFileSize> ToBytes() const;
  // Replaces the bytes it is given (a short file only its first bytes).
  void ReadBytes(std::span<const uint8_t> bytes);
};

// The board and the table, as the main window holds them.
class TBestScoreBoard {
 public:
  struct Parts {
    std::filesystem::path Folder;            // the program folder
    plat::Bitmap* Atlas = nullptr;           // rank numerals are drawn into it
    plat::Image* BoardImage = nullptr;       // Img_BestScores
    std::array<plat::Label*, 10> NameLabels{};
    std::function<void(plat::Bitmap&)> ApplyPalette;
    plat::Application* App = nullptr;        // for the warning box
  };
  explicit TBestScoreBoard(Parts parts);

  TBestScoreTable BestScores;

  void PrepareBestScoreBoard();
  void LoadBestScores();
  void DrawBestScores();
  // The finished game's score; shows the name dialog when it enters.
  void EnterBestScore(int32_t score, TFrm_YourName& nameDialog);

 private:
  Parts parts_;
};
