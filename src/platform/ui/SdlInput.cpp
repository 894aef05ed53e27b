// SDL's keys as the layer's virtual keys and typed characters, and the
// keys a gamepad's buttons stand for.
#include <cstring>

#include "platform/Input.h"
#include "platform/ui/SdlDesktop.h"

namespace plat {

// The layout's key symbol is tried first and the key's place on the board last. A result of 0
// makes the desktop's Translate post no key down or key up. Letters give the capital's code
// whatever Shift says: SDLK_c gives 'A' + 2 = 67.
int VirtualKeyOf(const SDL_Keysym& key) {
  const SDL_Keycode k = key.sym;
  if (k >= SDLK_a && k <= SDLK_z) return 'A' + (k - SDLK_a);
  // SDL's digit keycodes are the ASCII digits themselves, so they need no conversion.
  if (k >= SDLK_0 && k <= SDLK_9) return k;
  if (k >= SDLK_F1 && k <= SDLK_F12) return vk::F1 + (k - SDLK_F1);
  switch (k) {
    case SDLK_RETURN:
    case SDLK_RETURN2:
    case SDLK_KP_ENTER:
      return vk::Return;
    case SDLK_SPACE:
      return vk::Space;
    case SDLK_ESCAPE:
      return vk::Escape;
    case SDLK_BACKSPACE:
      return vk::Back;
    case SDLK_TAB:
      return vk::Tab;
    case SDLK_LEFT:
      return vk::Left;
    case SDLK_UP:
      return vk::Up;
    case SDLK_RIGHT:
      return vk::Right;
    case SDLK_DOWN:
      return vk::Down;
    case SDLK_PAGEUP:
      return vk::PageUp;
    case SDLK_PAGEDOWN:
      return vk::PageDown;
    case SDLK_HOME:
      return vk::Home;
    case SDLK_END:
      return vk::End;
    case SDLK_INSERT:
      return 45;
    case SDLK_DELETE:
      return vk::Delete;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
      return vk::Shift;
    case SDLK_LCTRL:
    case SDLK_RCTRL:
      return vk::Control;
    case SDLK_LALT:
    case SDLK_RALT:
      return vk::Menu;
    case SDLK_PAUSE:
      return 19;
    case SDLK_CAPSLOCK:
      return 20;
    case SDLK_KP_0:
      return 96;
    case SDLK_KP_1:
    case SDLK_KP_2:
    case SDLK_KP_3:
    case SDLK_KP_4:
    case SDLK_KP_5:
    case SDLK_KP_6:
    case SDLK_KP_7:
    case SDLK_KP_8:
    case SDLK_KP_9:
      // SDL numbers keypad 1 to 9 in a row and puts 0 after 9, so 0 has its own case above. Keypad
      // 5 gives 97 + 4 = 101.
      return 97 + (k - SDLK_KP_1);
    default:
      break;
  }
  // Layouts without Latin letters still name the letter keys by place, as
  // the desktop's virtual keys do.
  const SDL_Scancode s = key.scancode;
  if (s >= SDL_SCANCODE_A && s <= SDL_SCANCODE_Z) return 'A' + (s - SDL_SCANCODE_A);
  // The digit scancodes also run from 1 to 9 and then 0, hence the separate test for 0.
  if (s >= SDL_SCANCODE_1 && s <= SDL_SCANCODE_9) return '1' + (s - SDL_SCANCODE_1);
  if (s == SDL_SCANCODE_0) return '0';
  return 0;
}

// The left face button (X on an Xbox layout), the left shoulder and the
// D-pad's left are the left beat button (Z); their right-hand twins the
// right one (X); Start is a key of its own.
int PadButtonKey(int button) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_X:
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
      return 'Z';
    case SDL_CONTROLLER_BUTTON_B:
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
      return 'X';
    case SDL_CONTROLLER_BUTTON_START:
      return vk::GamepadMenu;
    default:
      return 0;
  }
}

// Return, Backspace and Escape are answered before the text input test, because SDL sends no text
// event for them; they also get through with Ctrl or Alt held.
uint32_t CharacterOf(const SDL_Keysym& key, bool textInputOn) {
  const SDL_Keycode k = key.sym;
  switch (k) {
    case SDLK_RETURN:
    case SDLK_RETURN2:
    case SDLK_KP_ENTER:
      return 13;
    case SDLK_BACKSPACE:
      return 8;
    case SDLK_ESCAPE:
      return 27;
    default:
      break;
  }
  // With text input on, SDL's text events carry everything else.
  if (textInputOn || (key.mod & (KMOD_CTRL | KMOD_ALT)) != 0) return 0;
  const bool shift = (key.mod & KMOD_SHIFT) != 0;
  if (k >= SDLK_a && k <= SDLK_z) {
    // Shift and Caps Lock cancel each other: with both on, the letter is small.
    const bool upper = shift != ((key.mod & KMOD_CAPS) != 0);
    return uint32_t(upper ? 'A' + (k - SDLK_a) : k);
  }
  if (k >= 32 && k <= 126) {
    if (!shift) return uint32_t(k);
    static constexpr char kPlain[] = "`1234567890-=[]\\;',./";
    static constexpr char kShifted[] = "~!@#$%^&*()_+{}|:\"<>?";
    // The two strings pair up by position: Shift with 1 finds index 1 and gives '!'. A character
    // not listed, such as the space, stays as it is.
    const char* at = std::strchr(kPlain, int(k));
    return at ? uint32_t(kShifted[at - kPlain]) : uint32_t(k);
  }
  // Keypad digits and the point type only with Num Lock on; the operators below type either way.
  if ((key.mod & KMOD_NUM) != 0) {
    if (k == SDLK_KP_0) return '0';
    if (k >= SDLK_KP_1 && k <= SDLK_KP_9) return uint32_t('1' + (k - SDLK_KP_1));
    if (k == SDLK_KP_PERIOD) return '.';
  }
  switch (k) {
    case SDLK_KP_DIVIDE:
      return '/';
    case SDLK_KP_MULTIPLY:
      return '*';
    case SDLK_KP_MINUS:
      return '-';
    case SDLK_KP_PLUS:
      return '+';
    default:
      return 0;
  }
}

}  // namespace plat
