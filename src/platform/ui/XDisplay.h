// What the game does with the X desktop connection behind SDL's windows
// itself. Apart from SdlDesktop, as Xlib's names clash with the layer's.
#pragma once

namespace plat {

// Keeps Xlib from ending the process when a request names a window that has
// just gone: SDL wakes its event wait by sending to one of the windows from
// another thread, and that window may be closed while the request is on its
// way. Other errors go to the handler that was there before.
void TolerateGoneWindows();

}  // namespace plat
