// The window menu: our stand-in for the desktop's system menu, a small
// popup drawn into the window it belongs to.
#pragma once

#include <vector>

#include "platform/Bitmap.h"
#include "platform/Input.h"
#include "platform/ui/DesktopWindows.h"
#include "platform/ui/Form.h"

namespace plat {

class WindowMenu {
 public:
  // Opens at (x, y) of the form's client area; by keyboard the first item
  // is highlighted.
  WindowMenu(Form& owner, DesktopWindow& window, int x, int y, bool byKeyboard);
  ~WindowMenu();
  WindowMenu(const WindowMenu&) = delete;
  WindowMenu& operator=(const WindowMenu&) = delete;

  Form& Owner() const { return owner_; }
  DesktopWindow& Window() const { return window_; }
  Rect Bounds() const { return bounds_; }
  const std::vector<Rect>& ItemRects() const { return rects_; }

  // Reads the items again (they may have changed) and repaints.
  void Relayout();
  void Paint(Bitmap& target, const Rect& clip) const;

  // Every input event goes here while the menu is open.
  struct Outcome {
    bool Close = false;   // the menu is done
    int Command = 0;      // the item chosen, 0 for none
    bool PassOn = false;  // the event still goes to the windows
  };
  Outcome HandleInput(const InputEvent& e, DesktopWindow* w);

 private:
  int ItemAt(int x, int y) const;
  void SetHot(int i);
  void Step(int direction);
  Outcome Choose(int i) const;
  void Dirty();

  Form& owner_;
  DesktopWindow& window_;
  int x_, y_;
  Rect bounds_;
  std::vector<Rect> rects_;  // one per item, separators included
  int hot_ = -1;
  bool pressedInside_ = false;
};

}  // namespace plat
