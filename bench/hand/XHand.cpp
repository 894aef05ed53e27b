/*
 * Walks the X window tree for this process's window, gives it the input focus and fakes key events
 * through XTest. FocusOwnWindow runs on the caller's thread and Send on the hand's; both use one
 * display connection, with `mutex_` held. A null `display_` makes either do nothing.
 */
#include "hand/XHand.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <unistd.h>

namespace bench {

namespace {

bool OwnedHere(Display* display, Window w) {
  const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", True);
  Atom type = None;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  if (pidAtom == None || XGetWindowProperty(display, w, pidAtom, 0, 1, False, XA_CARDINAL, &type,
                                            &format, &items, &after, &data) != Success) {
    return false;
  }
  // Xlib hands over format 32 items as longs, even where a long has 64 bits, hence the cast.
  const bool own = data != nullptr && items == 1 && format == 32 &&
                   *reinterpret_cast<unsigned long*>(data) == static_cast<unsigned long>(getpid());
  if (data != nullptr) XFree(data);
  return own;
}

// The first shown window of this process at or below `w`, or None.
Window FindOwnWindow(Display* display, Window w) {
  XWindowAttributes attributes{};
  if (w != DefaultRootWindow(display) && OwnedHere(display, w) &&
      XGetWindowAttributes(display, w, &attributes) && attributes.map_state == IsViewable) {
    return w;
  }
  Window root = None, parent = None, *children = nullptr;
  unsigned count = 0;
  Window found = None;
  if (XQueryTree(display, w, &root, &parent, &children, &count)) {
    // XQueryTree lists children bottom to top, so counting down tries the topmost first.
    for (unsigned i = count; i-- > 0 && found == None;) {
      found = FindOwnWindow(display, children[i]);
    }
    if (children != nullptr) XFree(children);
  }
  return found;
}

}  // namespace

XHand::XHand() : display_(XOpenDisplay(nullptr)) {
  Display* display = static_cast<Display*>(display_);
  int event = 0, error = 0, major = 0, minor = 0;
  if (display != nullptr && !XTestQueryExtension(display, &event, &error, &major, &minor)) {
    XCloseDisplay(display);
    display_ = nullptr;
  }
}

XHand::~XHand() {
  // The thread is joined first, as a Send under way still uses the connection.
  Stop();
  if (display_ != nullptr) XCloseDisplay(static_cast<Display*>(display_));
}

bool XHand::FocusOwnWindow() {
  if (display_ == nullptr) return false;
  std::lock_guard<std::mutex> lock(mutex_);
  Display* display = static_cast<Display*>(display_);
  const Window w = FindOwnWindow(display, DefaultRootWindow(display));
  if (w == None) return false;
  XSetInputFocus(display, w, RevertToPointerRoot, CurrentTime);
  // Waits until the server has handled the focus change, so that later keys find the window
  // focused.
  XSync(display, False);
  return true;
}

void XHand::Send(char letter) {
  Display* display = static_cast<Display*>(display_);
  if (display == nullptr) return;
  // A Latin letter's keysym name is the letter itself: 'a' gives "a".
  const char name[] = {letter, '\0'};
  const KeyCode code = XKeysymToKeycode(display, XStringToKeysym(name));
  XTestFakeKeyEvent(display, code, True, CurrentTime);
  XTestFakeKeyEvent(display, code, False, CurrentTime);
  // Without it the events could stay in Xlib's buffer after Send returns.
  XFlush(display);
}

}  // namespace bench
