// The plain controls: image, panel and label.
#include "platform/Forms.h"
#include "platform/Text.h"
#include "platform/ui/Look.h"

namespace plat {

void Image::SetPicture(Bitmap b) {
  picture_ = std::move(b);
  Invalidate();
}

// The picture is drawn from the control's top-left corner, scaled to its bounds only when Stretch
// is set.
void Image::PaintSelf(Bitmap& target, int ox, int oy, const Rect& clip) {
  if (picture_.Empty()) return;
  // As the old form library did: the bottom-left pixel's colour is the one
  // that lets the background through.
  std::optional<Color> clear;
  // The empty check above must come first, since this reads a pixel of the bottom row.
  if (Transparent) clear = picture_.Pixel(0, picture_.Height() - 1);
  if (Stretch) {
    look::Stretch(target, {ox, oy, ox + Width(), oy + Height()}, picture_, clip, clear);
  } else {
    look::Blit(target, ox, oy, picture_, clip, clear);
  }
}

bool Image::Opaque() const {
  // True only when the picture covers the whole control: unstretched, a 100x50 picture in a 120x50
  // control leaves 20 columns showing what lies behind.
  if (Transparent || picture_.Empty()) return false;
  return Stretch || (picture_.Width() >= Width() && picture_.Height() >= Height());
}

void Panel::PaintSelf(Bitmap& target, int ox, int oy, const Rect& clip) {
  const Rect r{ox, oy, ox + Width(), oy + Height()};
  look::Fill(target, r, BackColor, clip);
  switch (Bevel) {
    case BevelStyle::None:
      break;
    case BevelStyle::Flat:
      look::Frame(target, r, look::kDarkShadow, look::kDarkShadow, clip);
      break;
    case BevelStyle::Raised:
      look::Frame(target, r, look::kHighlight, look::kShadow, clip);
      break;
  }
}

void Label::SetCaption(std::string utf8) {
  // Setting the same caption again costs no repaint.
  if (utf8 == caption_) return;
  caption_ = std::move(utf8);
  Invalidate();
}

void Label::PaintSelf(Bitmap& target, int ox, int oy, const Rect& clip) {
  if (!Transparent) look::Fill(target, {ox, oy, ox + Width(), oy + Height()}, BackColor, clip);
  if (caption_.empty()) return;
  int x = ox;
  // A 40-pixel text in a 100-pixel label starts 30 pixels in; a 140-pixel text starts 20 pixels
  // left of the label.
  if (Align == TextAlign::Centre) x += (Width() - TextWidth(caption_, Font)) / 2;
  look::Text(target, x, oy, caption_, Font, clip);
}

}  // namespace plat
