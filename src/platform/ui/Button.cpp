// A push button in the look of the desktop of that time.
#include "platform/ui/Button.h"

#include "platform/Text.h"
#include "platform/ui/Form.h"
#include "platform/ui/Look.h"

namespace plat {

namespace {

// Falls back to the desktop's font for a button without a form; either way the ink is forced to
// black, so the form's own text colour never reaches a button.
FontSpec ButtonFont(Control& c) {
  Form* form = c.GetForm();
  FontSpec f = form ? form->Font : look::UiFont();
  f.Ink = kBlack;
  return f;
}

}  // namespace

// Paints from the outside in: face, optional black frame, edge, caption, focus rectangle. Each
// later part lies over the earlier ones, and the face fill covers the whole button first.
void Button::PaintSelf(Bitmap& target, int ox, int oy, const Rect& clip) {
  Rect r{ox, oy, ox + Width(), oy + Height()};
  look::Fill(target, r, look::kFace, clip);
  // The focused button wears the black frame of the default button; the
  // default one wears it while no other button has the focus.
  Form* form = GetForm();
  const Control* focused = form ? form->ActiveControl() : nullptr;
  // Any other focused button takes the black frame away from the default one, but a focused
  // control of another kind, such as an edit box, leaves it there.
  const bool otherButton = focused && focused != this && dynamic_cast<const Button*>(focused);
  if (Focused() || (Default && !otherButton)) {
    look::Frame(target, r, kBlack, kBlack, clip);
    // The black frame uses up one pixel on each side, so the edge and the focus rectangle move
    // inward. With a 75 pixel wide button at ox 0, r goes from 0..75 to 1..74, and the unpressed
    // focus rectangle spans 4..71.
    r = {r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1};
  }
  if (pressed_) {
    look::Frame(target, r, look::kShadow, look::kShadow, clip);
  } else {
    look::RaisedEdge(target, r, clip);
  }
  const FontSpec font = ButtonFont(*this);
  const int shift = pressed_ ? 1 : 0;
  const int x = ox + (Width() - look::AccelWidth(Caption, font)) / 2 + shift;
  const int y = oy + (Height() - TextHeight(font)) / 2 + shift;
  if (Enabled()) {
    look::AccelText(target, x, y, Caption, font, clip);
  } else {
    look::DisabledAccelText(target, x, y, Caption, font, clip);
  }
  if (Focused()) {
    look::FocusRect(target, {r.Left + 3 + shift, r.Top + 3 + shift, r.Right - 3, r.Bottom - 3},
                    clip);
  }
}

void Button::SetPressed(bool pressed) {
  // MouseMove calls this for each movement while the button is held, so returning on an unchanged
  // state avoids a repaint per movement.
  if (pressed == pressed_) return;
  pressed_ = pressed;
  Invalidate();
}

void Button::MouseDown(MouseButton button, ShiftState shift, int x, int y) {
  if (button == MouseButton::Left) {
    tracking_ = true;
    SetPressed(true);
  }
  Control::MouseDown(button, shift, x, y);
}

void Button::MouseMove(int x, int y) {
  // Dragging off the button lets it up and dragging back pushes it in again, while tracking_ stays
  // set until the left button is released. The right and bottom edges are exclusive: at width 75,
  // x = 74 is still inside.
  if (tracking_) SetPressed(x >= 0 && y >= 0 && x < Width() && y < Height());
}

void Button::MouseUp(MouseButton button, ShiftState shift, int x, int y) {
  // Ends only the tracking and the pushed look. Click is not called here.
  if (button == MouseButton::Left) {
    tracking_ = false;
    SetPressed(false);
  }
  Control::MouseUp(button, shift, x, y);
}

void Button::Click() {
  // The form gets the result before the OnClick handler runs. A button with no form, or with
  // mrNone, goes straight to the handler.
  if (ModalResult != mrNone && GetForm()) GetForm()->SetModalResult(ModalResult);
  Control::Click();
}

void Button::KeyDown(int& key, ShiftState, bool repeat) {
  if (key != vk::Return && key != vk::Space) return;
  // The key is consumed even when it repeats, so holding Enter or Space clicks once and the
  // repeats go no further.
  key = 0;
  if (!repeat) Click();
}

void Button::KeyPress(uint32_t& ch) {
  // The character that follows Enter or Space was the click itself.
  if (ch == 13 || ch == 32) ch = 0;
}

uint32_t Button::Accelerator() const {
  // Parsed from the caption on each call, so a changed Caption changes the accelerator with
  // nothing else to update.
  return look::ParseAccel(Caption).Key;
}

void Button::FocusChanged(bool) {
  Invalidate();
}

}  // namespace plat
