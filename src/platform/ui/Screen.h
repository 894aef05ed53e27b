// The desktop windows of the Application: each shows one top-level form,
// with the modal boxes and the window menu drawn over it.
#pragma once

#include <cstdint>
#include <string>

#include "platform/Bitmap.h"
#include "platform/Forms.h"

namespace plat {

// Frame sizes of the desktop of that time, used to turn a form's outer
// place on the screen into its client area and back.
constexpr int kFrameWidth = 3;      // the fixed border on every side
constexpr int kCaptionHeight = 18;  // the caption bar under the top border

struct FrameInsets {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
};
FrameInsets InsetsOf(BorderStyle border);

struct DesktopWindow {
  Form* Host = nullptr;
  Bitmap Image;  // what the window shows, client size
  Rect Dirty;    // parts of Image to rebuild at the next present
  std::string ShownCaption;
  PalettePtr ShownPalette;  // the palette Image was last mapped through
};

// Draws a modal box's frame and caption bar (its client comes from its
// frame) into a window picture.
void PaintBoxFrame(Bitmap& target, const Form& box, const Rect& outer, bool active,
                   bool closePressed, const Rect& clip);
// The caption's close box of a modal box, in the owner window's coordinates.
Rect CloseBoxRect(const Rect& outer);

// Maps every pixel of r through a palette, nearest colour; remembers the
// answers, since a frame holds few colours.
void MapThroughPalette(Bitmap& image, const Rect& r, const Palette& palette);

}  // namespace plat
