// Time: the real monotonic clock in the game, a virtual one in tests.
#pragma once

#include <cstdint>

namespace plat {

using TimeUs = int64_t;  // microseconds

class Clock {
 public:
  virtual ~Clock() = default;
  virtual TimeUs Now() const = 0;
  // True when time only moves when the loop moves it (tests, simulation).
  virtual bool IsVirtual() const = 0;
  // Virtual clocks: jump to t (never backwards). Real clocks ignore it.
  virtual void AdvanceTo(TimeUs t) = 0;
};

class RealClock final : public Clock {
 public:
  TimeUs Now() const override;  // CLOCK_MONOTONIC
  bool IsVirtual() const override { return false; }
  void AdvanceTo(TimeUs) override {}
};

class VirtualClock final : public Clock {
 public:
  explicit VirtualClock(TimeUs start = 0) : now_(start) {}
  TimeUs Now() const override { return now_; }
  bool IsVirtual() const override { return true; }
  void AdvanceTo(TimeUs t) override {
    if (t > now_) now_ = t;
  }

 private:
  TimeUs now_;
};

// Asks that the calling thread run ahead of ordinary programs, so the
// thread that keeps the beat wakes on time when the machine is busy: first
// real-time scheduling from the kernel (first in, first out, at the lowest
// priority), which a thread gets where the user may have it; should the
// thread then ever run for kRealtimeBudgetUs without sleeping, it drops back
// to ordinary scheduling for good, so a fault cannot freeze the desktop.
// Otherwise SDL's time-critical priority, which SDL gives as the highest
// ordinary priority, itself where allowed and otherwise through the
// desktop's real-time service (rtkit). Without either the thread carries on
// as it was.
enum class ThreadPriority { Ordinary, High, Realtime };
ThreadPriority RaiseThreadPriority();
constexpr TimeUs kRealtimeBudgetUs = 200000;
// The real-time part of that alone, `aboveLowest` steps above the lowest
// priority, for a thread that must run before the loop's. True when given.
bool AskRealtimeScheduling(int aboveLowest = 0);

}  // namespace plat
