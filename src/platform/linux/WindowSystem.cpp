// The X connection behind SDL's windows, through Xlib.
#include "platform/ui/WindowSystem.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <atomic>

namespace plat {

namespace {

XErrorHandler gPrevious = nullptr;
std::atomic<bool> gConnectionLost{false};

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
  Display* display = X11Info(window, info) ? info.info.x11.display : nullptr;
  SDL_DestroyWindow(window);
  if (display) XSync(display, False);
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
}

bool ConnectionLost() {
  return gConnectionLost;
}

bool DestroyedFromOutside(const SDL_SysWMmsg& message, SDL_Window* window) {
  if (message.subsystem != SDL_SYSWM_X11) return false;
  const XEvent& event = message.msg.x11.event;
  if (event.type != DestroyNotify) return false;
  SDL_SysWMinfo info;
  return X11Info(window, info) && event.xdestroywindow.window == info.info.x11.window;
}

}  // namespace plat
