/*
 * Sends each press as a down and an up stroke through SendInput, which delivers to whichever
 * window has the focus, so FocusOwnWindow comes before the first Press.
 */
#include "hand/WinHand.h"

#include <windows.h>

#include <cctype>
#include <iterator>

namespace bench {

namespace {

BOOL CALLBACK TakeIfOwn(HWND w, LPARAM found) {
  DWORD process = 0;
  GetWindowThreadProcessId(w, &process);
  if (process != GetCurrentProcessId() || !IsWindowVisible(w)) return TRUE;
  *reinterpret_cast<HWND*>(found) = w;
  // FALSE ends the enumeration at the first match.
  return FALSE;
}

INPUT Key(WORD vk, bool up) {
  INPUT in{};
  in.type = INPUT_KEYBOARD;
  in.ki.wVk = vk;
  in.ki.wScan = WORD(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
  in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  return in;
}

}  // namespace

bool WinHand::FocusOwnWindow() {
  HWND w = nullptr;
  EnumWindows(TakeIfOwn, reinterpret_cast<LPARAM>(&w));
  // Also false when the system refuses to switch.
  return w != nullptr && SetForegroundWindow(w);
}

void WinHand::Send(char letter) {
  // A letter's virtual key is its capital.
  const WORD vk = WORD(std::toupper(static_cast<unsigned char>(letter)));
  // Sent in one call, so no other input falls between them.
  INPUT strokes[] = {Key(vk, false), Key(vk, true)};
  SendInput(UINT(std::size(strokes)), strokes, sizeof(INPUT));
}

}  // namespace bench
