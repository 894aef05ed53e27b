// Forms: showing as a window or as a modal box, closing, placing and
// composing the frame.
#include "platform/ui/Form.h"

#include "platform/ui/Application.h"
#include "platform/ui/DesktopWindows.h"
#include "platform/ui/Look.h"
#include "platform/ui/WindowSystem.h"

namespace plat {

namespace {

std::vector<MenuItem> DesktopMenu() {
  std::vector<MenuItem> items;
  const auto add = [&](int command, const char* text, bool enabled = true) {
    MenuItem item;
    item.Command = command;
    item.Text = text;
    item.Enabled = enabled;
    items.push_back(item);
  };
  add(SC_RESTORE, "元のサイズに戻す(&R)", false);
  add(SC_MOVE, "移動(&M)", false);
  add(SC_SIZE, "サイズ変更(&S)");
  add(SC_MINIMIZE, "最小化(&N)", WindowsMinimize());
  add(SC_MAXIMIZE, "最大化(&X)");
  MenuItem separator;
  separator.Separator = true;
  items.push_back(separator);
  add(SC_CLOSE, "閉じる(&C)");
  items.back().Shortcut = "Alt+F4";
  return items;
}

}  // namespace

Form::Form(Application& app) : Control(nullptr), app_(app), systemMenu_(DesktopMenu()) {
  form_ = this;
  app_.AddForm(this);
}

Form::~Form() {
  // A form freed while shown leaves the screen without running its own
  // handlers: what they would touch is gone already.
  if (app_.active_ == this) app_.active_ = nullptr;
  if (showing_) {
    showing_ = false;
    if (modal_) {
      modal_ = false;
      app_.PopModal(this);
    } else {
      app_.CloseWindow(*this);
    }
  }
  app_.RemoveForm(this);
}

uint32_t Form::WindowId() const {
  return app_.MainForm() == this ? 0 : serial_;
}

void Form::SetClientSize(int width, int height) {
  SetBounds(0, 0, width, height);
  if (showing_) app_.FormMoved(*this);
}

void Form::SetScreenPos(int left, int top) {
  screenLeft_ = left;
  screenTop_ = top;
  positioned_ = true;
  if (showing_) app_.FormMoved(*this);
}

int Form::OuterWidth() const {
  const FrameInsets in = InsetsOf(Border);
  return Width() + in.Left + in.Right;
}

int Form::OuterHeight() const {
  const FrameInsets in = InsetsOf(Border);
  return Height() + in.Top + in.Bottom;
}

void Form::CentreOnScreen() {
  const Rect screen = app_.ScreenBounds();
  SetScreenPos(screen.Left + (screen.Width() - OuterWidth()) / 2,
               screen.Top + (screen.Height() - OuterHeight()) / 2);
}

void Form::Show() {
  if (showing_) {
    if (!modal_) app_.OpenWindow(*this);  // brings it forward
    return;
  }
  if (!positioned_) CentreOnScreen();
  showing_ = true;
  app_.OpenWindow(*this);
  Invalidate();
  FocusFirst();
  if (OnShow) OnShow();
  if (showing_) app_.Activate(this);
  app_.PresentAll();
}

void Form::Hide() {
  if (!showing_) return;
  if (modal_) {
    // ShowModal takes it off the screen when its loop ends.
    if (modalResult_ == mrNone) modalResult_ = mrCancel;
    return;
  }
  FinishHide();
}

void Form::FinishHide() {
  showing_ = false;
  mouseCapture_ = nullptr;
  clickCandidate_ = nullptr;
  if (activeControl_) activeControl_->FocusChanged(false);
  if (modal_) {
    modal_ = false;
    app_.PopModal(this);
  } else {
    app_.CloseWindow(*this);
  }
}

int Form::ShowModal() {
  if (modal_) return mrCancel;
  if (showing_) FinishHide();
  modalResult_ = mrNone;
  modal_ = true;
  showing_ = true;
  app_.PushModal(this);
  Invalidate();
  FocusFirst();
  if (OnShow) OnShow();
  app_.Activate(this);
  app_.PresentAll();
  EventLoop& loop = app_.Loop();
  for (;;) {
    loop.RunNested([this] { return modalResult_ != mrNone || !showing_; });
    // The loop also returns on Quit, or when nothing could ever happen
    // again (a headless run with nothing left to do): the box is dismissed.
    if (modalResult_ == mrNone || loop.QuitRequested()) {
      if (modalResult_ == mrNone) modalResult_ = mrCancel;
      break;
    }
    bool canClose = true;
    if (OnCloseQuery) OnCloseQuery(canClose);
    if (canClose) break;
    modalResult_ = mrNone;
  }
  const int result = modalResult_;
  if (showing_) FinishHide();
  modal_ = false;
  return result;
}

void Form::Close() {
  if (!showing_) return;
  if (modal_) {
    // The modal loop asks OnCloseQuery when it sees the result.
    if (modalResult_ == mrNone) modalResult_ = mrCancel;
    return;
  }
  bool canClose = true;
  if (OnCloseQuery) OnCloseQuery(canClose);
  if (!canClose || !showing_) return;
  FinishHide();
  if (app_.MainForm() == this) app_.Terminate();
}

void Form::SetActiveControl(Control* c) {
  if (c == activeControl_) return;
  if (c && (c->GetForm() != this || !c->CanFocus())) return;
  Control* old = activeControl_;
  activeControl_ = c;
  if (old) old->FocusChanged(false);
  if (c) c->FocusChanged(true);
  app_.FocusMoved(c);
}

void Form::RedrawMenu() {
  app_.RedrawWindowMenu(*this);
}

const Bitmap& Form::Frame() const {
  // A form is never made const, so composing through this read is sound.
  if (app_.Options().ComposeWhenRead && HasInvalid()) const_cast<Form*>(this)->Compose();
  return frame_;
}

void Form::AddInvalid(const Rect& r) {
  if (r.Empty()) return;
  // Rectangles that touch one another are joined; past a handful, all are.
  constexpr size_t kMaxInvalid = 8;
  Rect added = r;
  for (size_t i = 0; i < invalid_.size();) {
    const Rect& old = invalid_[i];
    const bool touching = added.Left <= old.Right && old.Left <= added.Right &&
                          added.Top <= old.Bottom && old.Top <= added.Bottom;
    if (touching) {
      added = added.Union(old);
      invalid_.erase(invalid_.begin() + std::ptrdiff_t(i));
      i = 0;  // the larger rectangle may now touch one already passed
    } else {
      ++i;
    }
  }
  if (invalid_.size() >= kMaxInvalid) {
    for (const Rect& old : invalid_) added = added.Union(old);
    invalid_.clear();
  }
  invalid_.push_back(added);
}

Rect Form::TakeComposed() {
  const Rect composed = composed_;
  composed_ = {};
  return composed;
}

void Form::Compose() {
  if (frame_.Width() != Width() || frame_.Height() != Height()) {
    frame_ = Bitmap(Width(), Height(), BackColor);
    invalid_ = {{0, 0, Width(), Height()}};
  }
  const std::vector<Rect> parts = std::move(invalid_);
  invalid_.clear();
  for (const Rect& part : parts) {
    const Rect clip = part.Intersect({0, 0, Width(), Height()});
    if (clip.Empty()) continue;
    Paint(frame_, 0, 0, clip);
    composed_ = composed_.Union(clip);
  }
}

void Form::PaintSelf(Bitmap& target, int ox, int oy, const Rect& clip) {
  look::Fill(target, {ox, oy, ox + Width(), oy + Height()}, BackColor, clip);
}

}  // namespace plat
