// Desktop windows: opening and closing them, placing modal boxes over
// their owner, routing the pointer into a box, and composing what each
// window shows.
#include <algorithm>
#include <unordered_map>

#include "platform/Forms.h"
#include "platform/Text.h"
#include "platform/ui/Look.h"
#include "platform/ui/Screen.h"
#include "platform/ui/SdlDesktop.h"
#include "platform/ui/WindowMenu.h"

namespace plat {

// A form has at most one window: a second call raises the one it has. Without a desktop the window
// is just a picture in memory. The pointer returned stays good while windows_ grows, since the
// vector holds pointers, and ends with CloseWindow.
DesktopWindow* Application::OpenWindow(Form& host) {
  if (DesktopWindow* w = WindowOf(host)) {
    if (desktop_) desktop_->Raise(*w);
    return w;
  }
  auto w = std::make_unique<DesktopWindow>();
  w->Host = &host;
  w->Image = Bitmap(host.Width(), host.Height(), host.BackColor);
  w->Dirty = w->Image.Bounds();
  DesktopWindow* raw = w.get();
  windows_.push_back(std::move(w));
  if (desktop_) desktop_->Open(*raw);
  return raw;
}

void Application::CloseWindow(Form& host) {
  auto it = std::find_if(windows_.begin(), windows_.end(),
                         [&](const auto& w) { return w->Host == &host; });
  if (it == windows_.end()) return;
  DesktopWindow* w = it->get();
  // The menu refers to its window, so it has to go before the window is erased below.
  if (menu_ && &menu_->Window() == w) menu_.reset();
  for (Form* f : forms_) {
    if (f->host_ == w) {
      // Boxes shown inside this window would otherwise keep a pointer to a window that is gone.
      f->host_ = nullptr;
      f->box_ = {};
    }
  }
  // The desktop is told while the window still exists; after the erase w must not be used.
  if (desktop_) desktop_->Close(*w);
  windows_.erase(it);
  if (active_ == &host) {
    // The activation passes to the topmost open box, or else to the main form if it is showing and
    // is not the one being closed. With neither, Activate gets null.
    Form* next = TopModal();
    if (!next && mainForm_ && mainForm_ != &host && mainForm_->Showing()) next = mainForm_;
    Activate(next);
  }
}

DesktopWindow* Application::WindowOf(const Form& host) const {
  for (const auto& w : windows_) {
    if (w->Host == &host) return w.get();
  }
  return nullptr;
}

DesktopWindow* Application::WindowById(uint32_t id) const {
  // Id 0 stands for the main form's window, and other ids are matched with the serial of the host
  // form.
  if (id == 0) return mainForm_ ? WindowOf(*mainForm_) : nullptr;
  for (const auto& w : windows_) {
    if (w->Host->serial_ == id) return w.get();
  }
  return nullptr;
}

const Bitmap* Application::WindowPicture(const Form& topLevel) const {
  DesktopWindow* w = WindowOf(topLevel);
  if (w == nullptr) return nullptr;
  if (ComposesWhenRead()) {
    // The application is never made const, so presenting through this read
    // is sound.
    auto& self = const_cast<Application&>(*this);
    self.PresentWindow(*w);
    // PresentWindow leaves the painting out in this mode, so it is done here, at the moment of
    // reading.
    self.PaintWindow(*w);
  }
  return &w->Image;
}

bool Application::ComposesWhenRead() const {
  return !desktop_ && options_.ComposeWhenRead;
}

Rect Application::BoxBounds(const Form& f) const {
  return f.host_ ? f.box_ : Rect{};
}

Rect Application::ScreenBounds() const {
  return desktop_ ? desktop_->ScreenBounds() : Rect{0, 0, 1024, 768};
}

void Application::PlaceBox(Form& f) {
  DesktopWindow* w = f.host_;
  if (!w) return;
  // Marks the old place for repainting, and the call at the end marks the new one. Without this
  // one a moved box would leave its image behind.
  InvalidateBox(f);
  const Form& owner = *w->Host;
  const FrameInsets ownerInsets = InsetsOf(owner.Border);
  const int ownerLeft = owner.screenLeft_ + ownerInsets.Left;
  const int ownerTop = owner.screenTop_ + ownerInsets.Top;
  const int width = f.OuterWidth(), height = f.OuterHeight();
  // Centred by default: a box 200 by 100 over an owner 640 by 480 lands at (220, 190).
  int x = (owner.Width() - width) / 2, y = (owner.Height() - height) / 2;
  if (f.positioned_) {
    // Where the form put itself on the screen, seen from the owner's client.
    x = f.screenLeft_ - ownerLeft;
    y = f.screenTop_ - ownerTop;
  }
  // Inside the window, the top-left kept in sight when it cannot all fit.
  x = std::max(std::min(x, owner.Width() - width), 0);
  // The limit to 0 has to come last. A box 700 wide over an owner 640 wide gives -60 from the
  // inner min, and the outer max brings it back to 0, so the left and top edges stay visible.
  y = std::max(std::min(y, owner.Height() - height), 0);
  f.box_ = {x, y, x + width, y + height};
  const FrameInsets insets = InsetsOf(f.Border);
  // The client corner in window coordinates, which DispatchMouse subtracts from the pointer and
  // PaintWindow uses to place the frame.
  f.boxClientX_ = x + insets.Left;
  f.boxClientY_ = y + insets.Top;
  // A centred box learns its screen position from the result. One that positioned itself keeps the
  // position it asked for, even where the limits above moved box_.
  if (!f.positioned_) {
    f.screenLeft_ = ownerLeft + x;
    f.screenTop_ = ownerTop + y;
  }
  InvalidateBox(f);
}

void Application::InvalidateBox(Form& f) {
  // Dirty only grows here, and PaintWindow empties it.
  if (f.host_) f.host_->Dirty = f.host_->Dirty.Union(f.box_);
}

// A box inside a window is laid out again, while a form with its own window has that window moved
// by the desktop.
void Application::FormMoved(Form& f) {
  if (f.modal_ && f.host_) {
    PlaceBox(f);
  } else if (DesktopWindow* w = WindowOf(f)) {
    if (desktop_) desktop_->Place(*w);
  }
}

void Application::WindowMoved(DesktopWindow& w, int clientLeft, int clientTop) {
  const FrameInsets insets = InsetsOf(w.Host->Border);
  // The desktop reports the corner of the client area, but the form stores that of its outer
  // frame. PlaceBox adds the same insets to go the other way.
  w.Host->screenLeft_ = clientLeft - insets.Left;
  w.Host->screenTop_ = clientTop - insets.Top;
}

void Application::WindowFocused(DesktopWindow& w) {
  // An open box keeps the activation whatever window the desktop focuses.
  if (modal_.empty()) Activate(w.Host);
}

void Application::DispatchMouse(const InputEvent& e, DesktopWindow* w) {
  if (!w) return;
  Form* modal = TopModal();
  // With no box open, or when the topmost box is itself the host of this window, events go to the
  // host unchanged.
  if (!modal || w->Host == modal) {
    w->Host->HandleInput(e);
    return;
  }
  // While a box is open only the box takes the pointer.
  if (modal->host_ != w) return;
  // Stays empty for a form without a close box. Like e.X and e.Y it is in window coordinates, not
  // those of the box's client.
  Rect closeRect;
  if (modal->CloseBox && modal->Border != BorderStyle::None) {
    closeRect = CloseBoxRect(modal->box_);
  }
  // Once the close box is pressed, pointer events in this window stop here until the left button
  // is released. Sliding off shows the button raised again, and releasing there cancels the close.
  if (closeBoxDown_ == modal) {
    const bool over = closeRect.Contains(e.X, e.Y);
    if (e.Type == InputEvent::Kind::MouseMove && over != closeBoxPressed_) {
      closeBoxPressed_ = over;
      InvalidateBox(*modal);
    } else if (e.Type == InputEvent::Kind::MouseUp && e.Button == MouseButton::Left) {
      // The press is forgotten before Close runs, so closing does not start with the button still
      // held.
      closeBoxDown_ = nullptr;
      closeBoxPressed_ = false;
      InvalidateBox(*modal);
      if (over) modal->Close();
    }
    return;
  }
  InputEvent local = e;
  local.X -= modal->boxClientX_;
  local.Y -= modal->boxClientY_;
  const bool inClient = Rect{0, 0, modal->Width(), modal->Height()}.Contains(local.X, local.Y);
  // A form that has captured the mouse still gets events from outside its client, with coordinates
  // that may be negative or beyond its size.
  if (!inClient && !modal->mouseCapture_) {
    if (e.Type == InputEvent::Kind::MouseDown && e.Button == MouseButton::Left &&
        closeRect.Contains(e.X, e.Y)) {
      closeBoxDown_ = modal;
      closeBoxPressed_ = true;
      InvalidateBox(*modal);
    }
    // Releases pass even from outside, so the form learns that a button pressed within it has come
    // up.
    if (e.Type != InputEvent::Kind::MouseUp) return;
  }
  modal->HandleInput(local);
}

void Application::PresentAll() {
  // In this mode WindowPicture does the work when somebody reads.
  if (ComposesWhenRead()) return;
  for (const auto& w : windows_) PresentWindow(*w);
  // Forms off the screen are still composed, so their frames can be read.
  for (Form* f : forms_) {
    if (!f->showing_ && f->HasInvalid()) f->Compose();
  }
}

// Brings the forms' frames up to date and gathers in Dirty what changed since the last time. The
// window's image itself changes in PaintWindow, apart from a new size, which starts a fresh image
// that is dirty all over.
void Application::PresentWindow(DesktopWindow& w) {
  Form& host = *w.Host;
  if (w.Image.Width() != host.Width() || w.Image.Height() != host.Height()) {
    w.Image = Bitmap(host.Width(), host.Height(), host.BackColor);
    w.Dirty = w.Image.Bounds();
    if (desktop_) desktop_->Place(w);
  }
  const Rect bounds = w.Image.Bounds();
  // Whatever was composed since the last present, here or by a direct
  // Compose, goes to the window.
  if (host.HasInvalid()) host.Compose();
  w.Dirty = w.Dirty.Union(host.composed_);
  host.composed_ = {};
  for (Form* f : modal_) {
    if (f->host_ != &w) continue;
    if (f->HasInvalid()) f->Compose();
    // The box reports its changes in its own client coordinates, so they are shifted to where that
    // client lies in the window.
    w.Dirty = w.Dirty.Union(f->composed_.Offset(f->boxClientX_, f->boxClientY_));
    f->composed_ = {};
  }
  PalettePtr palette;
  if (options_.PaletteDisplay && mainForm_) palette = mainForm_->GetPalette();
  // Compares the colours, not the pointers, so a new palette object with equal entries causes no
  // repaint. Two missing palettes count as the same, one missing as a change.
  const bool samePalette = palette && w.ShownPalette ? palette->Entries == w.ShownPalette->Entries
                                                     : !palette && !w.ShownPalette;
  if (!samePalette) {
    w.ShownPalette = palette;
    // The pixels on show were mapped through the old palette, so all of them must be made again.
    w.Dirty = bounds;
  }
  if (host.Caption != w.ShownCaption) {
    w.ShownCaption = host.Caption;
    if (desktop_) desktop_->SetTitle(w);
  }
  if (!ComposesWhenRead()) PaintWindow(w);
}

// Rebuilds the dirty area from the bottom up: host, boxes in the order of modal_, menu, then the
// palette. The host's frame has to be copied in again first because the image holds pixels already
// mapped, and the mapping comes last so that it covers every layer.
void Application::PaintWindow(DesktopWindow& w) {
  const Rect d = w.Dirty.Intersect(w.Image.Bounds());
  w.Dirty = {};
  if (d.Empty()) return;
  look::Blit(w.Image, 0, 0, w.Host->frame_, d);
  for (Form* f : modal_) {
    if (f->host_ != &w) continue;
    PaintBoxFrame(w.Image, *f, f->box_, f == active_, closeBoxDown_ == f && closeBoxPressed_, d);
    look::Blit(w.Image, f->boxClientX_, f->boxClientY_, f->frame_, d);
  }
  if (menu_ && &menu_->Window() == &w) menu_->Paint(w.Image, d);
  if (w.ShownPalette) MapThroughPalette(w.Image, d, *w.ShownPalette);
  if (desktop_) desktop_->Show(w, d);
}

// Used both for painting and for testing the pointer, so the button drawn and the area that reacts
// agree. It is 16 by 14 pixels.
Rect CloseBoxRect(const Rect& outer) {
  const int right = outer.Right - kFrameWidth - 2;
  const int top = outer.Top + kFrameWidth + 2;
  return {right - 16, top, right, top + 14};
}

void PaintBoxFrame(Bitmap& target, const Form& box, const Rect& outer, bool active,
                   bool closePressed, const Rect& clip) {
  if (box.Border == BorderStyle::None) return;
  look::RaisedEdge(target, outer, clip);
  look::Frame(target, {outer.Left + 2, outer.Top + 2, outer.Right - 2, outer.Bottom - 2},
              look::kFace, look::kFace, clip);
  // The bar is one row short of kCaptionHeight, and the face-coloured line below it fills that
  // row.
  const Rect bar{outer.Left + kFrameWidth, outer.Top + kFrameWidth, outer.Right - kFrameWidth,
                 outer.Top + kFrameWidth + kCaptionHeight - 1};
  look::Fill(target, bar, active ? look::kActiveCaption : look::kInactiveCaption, clip);
  look::Fill(target, {bar.Left, bar.Bottom, bar.Right, bar.Bottom + 1}, look::kFace, clip);
  const FontSpec font = look::UiFont(true, active ? kWhite : look::kLight);
  look::Text(target, bar.Left + 3, bar.Top + (bar.Height() - TextHeight(font)) / 2, box.Caption,
             font, clip);
  if (!box.CloseBox) return;
  const Rect r = CloseBoxRect(outer);
  look::Fill(target, r, look::kFace, clip);
  if (closePressed) {
    look::PushedEdge(target, r, clip);
  } else {
    look::RaisedEdge(target, r, clip);
  }
  // The cross, two pixels thick, 8 by 7.
  const int shift = closePressed ? 1 : 0;
  // The cross moves one pixel right and down when pressed, along with the change of edge.
  const int x0 = r.Left + 4 + shift, y0 = r.Top + 3 + shift;
  for (int i = 0; i < 7; ++i) {
    // The two strokes run towards each other: in row 0 they cover columns 0-1 and 6-7, in row 3
    // both cover 3-4.
    look::Fill(target, {x0 + i, y0 + i, x0 + i + 2, y0 + i + 1}, kBlack, clip);
    look::Fill(target, {x0 + 6 - i, y0 + i, x0 + 8 - i, y0 + i + 1}, kBlack, clip);
  }
}

void MapThroughPalette(Bitmap& image, const Rect& r, const Palette& palette) {
  if (palette.Entries.empty()) return;
  // A frame holds few colours; remember each answer for this palette.
  static std::vector<Color> entries;
  // The answers outlive the call and hold for one set of entries, so they are dropped when the
  // entries change. The limit of 65536 keeps pictures with many colours from growing the table
  // without end.
  static std::unordered_map<Color, Color> nearest;
  if (palette.Entries != entries || nearest.size() > 65536) {
    entries = palette.Entries;
    nearest.clear();
  }
  const Rect area = r.Intersect(image.Bounds());
  auto& pixels = image.Pixels();
  for (int y = area.Top; y < area.Bottom; ++y) {
    Color* row = &pixels[size_t(y) * image.Width()];
    for (int x = area.Left; x < area.Right; ++x) {
      // The top byte is masked off so that pixels differing only there share one answer. Nearest
      // runs only when the colour is new to the table.
      auto [it, added] = nearest.try_emplace(row[x] & 0xFFFFFF);
      if (added) it->second = palette.Nearest(row[x] & 0xFFFFFF);
      row[x] = it->second;
    }
  }
}

}  // namespace plat
