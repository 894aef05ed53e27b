// How late one-shot deadlines run on the real clock, beside a bare absolute
// sleep to the same deadlines, with the other core kept busy; and what the
// loop costs while nothing is due.
//
// Usage: bench_deadlines [expiries] [interval ms] [idle seconds]
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

#include "platform/Clock.h"
#include "platform/EventLoop.h"

namespace {

using plat::TimeUs;

struct Figures {
  double p50, p99, max;
};

Figures Summarise(std::vector<TimeUs> late) {
  std::sort(late.begin(), late.end());
  const auto at = [&](double q) {
    const size_t i = static_cast<size_t>(std::ceil(q * static_cast<double>(late.size())));
    return static_cast<double>(late[std::min(late.size() - 1, i == 0 ? 0 : i - 1)]);
  };
  return {at(0.50), at(0.99), static_cast<double>(late.back())};
}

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

std::vector<TimeUs> BareSleepLateness(int count, TimeUs interval) {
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

TimeUs ThreadCpuUs() {
  rusage ru{};
  getrusage(RUSAGE_THREAD, &ru);
  return static_cast<TimeUs>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1000000 +
         ru.ru_utime.tv_usec + ru.ru_stime.tv_usec;
}

// CPU time of the loop's thread per second of wall time, in percent, while
// the only deadline lies beyond the measured stretch.
double IdleCpuPercent(double seconds) {
  plat::RealClock clock;
  plat::EventLoop loop(clock);
  const TimeUs span = static_cast<TimeUs>(seconds * 1e6);
  const TimeUs start = clock.Now();
  loop.AddDeadline(start + 2 * span, [] {});
  const TimeUs cpu0 = ThreadCpuUs();
  loop.RunUntilTime(start + span);
  const TimeUs cpu = ThreadCpuUs() - cpu0;
  const TimeUs wall = clock.Now() - start;
  return 100.0 * static_cast<double>(cpu) / static_cast<double>(wall);
}

void Print(const char* name, const Figures& f) {
  std::printf("%-28s p50 %8.1f us   p99 %8.1f us   max %8.1f us\n", name, f.p50, f.p99, f.max);
}

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2000;
  const TimeUs interval = (argc > 2 ? std::max(1, std::atoi(argv[2])) : 50) * TimeUs{1000};
  const double idleSeconds = argc > 3 ? std::max(0.1, std::atof(argv[3])) : 4.0;

  std::printf("%d one-shot deadlines %lld ms apart, the other core kept busy\n", count,
              static_cast<long long>(interval / 1000));
  std::atomic<bool> stop{false};
  std::thread busy([&] {
    volatile uint64_t n = 0;
    while (!stop.load(std::memory_order_relaxed)) n = n + 1;
  });
  const Figures loop = Summarise(LoopLateness(count, interval));
  const Figures bare = Summarise(BareSleepLateness(count, interval));
  stop = true;
  busy.join();

  Print("event loop lateness", loop);
  Print("bare clock_nanosleep", bare);
  std::printf("loop p99 / bare p99           %.3f\n", bare.p99 > 0 ? loop.p99 / bare.p99 : 0.0);
  std::printf("idle loop CPU (%.0f s, nothing due)   %.3f %% of a core\n", idleSeconds,
              IdleCpuPercent(idleSeconds));
  std::printf("goals: p99 <= 100 us and <= bare p99 / 10, max < 1000 us, idle well under 1 %%\n");
  return 0;
}
