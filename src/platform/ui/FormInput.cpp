// Input inside a form: the pointer to the control under it (with capture
// from press to release), keys to the form and its focused control, and the
// dialog keys (Tab, accelerators, the window menu).
#include <algorithm>
#include <cctype>

#include "platform/Utf8.h"
#include "platform/ui/Application.h"
#include "platform/ui/Form.h"

namespace plat {

namespace {

constexpr int kF4 = 115;

// The topmost control under (x, y) that takes the pointer; later children
// lie above earlier ones and above their parent.
Control* HitTest(Control* c, int x, int y, bool isForm) {
  if (!c->Visible() || !c->Enabled()) return nullptr;
  const auto& children = c->Children();
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    if (Control* hit = HitTest(*it, x, y, false)) return hit;
  }
  if (!isForm && c->WantsMouse() && c->VisibleBoundsInForm().Contains(x, y)) return c;
  return nullptr;
}

bool IsWithin(const Control* c, const Control* ancestor) {
  for (; c; c = c->Parent()) {
    if (c == ancestor) return true;
  }
  return false;
}

// Focusable controls in creation order.
void Focusable(Control* c, std::vector<Control*>& out) {
  if (!c->Visible() || !c->Enabled()) return;
  if (c->CanFocus()) out.push_back(c);
  for (Control* child : c->Children()) Focusable(child, out);
}

}  // namespace

Control* Form::ControlAt(int x, int y) {
  return HitTest(this, x, y, true);
}

void Form::ForgetControl(Control* c) {
  if (IsWithin(activeControl_, c)) {
    activeControl_ = nullptr;
    app_.FocusMoved(nullptr);
  }
  if (IsWithin(mouseCapture_, c)) mouseCapture_ = nullptr;
  if (IsWithin(clickCandidate_, c)) clickCandidate_ = nullptr;
}

void Form::FocusFirst() {
  if (activeControl_ && !activeControl_->VisibleBoundsInForm().Empty() &&
      activeControl_->Enabled()) {
    // Shown again: the control the form kept takes the focus anew.
    activeControl_->FocusChanged(true);
    app_.FocusMoved(activeControl_);
    return;
  }
  std::vector<Control*> list;
  Focusable(this, list);
  SetActiveControl(list.empty() ? nullptr : list.front());
}

void Form::FocusNext(bool forward) {
  std::vector<Control*> list;
  Focusable(this, list);
  if (list.empty()) return;
  auto it = std::find(list.begin(), list.end(), activeControl_);
  size_t i = it == list.end() ? 0 : size_t(it - list.begin());
  if (it != list.end()) i = (i + (forward ? 1 : list.size() - 1)) % list.size();
  SetActiveControl(list[i]);
}

bool Form::ClickAccelerator(uint32_t letter) {
  if (letter < 128) letter = uint32_t(std::toupper(int(letter)));
  std::vector<Control*> list;
  Focusable(this, list);
  for (Control* c : list) {
    if (c->Accelerator() == letter) {
      SetActiveControl(c);
      c->Click();
      return true;
    }
  }
  return false;
}

void Form::HandleInput(const InputEvent& e) {
  switch (e.Type) {
    case InputEvent::Kind::MouseDown:
    case InputEvent::Kind::MouseUp:
    case InputEvent::Kind::MouseMove:
    case InputEvent::Kind::MouseWheel:
      HandleMouse(e);
      break;
    case InputEvent::Kind::KeyDown:
      HandleKeyDown(e);
      break;
    case InputEvent::Kind::KeyPress:
      HandleChar(e.Char);
      break;
    case InputEvent::Kind::TextInput:
    case InputEvent::Kind::TextEditing:
      HandleText(e);
      break;
    case InputEvent::Kind::CloseRequest:
    case InputEvent::Kind::QuitRequest:
      Close();
      break;
    case InputEvent::Kind::KeyUp:
      break;
  }
}

