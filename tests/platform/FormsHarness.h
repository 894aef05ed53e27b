// A headless Application on a virtual clock, and the input events tests
// inject into its loop (the path SDL's events take too).
#pragma once

#include <string>

#include "platform/Clock.h"
#include "platform/ui/Application.h"

namespace forms_test {

// Runs an Application without a display and feeds it hand-made input. The free functions only
// build InputEvents; nothing happens until a test passes one to Post and then runs the loop,
// usually with Drain. Most of them take a window id, 0 unless given, so that a test with a second
// window can address it.
struct Headless {
  // Declared before app, which is constructed from it and so must also be destroyed first.
  plat::VirtualClock clock;
  plat::Application app{clock, plat::AppOptions{.Headless = true}};

  void Post(plat::InputEvent e) { app.Loop().Post(std::move(e)); }
  // Handles everything queued and due now.
  void Drain() {
    while (app.Loop().RunOnce()) {
    }
  }
};

inline plat::InputEvent Mouse(plat::InputEvent::Kind kind, int x, int y,
                              plat::MouseButton button = plat::MouseButton::Left,
                              uint32_t window = 0) {
  plat::InputEvent e;
  e.Type = kind;
  e.X = x;
  e.Y = y;
  e.Button = button;
  e.WindowId = window;
  return e;
}
inline plat::InputEvent Down(int x, int y, plat::MouseButton b = plat::MouseButton::Left,
                             uint32_t window = 0) {
  return Mouse(plat::InputEvent::Kind::MouseDown, x, y, b, window);
}
inline plat::InputEvent Up(int x, int y, plat::MouseButton b = plat::MouseButton::Left,
                           uint32_t window = 0) {
  return Mouse(plat::InputEvent::Kind::MouseUp, x, y, b, window);
}
inline plat::InputEvent Move(int x, int y, uint32_t window = 0) {
  return Mouse(plat::InputEvent::Kind::MouseMove, x, y, plat::MouseButton::Left, window);
}
// Negative notches scroll towards the end of the text. Mouse is called without a window, so the id
// is set afterwards.
inline plat::InputEvent Wheel(int x, int y, int notches, uint32_t window = 0) {
  plat::InputEvent e = Mouse(plat::InputEvent::Kind::MouseWheel, x, y);
  e.Wheel = notches;
  e.WindowId = window;
  return e;
}
inline plat::InputEvent KeyDown(int key, plat::ShiftState shift = {}, uint32_t window = 0) {
  plat::InputEvent e;
  e.Type = plat::InputEvent::Kind::KeyDown;
  e.Key = key;
  e.Shift = shift;
  e.WindowId = window;
  return e;
}
// Independent of KeyDown: posting one does not post the other. Backspace and Enter come through
// here as 8 and 13.
inline plat::InputEvent Char(uint32_t ch, uint32_t window = 0) {
  plat::InputEvent e;
  e.Type = plat::InputEvent::Kind::KeyPress;
  e.Char = ch;
  e.WindowId = window;
  return e;
}
// Uncommitted text is the composition still being edited in the input method.
inline plat::InputEvent Text(std::string utf8, bool committed = true) {
  plat::InputEvent e;
  e.Type = committed ? plat::InputEvent::Kind::TextInput : plat::InputEvent::Kind::TextEditing;
  e.Text = std::move(utf8);
  return e;
}
inline plat::InputEvent CloseRequest(uint32_t window = 0) {
  plat::InputEvent e;
  e.Type = plat::InputEvent::Kind::CloseRequest;
  e.WindowId = window;
  return e;
}

inline plat::InputEvent QuitRequest() {
  plat::InputEvent e;
  e.Type = plat::InputEvent::Kind::QuitRequest;
  return e;
}

// These depend on the order of ShiftState's fields: kShift sets the first, kAlt the third.
constexpr plat::ShiftState kShift{true, false, false};
constexpr plat::ShiftState kAlt{false, false, true};

}  // namespace forms_test
