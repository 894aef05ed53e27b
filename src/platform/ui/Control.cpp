// The control tree: places, visibility, invalidation and painting.
#include "platform/ui/Control.h"

#include <algorithm>

#include "platform/ui/Application.h"
#include "platform/ui/Form.h"

namespace plat {

// The form is taken from the parent once, here. The parent's list holds a plain pointer and does
// not own the child; the destructor takes it out again.
Control::Control(Control* parent) : parent_(parent), form_(parent ? parent->form_ : nullptr) {
  if (parent_) parent_->children_.push_back(this);
}

Control::~Control() {
  // A form's own controls are members of it and go first; the form itself
  // (form_ == this) has nothing left to tell.
  if (form_ && static_cast<Control*>(form_) != this) {
    // Must run while parent_ and form_ are still set, because finding the visible area climbs
    // through them.
    Invalidate();
    form_->ForgetControl(this);
  }
  // Children are not deleted, only cut loose, so a child that outlives its parent has no dangling
  // pointers to it or to the form.
  for (Control* child : children_) child->Detach();
  if (parent_) std::erase(parent_->children_, this);
}

// Walks the subtree with a list of its own instead of recursion. Only this control loses its
// parent; the ones below keep theirs, so the subtree stays joined but belongs to no form, and
// invalidating it does nothing.
void Control::Detach() {
  parent_ = nullptr;
  std::vector<Control*> pending{this};
  while (!pending.empty()) {
    Control* c = pending.back();
    pending.pop_back();
    c->form_ = nullptr;
    pending.insert(pending.end(), c->children_.begin(), c->children_.end());
  }
}

Form* Control::GetForm() {
  return form_;
}

void Control::SetBounds(int left, int top, int width, int height) {
  // Negative sizes become 0 before the comparison, so asking for width -5 on a control of width 0
  // counts as no change.
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (left == left_ && top == top_ && width == width_ && height == height_) return;
  // Called once at the old place and once at the new one; without this first call the control's
  // old picture would remain where it no longer lies.
  Invalidate();
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
  Invalidate();
}

// Adds up the offsets of the parents below the form; the form's own position is left out, as the
// result is in its client coordinates. A 30 by 10 control at (5, 6) in a panel at (10, 20) gives
// {15, 26, 45, 36}.
Rect Control::BoundsInForm() const {
  if (static_cast<const Control*>(form_) == this) return {0, 0, width_, height_};
  int x = left_, y = top_;
  for (const Control* p = parent_; p && static_cast<const Control*>(p) != form_; p = p->parent_) {
    x += p->left_;
    y += p->top_;
  }
  return {x, y, x + width_, y + height_};
}

Rect Control::VisibleBoundsInForm() const {
  if (!visible_) return {};
  Rect r = BoundsInForm();
  if (static_cast<const Control*>(form_) == this) return r;
  for (const Control* p = parent_; p; p = p->parent_) {
    // A hidden parent hides the control, but the form's own visibility is not counted, so controls
    // of a hidden form can still collect invalid areas.
    if (!p->visible_ && static_cast<const Control*>(p) != form_) return {};
    if (p->ClipsChildren()) r = r.Intersect(p->BoundsInForm());
    if (static_cast<const Control*>(p) == form_) break;
  }
  return r;
}

void Control::SetVisible(bool v) {
  if (v == visible_) return;
  // A hidden control has no visible area and cannot invalidate anything, so hiding must mark the
  // area before the flag changes and showing must mark it after.
  if (visible_) Invalidate();
  visible_ = v;
  if (visible_) Invalidate();
}

void Control::SetEnabled(bool e) {
  if (e == enabled_) return;
  enabled_ = e;
  // Disabled controls look greyed.
  Invalidate();
}

void Control::Invalidate() {
  InvalidateRect({0, 0, width_, height_});
}

void Control::InvalidateRect(const Rect& r) {
  if (!form_) return;
  const Rect visible = VisibleBoundsInForm();
  if (visible.Empty()) return;
  const Rect b = BoundsInForm();
  // The rectangle moves from control to form coordinates and is then cut to what the parents leave
  // visible, so r may reach beyond the control.
  form_->AddInvalid(r.Offset(b.Left, b.Top).Intersect(visible));
}

void Control::Repaint() {
  Invalidate();
  // Presents every form with something invalid, not just this control's.
  if (form_) form_->App().PresentAll();
}

bool Control::Focused() const {
  return form_ && form_->ActiveControl() == this;
}

void Control::Paint(Bitmap& target, int ox, int oy, const Rect& clip) {
  if (!visible_) return;
  // The topmost child that paints all of clip itself hides this control and
  // the children below it there: painting starts with that child.
  size_t first = children_.size();
  // Searches from the topmost child down. A child counts only if it covers the clip whole; two
  // that cover it between them hide nothing here. An empty clip ends the search at once, since any
  // bounds would seem to cover it.
  for (size_t i = children_.size(); i-- > 0 && !clip.Empty();) {
    const Control& c = *children_[i];
    const Rect bounds{ox + c.left_, oy + c.top_, ox + c.left_ + c.width_, oy + c.top_ + c.height_};
    if (c.visible_ && c.Opaque() && clip.Intersect(bounds) == clip) {
      first = i;
      break;
    }
  }
  const bool hidden = first < children_.size();
  const Rect self = clip.Intersect({ox, oy, ox + width_, oy + height_});
  if (!hidden && !self.Empty()) PaintSelf(target, ox, oy, self);
  // Without clipping, children may reach outside this control, so they are still painted when the
  // control itself has no pixel inside the clip.
  const Rect childClip = ClipsChildren() ? self : clip;
  if (childClip.Empty()) return;
  for (size_t i = hidden ? first : 0; i < children_.size(); ++i) {
    Control* child = children_[i];
    child->Paint(target, ox + child->left_, oy + child->top_, childClip);
  }
}

void Control::PaintSelf(Bitmap&, int, int, const Rect&) {}

void Control::MouseDown(MouseButton button, ShiftState shift, int x, int y) {
  if (OnMouseDown) OnMouseDown(*this, button, shift, x, y);
}

void Control::MouseUp(MouseButton button, ShiftState shift, int x, int y) {
  if (OnMouseUp) OnMouseUp(*this, button, shift, x, y);
}

void Control::Click() {
  if (OnClick) OnClick(*this);
}

// Setting a handler is enough to make a control take the pointer; a plain one without handlers
// lets it through.
bool Control::WantsMouse() const {
  return OnMouseDown || OnMouseUp || OnClick || CanFocus();
}

}  // namespace plat
