#include "platform/Clock.h"

#include <SDL.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>

#include "platform/Sanitizer.h"

namespace plat {

TimeUs RealClock::Now() const {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<TimeUs>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

namespace {

// The kernel's warning that the real-time budget ran out (RLIMIT_RTTIME).
void DropRealtime(int) {
  const sched_param ordinary{};
  sched_setscheduler(0, SCHED_OTHER, &ordinary);
}

}  // namespace

bool AskRealtimeScheduling(int aboveLowest) {
  rlimit budget{};
  if (getrlimit(RLIMIT_RTTIME, &budget) != 0) return false;
  // Below a finite hard limit, at which the kernel would end the process.
  budget.rlim_cur = std::min<rlim_t>(
      kRealtimeBudgetUs, budget.rlim_max == RLIM_INFINITY ? RLIM_INFINITY : budget.rlim_max / 2);
  if (setrlimit(RLIMIT_RTTIME, &budget) != 0) return false;
  struct sigaction drop {};
  drop.sa_handler = DropRealtime;
  sigemptyset(&drop.sa_mask);
  if (sigaction(SIGXCPU, &drop, nullptr) != 0) return false;
  const sched_param priority{sched_get_priority_min(SCHED_FIFO) + aboveLowest};
  // Helpers the program may start do not inherit it.
  return sched_setscheduler(0, SCHED_FIFO | SCHED_RESET_ON_FORK, &priority) == 0;
}

ThreadPriority RaiseThreadPriority() {
  if (AskRealtimeScheduling()) return ThreadPriority::Realtime;
  // SDL may ask the desktop's real-time service over the message bus, whose
  // connection it keeps until the process ends.
  LeaksIgnored ignored;
  return SDL_SetThreadPriority(SDL_THREAD_PRIORITY_TIME_CRITICAL) == 0 ? ThreadPriority::High
                                                                       : ThreadPriority::Ordinary;
}

}  // namespace plat
