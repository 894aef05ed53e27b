/*
 * Draws the icon at a requested size by mapping each icon pixel to a box of the logo art in the
 * atlas and taking that box's mean colour.
 */
#include "app/GameIcon.h"

#include <algorithm>

#include "dialogs/AtlasRegions.h"

namespace {

// "ぺ" of the logo with its note, at the art's own size.
constexpr plat::Rect kIconArt = atlas::Region(5, 325, 64, 64);

plat::Color Average(const plat::Bitmap& atlas, int left, int top, int right, int bottom) {
  unsigned r = 0, g = 0, b = 0, n = 0;
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) {
      const plat::Color c = atlas.Pixel(x, y);
      r += plat::RedOf(c);
      g += plat::GreenOf(c);
      b += plat::BlueOf(c);
      ++n;
    }
  }
  if (n == 0) return plat::kBlack;
  return plat::Rgb(uint8_t(r / n), uint8_t(g / n), uint8_t(b / n));
}

}  // namespace

plat::Bitmap DrawGameIcon(const plat::Bitmap& atlas, int size) {
  // Keeps the divisions by size below from dividing by zero.
  size = std::max(size, 1);
  plat::Bitmap icon(size, size);
  const int art = kIconArt.Width();
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      // The art's pixels this icon pixel covers (one, when enlarging).
      const int left = kIconArt.Left + x * art / size;
      const int top = kIconArt.Top + y * art / size;
      // The box is at least one pixel wide. At size 128, x = 2 gives left 6 and a computed right
      // of 6, raised to 7; at size 16, x = 1 covers columns 9 to 12.
      const int right = std::max(left + 1, kIconArt.Left + (x + 1) * art / size);
      const int bottom = std::max(top + 1, kIconArt.Top + (y + 1) * art / size);
      icon.SetPixel(x, y, Average(atlas, left, top, right, bottom));
    }
  }
  return icon;
}
