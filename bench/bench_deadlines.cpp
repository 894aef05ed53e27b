// How late one-shot deadlines run on the real clock, beside a bare absolute
// sleep to the same deadlines, with the other core kept busy by a spinning
// process; and what the loop costs while nothing is due.
//
// Usage: bench_deadlines [expiries] [interval ms] [idle seconds]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "Lateness.h"
#include "platform/EventLoop.h"

namespace {

using bench::TimeUs;

std::vector<TimeUs> LoopLateness(int count, TimeUs interval) {
  plat::RealClock clock;
  plat::EventLoop loop(clock);
  std::vector<TimeUs> late;
  late.reserve(static_cast<size_t>(count));
  TimeUs next = clock.Now() + interval;
  std::function<void()> tick = [&] {
    late.push_back(loop.LastLateness());
    if (static_cast<int>(late.size()) == count) {
      loop.Quit();
      return;
    }
    next += interval;
    loop.AddDeadline(next, tick);
  };
  loop.AddDeadline(next, tick);
  loop.Run();
  return late;
}

// CPU time of the loop's thread per second of wall time, in percent, while
// the only deadline lies beyond the measured stretch.
double IdleCpuPercent(double seconds) {
  plat::RealClock clock;
  plat::EventLoop loop(clock);
  const TimeUs span = static_cast<TimeUs>(seconds * 1e6);
  const TimeUs start = clock.Now();
  loop.AddDeadline(start + 2 * span, [] {});
  const TimeUs cpu0 = bench::CpuUs(RUSAGE_THREAD);
  loop.RunUntilTime(start + span);
  const TimeUs cpu = bench::CpuUs(RUSAGE_THREAD) - cpu0;
  const TimeUs wall = clock.Now() - start;
  return 100.0 * static_cast<double>(cpu) / static_cast<double>(wall);
}

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2000;
  const TimeUs interval = (argc > 2 ? std::max(1, std::atoi(argv[2])) : 50) * TimeUs{1000};
  const double idleSeconds = argc > 3 ? std::max(0.1, std::atof(argv[3])) : 4.0;

  std::printf("%d one-shot deadlines %lld ms apart, the other core kept busy\n", count,
              static_cast<long long>(interval / 1000));
  bench::Figures loop, bare;
  {
    bench::BusyCore busy;
    loop = bench::Summarise(LoopLateness(count, interval));
    bare = bench::Summarise(bench::BareSleepLateness(count, interval));
  }

  bench::PrintFigures("event loop lateness", loop);
  bench::PrintFigures("bare clock_nanosleep", bare);
  std::printf("loop p99 / bare p99           %.3f\n", bare.p99 > 0 ? loop.p99 / bare.p99 : 0.0);
  std::printf("idle loop CPU (%.0f s, nothing due)   %.3f %% of a core\n", idleSeconds,
              IdleCpuPercent(idleSeconds));
  std::printf("goals: p99 <= 100 us and <= bare p99 / 10, max < 1000 us, idle well under 1 %%\n");
  return 0;
}
