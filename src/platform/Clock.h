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
// thread that keeps the beat wakes on time when the machine is busy: SDL's
// time-critical priority, which SDL gives as the highest ordinary priority,
// itself where allowed and otherwise through the desktop's real-time
// service (rtkit). True when given; otherwise the thread carries on as it
// was.
bool RaiseThreadPriority();

}  // namespace plat
