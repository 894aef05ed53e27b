// The main window's best scores: the table as last loaded or entered, its
// board, and the entry of a finished game's score with the name dialog and,
// when the file cannot be written, the warning.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "data/BestScoreTable.h"
#include "dialogs/BestScoreBoard.h"

namespace plat {
class Application;
}  // namespace plat
class TFrm_YourName;

inline constexpr const char* kMsgCannotWriteBestScores = "ベストスコアを書き込めません。";
inline constexpr const char* kBestScoreWarningCaption = "警告";

class TBestScores {
 public:
  struct Parts {
    std::filesystem::path Folder;  // where the best-score file lives
    // Where the scores are read from until the first save makes the file in
    // Folder (an installed game's own copy); empty: none.
    std::filesystem::path SeedFolder;
    plat::Bitmap* Atlas = nullptr;      // rank numerals are drawn into it
    plat::Image* BoardImage = nullptr;  // Img_BestScores
    std::array<plat::Label*, 10> NameLabels{};
    std::function<void(plat::Bitmap&)> ApplyPalette;
    plat::Application* App = nullptr;  // for the warning box
  };
  explicit TBestScores(const Parts& parts);

  TBestScoreTable BestScores;

  void PrepareBestScoreBoard() { board_.PrepareBestScoreBoard(); }
  void LoadBestScores() { LoadBestScoreFile(BestScoreSource(FilePath(), SeedPath()), BestScores); }
  void DrawBestScores() { board_.DrawBestScores(BestScores); }
  // The finished game's score; shows the name dialog when it enters.
  void EnterBestScore(int32_t score, TFrm_YourName& nameDialog);

  std::filesystem::path FilePath() const { return folder_ / kBestScoreFileName; }

 private:
  // The installed copy, read until the first save makes FilePath(); empty:
  // none.
  std::filesystem::path SeedPath() const;
  // Enters the score into the file as it is now, again and again while it
  // cannot be written and the player asks to try again. `loaded` is the
  // table as it was loaded before the name dialog.
  void SaveBestScores(const TBestScoreTable& loaded, int32_t score, const std::string& sjisName);

  std::filesystem::path folder_;
  std::filesystem::path seed_;
  plat::Application* app_;
  TBestScoreBoard board_;
};
