// A plain or bevelled area holding other controls.
#include "platform/ui/Panel.h"

#include "platform/ui/Look.h"

namespace plat {

// Fills the panel's whole rectangle with BackColor, then draws the frame chosen by Bevel. The fill
// must come first, or it would cover the frame; both stay within clip.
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

}  // namespace plat
