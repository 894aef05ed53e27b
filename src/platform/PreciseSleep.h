// Sleeping to a time on the real clock, as closely as the system wakes.
#pragma once

#include "platform/Clock.h"

namespace plat {

// Returns at RealClock's time `t` or a little after; at once when it has
// passed. May return early when a signal comes: callers check the time.
void SleepUntil(TimeUs t);
// Sleeps about `us` microseconds.
void SleepFor(TimeUs us);

}  // namespace plat
