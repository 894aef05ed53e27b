/*
 * Replaces Xlib's process-wide error handler with one that drops BadWindow and chains to the
 * handler it replaced.
 */
#include "platform/ui/XDisplay.h"

#include <X11/Xlib.h>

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
  // On a second call XSetErrorHandler returns OnXError itself; storing that would make the handler
  // call itself without end.
  if (previous != &OnXError) gPrevious = previous;
}

}  // namespace plat
