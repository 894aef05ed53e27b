// The thread's messages pumped on a fiber of their own. The system runs its
// modal loops (a window menu open, a window moved by its caption) inside
// the pump, and each keeps the thread until it ends; the game's loop runs
// on the program's own fiber and goes on meanwhile, as the game's timers
// did on the system the game was made for. Inside such a loop the game's
// wait hands the thread to the system's loop, and a message there, posted
// by a high-resolution timer's thread at the game's next deadline, hands
// it back.
#include "platform/windows/MessagePump.h"

#include "platform/ui/WindowSystem.h"
// After the layer's headers: the system's names clash with theirs.
#include <SDL.h>
#include <windows.h>

#include <algorithm>
#include <memory>

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace plat {

namespace {

// Messages to the pump's own window.
constexpr UINT kWake = WM_APP + 1;  // the game's loop is due
constexpr UINT kJob = WM_APP + 2;   // lParam: a job to run, and to free
// The system's timers wake up to about a millisecond late (wine's often
// more): a wait ends this much early and the loop spins the rest on the
// clock.
constexpr TimeUs kWakeEarlyUs = 1000;
// The system's loops and SDL's message handling run on the pump's stack.
constexpr SIZE_T kPumpStack = 1 << 20;

HANDLE MakeTimer() {
  HANDLE h = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                    TIMER_ALL_ACCESS);
  return h != nullptr ? h : CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
}

LARGE_INTEGER DueIn(TimeUs us) {
  LARGE_INTEGER due{};
  due.QuadPart = -LONGLONG(std::max<TimeUs>(us - kWakeEarlyUs, 1)) * 10;  // relative, 100 ns
  return due;
}

struct Pump {
  LPVOID Game = nullptr;   // the program's own fiber: the game's loop
  LPVOID Fiber = nullptr;  // the messages' pump
  HWND Window = nullptr;   // message-only: wakes and jobs
  HANDLE Wake = nullptr;   // its thread posts kWake when it fires
  HANDLE Wait = nullptr;   // the game's own waits outside the system's loops
  int MenuLoops = 0;       // the system's loops running in the pump
  int MoveLoops = 0;
  HWND Moving = nullptr;  // the window the move loop moves
  bool Parked = false;    // the pump waits in one of them for the game's loop
  bool Started = false, Failed = false;
};

Pump& P() {
  static Pump pump;
  return pump;
}

bool InSystemLoop() {
  return P().MenuLoops + P().MoveLoops > 0;
}

void CALLBACK PumpFiber(void*) {
  for (;;) {
    SDL_PumpEvents();
    SwitchToFiber(P().Game);
  }
}

DWORD WINAPI Waker(void*) {
  while (WaitForSingleObject(P().Wake, INFINITE) == WAIT_OBJECT_0) {
    PostMessageW(P().Window, kWake, 0, 0);
  }
  return 0;
}

LRESULT CALLBACK PumpWindow(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Pump& p = P();
  if (message == kWake) {
    // A wake that comes to an ordinary pump, or to a modal loop on the
    // game's own fiber (a system box), is late and means nothing.
    if (InSystemLoop() && !p.Parked && GetCurrentFiber() == p.Fiber) {
      p.Parked = true;
      SwitchToFiber(p.Game);
      p.Parked = false;
    }
    return 0;
  }
  if (message == kJob) {
    const std::unique_ptr<std::function<void()>> job(
        reinterpret_cast<std::function<void()>*>(lParam));
    (*job)();
    return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

// Keys let go while a system loop had the keyboard never reach SDL, which
// would take Alt as held after Alt+Space, and the next Enter as Alt+Enter:
// it hears of their release as from the keyboard.
void ReleaseKeysLetGo(HWND window) {
  struct Key {
    SDL_Scancode Sdl;
    int Vk;     // this one of the pair, as the system's key state knows it
    WPARAM Of;  // the pair's, as key messages give it
    UINT Scan;
    bool Extended;
  };
  static constexpr Key keys[] = {
      {SDL_SCANCODE_LALT, VK_LMENU, VK_MENU, 0x38, false},
      {SDL_SCANCODE_RALT, VK_RMENU, VK_MENU, 0x38, true},
      {SDL_SCANCODE_LCTRL, VK_LCONTROL, VK_CONTROL, 0x1D, false},
      {SDL_SCANCODE_RCTRL, VK_RCONTROL, VK_CONTROL, 0x1D, true},
      {SDL_SCANCODE_LSHIFT, VK_LSHIFT, VK_SHIFT, 0x2A, false},
      {SDL_SCANCODE_RSHIFT, VK_RSHIFT, VK_SHIFT, 0x36, false},
  };
  const Uint8* held = SDL_GetKeyboardState(nullptr);
  for (const Key& k : keys) {
    if (!held[k.Sdl] || (GetKeyState(k.Vk) & 0x8000) != 0) continue;
    // One stroke, going up, that was down before.
    const UINT up = 1u | (k.Scan << 16) | (k.Extended ? 1u << 24 : 0u) | (3u << 30);
    PostMessageW(window, WM_KEYUP, k.Of, LPARAM(up));
  }
}

// The system's loops tell the window as they begin and end; the thread's
// hook hears it of every window, whatever SDL makes of it.
LRESULT CALLBACK WatchLoops(int code, WPARAM wParam, LPARAM lParam) {
  if (code != HC_ACTION) return CallNextHookEx(nullptr, code, wParam, lParam);
  const auto& sent = *reinterpret_cast<const CWPSTRUCT*>(lParam);
  Pump& p = P();
  switch (sent.message) {
    case WM_ENTERMENULOOP:
    case WM_ENTERSIZEMOVE:
      (sent.message == WM_ENTERMENULOOP ? p.MenuLoops : p.MoveLoops) += 1;
      if (sent.message == WM_ENTERSIZEMOVE) p.Moving = sent.hwnd;
      // The game's loop carries on at once.
      PostMessageW(p.Window, kWake, 0, 0);
      break;
    case WM_EXITMENULOOP:
    case WM_EXITSIZEMOVE: {
      int& loops = sent.message == WM_EXITMENULOOP ? p.MenuLoops : p.MoveLoops;
      loops = std::max(loops - 1, 0);
      ReleaseKeysLetGo(sent.hwnd);
      break;
    }
    default:
      break;
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Made at the first pump, on the thread that pumps. Where any of it cannot
// be had, the messages are pumped on the game's fiber as SDL does.
bool Started() {
  Pump& p = P();
  if (p.Started || p.Failed) return p.Started;
  p.Failed = true;
  p.Game = IsThreadAFiber() ? GetCurrentFiber()
                            : ConvertThreadToFiberEx(nullptr, FIBER_FLAG_FLOAT_SWITCH);
  if (p.Game == nullptr) return false;
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW kind{};
  kind.cbSize = sizeof kind;
  kind.lpfnWndProc = PumpWindow;
  kind.hInstance = instance;
  kind.lpszClassName = L"PelmoraMessagePump";
  RegisterClassExW(&kind);
  p.Window = CreateWindowExW(0, kind.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                             instance, nullptr);
  p.Wake = MakeTimer();
  p.Wait = MakeTimer();
  if (p.Window == nullptr || p.Wake == nullptr || p.Wait == nullptr) return false;
  const HANDLE waker = CreateThread(nullptr, 0, Waker, nullptr, 0, nullptr);
  if (waker == nullptr) return false;
  CloseHandle(waker);
  p.Fiber = CreateFiberEx(0, kPumpStack, FIBER_FLAG_FLOAT_SWITCH, PumpFiber, nullptr);
  if (p.Fiber == nullptr) return false;
  if (SetWindowsHookExW(WH_CALLWNDPROC, WatchLoops, nullptr, GetCurrentThreadId()) == nullptr) {
    return false;
  }
  p.Started = true;
  p.Failed = false;
  return true;
}

}  // namespace

void PumpEvents() {
  if (!Started()) {
    SDL_PumpEvents();
    return;
  }
  // Inside a system loop the messages are that loop's to take.
  if (P().Parked || GetCurrentFiber() != P().Game) return;
  SwitchToFiber(P().Fiber);
}

void WaitForInput(TimeUs us) {
  Pump& p = P();
  const LARGE_INTEGER due = DueIn(us);
  if (Started() && p.Parked) {
    // Back to the system's loop until the deadline or the loop's end.
    if (!SetWaitableTimer(p.Wake, &due, 0, nullptr, nullptr, FALSE)) {
      PostMessageW(p.Window, kWake, 0, 0);
    }
    SwitchToFiber(p.Fiber);
    return;
  }
  if (p.Wait == nullptr || !SetWaitableTimer(p.Wait, &due, 0, nullptr, nullptr, FALSE)) {
    MsgWaitForMultipleObjectsEx(0, nullptr, DWORD((us + 999) / 1000), QS_ALLINPUT,
                                MWMO_INPUTAVAILABLE);
    return;
  }
  // Messages the window's thread has seen but not taken count as well.
  MsgWaitForMultipleObjectsEx(1, &p.Wait, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
  CancelWaitableTimer(p.Wait);
}

void EndSystemLoops() {
  Pump& p = P();
  if (p.MenuLoops > 0) EndMenu();
  // A move ends at the button's release (the keyboard's too), where the
  // window has come to; the loop takes the message itself.
  if (p.MoveLoops > 0 && p.Moving != nullptr) PostMessageW(p.Moving, WM_LBUTTONUP, 0, 0);
}

void OnPump(std::function<void()> job) {
  if (!Started()) {
    job();
    return;
  }
  auto* posted = new std::function<void()>(std::move(job));
  if (!PostMessageW(P().Window, kJob, 0, reinterpret_cast<LPARAM>(posted))) {
    const std::unique_ptr<std::function<void()>> failed(posted);
    (*failed)();
  }
}

}  // namespace plat
