#include "platform/Clock.h"

#include <SDL.h>
#include <time.h>

#include "platform/Sanitizer.h"

namespace plat {

TimeUs RealClock::Now() const {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<TimeUs>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

bool RaiseThreadPriority() {
  // SDL may ask the desktop's real-time service over the message bus, whose
  // connection it keeps until the process ends.
  LeaksIgnored ignored;
  return SDL_SetThreadPriority(SDL_THREAD_PRIORITY_TIME_CRITICAL) == 0;
}

}  // namespace plat
