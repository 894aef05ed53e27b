#include "playback/uTimer.h"

#include <algorithm>

#include "platform/EventLoop.h"

TTimerSlot TimerSlots[kTimerSlotCount];

namespace {

// The loop whose one-shot deadlines stand in for the multimedia timers.
// Expiries are deadlines of this loop, so they already arrive on the
// window's thread, one at a time, in expiry order; the 20 ms resolution
// request of the old timers has no counterpart and is left out.
plat::EventLoop* gLoop = nullptr;
// Which start of each slot is current. A stopped or restarted slot cancels
// its deadline, so normally only the current one can expire; the token also
// drops a deadline left over from before a second InitTimerSlots on the
// same loop.
uint64_t gStartCount = 0;
uint64_t gCurrentStart[kTimerSlotCount] = {};
std::function<void(int, int64_t)> gObserver;

void Expire(int slot, uint64_t start) {
  TTimerSlot& s = TimerSlots[slot];
  if (!s.Active || gCurrentStart[slot] != start) return;
  s.Active = false;
  if (gObserver) gObserver(slot, gLoop->LastLateness());
  // The callback may replace the slot's callback; keep this one alive.
  std::function<void()> callback = s.Callback;
  callback();
}

}  // namespace

void InitTimerSlots(plat::EventLoop& loop) {
  // Deadlines of an earlier loop are not touched: that loop may be gone.
  gLoop = &loop;
  for (TTimerSlot& s : TimerSlots) s = TTimerSlot{};
}

void DoneTimerSlots() {
  for (int slot = 0; slot < kTimerSlotCount; ++slot) {
    if (TimerSlots[slot].Active) StopSlot(slot);
  }
  gLoop = nullptr;
}

bool IsSlotActive(int slot) {
  return TimerSlots[slot].Active;
}

void SetSlotInterval(int slot, int32_t ms) {
  TTimerSlot& s = TimerSlots[slot];
  if (s.Active) {
    StopSlot(slot);
    s.Interval = ms;
    StartSlot(slot);
  } else {
    s.Interval = ms;
  }
}

void SetSlotCallback(int slot, std::function<void()> callback) {
  TTimerSlot& s = TimerSlots[slot];
  if (s.Active) {
    StopSlot(slot);
    s.Callback = std::move(callback);
    StartSlot(slot);
  } else {
    s.Callback = std::move(callback);
  }
}

void StartSlot(int slot) {
  TTimerSlot& s = TimerSlots[slot];
  if (s.Active) StopSlot(slot);
  // Outside InitTimerSlots..DoneTimerSlots there is no timer to be had: the
  // slot stays idle, as when the platform refuses a timer.
  if (!s.Callback || gLoop == nullptr) return;
  // A zero or negative delay (equal or falling keyframe times) expires as
  // soon as the loop is free instead of never, which would stall playback.
  const plat::TimeUs delayUs = static_cast<plat::TimeUs>(std::max<int32_t>(s.Interval, 0)) * 1000;
  const uint64_t start = ++gStartCount;
  gCurrentStart[slot] = start;
  // The tempo tick is what the player presses to: a keyframe, which draws,
  // or a sound's end due just before it waits until the tick has run.
  const auto timing =
      slot == kBeatSlot ? plat::EventLoop::Timing::Punctual : plat::EventLoop::Timing::Ordinary;
  s.TimerHandle = gLoop->AddDeadline(
      gLoop->Now() + delayUs, [slot, start] { Expire(slot, start); }, timing);
  s.Active = s.TimerHandle != 0;
}

void StopSlot(int slot) {
  TTimerSlot& s = TimerSlots[slot];
  if (!s.Active) return;
  gLoop->CancelDeadline(s.TimerHandle);
  s.Active = false;
}

void SetSlotExpiryObserver(std::function<void(int slot, int64_t lateUs)> observer) {
  gObserver = std::move(observer);
}
