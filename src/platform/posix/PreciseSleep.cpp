#include "platform/PreciseSleep.h"

#include <time.h>

namespace plat {

namespace {

timespec ToTimespec(TimeUs us) {
  return {static_cast<time_t>(us / 1000000), static_cast<long>(us % 1000000) * 1000};
}

}  // namespace

void SleepUntil(TimeUs t) {
  const timespec ts = ToTimespec(t);
  // An interrupted sleep just returns: the caller re-checks the time.
  clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr);
}

void SleepFor(TimeUs us) {
  if (us <= 0) return;
  const timespec ts = ToTimespec(us);
  nanosleep(&ts, nullptr);
}

}  // namespace plat
