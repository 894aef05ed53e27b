// The control tree of the form library: a small retained model of the one
// the game was designed on. Controls hold their pictures; a change
// invalidates a rectangle; the Application composes what is invalid and
// presents it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/Bitmap.h"
#include "platform/Input.h"

namespace plat {

class Form;

class Control {
 public:
  // Joins the parent's children; later children lie above earlier ones.
  explicit Control(Control* parent);
  virtual ~Control();
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  Control* Parent() const { return parent_; }
  Form* GetForm();
  const std::vector<Control*>& Children() const { return children_; }

  int Left() const { return left_; }
  int Top() const { return top_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  void SetBounds(int left, int top, int width, int height);
  void SetLeft(int left) { SetBounds(left, top_, width_, height_); }
  void SetTop(int top) { SetBounds(left_, top, width_, height_); }
  // The control's rectangle in its form's client coordinates, and the part
  // of it that the parents leave visible.
  Rect BoundsInForm() const;
  Rect VisibleBoundsInForm() const;

  bool Visible() const { return visible_; }
  void SetVisible(bool v);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool e);

  // Marks the whole control, or a rectangle in control coordinates, for
  // repainting with the next frame (no erase: the control paints over).
  void Invalidate();
  void InvalidateRect(const Rect& r);
  // Invalidates and presents at once, so the change is on screen when the
  // call returns.
  void Repaint();

  // Mouse events in control coordinates. Click: a left button pressed and
  // released on the same control.
  std::function<void(Control& sender, MouseButton, ShiftState, int x, int y)> OnMouseDown;
  std::function<void(Control& sender, MouseButton, ShiftState, int x, int y)> OnMouseUp;
  std::function<void(Control& sender)> OnClick;

  // Paints this control (then its children) with its origin at (ox, oy) of
  // target, touching only pixels inside clip.
  virtual void Paint(Bitmap& target, int ox, int oy, const Rect& clip);
  // Children are clipped to this control (panels and forms).
  virtual bool ClipsChildren() const { return false; }
  // PaintSelf covers every pixel of the control, so what lies under it is
  // not painted where it covers a repaint whole.
  virtual bool Opaque() const { return false; }
  // Keyboard focus (edit boxes and buttons).
  virtual bool CanFocus() const { return false; }
  bool Focused() const;
  virtual void KeyDown(int& /*key*/, ShiftState, bool /*repeat*/) {}
  virtual void KeyPress(uint32_t& /*ch*/) {}
  virtual void TextInput(const std::string& /*utf8*/) {}
  virtual void TextEditing(const std::string& /*utf8*/) {}

  // Pointer input as the form routes it, in control coordinates. The
  // defaults call the handlers above.
  virtual void MouseDown(MouseButton button, ShiftState shift, int x, int y);
  virtual void MouseUp(MouseButton button, ShiftState shift, int x, int y);
  virtual void MouseMove(int /*x*/, int /*y*/) {}
  // Wheel notches, positive away from the user; false passes it to the parent.
  virtual bool MouseWheel(int /*notches*/) { return false; }
  // A completed click (or a button's key or accelerator): calls OnClick.
  virtual void Click();
  // Whether the pointer stops here: controls with mouse handlers and
  // focusable ones; the rest let it through to what lies below.
  virtual bool WantsMouse() const;
  // Typed letters are text here, not accelerators of the form's buttons.
  virtual bool WantsChars() const { return false; }
  // The desktop's text input (input method) is on while this has the focus.
  virtual bool WantsTextInput() const { return false; }
  // The upper-case accelerator letter ("&R" gives 'R'), 0 for none.
  virtual uint32_t Accelerator() const { return 0; }

 protected:
  virtual void PaintSelf(Bitmap& target, int ox, int oy, const Rect& clip);
  virtual void FocusChanged(bool /*focused*/) {}

 private:
  friend class Form;
  void Detach();  // the parent is going away: forget it and the form
  Control* parent_;
  Form* form_;
  std::vector<Control*> children_;
  int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  bool visible_ = true;
  bool enabled_ = true;
};

}  // namespace plat
