// Desktop windows: opening and closing them, placing modal boxes over
// their owner, and composing what each window shows.
#include "platform/ui/DesktopWindows.h"

#include <algorithm>
#include <unordered_map>

#include "platform/Text.h"
#include "platform/ui/Look.h"
#include "platform/ui/SdlDesktop.h"
#include "platform/ui/WindowMenu.h"

namespace plat {

namespace {

// The caption's close box of a box with this outer rectangle.
Rect CloseBoxRect(const Rect& outer) {
  // The close box is 16 by 14 and sits two pixels inside the frame. Painting and CloseBoxBounds
  // both use this rectangle, so what is drawn and what is reported stay the same.
  const int right = outer.Right - kFrameWidth - 2;
  const int top = outer.Top + kFrameWidth + 2;
  return {right - 16, top, right, top + 14};
}

// Draws a box's frame and caption bar (its client comes from its frame).
void PaintBoxFrame(Bitmap& target, const Form& box, const Rect& outer, bool active,
                   bool closePressed, const Rect& clip) {
  if (box.Border == BorderStyle::None) return;
  look::RaisedEdge(target, outer, clip);
  look::Frame(target, {outer.Left + 2, outer.Top + 2, outer.Right - 2, outer.Bottom - 2},
              look::kFace, look::kFace, clip);
  // The bar stops one row short of kCaptionHeight and that last row is filled with the face colour
  // below, so the two together end where InsetsOf lets the client begin.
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
  // Centres the 8 by 7 cross in the 16 by 14 box, 4 pixels from the left and 3 from the top; a
  // pressed box moves it by one pixel both ways.
  const int x0 = r.Left + 4 + shift, y0 = r.Top + 3 + shift;
  // One stroke runs right and the other left, a row at a time. At i = 0 they start at x0 and x0 +
  // 6, at i = 3 both start at x0 + 3 and cross, and at i = 6 they have changed sides.
  for (int i = 0; i < 7; ++i) {
    look::Fill(target, {x0 + i, y0 + i, x0 + i + 2, y0 + i + 1}, kBlack, clip);
    look::Fill(target, {x0 + 6 - i, y0 + i, x0 + 8 - i, y0 + i + 1}, kBlack, clip);
  }
}

// A box without a frame of its own flashes a band this wide along its edge,
// wide enough to be seen on any skin.
constexpr int kBorderlessFlashBand = 6;

// Inverts a band along the inside of a rectangle's edge.
void InvertEdge(Bitmap& target, const Rect& r, int band, const Rect& clip) {
  // The left and right bands leave out the rows of the top and bottom ones. If they overlapped,
  // the corners would be inverted twice and look unchanged.
  const Rect sides[] = {{r.Left, r.Top, r.Right, r.Top + band},
                        {r.Left, r.Bottom - band, r.Right, r.Bottom},
                        {r.Left, r.Top + band, r.Left + band, r.Bottom - band},
                        {r.Right - band, r.Top + band, r.Right, r.Bottom - band}};
  for (const Rect& side : sides) target.InvertRect(side.Intersect(clip));
}

// Maps every pixel of r through a palette, nearest colour.
void MapThroughPalette(Bitmap& image, const Rect& r, const Palette& palette) {
  if (palette.Entries.empty()) return;
  // A frame holds few colours; remember each answer for this palette.
  static std::vector<Color> entries;
  static std::unordered_map<Color, Color> nearest;
  // The answers are shared by all windows and hold for one set of entries, so another palette
  // empties them. The size limit is checked once per call and keeps pictures with many colours
  // from growing the table without end.
  if (palette.Entries != entries || nearest.size() > 65536) {
    entries = palette.Entries;
    nearest.clear();
  }
  const Rect area = r.Intersect(image.Bounds());
  auto& pixels = image.Pixels();
  for (int y = area.Top; y < area.Bottom; ++y) {
    Color* row = &pixels[size_t(y) * image.Width()];
    for (int x = area.Left; x < area.Right; ++x) {
      // The top byte is masked off, so pixels that differ only there share one answer, and the
      // palette search runs once per new colour.
      auto [it, added] = nearest.try_emplace(row[x] & 0xFFFFFF);
      if (added) it->second = palette.Nearest(row[x] & 0xFFFFFF);
      row[x] = it->second;
    }
  }
}

}  // namespace

// The caption adds to the top inset alone. PlaceBox uses these insets both for the owner's client
// origin on the screen and for the box's client within its outer rectangle.
FrameInsets InsetsOf(BorderStyle border) {
  if (border == BorderStyle::None) return {};
  return {kFrameWidth, kFrameWidth + kCaptionHeight, kFrameWidth, kFrameWidth};
}

void DesktopWindows::Open(Form& host) {
  // A form has at most one window here: opening it again raises the existing one and leaves its
  // picture alone.
  if (DesktopWindow* w = Of(host)) {
    if (desktop_) desktop_->Raise(*w);
    return;
  }
  auto w = std::make_unique<DesktopWindow>();
  w->Host = &host;
  w->Image = Bitmap(host.Width(), host.Height(), host.BackColor);
  w->Dirty = w->Image.Bounds();
  // The reference is taken before the move, which empties w. The window stays at its heap address
  // however windows_ grows, so boxes can keep plain pointers to it.
  DesktopWindow& opened = *w;
  windows_.push_back(std::move(w));
  if (desktop_) desktop_->Open(opened);
}

void DesktopWindows::Close(const Form& host) {
  auto it = std::find_if(windows_.begin(), windows_.end(),
                         [&](const auto& w) { return w->Host == &host; });
  if (it == windows_.end()) return;
  DesktopWindow* w = it->get();
  // Boxes point at their window, so they go first; the desktop is told next, while the window
  // still exists, and erasing it from the list then destroys it.
  std::erase_if(boxes_, [w](const Box& b) { return b.Window == w; });
  if (desktop_) desktop_->Close(*w);
  windows_.erase(it);
}

DesktopWindow* DesktopWindows::Of(const Form& host) const {
  for (const auto& w : windows_) {
    if (w->Host == &host) return w.get();
  }
  return nullptr;
}

DesktopWindow* DesktopWindows::ById(uint32_t windowId) const {
  for (const auto& w : windows_) {
    if (w->Host->WindowId() == windowId) return w.get();
  }
  return nullptr;
}

DesktopWindow* DesktopWindows::First() const {
  return windows_.empty() ? nullptr : windows_.front().get();
}

DesktopWindow* DesktopWindows::Last() const {
  return windows_.empty() ? nullptr : windows_.back().get();
}

const DesktopWindows::Box* DesktopWindows::BoxOf(const Form& form) const {
  for (const Box& b : boxes_) {
    if (b.BoxForm == &form) return &b;
  }
  return nullptr;
}

void DesktopWindows::AddBox(Form& box, DesktopWindow& window) {
  // The box starts with an empty outer rectangle and gets its real place from PlaceBox, so
  // BoxBounds is empty until then.
  boxes_.push_back({&box, &window, {}, 0, 0});
}

void DesktopWindows::RemoveBox(const Form& box) {
  // Must come before the erase, as the area to repaint is looked up in the box's own entry.
  InvalidateBox(box);
  std::erase_if(boxes_, [&](const Box& b) { return b.BoxForm == &box; });
}

DesktopWindow* DesktopWindows::BoxWindow(const Form& box) const {
  const Box* b = BoxOf(box);
  return b ? b->Window : nullptr;
}

Rect DesktopWindows::BoxBounds(const Form& box) const {
  const Box* b = BoxOf(box);
  return b ? b->Outer : Rect{};
}

Rect DesktopWindows::BoxClient(const Form& box) const {
  const Box* b = BoxOf(box);
  if (!b) return {};
  return {b->ClientX, b->ClientY, b->ClientX + box.Width(), b->ClientY + box.Height()};
}

Rect DesktopWindows::CloseBoxBounds(const Form& box) const {
  const Box* b = BoxOf(box);
  if (!b || !box.CloseBox || box.Border == BorderStyle::None) return {};
  return CloseBoxRect(b->Outer);
}

// Works in the client coordinates of the owner's window, stores the result there and returns the
// outer rectangle in screen coordinates. A form that is not a box gives nullopt.
std::optional<Rect> DesktopWindows::PlaceBox(const Form& box) {
  auto b = std::find_if(boxes_.begin(), boxes_.end(),
                        [&](const Box& each) { return each.BoxForm == &box; });
  if (b == boxes_.end()) return std::nullopt;
  // Marks the place the box is leaving; the second call below marks the new one.
  InvalidateBox(box);
  const Form& owner = *b->Window->Host;
  const FrameInsets ownerInsets = InsetsOf(owner.Border);
  const int ownerLeft = owner.ScreenLeft() + ownerInsets.Left;
  const int ownerTop = owner.ScreenTop() + ownerInsets.Top;
  const int width = box.OuterWidth(), height = box.OuterHeight();
  // Centred unless the form chose its own place: a 200 by 100 box over a 640 by 480 client lands
  // at (220, 190).
  int x = (owner.Width() - width) / 2, y = (owner.Height() - height) / 2;
  if (box.Positioned()) {
    // Where the form put itself on the screen, seen from the owner's client.
    x = box.ScreenLeft() - ownerLeft;
    y = box.ScreenTop() - ownerTop;
  }
  // Inside the window, the top-left kept in sight when it cannot all fit.
  x = std::max(std::min(x, owner.Width() - width), 0);
  // The limit of 0 is applied last so that it wins. With a client 300 high and a box 400 high, the
  // minimum is at most -100 and the result is 0, which keeps the caption in sight.
  y = std::max(std::min(y, owner.Height() - height), 0);
  b->Outer = {x, y, x + width, y + height};
  const FrameInsets insets = InsetsOf(box.Border);
  b->ClientX = x + insets.Left;
  b->ClientY = y + insets.Top;
  InvalidateBox(box);
  return b->Outer.Offset(ownerLeft, ownerTop);
}

void DesktopWindows::InvalidateBox(const Form& box) {
  if (const Box* b = BoxOf(box)) b->Window->Dirty = b->Window->Dirty.Union(b->Outer);
}

void DesktopWindows::PresentAll(const PalettePtr& palette, const Overlay& overlay) {
  for (const auto& w : windows_) Present(*w, palette, overlay);
}

// Gathers all that changed into w.Dirty, from a new size, fresh frames, the palette or earlier
// marks, and then lets Paint redraw that area once.
void DesktopWindows::Present(DesktopWindow& w, const PalettePtr& palette, const Overlay& overlay) {
  Form& host = *w.Host;
  // The image must match the host's client size, so a resized host gets a new one, painted whole,
  // and the desktop is told to place the window again.
  if (w.Image.Width() != host.Width() || w.Image.Height() != host.Height()) {
    w.Image = Bitmap(host.Width(), host.Height(), host.BackColor);
    w.Dirty = w.Image.Bounds();
    if (desktop_) desktop_->Place(w);
  }
  const Rect bounds = w.Image.Bounds();
  // Whatever was composed since the last present, here or by a direct
  // Compose, goes to the window.
  if (host.HasInvalid()) host.Compose();
  w.Dirty = w.Dirty.Union(host.TakeComposed());
  for (const Box& b : boxes_) {
    if (b.Window != &w) continue;
    if (b.BoxForm->HasInvalid()) b.BoxForm->Compose();
    // A box reports its changes in its own client coordinates; the offset moves them to where its
    // client lies in the window.
    w.Dirty = w.Dirty.Union(b.BoxForm->TakeComposed().Offset(b.ClientX, b.ClientY));
  }
  // Compares the colours and not the pointers, so a new palette object with equal entries causes
  // no redraw. With one side null the palettes differ; with both null they match.
  const bool samePalette = palette && w.ShownPalette ? palette->Entries == w.ShownPalette->Entries
                                                     : !palette && !w.ShownPalette;
  if (!samePalette) {
    w.ShownPalette = palette;
    // Pixels already in the image were mapped through the former palette, so the whole picture has
    // to be built again from the frames.
    w.Dirty = bounds;
  }
  if (host.Caption != w.ShownCaption) {
    w.ShownCaption = host.Caption;
    if (desktop_) desktop_->SetTitle(w);
  }
  Paint(w, overlay);
}

// Rebuilds the dirty area from the bottom up: host frame, boxes in the order they were added,
// menu, then palette. Starting from the frames each time is what removes a closed menu or ends an
// inverted flash, provided its area was marked dirty.
void DesktopWindows::Paint(DesktopWindow& w, const Overlay& overlay) {
  const Rect d = w.Dirty.Intersect(w.Image.Bounds());
  w.Dirty = {};
  if (d.Empty()) return;
  look::Blit(w.Image, 0, 0, w.Host->Frame(), d);
  for (const Box& b : boxes_) {
    if (b.Window != &w) continue;
    const bool blinked = b.BoxForm == overlay.Blinked;
    // A box in the inverted phase of a flash is drawn with the inactive caption even when it is
    // the active one.
    PaintBoxFrame(w.Image, *b.BoxForm, b.Outer, b.BoxForm == overlay.Active && !blinked,
                  b.BoxForm == overlay.ClosePressed, d);
    look::Blit(w.Image, b.ClientX, b.ClientY, b.BoxForm->Frame(), d);
    // As a window system flashes a modal box: its frame with its caption,
    // or, without a frame, a band along its edge.
    if (blinked) {
      const bool framed = b.BoxForm->Border != BorderStyle::None;
      // The inversion is clipped to d, which has just been repainted, so it never lands on pixels
      // that an earlier paint left inverted.
      InvertEdge(w.Image, b.Outer, framed ? kFrameWidth : kBorderlessFlashBand, d);
    }
  }
  if (overlay.Menu && &overlay.Menu->Window() == &w) overlay.Menu->Paint(w.Image, d);
  // Runs after everything is drawn, so boxes and menu are mapped too, and before Show, which
  // passes the finished area on. The frames themselves keep their full colours.
  if (w.ShownPalette) MapThroughPalette(w.Image, d, *w.ShownPalette);
  if (desktop_) desktop_->Show(w, d);
}

}  // namespace plat
