// One line of text on a form.
#pragma once

#include <string>

#include "platform/Bitmap.h"
#include "platform/ui/Control.h"

namespace plat {

enum class TextAlign { Left, Centre };

class Label : public Control {
 public:
  using Control::Control;
  void SetCaption(std::string utf8);
  const std::string& Caption() const { return caption_; }
  // This and the three fields below are plain: setting one repaints nothing, unlike SetCaption, so
  // the caller invalidates.
  FontSpec Font;
  bool Transparent = true;
  // Used only when Transparent is false.
  Color BackColor = kWhite;
  TextAlign Align = TextAlign::Left;

 protected:
  void PaintSelf(Bitmap& target, int ox, int oy, const Rect& clip) override;

 private:
  std::string caption_;
};

}  // namespace plat
