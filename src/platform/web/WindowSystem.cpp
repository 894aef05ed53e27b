// The page behind SDL's window: one canvas, no window system of its own.
#include "platform/ui/WindowSystem.h"

#include <SDL.h>

#include <algorithm>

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

void WaitForEvents(TimeUs left) {
  const TimeUs sleep = left - kTimerEarlyUs;
  if (sleep < 1000) return;
  pelmora_sleep(int(std::min<TimeUs>(sleep / 1000, 1000000)));
}

}  // namespace plat
