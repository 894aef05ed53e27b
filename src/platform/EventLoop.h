// The one thread's loop: input, deadlines and drawing. No locks anywhere.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <vector>

#include "platform/Clock.h"
#include "platform/Input.h"

namespace plat {

// Where input comes from and where frames go: the SDL desktop, or nothing in
// headless runs (tests inject input with EventLoop::Post).
class EventSource {
 public:
  virtual ~EventSource() = default;
  // Moves pending desktop events into the loop (EventLoop::Post).
  virtual void Pump() = 0;
  // Sleeps until `deadline` or until desktop input arrives, whichever is
  // first; it may end early, but should not end late.
  virtual void WaitUntil(TimeUs deadline) = 0;
  // Shows whatever was invalidated since the last call.
  virtual void Present() = 0;
};

class EventLoop {
 public:
  using DeadlineId = uint64_t;  // never 0, never reused
  using InputHandler = std::function<void(const InputEvent&)>;

  explicit EventLoop(Clock& clock);
  EventLoop(const EventLoop&) = delete;
  EventLoop& operator=(const EventLoop&) = delete;

  Clock& GetClock() { return clock_; }
  TimeUs Now() const { return clock_.Now(); }

  // How a deadline stands against the others due about the same time.
  enum class Timing {
    Ordinary,
    // On the real clock, an ordinary deadline due shortly before this one
    // runs after it: a callback that draws takes up to a millisecond or so,
    // which would make this one late.
    Punctual,
  };

  // One-shot deadline. Due deadlines run in deadline order (equal deadlines
  // in the order they were added), one at a time, on this thread, but for
  // the yielding to a punctual one above. On the real clock the loop sleeps
  // to a fraction of a millisecond before the next one and spins the rest on
  // the clock, so it runs as close to its time as the machine allows.
  DeadlineId AddDeadline(TimeUs at, std::function<void()> fn, Timing timing = Timing::Ordinary);
  // A cancelled deadline never runs. False when it was not pending.
  bool CancelDeadline(DeadlineId id);
  bool IsPending(DeadlineId id) const;
  // The earliest pending deadline, or -1 when none is pending.
  TimeUs NextDeadline() const;

  void SetEventSource(EventSource* source) { source_ = source; }
  void SetInputHandler(InputHandler handler) { inputHandler_ = std::move(handler); }

  // Queues an input event; it is handled by the loop, in order.
  void Post(InputEvent e);

  // Runs until Quit(). Returns early when nothing could ever happen again:
  // no desktop, no pending deadline and no queued input.
  void Run();
  void Quit() { quit_ = true; }
  bool QuitRequested() const { return quit_; }

  // Runs a nested loop until done() is true or Quit() (modal forms). Timers
  // and input keep flowing. Like Run, returns when nothing could ever happen.
  void RunNested(const std::function<bool()>& done);

  // Handles everything that is due now (posted input, then due deadlines)
  // without sleeping. Returns true when anything ran.
  bool RunOnce();

  // Virtual clock: runs deadlines and input until `until`, moving the clock
  // from deadline to deadline. Real clock: sleeps as Run does.
  void RunUntilTime(TimeUs until);
  // Runs until pred() is true or `limit` is reached; returns pred(). Both
  // also stop early on Quit().
  bool RunUntil(const std::function<bool()>& pred, TimeUs limit);

  // Lateness of the last deadline run (actual start minus its deadline), for
  // benchmarks.
  TimeUs LastLateness() const { return lastLateness_; }

 private:
  // (See EventLoop.cpp.)
  bool RunDueInput();
  struct Pending {
    DeadlineId Id;
    std::function<void()> Fn;
    Timing How;
  };
  using Deadlines = std::multimap<TimeUs, Pending>;
  // The deadline to run next: the earliest, or a punctual one it yields to.
  Deadlines::iterator NextToRun(TimeUs now);
  // Runs the next due deadline unless it was added at or after
  // `firstNew` (those wait for the next pass, so a deadline that re-adds
  // itself at once cannot starve input).
  bool RunDueDeadline(DeadlineId firstNew);
  void RunLoop(const std::function<bool()>& done);
  // Waits (or, on a virtual clock, moves the clock) until the next deadline,
  // `limit` or input. False when nothing could ever happen.
  bool WaitForNext(TimeUs limit);

  Clock& clock_;
  EventSource* source_ = nullptr;
  InputHandler inputHandler_;
  Deadlines deadlines_;
  std::map<DeadlineId, Deadlines::iterator> byId_;
  DeadlineId nextId_ = 1;
  std::deque<InputEvent> posted_;
  bool quit_ = false;
  bool spun_ = false;  // the last wait spun up to a deadline
  TimeUs lastLateness_ = 0;
};

// The window's periodic timer (VCL TTimer). Enabling an enabled timer
// changes nothing; a new interval, or a switch off and on, restarts the count.
class WindowTimer {
 public:
  explicit WindowTimer(EventLoop& loop) : loop_(loop) {}
  ~WindowTimer();
  WindowTimer(const WindowTimer&) = delete;
  WindowTimer& operator=(const WindowTimer&) = delete;

  void SetEnabled(bool on);
  bool Enabled() const { return enabled_; }
  void SetInterval(int ms);  // restarts the count when it changes while enabled
  int Interval() const { return intervalMs_; }
  // Like the interval, a new handler restarts the count while enabled.
  void SetOnTimer(std::function<void()> handler);

 private:
  void Restart();
  void ScheduleAt(TimeUs at);
  void Fire(TimeUs at);
  EventLoop& loop_;
  bool enabled_ = false;
  int intervalMs_ = 1000;
  std::function<void()> onTimer_;
  EventLoop::DeadlineId pending_ = 0;
};

}  // namespace plat
