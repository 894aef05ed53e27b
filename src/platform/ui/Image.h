// A picture on a form, stretched or not, with a transparent colour or not.
#pragma once

#include "platform/Bitmap.h"
#include "platform/ui/Control.h"

namespace plat {

class Image : public Control {
 public:
  using Control::Control;
  // Draw into the picture, then Invalidate or InvalidateRect.
  Bitmap& Picture() { return picture_; }
  const Bitmap& Picture() const { return picture_; }
  // Replaces the picture and invalidates the whole control.
  void SetPicture(Bitmap b);
  bool Stretch = false;      // the picture is stretched to the control
  bool Transparent = false;  // the picture's bottom-left colour shows what is under it
  bool Opaque() const override;

 protected:
  void PaintSelf(Bitmap& target, int ox, int oy, const Rect& clip) override;

 private:
  Bitmap picture_;
};

}  // namespace plat
