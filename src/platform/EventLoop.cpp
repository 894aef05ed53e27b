#include "platform/EventLoop.h"

#include <time.h>

#include <algorithm>
#include <limits>

namespace plat {

namespace {

constexpr TimeUs kNever = std::numeric_limits<TimeUs>::max();
// Before an exact deadline the loop sleeps to a few milliseconds ahead of
// it, then naps in short sleeps, then spins the last stretch on the clock.
// Waking from a long sleep can be milliseconds late when the processor went
// idle (a virtual machine's host may give it away meanwhile); waking from a
// short nap is late by little more than the kernel's timer slack. Both
// stretches are about the longest that waking took lately, within bounds.
// Napping costs a wake-up per nap; spinning costs the time it lasts, and a
// thread that spins for long loses its time slice on a busy machine.
constexpr TimeUs kNapUs = 100;
constexpr TimeUs kMinNapStretchUs = 2000;
constexpr TimeUs kMaxNapStretchUs = 5000;
constexpr TimeUs kMinSpinUs = 100;
constexpr TimeUs kMaxSpinUs = 1000;
// Above the lateness seen, for what the next stretch needs to start.
constexpr TimeUs kWakeMarginUs = 20;
// How fast a late wake-up is forgotten: by 1/N of the stretch per wait of
// its kind, a second or a few at the game's pace.
constexpr TimeUs kSpinForget = 32;
constexpr TimeUs kNapStretchForget = 64;
// A frame is held back while a deadline is due within what presenting takes
// (the display server copies it, up to a millisecond or so), so the deadline
// does not wait behind it; likewise a coarse deadline while an exact one is
// due within what coarse callbacks take. Neither waits longer than this.
constexpr TimeUs kMaxHoldUs = 8000;
// With nothing pending, wake now and then rather than hand the desktop an
// endless timeout.
constexpr TimeUs kMaxDesktopWaitUs = 1000000;

void SleepUntil(TimeUs t) {
  timespec ts{};
  ts.tv_sec = static_cast<time_t>(t / 1000000);
  ts.tv_nsec = static_cast<long>(t % 1000000) * 1000;
  // An interrupted sleep just returns: the caller re-checks the time.
  clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr);
}

}  // namespace

EventLoop::EventLoop(Clock& clock)
    : clock_(clock), napStretchUs_(kMinNapStretchUs), spinUs_(2 * kMinSpinUs) {}

EventLoop::DeadlineId EventLoop::AddDeadline(TimeUs at, std::function<void()> fn, Timing timing) {
  const DeadlineId id = nextId_++;
  // A multimap inserts equal keys after the existing ones, which keeps equal
  // deadlines in the order they were added.
  auto it = deadlines_.emplace(at, Pending{id, std::move(fn), timing});
  byId_.emplace(id, it);
  return id;
}

bool EventLoop::CancelDeadline(DeadlineId id) {
  auto found = byId_.find(id);
  if (found == byId_.end()) return false;
  deadlines_.erase(found->second);
  byId_.erase(found);
  return true;
}

bool EventLoop::IsPending(DeadlineId id) const {
  return byId_.count(id) != 0;
}

TimeUs EventLoop::NextDeadline() const {
  return deadlines_.empty() ? -1 : deadlines_.begin()->first;
}

void EventLoop::Post(InputEvent e) {
  posted_.push_back(std::move(e));
}

bool EventLoop::RunDueInput() {
  // Only what was queued before this pass: a handler that posts again
  // cannot keep the loop here. A nested loop inside a handler may take
  // events from the same queue, so check for emptiness each time.
  size_t count = posted_.size();
  bool ran = false;
  while (count-- > 0 && !posted_.empty()) {
    InputEvent e = std::move(posted_.front());
    posted_.pop_front();
    if (inputHandler_) inputHandler_(e);
    ran = true;
  }
  return ran;
}

EventLoop::Deadlines::iterator EventLoop::NextToRun(TimeUs now) {
  const auto first = deadlines_.begin();
  if (first == deadlines_.end() || first->second.How == Timing::Exact) return first;
  // Running the coarse deadline first would make an exact one due before
  // its callback ends late; it waits, a little, until that one has run.
  if (coarseCostUs_ == 0 || now - first->first >= kMaxHoldUs) return first;
  const TimeUs end = std::max(first->first, now) + std::min(coarseCostUs_, kMaxHoldUs);
  for (auto it = std::next(first); it != deadlines_.end() && it->first < end; ++it) {
    if (it->second.How == Timing::Exact) return it;
  }
  return first;
}

bool EventLoop::RunDueDeadline(DeadlineId firstNew) {
  const TimeUs now = clock_.Now();
  const auto it = NextToRun(now);
  if (it == deadlines_.end() || it->first > now || it->second.Id >= firstNew) return false;
  const TimeUs at = it->first;
  const Timing how = it->second.How;
  std::function<void()> fn = std::move(it->second.Fn);
  // Gone before it runs: cancelling it from inside, or from a nested loop,
  // is a harmless no-op.
  byId_.erase(it->second.Id);
  deadlines_.erase(it);
  lastLateness_ = now - at;
  if (fn) fn();
  // Simulated time does not pass while a callback runs; its order stays
  // that of the deadlines.
  if (how == Timing::Coarse && !clock_.IsVirtual()) {
    coarseCostUs_ = std::max(clock_.Now() - now, coarseCostUs_ - coarseCostUs_ / 16);
  }
  return true;
}

