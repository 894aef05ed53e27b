// Input events as the game sees them, made from SDL's events or injected by
// tests and the simulator. Both take the same path through the loop.
#pragma once

#include <cstdint>
#include <string>

namespace plat {

enum class MouseButton { Left, Right, Middle };

struct ShiftState {
  bool Shift = false, Ctrl = false, Alt = false;
};

// Windows virtual-key codes the game and the layer use.
namespace vk {
constexpr int Back = 8, Tab = 9, Return = 13, Shift = 16, Control = 17, Menu = 18, Escape = 27,
              Space = 32, PageUp = 33, PageDown = 34, End = 35, Home = 36, Left = 37, Up = 38,
              Right = 39, Down = 40, Delete = 46, F1 = 112, F10 = 121;
// A gamepad's Start button, as the desktop names it: no key of the keyboard
// stands for it, so each screen can give it the meaning a pad player expects.
constexpr int GamepadMenu = 207;
// Letters and digits are their upper-case ASCII codes ('X' is 88, 'Z' is 90).
}  // namespace vk

struct InputEvent {
  enum class Kind {
    MouseDown,     // X, Y, Button
    MouseUp,       // X, Y, Button
    MouseMove,     // X, Y
    KeyDown,       // Key (virtual key), Repeat, Shift
    KeyUp,         // Key
    KeyPress,      // Char: a character from the keyboard (Enter is 13, Space 32)
    TextInput,     // Text: committed UTF-8 text from the input method
    TextEditing,   // Text: the composition in progress (empty when it ends)
    CloseRequest,  // the window's close box or the window manager
    QuitRequest,   // the desktop asks the program to end (a signal, the session ending)
    MouseWheel     // X, Y: the pointer; Wheel: notches, positive away from the user
  };
  Kind Type = Kind::MouseMove;
  uint32_t WindowId = 0;  // 0: the main window
  int X = 0, Y = 0;       // client coordinates of the 1x window (scale removed)
  MouseButton Button = MouseButton::Left;
  int Key = 0;
  bool Repeat = false;
  ShiftState Shift;
  uint32_t Char = 0;
  int Wheel = 0;
  std::string Text;
};

}  // namespace plat
