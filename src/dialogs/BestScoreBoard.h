// The best-score board of the title screen: rank numerals, scores in digits
// cut from the atlas, and the names in their labels.
#pragma once

#include <array>
#include <functional>

#include "platform/Bitmap.h"

namespace plat {
class Image;
class Label;
}  // namespace plat
struct TBestScoreTable;

class TBestScoreBoard {
 public:
  struct Parts {
    plat::Bitmap* Atlas = nullptr;      // rank numerals are drawn into it
    plat::Image* BoardImage = nullptr;  // Img_BestScores
    std::array<plat::Label*, 10> NameLabels{};
    std::function<void(plat::Bitmap&)> ApplyPalette;
  };
  explicit TBestScoreBoard(Parts parts);

  // Draws the rank numerals 1 to 10 into the atlas beside the names, once.
  void PrepareBestScoreBoard();
  void DrawBestScores(const TBestScoreTable& table);

 private:
  void ApplyPalette(plat::Bitmap& picture);

  Parts parts_;
};
