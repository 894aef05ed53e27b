// Four one-shot millisecond timers whose callbacks run on the window's
// thread, one at a time, in expiry order.
#pragma once

#include <cstdint>
#include <functional>

namespace plat {
class EventLoop;
}

struct TTimerSlot {
  int32_t Interval = 10;     // ms from StartSlot to the callback
  bool Active = false;       // pending and not yet handled
  uint64_t TimerHandle = 0;  // the loop's deadline, meaningful while Active
  std::function<void()> Callback;
};

constexpr int kTimerSlotCount = 4;
// The left member's keyframes and the pair action, the right member's
// keyframes, the length of a shared sound, the tempo tick.
constexpr int kLeftSlot = 0, kRightSlot = 1, kSharedSoundSlot = 2, kBeatSlot = 3;
extern TTimerSlot TimerSlots[kTimerSlotCount];

void InitTimerSlots(plat::EventLoop& loop);
void DoneTimerSlots();
bool IsSlotActive(int slot);
void SetSlotInterval(int slot, int32_t ms);
void SetSlotCallback(int slot, std::function<void()> callback);
void StartSlot(int slot);
void StopSlot(int slot);

// Told of every expiry just before its callback runs, with how late the
// expiry ran against its deadline in µs. For measuring; empty to stop.
void SetSlotExpiryObserver(std::function<void(int slot, int64_t lateUs)> observer);
