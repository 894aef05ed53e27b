#include <algorithm>
#include <array>
#include <stdexcept>
#include <vector>

#include "AtlasArt.h"
#include "Lettering.h"
#include "app/uPltData.h"

namespace atlasgen {

namespace {

constexpr int kOutline = 2;  // the light outline around the letters
constexpr int kRim = 1;      // a dark hairline around the outline
constexpr int kShadow = 3;   // drop shadow offset
constexpr int kPad = kOutline + kRim;
constexpr int kBounce = 4;   // letters step up and down to a beat
constexpr int kKerning = 1;  // letters overlap a little so the word holds together

struct Letter {
  Ink Glyph;
  int X = 0, Y = 0;  // top-left of the ink inside the mask
};

// The letters of ぺるもら at the largest size that fits the area with
// their outline, bounce and shadow.
std::vector<Letter> LayOutLetters(int width, int height) {
  const std::array<const char*, 4> letters = {"ぺ", "る", "も", "ら"};
  for (int size = height; size >= 8; --size) {
    std::vector<Letter> laid;
    int x = kPad, tallest = 0;
    for (const char* letter : letters) {
      Letter l{RenderInk(letter, size, Weight::Bold)};
      l.X = x;
      x += l.Glyph.Width - kKerning;
      tallest = std::max(tallest, l.Glyph.Height);
      laid.push_back(std::move(l));
    }
    const int wordWidth = x + kKerning + kPad + kShadow;
    if (wordWidth > width || tallest + 2 * kBounce + 2 * kPad + kShadow > height) continue;
    const int slack = (width - wordWidth) / 2;
    for (size_t i = 0; i < laid.size(); ++i) {
      Letter& l = laid[i];
      l.X += slack;
      const int centreY = (height - kShadow) / 2 + (i % 2 == 0 ? kBounce : -kBounce);
      l.Y = centreY - l.Glyph.Height / 2;
    }
    return laid;
  }
  throw std::runtime_error("the title logo does not fit its area");
}

Ink MaskOf(const std::vector<Letter>& letters, int width, int height) {
  Ink mask;
  mask.Width = width;
  mask.Height = height;
  mask.On.assign(size_t(width) * height, 0);
  for (const Letter& l : letters) {
    for (int y = 0; y < l.Glyph.Height; ++y) {
      for (int x = 0; x < l.Glyph.Width; ++x) {
        if (l.Glyph.At(x, y) && x + l.X < width && y + l.Y < height && x + l.X >= 0 &&
            y + l.Y >= 0) {
          mask.On[size_t(y + l.Y) * width + (x + l.X)] = 1;
        }
      }
    }
  }
  return mask;
}

// An eighth note in gold with a dark rim: head, stem and flag.
void DrawNote(Canvas& canvas, int x, int y) {
  Ink note;
  note.Width = 12;
  note.Height = 18;
  note.On.assign(size_t(note.Width) * note.Height, 0);
  auto set = [&](int px, int py) {
    if (px >= 0 && py >= 0 && px < note.Width && py < note.Height) {
      note.On[size_t(py) * note.Width + px] = 1;
    }
  };
  for (int py = 13; py < 18; ++py) {
    for (int px = 0; px < 7; ++px) {
      const float dx = (float(px) - 3.0f) / 3.5f, dy = (float(py) - 15.2f) / 2.4f;
      if (dx * dx + dy * dy <= 1.0f) set(px, py);
    }
  }
  for (int py = 0; py < 15; ++py) {  // the stem
    set(5, py);
    set(6, py);
  }
  for (int i = 0; i < 6; ++i) {  // the flag, falling away from the stem
    set(7 + i / 2, i + 1);
    set(8 + i / 2, i + 1);
  }
  Stamp(canvas, Dilate(note, 1), x - 1, y - 1, plt::kLogoRim);
  Stamp(canvas, note, x, y, plt::kGold);
  canvas.Set(x + 2, y + 14, plt::kGoldLight);
}

}  // namespace

void DrawTitleLogo(Canvas& canvas, const plat::Rect& area) {
  const std::vector<Letter> letters = LayOutLetters(area.Width(), area.Height());
  const Ink mask = MaskOf(letters, area.Width(), area.Height());
  const Ink outline = Dilate(mask, kOutline);
  const Ink rim = Dilate(mask, kPad);
  const int x = area.Left, y = area.Top;
  // A note in the empty corner above the first letter's rising stroke.
  if (!letters.empty()) DrawNote(canvas, x + letters[0].X, y + letters[0].Y - 6);
  Stamp(canvas, rim, x - kPad + kShadow, y - kPad + kShadow, plt::kLogoShadow);
  Stamp(canvas, rim, x - kPad, y - kPad, plt::kLogoRim);
  Stamp(canvas, outline, x - kOutline, y - kOutline, plt::kLogoCream);
  // Dark green letters; where a stroke faces up and left it catches a
  // little light, where it faces down and right it falls into shade.
  for (int my = 0; my < mask.Height; ++my) {
    for (int mx = 0; mx < mask.Width; ++mx) {
      if (!mask.At(mx, my)) continue;
      uint8_t colour = plt::kLogoGreen;
      if (!mask.At(mx - 2, my - 2) || !mask.At(mx - 1, my - 1)) {
        colour = uint8_t(plt::kLogoGreenFirst + 3);
      } else if (!mask.At(mx + 1, my + 1)) {
        colour = plt::kLogoDark;
      }
      canvas.Set(x + mx, y + my, colour);
    }
  }
}

}  // namespace atlasgen
