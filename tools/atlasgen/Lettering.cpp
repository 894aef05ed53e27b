/*
 * Turns text into ink masks and stamps them on the canvas as palette indices. RenderInk draws a
 * text with the font and crops it to its black pixels; FitFontHeight calls it at falling sizes
 * until all the texts fit. The two sprite functions paint a white ground, ask for that size, then
 * render each text again and centre it. Dilate works on a finished mask and touches no canvas.
 */
#include "Lettering.h"

#include <algorithm>
#include <stdexcept>

#include "app/uPltData.h"
#include "platform/Text.h"

namespace atlasgen {

Ink RenderInk(const std::string& utf8, int fontHeight, Weight weight) {
  const plat::Bitmap sprite =
      plat::RenderTextSprite(utf8, {fontHeight, weight == Weight::Bold, plat::kBlack});
  int left = sprite.Width(), top = sprite.Height(), right = -1, bottom = -1;
  for (int y = 0; y < sprite.Height(); ++y) {
    for (int x = 0; x < sprite.Width(); ++x) {
      // Only pure black counts as ink, which keeps the mask two-valued. If none is found, right
      // stays -1 and the result is an empty Ink.
      if (sprite.Pixel(x, y) != plat::kBlack) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  Ink ink;
  if (right < 0) return ink;
  const int thicken = weight == Weight::Medium ? 1 : 0;
  ink.Width = right - left + 1 + thicken;
  ink.Height = bottom - top + 1;
  ink.On.resize(size_t(ink.Width) * ink.Height);
  for (int y = 0; y < ink.Height; ++y) {
    for (int x = 0; x < ink.Width; ++x) {
      bool on = false;
      // A pixel is on if it or, for medium, its left neighbour is black, so an upright stroke one
      // pixel wide becomes two. The extra column in Width holds the spill at the right edge.
      for (int dx = 0; dx <= thicken; ++dx)
        on = on || sprite.Pixel(left + x - dx, top + y) == plat::kBlack;
      ink.On[size_t(y) * ink.Width + x] = on;
    }
  }
  return ink;
}

int FitFontHeight(const std::vector<std::string>& texts, int maxWidth, int maxHeight,
                  Weight weight) {
  // Ink is at most about as tall as the font height, so start a little
  // above the box and walk down.
  for (int height = maxHeight * 2; height >= 4; --height) {
    const bool fits = std::all_of(texts.begin(), texts.end(), [&](const std::string& text) {
      const Ink ink = RenderInk(text, height, weight);
      return ink.Width <= maxWidth && ink.Height <= maxHeight;
    });
    // Sizes are tried from the top, so the first that fits is the largest in the range; a box 30
    // high starts at 60. Each try renders the texts afresh.
    if (fits) return height;
  }
  throw std::runtime_error("lettering does not fit its box");
}

void Stamp(Canvas& canvas, const Ink& ink, int x, int y, uint8_t index) {
  for (int iy = 0; iy < ink.Height; ++iy) {
    for (int ix = 0; ix < ink.Width; ++ix) {
      if (ink.At(ix, iy)) canvas.Set(x + ix, y + iy, index);
    }
  }
}

void StampCentred(Canvas& canvas, const Ink& ink, const plat::Rect& box, uint8_t index) {
  // An odd spare pixel goes to the right or bottom: ink 25 wide in a box of 30 gets 2 on the left
  // and 3 on the right.
  Stamp(canvas, ink, box.Left + (box.Width() - ink.Width) / 2,
        box.Top + (box.Height() - ink.Height) / 2, index);
}

void DrawGlyphSprite(Canvas& canvas, const plat::Rect& sprite, const std::vector<GlyphBox>& glyphs,
                     Weight weight, int margin) {
  canvas.Fill(sprite, plt::kWhite);
  // Glyphs in boxes of one size share a font height; a label may mix a
  // large glyph with small ones.
  std::vector<bool> done(glyphs.size(), false);
  for (size_t i = 0; i < glyphs.size(); ++i) {
    if (done[i]) continue;
    const int w = glyphs[i].Box.Width(), h = glyphs[i].Box.Height();
    std::vector<size_t> group;
    std::vector<std::string> texts;
    // Gathers the boxes of the same size from here on. A label with one 52 x 66 box and two of 28
    // x 30 makes two groups, each with its own font height.
    for (size_t j = i; j < glyphs.size(); ++j) {
      if (glyphs[j].Box.Width() == w && glyphs[j].Box.Height() == h) {
        group.push_back(j);
        texts.push_back(glyphs[j].Text);
        done[j] = true;
      }
    }
    const int height = FitFontHeight(texts, w - 2 * margin, h - 2 * margin, weight);
    for (size_t j : group) {
      StampCentred(canvas, RenderInk(glyphs[j].Text, height, weight),
                   glyphs[j].Box.Offset(sprite.Left, sprite.Top), plt::kBlack);
    }
  }
}

void DrawLinesSprite(Canvas& canvas, const plat::Rect& sprite,
                     const std::vector<std::string>& lines, Weight weight, int margin) {
  canvas.Fill(sprite, plt::kWhite);
  // The lines must not be empty, as their number divides the height. Rows left over by the
  // division stay white at the bottom: 25 rows for 2 lines give bands of 12 and one spare.
  const int band = sprite.Height() / int(lines.size());
  const int height = FitFontHeight(lines, sprite.Width() - 2 * margin, band - 2 * margin, weight);
  for (size_t i = 0; i < lines.size(); ++i) {
    const plat::Rect box{sprite.Left, sprite.Top + band * int(i), sprite.Right,
                         sprite.Top + band * int(i + 1)};
    StampCentred(canvas, RenderInk(lines[i], height, weight), box, plt::kBlack);
  }
}

Ink Dilate(const Ink& ink, int radius) {
  Ink out;
  // The mask grows by radius on each side, so a caller stamps it at x - radius, y - radius to keep
  // it in line with the original ink.
  out.Width = ink.Width + 2 * radius;
  out.Height = ink.Height + 2 * radius;
  out.On.assign(size_t(out.Width) * out.Height, 0);
  for (int y = 0; y < ink.Height; ++y) {
    for (int x = 0; x < ink.Width; ++x) {
      if (!ink.At(x, y)) continue;
      for (int dy = -radius; dy <= radius; ++dy) {
        for (int dx = -radius; dx <= radius; ++dx) {
          // The added radius rounds the pen out. With radius 2 the limit is 6, so (2, 1) at 5 is
          // inside and (2, 2) at 8 is not; with radius 1 the pen is a full 3 x 3 square.
          if (dx * dx + dy * dy > radius * radius + radius) continue;
          out.On[size_t(y + radius + dy) * out.Width + (x + radius + dx)] = 1;
        }
      }
    }
  }
  return out;
}

}  // namespace atlasgen
