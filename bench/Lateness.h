// Shared by the Linux timing benchmarks: a bare absolute sleep to compare
// with, a spinning process to keep the other core busy, CPU time.
#pragma once

#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "Figures.h"
#include "platform/Clock.h"

namespace bench {

// What a plain thread gets: clock_nanosleep to each absolute deadline.
inline std::vector<TimeUs> BareSleepLateness(int count, TimeUs interval) {
  plat::RealClock clock;
  std::vector<TimeUs> late;
  late.reserve(static_cast<size_t>(count));
  TimeUs next = clock.Now();
  for (int i = 0; i < count; ++i) {
    next += interval;
    timespec ts{static_cast<time_t>(next / 1000000), static_cast<long>(next % 1000000) * 1000};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) != 0) {
    }
    late.push_back(clock.Now() - next);
  }
  return late;
}

// Times the calling thread lost while it wanted to run: it spins on the
// clock and counts every gap between two readings. Such gaps come from
// below the program (interrupts, or a virtual machine's host running
// something else), so no wait inside the program can be more punctual.
// A 1 ms sleep after every 5 ms leaves the processor to the rest of the
// machine now and then, as the game's loop does between ticks.
struct Stalls {
  int over200us = 0, over1ms = 0;
  TimeUs longest = 0;
};
inline Stalls SpinStalls(TimeUs span) {
  plat::RealClock clock;
  Stalls s;
  const TimeUs end = clock.Now() + span;
  TimeUs last = clock.Now(), sliceStart = last;
  while (last < end) {
    const TimeUs now = clock.Now();
    const TimeUs gap = now - last;
    s.over200us += gap > 200;
    s.over1ms += gap > 1000;
    s.longest = std::max(s.longest, gap);
    last = now;
    if (now - sliceStart > 5000) {
      const timespec pause{0, 1000000};
      nanosleep(&pause, nullptr);
      last = sliceStart = clock.Now();
    }
  }
  return s;
}

// A child process that spins until this object goes (or this process dies),
// so the other core is taken as on a machine where something else runs.
class BusyCore {
 public:
  BusyCore() {
    pid_ = fork();
    if (pid_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      volatile uint64_t n = 0;
      for (;;) n = n + 1;
    }
  }
  ~BusyCore() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  BusyCore(const BusyCore&) = delete;
  BusyCore& operator=(const BusyCore&) = delete;

 private:
  pid_t pid_ = -1;
};

// CPU time (user and system) of `who` (RUSAGE_SELF, RUSAGE_THREAD) in µs.
inline TimeUs CpuUs(int who) {
  rusage ru{};
  getrusage(who, &ru);
  return static_cast<TimeUs>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1000000 +
         ru.ru_utime.tv_usec + ru.ru_stime.tv_usec;
}

}  // namespace bench
