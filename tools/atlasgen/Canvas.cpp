/*
 * Keeps a picture as one palette index per pixel, row after row, and draws on it with clipping.
 * Fill, Frame and Bevel all write through Set, so a rectangle may hang over the edge without
 * checks of its own. Real colours appear only in ToBitmap, which looks up each index.
 */
#include "Canvas.h"

#include <algorithm>

#include "app/uPltData.h"

namespace atlasgen {

Canvas::Canvas(int width, int height, uint8_t fill)
    : width_(width), height_(height), outside_(fill), pixels_(size_t(width) * height, fill) {}

uint8_t Canvas::At(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return outside_;
  return pixels_[size_t(y) * width_ + x];
}

void Canvas::Set(int x, int y, uint8_t index) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  pixels_[size_t(y) * width_ + x] = index;
}

void Canvas::Fill(const plat::Rect& r, uint8_t index) {
  for (int y = r.Top; y < r.Bottom; ++y) {
    for (int x = r.Left; x < r.Right; ++x) Set(x, y, index);
  }
}

void Canvas::Frame(const plat::Rect& r, uint8_t index) {
  Bevel(r, {index}, {index});
}

void Canvas::Bevel(const plat::Rect& r, const std::vector<uint8_t>& light,
                   const std::vector<uint8_t>& dark) {
  const size_t depth = std::min(light.size(), dark.size());
  for (size_t i = 0; i < depth; ++i) {
    const int d = int(i);
    const int left = r.Left + d, top = r.Top + d, right = r.Right - 1 - d,
              bottom = r.Bottom - 1 - d;
    // Right and Bottom are exclusive. In a 3 x 3 rectangle ring 1 is the single middle pixel, and
    // ring 2 would run from 2 to 0, so drawing stops.
    if (left > right || top > bottom) return;
    // Dark first, so the light sides own the two shared corners at the
    // upper left and the dark sides the ones at the lower right.
    for (int x = left; x <= right; ++x) Set(x, bottom, dark[i]);
    for (int y = top; y <= bottom; ++y) Set(right, y, dark[i]);
    // Stops one short of the right side, as the next loop does of the bottom, so in a ring at
    // least two pixels each way the upper-right and lower-left corners stay dark.
    for (int x = left; x < right; ++x) Set(x, top, light[i]);
    for (int y = top; y < bottom; ++y) Set(left, y, light[i]);
  }
}

plat::Bitmap Canvas::ToBitmap() const {
  plat::Bitmap out(width_, height_);
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) out.SetPixel(x, y, PltColor(At(x, y)));
  }
  return out;
}

}  // namespace atlasgen
