// The X connection behind SDL's windows, through Xlib.
#include "platform/ui/WindowSystem.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <poll.h>

#include <algorithm>
#include <atomic>
#include <climits>

#include "platform/PreciseSleep.h"

namespace plat {

namespace {

XErrorHandler gPrevious = nullptr;
std::atomic<bool> gConnectionLost{false};
int gConnection = -1;  // the display connection's socket

// In place of Xlib's own, which print a line and end the process.
int OnConnectionLost(Display*) {
  gConnectionLost = true;
  return 0;
}

void OnConnectionLostExit(Display*, void*) {
  gConnectionLost = true;
}

int OnXError(Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow || error->error_code == BadDrawable) return 0;
  return gPrevious != nullptr ? gPrevious(display, error) : 0;
}

bool X11Info(SDL_Window* window, SDL_SysWMinfo& info) {
  SDL_VERSION(&info.version);
  return SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11;
}

// How long a window manager may take to show a window. SDL waits for ever.
constexpr int kMapWaitMs = 2000;

// The server's word that the window was mapped or unmapped, and the same
// word as we put it in Xlib's queue ourselves (sent, in X's terms).
Bool IsMapped(Display*, XEvent* event, XPointer window) {
  return event->type == MapNotify && event->xmap.window == *reinterpret_cast<Window*>(window);
}
Bool IsOurMap(Display* display, XEvent* event, XPointer window) {
  return IsMapped(display, event, window) && event->xmap.send_event;
}
Bool IsOurUnmap(Display*, XEvent* event, XPointer window) {
  return event->type == UnmapNotify && event->xunmap.send_event &&
         event->xunmap.window == *reinterpret_cast<Window*>(window);
}

// SDL waits inside Xlib for the server's word after it maps or unmaps a
// window, and a server that ends meanwhile never sends it: Xlib's wait on
// the dead connection spins for ever. With the word already in the queue
// the wait reads nothing; whatever SDL did not take is taken back after.
void WithWordQueued(Display* display, Window x, int type, Bool (*ours)(Display*, XEvent*, XPointer),
                    SDL_Window* window, void (*sdlCall)(SDL_Window*)) {
  XEvent word{};
  word.xany.type = type;
  word.xany.send_event = True;
  word.xany.display = display;
  if (type == MapNotify) {
    word.xmap.event = x;
    word.xmap.window = x;
  } else {
    word.xunmap.event = x;
    word.xunmap.window = x;
  }
  XPutBackEvent(display, &word);
  sdlCall(window);
  XEvent left;
  while (XCheckIfEvent(display, &left, ours, reinterpret_cast<XPointer>(&x))) {
  }
}

}  // namespace

void TolerateGoneWindows() {
  const XErrorHandler previous = XSetErrorHandler(&OnXError);
  if (previous != &OnXError) gPrevious = previous;
}

void NameWindow(SDL_Window* window, const std::string& titleUtf8, const std::string& className) {
  SDL_SysWMinfo info;
  if (!X11Info(window, info)) return;
  Display* display = info.info.x11.display;
  const Window x = info.info.x11.window;
  // Compound text carries any script and names its own character sets.
  char* text = const_cast<char*>(titleUtf8.c_str());
  XTextProperty name{};
  if (Xutf8TextListToTextProperty(display, &text, 1, XStdICCTextStyle, &name) >= Success) {
    XSetWMName(display, x, &name);
    XFree(name.value);
  }
  if (XClassHint* hint = XAllocClassHint()) {
    hint->res_name = const_cast<char*>(className.c_str());
    hint->res_class = const_cast<char*>(className.c_str());
    XSetClassHint(display, x, hint);
    XFree(hint);
  }
  XFlush(display);
}

void DestroyWindow(SDL_Window* window) {
  SDL_SysWMinfo info;
  if (!X11Info(window, info)) {
    SDL_DestroyWindow(window);
    return;
  }
  Display* display = info.info.x11.display;
  // SDL hides a shown window before it destroys it; the server's word that
  // it did comes later, for a window SDL has forgotten.
  WithWordQueued(display, info.info.x11.window, UnmapNotify, &IsOurUnmap, window,
                 &SDL_DestroyWindow);
  XSync(display, False);
}

