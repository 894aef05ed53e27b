// A picture on a form.
#include "platform/ui/Image.h"

#include <optional>

#include "platform/ui/Look.h"

namespace plat {

void Image::SetPicture(Bitmap b) {
  picture_ = std::move(b);
  Invalidate();
}

void Image::PaintSelf(Bitmap& target, int ox, int oy, const Rect& clip) {
  if (picture_.Empty()) return;
  // As the old form library did: the bottom-left pixel's colour is the one
  // that lets the background through.
  std::optional<Color> clear;
  if (Transparent) clear = picture_.Pixel(0, picture_.Height() - 1);
  if (Stretch) {
    look::Stretch(target, {ox, oy, ox + Width(), oy + Height()}, picture_, clip, clear);
  } else {
    look::Blit(target, ox, oy, picture_, clip, clear);
  }
}

bool Image::Opaque() const {
  if (Transparent || picture_.Empty()) return false;
  return Stretch || (picture_.Width() >= Width() && picture_.Height() >= Height());
}

}  // namespace plat
