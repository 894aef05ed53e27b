// The windows behind SDL's on Windows: the real system menu. The messages'
// pump and the wait for input are MessagePump.cpp's.
#include "platform/ui/WindowSystem.h"
#include "platform/ui/Form.h"
// After the layer's headers: its command constants share the system's names.
#include <SDL.h>
#include <SDL_syswm.h>
#include <windows.h>

#include <algorithm>

#include "platform/windows/MessagePump.h"
#include "platform/windows/WideText.h"

namespace plat {

namespace {

HWND WindowOf(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_WINDOWS) return nullptr;
  return info.info.win.window;
}

bool IsSystemCommand(int command) {
  return command >= 0xF000;
}

// The system's own items of a window's untouched menu, by command: their
// names in the system's language and their pictures.
struct SystemItem {
  UINT Command = 0;
  std::wstring Text;
  HBITMAP Picture = nullptr;
};

std::vector<SystemItem> SystemItems(HMENU menu) {
  std::vector<SystemItem> items;
  for (int i = 0, n = GetMenuItemCount(menu); i < n; ++i) {
    wchar_t text[256] = {};
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_ID | MIIM_STRING | MIIM_BITMAP | MIIM_FTYPE;
    info.dwTypeData = text;
    info.cch = UINT(std::size(text) - 1);
    if (!GetMenuItemInfoW(menu, UINT(i), TRUE, &info) || (info.fType & MFT_SEPARATOR)) continue;
    items.push_back({info.wID, text, info.hbmpItem});
  }
  return items;
}

}  // namespace

bool SetSystemMenu(SDL_Window* window, const std::vector<MenuItem>& items) {
  const HWND hwnd = WindowOf(window);
  if (hwnd == nullptr) return false;
  // Back to the system's own menu, then laid out anew as the form has it.
  GetSystemMenu(hwnd, TRUE);
  const HMENU menu = GetSystemMenu(hwnd, FALSE);
  if (menu == nullptr) return false;
  const std::vector<SystemItem> own = SystemItems(menu);
  while (GetMenuItemCount(menu) > 0) DeleteMenu(menu, 0, MF_BYPOSITION);
  for (const MenuItem& item : items) {
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    if (item.Separator) {
      info.fMask = MIIM_FTYPE;
      info.fType = MFT_SEPARATOR;
      InsertMenuItemW(menu, UINT(GetMenuItemCount(menu)), TRUE, &info);
      continue;
    }
    std::wstring text = Widen(item.Text);
    HBITMAP picture = nullptr;
    if (IsSystemCommand(item.Command)) {
      const auto found = std::find_if(own.begin(), own.end(), [&](const SystemItem& s) {
        return s.Command == UINT(item.Command);
      });
      // A system command this system does not offer stays out.
      if (found == own.end()) continue;
      text = found->Text;
      picture = found->Picture;
    }
    info.fMask = MIIM_ID | MIIM_STRING | MIIM_STATE | MIIM_FTYPE | MIIM_BITMAP;
    info.fType = MFT_STRING;
    info.wID = UINT(item.Command);
    info.dwTypeData = text.data();
    info.hbmpItem = picture;
    // The system enables its own commands as the window's state says.
    info.fState = (item.Checked ? MFS_CHECKED : 0u) |
                  (item.Enabled || IsSystemCommand(item.Command) ? 0u : MFS_DISABLED);
    InsertMenuItemW(menu, UINT(GetMenuItemCount(menu)), TRUE, &info);
  }
  DrawMenuBar(hwnd);
  return true;
}

bool OpenSystemMenu(SDL_Window* window, int x, int y) {
  const HWND hwnd = WindowOf(window);
  if (hwnd == nullptr) return false;
  POINT at{x, y};
  ClientToScreen(hwnd, &at);
  // The menu's loop runs in the pump, where the game's loop goes on beside
  // it; a command chosen comes to the window as from the window's own menu.
  OnPump([hwnd, at] {
    if (!IsWindow(hwnd)) return;
    // The system enables its own commands for the window's state first.
    SendMessageW(hwnd, WM_INITMENU, WPARAM(GetSystemMenu(hwnd, FALSE)), 0);
    const UINT command = UINT(TrackPopupMenu(GetSystemMenu(hwnd, FALSE),
                                             TPM_RETURNCMD | TPM_LEFTALIGN | TPM_TOPALIGN, at.x,
                                             at.y, 0, hwnd, nullptr));
    if (command != 0 && IsWindow(hwnd)) SendMessageW(hwnd, WM_SYSCOMMAND, WPARAM(command), 0);
  });
  return true;
}

int SystemMenuCommand(const SDL_SysWMmsg& message, SDL_Window* window) {
  if (message.subsystem != SDL_SYSWM_WINDOWS || message.msg.win.msg != WM_SYSCOMMAND) return 0;
  if (message.msg.win.hwnd != WindowOf(window)) return 0;
  // The low four bits of a system command are the system's own.
  const int command = int(message.msg.win.wParam);
  return IsSystemCommand(command & 0xFFF0) ? 0 : command;
}

// The window system needs nothing of these: windows that go away are the
// program's own business, a window's title is Unicode and its class is
// SDL's, showing a window never waits on a server, and the system carries
// out the filling of the screen.
void TolerateGoneWindows() {}

void NameWindow(SDL_Window*, const std::string&, const std::string&) {}

void DestroyWindow(SDL_Window* window) {
  SDL_DestroyWindow(window);
}

void MapWindow(SDL_Window* window, void (*sdlCall)(SDL_Window*)) {
  sdlCall(window);
}

// The system's own sound for a refused click, at the player's settings.
void Bell(SDL_Window*) {
  MessageBeep(MB_OK);
}

bool DestroyedFromOutside(const SDL_SysWMmsg&, SDL_Window*) {
  return false;
}

bool WindowManagerRunning(SDL_Window*) {
  return true;
}

void SurviveLostConnection(SDL_Window*) {}

// Each form has a window of its own, and SDL places the input method.
bool OneSurfaceForAllWindows() {
  return false;
}

bool WindowsMinimize() {
  return true;
}

void PlaceInputMethod(const SDL_Rect*) {}

bool ConnectionLost() {
  return false;
}

}  // namespace plat
