// The page behind SDL's window: one canvas, no window system of its own.
#include "platform/ui/WindowSystem.h"

#include <SDL.h>

#include <emscripten.h>

#include <algorithm>
#include <string_view>
#include <vector>

#include "platform/Utf8.h"
#include "platform/web/Page.h"

namespace plat {

namespace {

// A browser timer often fires early, and one set again at once waits at
// least 4 ms: the sleep ends this long before the deadline and the loop
// finishes on the clock.
constexpr TimeUs kTimerEarlyUs = 1500;

}  // namespace

void TolerateGoneWindows() {}

void NameWindow(SDL_Window*, const std::string&, const std::string&) {}

void DestroyWindow(SDL_Window* window) {
  SDL_DestroyWindow(window);
}

// The page's canvas is there at once; nothing waits on a server.
void MapWindow(SDL_Window* window, void (*sdlCall)(SDL_Window*)) {
  sdlCall(window);
}

// A page has no bell of its own.
void Bell(SDL_Window*) {}

bool DestroyedFromOutside(const SDL_SysWMmsg&, SDL_Window*) {
  return false;
}

// The browser's fullscreen is always there to ask for.
bool WindowManagerRunning(SDL_Window*) {
  return true;
}

void SurviveLostConnection(SDL_Window*) {}

bool ConnectionLost() {
  return false;
}

// A second SDL window would take the same canvas over.
bool OneSurfaceForAllWindows() {
  return true;
}

// A page has no place to go to but another tab.
bool WindowsMinimize() {
  return false;
}

void PlaceInputMethod(const SDL_Rect* caret) {
  if (caret) {
    pelmora_input_method(1, caret->x, caret->y, caret->w, caret->h);
  } else {
    pelmora_input_method(0, 0, 0, 0, 0);
  }
}

void WaitForInput(TimeUs left) {
  const TimeUs sleep = left - kTimerEarlyUs;
  if (sleep < 1000) return;
  pelmora_sleep(int(std::min<TimeUs>(sleep / 1000, 1000000)));
}

}  // namespace plat

namespace {

// How much of the text's start, at most `most` bytes, ends on a whole
// character.
size_t WholeCharacters(std::string_view text, size_t most) {
  size_t end = 0;
  for (size_t i = 0; i < text.size();) {
    plat::NextCodepoint(text, i);
    if (i > most) break;
    end = i;
  }
  return end;
}

}  // namespace

// The browser resized the canvas into or out of its fullscreen, which
// clears it: the shown picture again, as when a desktop window is exposed.
// Out of it, SDL has taken the size the page shows the canvas at for its
// window's, and would scale the mouse by it: the window takes the canvas's
// own size again.
extern "C" EMSCRIPTEN_KEEPALIVE void pelmora_redraw(int width, int height) {
  SDL_Window* focus = SDL_GetKeyboardFocus();
  if (!focus) return;
  if (!(SDL_GetWindowFlags(focus) & SDL_WINDOW_FULLSCREEN)) SDL_SetWindowSize(focus, width, height);
  SDL_Event e{};
  e.window.type = SDL_WINDOWEVENT;
  e.window.event = SDL_WINDOWEVENT_EXPOSED;
  e.window.windowID = SDL_GetWindowID(focus);
  SDL_PushEvent(&e);
}

// The browser's fullscreen began or ended (or was refused: `shown` 0),
// before SDL hears of it: SDL's window still says what the game asked
// for last. Where the two differ the browser had the last word (its own Esc
// left it, or it granted a request the game had taken back meanwhile), and
// the game hears the key that switches, so that its setting, its picture's
// scale and its mouse follow the browser.
extern "C" EMSCRIPTEN_KEEPALIVE void pelmora_fullscreen_changed(int shown) {
  SDL_Window* focus = SDL_GetKeyboardFocus();
  if (!focus) return;
  const bool asked = (SDL_GetWindowFlags(focus) & SDL_WINDOW_FULLSCREEN) != 0;
  if (asked == (shown != 0)) return;
  for (const Uint32 type : {Uint32(SDL_KEYDOWN), Uint32(SDL_KEYUP)}) {
    SDL_Event e{};
    e.key.type = type;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.windowID = SDL_GetWindowID(focus);
    e.key.keysym.scancode = SDL_SCANCODE_F11;
    e.key.keysym.sym = SDLK_F11;
    SDL_PushEvent(&e);
  }
}

// Text from the browser's input method, as SDL's own text events: whole
// (editing 0) or still being composed (editing 1).
extern "C" EMSCRIPTEN_KEEPALIVE void pelmora_type(const char* utf8, int editing) {
  SDL_Window* focus = SDL_GetKeyboardFocus();
  const Uint32 window = focus ? SDL_GetWindowID(focus) : 0;
  std::string_view rest(utf8);
  if (editing) {
    SDL_Event e{};
    e.edit.type = SDL_TEXTEDITING;
    e.edit.windowID = window;
    const size_t n = WholeCharacters(rest, sizeof e.edit.text - 1);
    rest.substr(0, n).copy(e.edit.text, n);
    e.edit.length = int(n);
    SDL_PushEvent(&e);
    return;
  }
  // SDL's text event holds a few characters: longer text goes in pieces.
  while (!rest.empty()) {
    SDL_Event e{};
    e.text.type = SDL_TEXTINPUT;
    e.text.windowID = window;
    const size_t n = WholeCharacters(rest, sizeof e.text.text - 1);
    if (n == 0) break;
    rest.substr(0, n).copy(e.text.text, n);
    SDL_PushEvent(&e);
    rest.remove_prefix(n);
  }
}
