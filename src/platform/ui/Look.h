// The look of the desktop of that time: its greys, bevels and caption bars,
// and clipped drawing of pictures and text for the controls.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Bitmap.h"

namespace plat::look {

constexpr Color kFace = 0xC0C0C0;
constexpr Color kLight = 0xDFDFDF;
constexpr Color kHighlight = 0xFFFFFF;
constexpr Color kShadow = 0x808080;
constexpr Color kDarkShadow = 0x000000;
constexpr Color kSelection = 0x000080;
constexpr Color kActiveCaption = 0x000080;
constexpr Color kInactiveCaption = 0x808080;
constexpr Color kGrayText = 0x808080;

// The desktop's own 12-pixel font.
FontSpec UiFont(bool bold = false, Color ink = kBlack);

void Fill(Bitmap& t, const Rect& r, Color c, const Rect& clip);
// A one-pixel frame: top and left in one colour, bottom and right in another.
void Frame(Bitmap& t, const Rect& r, Color topLeft, Color bottomRight, const Rect& clip);
// Two-pixel edges of buttons and windows, and of edit boxes and lists.
void RaisedEdge(Bitmap& t, const Rect& r, const Rect& clip);
void PushedEdge(Bitmap& t, const Rect& r, const Rect& clip);
void SunkenEdge(Bitmap& t, const Rect& r, const Rect& clip);
// The dotted rectangle of the keyboard focus.
void FocusRect(Bitmap& t, const Rect& r, const Rect& clip);

// Pictures: src with its top-left at (x, y), or stretched onto dst (nearest
// pixel); pixels of the transparent colour are skipped.
void Blit(Bitmap& t, int x, int y, const Bitmap& src, const Rect& clip,
          std::optional<Color> transparent = std::nullopt);
void Stretch(Bitmap& t, const Rect& dst, const Bitmap& src, const Rect& clip,
             std::optional<Color> transparent = std::nullopt);

// Text: only the ink of the letters is painted, with the top-left at (x, y).
void Text(Bitmap& t, int x, int y, std::string_view utf8, const FontSpec& font, const Rect& clip);
// The ink of a black-on-white text sprite, painted in `ink`.
void Ink(Bitmap& t, int x, int y, const Bitmap& sprite, Color ink, const Rect& clip);

// A caption with "&" marking its accelerator ("&&" is a plain "&").
struct Accel {
  std::string Shown;                     // the caption without the marks
  size_t Underline = std::string::npos;  // byte offset of the marked character
  size_t UnderlineLength = 0;
  uint32_t Key = 0;  // the marked character, upper-case when a letter
};
Accel ParseAccel(std::string_view caption);
int AccelWidth(std::string_view caption, const FontSpec& font);
// Draws the caption with its accelerator underlined.
void AccelText(Bitmap& t, int x, int y, std::string_view caption, const FontSpec& font,
               const Rect& clip);
// Greyed text of a disabled item: white ink offset by one under grey ink.
void DisabledAccelText(Bitmap& t, int x, int y, std::string_view caption, const FontSpec& font,
                       const Rect& clip);

// Breaks text into lines no wider than `width`: at line feeds, at spaces
// between Latin words, and between any two Japanese characters (but never
// before closing punctuation such as "、" or "。").
std::vector<std::string> Wrap(std::string_view utf8, int width, const FontSpec& font);

// Icons of the message boxes, 32 by 32 with the top-left at (x, y).
void WarningIcon(Bitmap& t, int x, int y, const Rect& clip);
void InformationIcon(Bitmap& t, int x, int y, const Rect& clip);

}  // namespace plat::look
