// Lateness figures of the timing benchmarks: median, 99th percentile and
// the worst, on every target.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "platform/Clock.h"

namespace bench {

using plat::TimeUs;

struct Figures {
  double p50 = 0, p99 = 0, max = 0;
};

inline Figures Summarise(std::vector<TimeUs> late) {
  if (late.empty()) return {};
  std::sort(late.begin(), late.end());
  const auto at = [&](double q) {
    const size_t i = static_cast<size_t>(std::ceil(q * static_cast<double>(late.size())));
    return static_cast<double>(late[std::min(late.size() - 1, i == 0 ? 0 : i - 1)]);
  };
  return {at(0.50), at(0.99), static_cast<double>(late.back())};
}

inline void PrintFigures(const char* name, const Figures& f) {
  std::printf("%-30s p50 %8.1f us   p99 %8.1f us   max %8.1f us\n", name, f.p50, f.p99, f.max);
}

}  // namespace bench
