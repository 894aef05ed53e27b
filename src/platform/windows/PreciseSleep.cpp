// Sleeping on a high-resolution waitable timer: winpthreads' absolute
// clock_nanosleep returns at once, and Sleep counts whole ticks of the
// system's timer (15.6 ms unless someone asks for more).
#include "platform/PreciseSleep.h"

#include <windows.h>

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace plat {

namespace {

// One timer per thread, made at its first sleep. A system without
// high-resolution timers (before Windows 10 1803) gets an ordinary one.
HANDLE ThreadTimer() {
  struct Timer {
    HANDLE H;
    Timer() {
      H = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                 TIMER_ALL_ACCESS);
      if (H == nullptr) H = CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
    }
    ~Timer() {
      if (H != nullptr) CloseHandle(H);
    }
  };
  thread_local Timer timer;
  return timer.H;
}

}  // namespace

void SleepFor(TimeUs us) {
  if (us <= 0) return;
  const HANDLE timer = ThreadTimer();
  LARGE_INTEGER due{};
  due.QuadPart = -LONGLONG(us) * 10;  // negative: relative, in 100 ns
  if (timer == nullptr || !SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE)) {
    Sleep(DWORD((us + 999) / 1000));
    return;
  }
  WaitForSingleObject(timer, INFINITE);
}

void SleepUntil(TimeUs t) {
  SleepFor(t - RealClock().Now());
}

}  // namespace plat
