// Where the desktop has one surface for every window (the page's canvas),
// the windows' pictures are composed into it, each at its place, the
// topmost on top.
#pragma once

#include <vector>

#include "platform/Bitmap.h"

namespace plat {

struct DesktopWindow;

class Compositor {
 public:
  void Resize(int width, int height);
  const Bitmap& Picture() const { return picture_; }

  // Puts the window on top (adding it), or takes it away.
  void Raise(const DesktopWindow& w);
  void Remove(const DesktopWindow& w);
  // Where the window's client area lies on the surface.
  void Place(const DesktopWindow& w, int left, int top);
  // The window's client area on the surface; empty when it is not there.
  Rect Bounds(const DesktopWindow& w) const;

  // Composes `area` of the surface afresh from the windows' pictures; what
  // no window covers is black.
  void Compose(const Rect& area);
  void ComposeAll() { Compose(picture_.Bounds()); }

  // The topmost window whose client area holds the point; else the topmost
  // of all (null when none is there).
  const DesktopWindow* At(int x, int y) const;
  const DesktopWindow* Top() const;

 private:
  struct Layer {
    const DesktopWindow* Window;
    int Left = 0, Top = 0;
  };
  const Layer* Find(const DesktopWindow& w) const;

  Bitmap picture_;
  std::vector<Layer> layers_;  // bottom first
};

}  // namespace plat
