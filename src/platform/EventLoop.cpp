#include "platform/EventLoop.h"

#include <algorithm>
#include <limits>

#include "platform/PreciseSleep.h"

namespace plat {

namespace {

constexpr TimeUs kNever = std::numeric_limits<TimeUs>::max();
// The loop sleeps until this long before a deadline and spins the rest on
// the clock: waking from a sleep is late by the kernel's timer slack and by
// how long the processor takes to come back, a few tens of microseconds on
// a quiet machine; what the machine takes beyond that, no wait can win back.
constexpr TimeUs kSpinUs = 300;
// An ordinary deadline due less than this before a punctual one waits for
// it, and never longer than this past its own time: more than what drawing
// takes, less than anyone sees of a picture shown that much later.
constexpr TimeUs kYieldUs = 4000;
// With nothing pending, wake now and then rather than hand the desktop an
// endless timeout.
constexpr TimeUs kMaxDesktopWaitUs = 1000000;

}  // namespace

EventLoop::EventLoop(Clock& clock) : clock_(clock) {}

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
  // Simulated time does not pass while a callback runs, so nothing can make
  // a punctual deadline late there: the order stays that of the deadlines.
  if (first == deadlines_.end() || clock_.IsVirtual() || first->second.How == Timing::Punctual ||
      now - first->first >= kYieldUs) {
    return first;
  }
  for (auto it = std::next(first); it != deadlines_.end() && it->first - first->first < kYieldUs;
       ++it) {
    if (it->second.How == Timing::Punctual) return it;
  }
  return first;
}

bool EventLoop::RunDueDeadline(DeadlineId firstNew) {
  const TimeUs now = clock_.Now();
  const auto it = NextToRun(now);
  if (it == deadlines_.end() || it->first > now || it->second.Id >= firstNew) return false;
  std::function<void()> fn = std::move(it->second.Fn);
  lastLateness_ = now - it->first;
  // Gone before it runs: cancelling it from inside, or from a nested loop,
  // is a harmless no-op.
  byId_.erase(it->second.Id);
  deadlines_.erase(it);
  if (fn) fn();
  return true;
}

bool EventLoop::RunOnce() {
  // Straight after a spin the deadline goes first: the desktop was looked at
  // a moment ago, and input that came during the spin follows it.
  if (source_ && !spun_) source_->Pump();
  spun_ = false;
  const DeadlineId firstNew = nextId_;
  bool ran = RunDueInput();
  while (RunDueDeadline(firstNew)) {
    ran = true;
    // Input queued by a deadline goes before the next deadline, as posted
    // messages outrank timer messages.
    RunDueInput();
  }
  if (source_) source_->Present();
  return ran;
}

bool EventLoop::WaitForNext(TimeUs limit) {
  if (!posted_.empty()) return true;
  const auto next = NextToRun(clock_.Now());
  const TimeUs target = std::min(next == deadlines_.end() ? kNever : next->first, limit);
  if (clock_.IsVirtual()) {
    // Simulated time never sleeps: jump straight to what happens next.
    if (target == kNever) return false;
    clock_.AdvanceTo(target);
    return true;
  }
  if (target == kNever && !source_) return false;
  const TimeUs now = clock_.Now();
  if (now < target - kSpinUs) {
    const TimeUs until = std::min(target - kSpinUs, now + kMaxDesktopWaitUs);
    // Input ends the desktop's wait early; the caller looks at it and at the
    // time again.
    if (source_) {
      source_->WaitUntil(until);
    } else {
      SleepUntil(until);
    }
    return true;
  }
  // Input that comes meanwhile waits the few hundred microseconds until
  // after the deadline has run.
  while (clock_.Now() < target) {
  }
  spun_ = true;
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
  pending_ = loop_.AddDeadline(at, [this, at] { Fire(at); });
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
