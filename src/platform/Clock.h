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

// Asks the kernel to run the calling thread ahead of ordinary programs
// (first-in-first-out real-time scheduling at the lowest priority), so the
// thread that keeps the beat wakes for a deadline on time even when every
// core is busy. Without the right to it, as on most desktops, the thread
// carries on as it was. Should the thread ever run for kRealtimeBudgetUs
// without sleeping, it drops back to ordinary scheduling for good, so a
// fault cannot freeze the desktop. True when real-time scheduling was given.
// `aboveLowest` raises the priority by that many steps, for a thread that
// must run before the beat's own.
bool AskRealtimeScheduling(int aboveLowest = 0);
constexpr TimeUs kRealtimeBudgetUs = 200000;

}  // namespace plat