bool EventLoop::RunOnce() {
  // Straight after a spin, the desktop was looked at microseconds ago.
  if (source_ && !spunToDeadline_) source_->Pump();
  spunToDeadline_ = false;
  const DeadlineId firstNew = nextId_;
  bool ran = RunDueInput();
  while (RunDueDeadline(firstNew)) {
    ran = true;
    // Input queued by a deadline goes before the next deadline, as posted
    // messages outrank timer messages.
    RunDueInput();
  }
  if (source_) PresentUnlessDeadlineNear();
  return ran;
}

void EventLoop::PresentUnlessDeadlineNear() {
  const TimeUs now = clock_.Now();
  const TimeUs next = NextDeadline();
  if (next >= 0 && next - now < presentCostUs_ + spinUs_) {
    if (heldSince_ < 0) heldSince_ = now;
    if (now - heldSince_ < kMaxHoldUs) return;
  }
  heldSince_ = -1;
  source_->Present();
  // The slowest recent frame, forgotten slowly.
  presentCostUs_ = std::max(clock_.Now() - now, presentCostUs_ - presentCostUs_ / 16);
}

void EventLoop::SpinUntil(TimeUs t) {
  // Input that came meanwhile waits the few microseconds until after the
  // deadline has run.
  while (clock_.Now() < t) {
  }
  spunToDeadline_ = true;
}

void EventLoop::LearnWaking(TimeUs until, bool nap) {
  const TimeUs late = clock_.Now() - until;
  if (late < 0) return;  // woken early, by input
  const auto learn = [late](TimeUs& stretch, TimeUs forget, TimeUs lo, TimeUs hi) {
    stretch = std::clamp(std::max(late + kWakeMarginUs, stretch - stretch / forget), lo, hi);
  };
  if (nap) {
    learn(spinUs_, kSpinForget, kMinSpinUs, kMaxSpinUs);
  } else {
    learn(napStretchUs_, kNapStretchForget, kMinNapStretchUs, kMaxNapStretchUs);
  }
}

bool EventLoop::WaitForNext(TimeUs limit) {
  if (!posted_.empty()) return true;
  const auto chosen = NextToRun(clock_.Now());
  const TimeUs next = chosen == deadlines_.end() ? -1 : chosen->first;
  const bool exact = next >= 0 && next <= limit && chosen->second.How == Timing::Exact;
  const TimeUs target = next < 0 ? limit : std::min(next, limit);
  if (clock_.IsVirtual()) {
    // Simulated time never sleeps: jump straight to what happens next.
    if (target == kNever) return false;
    clock_.AdvanceTo(target);
    return true;
  }
  if (target == kNever && !source_) return false;
  const TimeUs now = clock_.Now();
  const TimeUs spinFrom = exact ? target - spinUs_ : target;
  if (now >= spinFrom) {
    SpinUntil(target);
    return true;
  }
  const bool nap = exact && now >= target - napStretchUs_;
  TimeUs until = target;
  if (exact) until = nap ? std::min(spinFrom, now + kNapUs) : target - napStretchUs_;
  if (source_) {
    until = std::min(until, now + kMaxDesktopWaitUs);
    // Input ends the wait early; the caller looks at it and the time again.
    source_->WaitUntil(until);
  } else {
    SleepUntil(until);
  }
  LearnWaking(until, nap);
  return true;
}

void EventLoop::RunLoop(const std::function<bool()>& done) {
  while (!quit_ && !done()) {
    if (RunOnce()) continue;
    if (!WaitForNext(kNever)) return;
  }
}

void EventLoop::Run() {
  RunLoop([] { return false; });
}

void EventLoop::RunNested(const std::function<bool()>& done) {
  RunLoop(done);
}

void EventLoop::RunUntilTime(TimeUs until) {
  RunUntil([] { return false; }, until);
}

bool EventLoop::RunUntil(const std::function<bool()>& pred, TimeUs limit) {
  for (;;) {
    if (pred()) return true;
    if (quit_) return false;
    if (RunOnce()) continue;
    if (clock_.Now() >= limit || !WaitForNext(limit)) return pred();
  }
}

// --- WindowTimer ---

WindowTimer::~WindowTimer() {
  if (pending_ != 0) loop_.CancelDeadline(pending_);
}

void WindowTimer::SetEnabled(bool on) {
  if (on == enabled_) return;
  enabled_ = on;
  Restart();
}

void WindowTimer::SetInterval(int ms) {
  if (ms == intervalMs_) return;
  intervalMs_ = ms;
  Restart();
}

void WindowTimer::SetOnTimer(std::function<void()> handler) {
  onTimer_ = std::move(handler);
  Restart();
}

void WindowTimer::Restart() {
  if (pending_ != 0) {
    loop_.CancelDeadline(pending_);
    pending_ = 0;
  }
  // A timer without a handler or with no interval does not run at all.
  if (enabled_ && intervalMs_ > 0 && onTimer_) {
    ScheduleAt(loop_.Now() + static_cast<TimeUs>(intervalMs_) * 1000);
  }
}

void WindowTimer::ScheduleAt(TimeUs at) {
  // A window's timer was never precise to the millisecond: no spinning.
  pending_ = loop_.AddDeadline(
      at, [this, at] { Fire(at); }, EventLoop::Timing::Coarse);
}

void WindowTimer::Fire(TimeUs at) {
  pending_ = 0;
  // The count runs on from the expiry, not from when it was handled. Expiries
  // missed while the thread was busy collapse into this one, as a window
  // timer's messages do.
  const TimeUs period = static_cast<TimeUs>(intervalMs_) * 1000;
  const TimeUs now = loop_.Now();
  TimeUs next = at + period;
  if (next <= now) next += ((now - next) / period + 1) * period;
  ScheduleAt(next);
  // The handler may replace itself (SetOnTimer); keep this one alive.
  std::function<void()> handler = onTimer_;
  handler();
}

}  // namespace plat
