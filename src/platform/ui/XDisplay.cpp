#include "platform/ui/XDisplay.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <poll.h>

namespace plat {

namespace {

XErrorHandler gPrevious = nullptr;

int OnXError(Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow) return 0;
  return gPrevious != nullptr ? gPrevious(display, error) : 0;
}

}  // namespace

void TolerateGoneWindows() {
  const XErrorHandler previous = XSetErrorHandler(&OnXError);
  if (previous != &OnXError) gPrevious = previous;
}

void* XDisplayOf(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
    return nullptr;
  }
  return info.info.x11.display;
}

void WaitForX(void* connection, TimeUs span) {
  Display* display = static_cast<Display*>(connection);
  // Requests still buffered would go unanswered, and events Xlib has read
  // already are not on the connection any more.
  XFlush(display);
  if (XEventsQueued(display, QueuedAlready) > 0) return;
  pollfd connectionIn{ConnectionNumber(display), POLLIN, 0};
  const timespec timeout{static_cast<time_t>(span / 1000000),
                         static_cast<long>(span % 1000000) * 1000};
  // Interrupted or failed: the caller looks at the time and input again.
  ppoll(&connectionIn, 1, &timeout, nullptr);
}

}  // namespace plat
