// What the game does with the desktop's own window system behind SDL's
// windows: on Linux the X connection, on Windows the windows themselves.
// Apart from SdlDesktop, as the system's names clash with the layer's.
// What one system has no need of is done as nothing there.
#pragma once

#include <string>
#include <vector>

#include "platform/Clock.h"

struct SDL_Rect;
struct SDL_Window;
struct SDL_SysWMmsg;

namespace plat {

struct MenuItem;

// Moves the desktop's pending messages into SDL's queue. The system's own
// modal loops (Windows: a window menu open, a window being moved) run
// inside it and the game's loop goes on meanwhile: inside one this takes
// nothing, the messages being that loop's.
void PumpEvents();
// Waits until the desktop has input for the program, or `us` have passed.
void WaitForInput(TimeUs us);
// Ends the system's modal loops that run, as a box that opens closes the
// drawn window menu.
void EndSystemLoops();

// The window's own system menu, where the window system gives one
// (Windows): true there, and the menu then holds `items`, the system's
// own commands with their own names and the form's others beside them.
// False elsewhere: the layer draws its own window menu.
bool SetSystemMenu(SDL_Window* window, const std::vector<MenuItem>& items);
// Opens the window's own system menu at (x, y) of the window's pixels, at
// the next pump; false where there is none. A command chosen there comes
// as the desktop's message (SystemMenuCommand), as from the menu the
// system opens itself.
bool OpenSystemMenu(SDL_Window* window, int x, int y);
// The form's own command that a desktop message for this window carries
// from its system menu, 0 for none.
int SystemMenuCommand(const SDL_SysWMmsg& message, SDL_Window* window);

// Keeps Xlib from ending the process when a request names a window that has
// gone: SDL wakes its event wait by sending to one of the windows from
// another thread, and that window may be closed while the request is on its
// way; and a window destroyed by another program is drawn to until the game
// has heard of it. Other errors go to the handler that was there before.
// Installed before SDL opens the display, so SDL passes errors on to it.
void TolerateGoneWindows();

// Names an X window before it is mapped: its legacy title (WM_NAME) in a
// form any client decodes whatever its locale (SDL writes it in the
// locale's charset, garbled under LC_ALL=C), and its class (SDL takes the
// class from the program's path, which a long path cuts to a folder name).
void NameWindow(SDL_Window* window, const std::string& titleUtf8, const std::string& className);

// Destroys the window and waits for the X server's answer, so that the
// error about a window someone else destroyed first meets the tolerant
// handler, not the default one SDL puts back as it closes the display.
// Never waits for ever on a server that ends meanwhile.
void DestroyWindow(SDL_Window* window);

// SDL_ShowWindow or SDL_RestoreWindow, which would wait for ever for a
// server that ends meanwhile, waiting a while at most.
void MapWindow(SDL_Window* window, void (*sdlCall)(SDL_Window*));

// Rings the X server's bell at its own volume.
void Bell(SDL_Window* window);

// Whether a desktop message says that this window's X window was destroyed
// by someone else.
bool DestroyedFromOutside(const SDL_SysWMmsg& message, SDL_Window* window);

// Whether a window manager that keeps the desktop's conventions (EWMH)
// runs on the window's screen: only one carries out a request to fill the
// screen, and SDL takes the screen's size for the window's either way. True
// off X, where the request goes to the desktop as it is.
bool WindowManagerRunning(SDL_Window* window);

// Keeps Xlib from ending the process when the connection behind the window
// ends (the program's client killed by xkill, the server gone): the game
// is to end as on the session's end, saving what it keeps. Xlib's calls on
// the dead connection then come back at once, but SDL's waits for the
// server's answer to a window being shown, hidden or destroyed never end,
// and its event handling can crash, so neither windows nor events are
// touched any more once ConnectionLost() is true.
void SurviveLostConnection(SDL_Window* window);
// Also true as soon as the server has closed the connection, before Xlib
// has read that it did.
bool ConnectionLost();

// Whether every window shares one surface of the desktop (the page's one
// canvas), each form drawn into it at its place, instead of a window each.
bool OneSurfaceForAllWindows();

// Whether the desktop minimizes a window: the window menu offers 最小化
// only where it does (not in a page).
bool WindowsMinimize();

// Where the input method is to work, in the window's pixels (null: text
// input is off). SDL tells the desktop's input method itself; the page
// gives the browser's an element of its own there.
void PlaceInputMethod(const SDL_Rect* caret);

}  // namespace plat
