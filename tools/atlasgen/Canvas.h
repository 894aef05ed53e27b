// A picture of palette indices: the atlas is drawn in PltData entries only,
// so no colour can slip in that the interface palette lacks.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Bitmap.h"

namespace atlasgen {

class Canvas {
 public:
  Canvas(int width, int height, uint8_t fill);

  int Width() const { return width_; }
  int Height() const { return height_; }
  // Reads outside give the fill of the constructor; writes outside are dropped.
  uint8_t At(int x, int y) const;
  void Set(int x, int y, uint8_t index);
  void Fill(const plat::Rect& r, uint8_t index);
  // A one-pixel ring on the border of r.
  void Frame(const plat::Rect& r, uint8_t index);
  // `depth` rings inside r, lit from the upper left: the top and left sides
  // take light[i], the bottom and right dark[i], ring 0 outermost. A sunken
  // bevel is the same call with light and dark swapped.
  void Bevel(const plat::Rect& r, const std::vector<uint8_t>& light,
             const std::vector<uint8_t>& dark);

  // The picture in the colours of PltData.
  plat::Bitmap ToBitmap() const;

 private:
  int width_, height_;
  uint8_t outside_;
  std::vector<uint8_t> pixels_;
};

}  // namespace atlasgen
