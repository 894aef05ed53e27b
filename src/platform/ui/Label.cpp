// One line of text.
#include "platform/ui/Label.h"

#include "platform/Text.h"
#include "platform/ui/Look.h"

namespace plat {

void Label::SetCaption(std::string utf8) {
  if (utf8 == caption_) return;
  caption_ = std::move(utf8);
  Invalidate();
}

void Label::PaintSelf(Bitmap& target, int ox, int oy, const Rect& clip) {
  // Filled before the empty check, so an opaque label without a caption still covers its area.
  if (!Transparent) look::Fill(target, {ox, oy, ox + Width(), oy + Height()}, BackColor, clip);
  if (caption_.empty()) return;
  int x = ox;
  // Width 100 and text 60 give an offset of 20; wider text overhangs both sides.
  if (Align == TextAlign::Centre) x += (Width() - TextWidth(caption_, Font)) / 2;
  look::Text(target, x, oy, caption_, Font, clip);
}

}  // namespace plat
