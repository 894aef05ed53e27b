/*
 * Keeps a bottom-to-top list of window layers and paints their images into one shared picture.
 * Changing the list or a layer's place paints nothing by itself; the caller must then call Compose
 * for the area affected, old place included. Layers hold plain pointers, so a window must be
 * removed before it is destroyed.
 */
#include "platform/ui/Compositor.h"

#include <algorithm>

#include "platform/ui/DesktopWindows.h"

namespace plat {

void Compositor::Resize(int width, int height) {
  picture_ = Bitmap(std::max(width, 1), std::max(height, 1), kBlack);
  ComposeAll();
}

void Compositor::Raise(const DesktopWindow& w) {
  // The old layer is copied before Remove erases it, so a window already present keeps its place;
  // a new one starts at 0, 0.
  Layer layer{&w};
  if (const Layer* found = Find(w)) layer = *found;
  Remove(w);
  layers_.push_back(layer);
}

void Compositor::Remove(const DesktopWindow& w) {
  std::erase_if(layers_, [&w](const Layer& l) { return l.Window == &w; });
}

void Compositor::Place(const DesktopWindow& w, int left, int top) {
  for (Layer& l : layers_) {
    if (l.Window != &w) continue;
    l.Left = left;
    l.Top = top;
  }
}

const Compositor::Layer* Compositor::Find(const DesktopWindow& w) const {
  for (const Layer& l : layers_) {
    if (l.Window == &w) return &l;
  }
  return nullptr;
}

Rect Compositor::Bounds(const DesktopWindow& w) const {
  const Layer* l = Find(w);
  if (!l) return {};
  return w.Image.Bounds().Offset(l->Left, l->Top);
}

void Compositor::Compose(const Rect& area) {
  const Rect a = area.Intersect(picture_.Bounds());
  if (a.Empty()) return;
  picture_.FillRect(a, kBlack);
  for (const Layer& l : layers_) {
    // Part is in surface coordinates; taking off the layer's origin gives the spot in the window's
    // image. A window at 100 repainted from 130 is read from its column 30.
    const Rect part = Bounds(*l.Window).Intersect(a);
    if (part.Empty()) continue;
    picture_.Blt(part.Left, part.Top, part.Width(), part.Height(), l.Window->Image,
                 part.Left - l.Left, part.Top - l.Top);
  }
}

const DesktopWindow* Compositor::At(int x, int y) const {
  for (auto it = layers_.rbegin(); it != layers_.rend(); ++it) {
    if (Bounds(*it->Window).Contains(x, y)) return it->Window;
  }
  // A point over no window still goes to the topmost one, so the result is null only when there
  // are no layers.
  return Top();
}

const DesktopWindow* Compositor::Top() const {
  return layers_.empty() ? nullptr : layers_.back().Window;
}

}  // namespace plat