void Form::HandleMouse(const InputEvent& e) {
  const auto local = [](Control* c, int& x, int& y) {
    const Rect b = c->BoundsInForm();
    x -= b.Left;
    y -= b.Top;
  };
  int x = e.X, y = e.Y;
  switch (e.Type) {
    case InputEvent::Kind::MouseDown: {
      Control* target = mouseCapture_ ? mouseCapture_ : ControlAt(x, y);
      if (!target) {
        rightDownOnNothing_ = e.Button == MouseButton::Right;
        return;
      }
      if (!mouseCapture_) {
        mouseCapture_ = target;
        captureButton_ = e.Button;
      }
      if (e.Button == MouseButton::Left) clickCandidate_ = target;
      if (target->CanFocus()) SetActiveControl(target);
      local(target, x, y);
      target->MouseDown(e.Button, e.Shift, x, y);
      break;
    }
    case InputEvent::Kind::MouseUp: {
      Control* target = mouseCapture_;
      if (!target) {
        // A right click where nothing takes the pointer opens the window
        // menu, as the caption's right click did.
        const bool menu = rightDownOnNothing_ && e.Button == MouseButton::Right;
        rightDownOnNothing_ = false;
        if (menu && !ControlAt(x, y)) app_.OpenWindowMenu(*this, x, y, false);
        return;
      }
      if (e.Button == captureButton_) mouseCapture_ = nullptr;
      const bool inside = target->VisibleBoundsInForm().Contains(x, y);
      local(target, x, y);
      target->MouseUp(e.Button, e.Shift, x, y);
      // Click only for the left button, released over the control it went
      // down on (which a handler above may have freed).
      if (e.Button == MouseButton::Left && clickCandidate_ == target) {
        clickCandidate_ = nullptr;
        if (inside) target->Click();
      }
      break;
    }
    case InputEvent::Kind::MouseMove: {
      Control* target = mouseCapture_ ? mouseCapture_ : ControlAt(x, y);
      if (!target) return;
      local(target, x, y);
      target->MouseMove(x, y);
      break;
    }
    default: {
      for (Control* c = ControlAt(x, y); c && c != this; c = c->Parent()) {
        if (c->MouseWheel(e.Wheel)) return;
      }
      break;
    }
  }
}

void Form::HandleKeyDown(const InputEvent& e) {
  int key = e.Key;
  const ShiftState shift = e.Shift;
  // The desktop's own keys come first.
  if (key == kF4 && shift.Alt) {
    Close();
    return;
  }
  if ((key == vk::F10 && shift.Shift) || (key == vk::Space && shift.Alt)) {
    app_.OpenWindowMenu(*this, 0, 0, true);
    return;
  }
  if (KeyPreview && OnKeyDown) {
    OnKeyDown(key, shift, e.Repeat);
    if (key == 0) return;
  }
  if (activeControl_) {
    activeControl_->KeyDown(key, shift, e.Repeat);
  } else if (!KeyPreview && OnKeyDown) {
    OnKeyDown(key, shift, e.Repeat);
  }
  if (key == 0) return;
  if (key == vk::Tab && !shift.Ctrl && !shift.Alt) {
    FocusNext(!shift.Shift);
  } else if (shift.Alt && !shift.Ctrl && key < 128 && std::isalnum(key)) {
    ClickAccelerator(uint32_t(key));
  }
}

void Form::HandleChar(uint32_t ch) {
  if (KeyPreview && OnKeyPress) {
    OnKeyPress(ch);
    if (ch == 0) return;
  }
  if (activeControl_) {
    activeControl_->KeyPress(ch);
  } else if (!KeyPreview && OnKeyPress) {
    OnKeyPress(ch);
  }
  // A letter that no edit box takes may be a button's accelerator, as in
  // the desktop's dialogs.
  if (ch > 32 && !(activeControl_ && activeControl_->WantsChars())) ClickAccelerator(ch);
}

void Form::HandleText(const InputEvent& e) {
  if (e.Type == InputEvent::Kind::TextEditing) {
    if (activeControl_) activeControl_->TextEditing(e.Text);
    return;
  }
  // Committed text is characters like typed ones: a previewing form sees
  // each of them first.
  std::string kept;
  for (size_t i = 0; i < e.Text.size();) {
    uint32_t ch = NextCodepoint(e.Text, i);
    if (KeyPreview && OnKeyPress) OnKeyPress(ch);
    if (ch != 0) kept += EncodeUtf8(ch);
  }
  if (kept.empty()) return;
  if (activeControl_) {
    activeControl_->TextInput(kept);
  } else if (!KeyPreview && OnKeyPress) {
    for (size_t i = 0; i < kept.size();) {
      uint32_t ch = NextCodepoint(kept, i);
      OnKeyPress(ch);
    }
  }
}

}  // namespace plat
