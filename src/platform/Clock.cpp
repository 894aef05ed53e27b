#include "platform/Clock.h"

#include <SDL.h>
#include <time.h>

namespace plat {

TimeUs RealClock::Now() const {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<TimeUs>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

bool RaiseThreadPriority() {
  return SDL_SetThreadPriority(SDL_THREAD_PRIORITY_TIME_CRITICAL) == 0;
}

}  // namespace plat
