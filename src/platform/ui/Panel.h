// A plain or bevelled area that holds other controls and clips them.
#pragma once

#include "platform/Bitmap.h"
#include "platform/ui/Control.h"

namespace plat {

enum class BevelStyle { None, Flat, Raised };

class Panel : public Control {
 public:
  using Control::Control;
  Color BackColor = kWhite;
  BevelStyle Bevel = BevelStyle::None;
  bool ClipsChildren() const override { return true; }
  bool Opaque() const override { return true; }

 protected:
  void PaintSelf(Bitmap& target, int ox, int oy, const Rect& clip) override;
};

}  // namespace plat
