#pragma once

#include <cstdint>
#include <string>

#include "platform/Input.h"
#include "platform/ui/Control.h"

namespace plat {

// A plain push button of the desktop of that time. "&" marks the
// accelerator letter; Enter or Space while focused, or the accelerator,
// clicks it.
class Button : public Control {
 public:
  using Control::Control;
  std::string Caption;   // UTF-8
  int ModalResult = 0;   // set on the form when clicked, if not 0
  bool Default = false;  // drawn with the heavy frame of the default button
  bool CanFocus() const override { return true; }
  void KeyDown(int& key, ShiftState shift, bool repeat) override;
  void KeyPress(uint32_t& ch) override;
  void MouseDown(MouseButton button, ShiftState shift, int x, int y) override;
  void MouseUp(MouseButton button, ShiftState shift, int x, int y) override;
  void MouseMove(int x, int y) override;
  void Click() override;
  uint32_t Accelerator() const override;

 protected:
  void PaintSelf(Bitmap& target, int ox, int oy, const Rect& clip) override;
  void FocusChanged(bool focused) override;

 private:
  void SetPressed(bool pressed);
  bool pressed_ = false;   // drawn pushed in
  bool tracking_ = false;  // the left button went down here and is still held
};

}  // namespace plat