void MapWindow(SDL_Window* window, void (*sdlCall)(SDL_Window*)) {
  SDL_SysWMinfo info;
  if (!X11Info(window, info)) {
    sdlCall(window);
    return;
  }
  Display* display = info.info.x11.display;
  Window x = info.info.x11.window;
  // Mapped and waited for here, as SDL would, but with an end: the server
  // gone, or a window manager that takes too long. SDL then finds the
  // window mapped and does not wait itself.
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(display, x, &attributes) != 0 && attributes.map_state == IsUnmapped) {
    XMapRaised(display, x);
    XFlush(display);
    const Uint64 until = SDL_GetTicks64() + kMapWaitMs;
    XEvent mapped;
    while (!ConnectionLost() &&
           !XCheckIfEvent(display, &mapped, &IsMapped, reinterpret_cast<XPointer>(&x))) {
      const Uint64 now = SDL_GetTicks64();
      if (now >= until) break;
      pollfd connection{ConnectionNumber(display), POLLIN, 0};
      poll(&connection, 1, int(until - now));
    }
  }
  if (ConnectionLost()) return;
  WithWordQueued(display, x, MapNotify, &IsOurMap, window, sdlCall);
}

void Bell(SDL_Window* window) {
  SDL_SysWMinfo info;
  if (!X11Info(window, info)) return;
  XBell(info.info.x11.display, 0);
  XFlush(info.info.x11.display);
}

bool WindowManagerRunning(SDL_Window* window) {
  SDL_SysWMinfo info;
  if (!X11Info(window, info)) return true;
  Display* display = info.info.x11.display;
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == None) return false;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const int got = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False,
                                     XA_WINDOW, &type, &format, &count, &after, &data);
  if (data) XFree(data);
  return got == Success && type == XA_WINDOW && count == 1;
}

void SurviveLostConnection(SDL_Window* window) {
  SDL_SysWMinfo info;
  if (!X11Info(window, info)) return;
  XSetIOErrorHandler(&OnConnectionLost);
  XSetIOErrorExitHandler(info.info.x11.display, &OnConnectionLostExit, nullptr);
  gConnection = ConnectionNumber(info.info.x11.display);
}

bool ConnectionLost() {
  if (gConnectionLost) return true;
  // A server that has ended has closed its side of the socket. Seen here,
  // before SDL reads from it: SDL's event handling on a connection Xlib
  // has just found dead can crash, or wait for ever.
  pollfd connection{gConnection, POLLRDHUP, 0};
  if (gConnection >= 0 && poll(&connection, 1, 0) > 0 &&
      (connection.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0) {
    gConnectionLost = true;
  }
  return gConnectionLost;
}

bool OneSurfaceForAllWindows() {
  return false;
}

bool WindowsMinimize() {
  return true;
}

void PlaceInputMethod(const SDL_Rect*) {}

bool DestroyedFromOutside(const SDL_SysWMmsg& message, SDL_Window* window) {
  if (message.subsystem != SDL_SYSWM_X11) return false;
  const XEvent& event = message.msg.x11.event;
  if (event.type != DestroyNotify) return false;
  SDL_SysWMinfo info;
  return X11Info(window, info) && event.xdestroywindow.window == info.info.x11.window;
}

void WaitForInput(TimeUs us) {
  // A dead connection always reads as ready: SDL's wait would spin.
  if (ConnectionLost()) {
    SleepFor(us);
    return;
  }
  // SDL's wait counts whole milliseconds; a plain sleep covers the part of a
  // millisecond left over, blind to input for less than that.
  if (us >= 1000) {
    SDL_WaitEventTimeout(nullptr, int(std::min<TimeUs>(us / 1000, INT_MAX)));
  } else {
    SleepFor(us);
  }
}

}  // namespace plat
