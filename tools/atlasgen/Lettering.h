// Japanese lettering from the font, as crisp ink masks fitted to boxes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Canvas.h"

namespace atlasgen {

// The ink of one rendered text, cut to its bounding box.
struct Ink {
  int Width = 0, Height = 0;
  std::vector<uint8_t> On;  // Width x Height, 1 where there is ink

  bool At(int x, int y) const {
    return x >= 0 && y >= 0 && x < Width && y < Height && On[size_t(y) * Width + x] != 0;
  }
  bool Empty() const { return Width == 0 || Height == 0; }
};

// Bold is the font's emboldening, heavy enough to clog small kanji; medium
// thickens only the vertical strokes, by one pixel, which keeps small
// glyphs open and still reads well in colour.
enum class Weight { Regular, Medium, Bold };

Ink RenderInk(const std::string& utf8, int fontHeight, Weight weight);

// The largest font height at which every text's ink fits maxWidth x
// maxHeight. Throws std::runtime_error when even the smallest does not.
int FitFontHeight(const std::vector<std::string>& texts, int maxWidth, int maxHeight,
                  Weight weight);

// Writes ink into the canvas with its top-left at (x, y).
void Stamp(Canvas& canvas, const Ink& ink, int x, int y, uint8_t index);
// Writes ink centred in box.
void StampCentred(Canvas& canvas, const Ink& ink, const plat::Rect& box, uint8_t index);

// Black-on-white sprites. Each glyph or line is centred in its box; the
// glyphs of one call share one font height, so they match in weight.
struct GlyphBox {
  std::string Text;
  plat::Rect Box;  // inside the sprite
};
void DrawGlyphSprite(Canvas& canvas, const plat::Rect& sprite, const std::vector<GlyphBox>& glyphs,
                     Weight weight, int margin);
// Lines stacked in equal bands of the sprite, sharing one font height.
void DrawLinesSprite(Canvas& canvas, const plat::Rect& sprite,
                     const std::vector<std::string>& lines, Weight weight, int margin);

// The ink grown by a round pen of the given radius.
Ink Dilate(const Ink& ink, int radius);

}  // namespace atlasgen
