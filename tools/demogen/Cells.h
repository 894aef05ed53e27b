// A member's cells: for each layer the distinct pictures its keyframes use,
// cut from whole renderings of the member, and the proof that laying the
// cells over the backdrop gives the picture each keyframe means.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "Figure.h"
#include "data/MemberFile.h"
#include "platform/Bitmap.h"

namespace demogen {

using Cells = std::array<int8_t, kLayerCount>;

class CellSet {
 public:
  // `scene` is the member's scenery without the member. The backdrop the
  // file gets shows the member standing in it, so a view that the game
  // resets to its backdrop is never empty; every keyframe draws layer 0,
  // whose cells cover all of the standing member.
  CellSet(const Look& look, int side, plat::Bitmap scene, plat::Color shadow);

  // The cell numbers that show `s` (0 leaves a layer out), adding cells as
  // needed. Throws std::logic_error when the layers cannot show it exactly.
  Cells For(const FigureState& s);

  // The member drawn whole over the scene, and the backdrop with the cells
  // laid over it the way the game does it.
  plat::Bitmap Render(const FigureState& s) const;
  plat::Bitmap Compose(const Cells& cells) const;

  static plat::Rect LayerRect(int layer, int side);
  // Layer i's cells side by side.
  plat::Bitmap Strip(int layer) const;
  int CellCount(int layer) const { return int(cells_[size_t(layer)].size()); }
  const plat::Bitmap& Backdrop() const { return backdrop_; }

 private:
  int8_t Cell(int layer, int key, const FigureState& drawn);

  const Look& look_;
  int side_;
  plat::Bitmap scene_;
  plat::Color shadow_;
  plat::Bitmap backdrop_;
  std::array<std::map<int, int8_t>, kLayerCount> numbers_;
  std::array<std::vector<plat::Bitmap>, kLayerCount> cells_;
  std::set<FigureState> proven_;
};

}  // namespace demogen
