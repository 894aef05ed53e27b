#include "platform/EventLoop.h"

#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace plat {
namespace {

// TimeUs counts microseconds, so this turns milliseconds into loop time, and dividing by it gives
// the milliseconds seen in the logs.
constexpr TimeUs kMs = 1000;

InputEvent Key(int key) {
  InputEvent e;
  e.Type = InputEvent::Kind::KeyDown;
  e.Key = key;
  return e;
}

// Members are built in this order and destroyed in reverse, so the clock exists before the loop
// that is given it and outlives that loop.
struct LoopFixture : ::testing::Test {
  VirtualClock clock;
  EventLoop loop{clock};
  std::vector<std::string> log;

  // Adds a deadline that logs its name and the clock time it ran at.
  EventLoop::DeadlineId Mark(TimeUs at, std::string name) {
    // The name is captured by value because the callback runs long after this call has returned.
    // The time is read when it runs, so the log shows when it happened and not when it was due.
    return loop.AddDeadline(
        at, [this, name] { log.push_back(name + "@" + std::to_string(clock.Now() / kMs)); });
  }
};

// --- Deadline order ---

using DeadlineOrder = LoopFixture;

TEST_F(DeadlineOrder, RunsByTimeAndEqualTimesInOrderAdded) {
  Mark(30 * kMs, "c");
  Mark(10 * kMs, "a1");
  Mark(20 * kMs, "b1");
  Mark(10 * kMs, "a2");
  Mark(20 * kMs, "b2");
  Mark(10 * kMs, "a3");
  loop.RunUntilTime(100 * kMs);
  EXPECT_EQ(log, (std::vector<std::string>{"a1@10", "a2@10", "a3@10", "b1@20", "b2@20", "c@30"}));
  EXPECT_EQ(clock.Now(), 100 * kMs);
}

TEST_F(DeadlineOrder, DeadlineAddedForTheSameMomentRunsAfterTheOthersDueThen) {
  loop.AddDeadline(10 * kMs, [this] {
    log.push_back("first");
    // By now the clock already stands at 10 ms, so this deadline is due at once; it still queues
    // behind "second", which was added earlier for the same time.
    Mark(10 * kMs, "added");
  });
  Mark(10 * kMs, "second");
  loop.RunUntilTime(20 * kMs);
  EXPECT_EQ(log, (std::vector<std::string>{"first", "second@10", "added@10"}));
}

TEST_F(DeadlineOrder, OverdueDeadlinesRunInDeadlineOrderAndReportLateness) {
  Mark(5 * kMs, "b");
  Mark(2 * kMs, "a");
  clock.AdvanceTo(9 * kMs);
  EXPECT_TRUE(loop.RunOnce());
  EXPECT_EQ(log, (std::vector<std::string>{"a@9", "b@9"}));
  // Holds the lateness of the last deadline run: "b" was due at 5 ms and ran at 9. For "a" it
  // would have been 7.
  EXPECT_EQ(loop.LastLateness(), 4 * kMs);
  EXPECT_FALSE(loop.RunOnce());
}

TEST_F(DeadlineOrder, RunUntilTimeStopsAtItsLimit) {
  Mark(50 * kMs, "in");
  Mark(50 * kMs + 1, "out");
  loop.RunUntilTime(50 * kMs);
  EXPECT_EQ(log, (std::vector<std::string>{"in@50"}));
  EXPECT_EQ(clock.Now(), 50 * kMs);
  // The limit is inclusive: the deadline exactly on it ran, while the one a microsecond later is
  // still pending and did not pull the clock past the limit.
  EXPECT_EQ(loop.NextDeadline(), 50 * kMs + 1);
}

TEST_F(DeadlineOrder, SelfRenewingZeroDelayDeadlineLetsInputThrough) {
  int ticks = 0;
  // Captured by reference so that the function can add itself again. Each run leaves a new
  // deadline that is already due, so a RunOnce that went on until nothing was due would never
  // return.
  std::function<void()> tick = [&] {
    ++ticks;
    loop.AddDeadline(clock.Now(), tick);
  };
  loop.AddDeadline(0, tick);
  // Posting only queues the event, so the handler may be set afterwards, as long as that happens
  // before the loop runs.
  loop.Post(Key('A'));
  std::vector<int> seen;
  // Packs the tick count and the key into one number: 'A' is seen before any tick, and 'B' after
  // exactly one, as 1000 + 'B'.
  loop.SetInputHandler([&](const InputEvent& e) { seen.push_back(ticks * 1000 + e.Key); });
  EXPECT_TRUE(loop.RunOnce());
  EXPECT_EQ(ticks, 1);
  loop.Post(Key('B'));
  EXPECT_TRUE(loop.RunOnce());
  EXPECT_EQ(ticks, 2);
  EXPECT_EQ(seen, (std::vector<int>{'A', 1000 + 'B'}));
}

// --- Cancelling ---

using Cancelling = LoopFixture;

TEST_F(Cancelling, CancelledDeadlineNeverRuns) {
  const auto a = Mark(10 * kMs, "a");
  Mark(20 * kMs, "b");
  EXPECT_TRUE(loop.IsPending(a));
  EXPECT_TRUE(loop.CancelDeadline(a));
  EXPECT_FALSE(loop.IsPending(a));
  EXPECT_FALSE(loop.CancelDeadline(a));
  loop.RunUntilTime(100 * kMs);
  EXPECT_EQ(log, (std::vector<std::string>{"b@20"}));
}

TEST_F(Cancelling, DeadlineCancelledByAnotherDueAtTheSameMomentDoesNotRun) {
  EventLoop::DeadlineId victim = 0;
  // This deadline must be added first to run first, but the other's id is not known yet, so the id
  // is captured by reference and filled in before the loop starts.
  loop.AddDeadline(10 * kMs, [&] { EXPECT_TRUE(loop.CancelDeadline(victim)); });
  victim = Mark(10 * kMs, "victim");
  loop.RunUntilTime(100 * kMs);
  EXPECT_TRUE(log.empty());
}

TEST_F(Cancelling, RunningOrUnknownDeadlineIsNotPending) {
  EventLoop::DeadlineId self = 0;
  // Starts true so that finding it false proves the callback ran and its attempt to cancel itself
  // was refused.
  bool cancelledInside = true;
  self = loop.AddDeadline(kMs, [&] { cancelledInside = loop.CancelDeadline(self); });
  loop.RunUntilTime(10 * kMs);
  EXPECT_FALSE(cancelledInside);
  EXPECT_FALSE(loop.IsPending(self));
  EXPECT_FALSE(loop.CancelDeadline(12345));
  // -1 stands for no deadline at all.
  EXPECT_EQ(loop.NextDeadline(), -1);
}

TEST_F(Cancelling, IdsAreNeverZeroOrReused) {
  const auto a = Mark(kMs, "a");
  // Cancelled before the next one is added, so an id handed out again after being freed would show
  // up as equal.
  loop.CancelDeadline(a);
  const auto b = Mark(kMs, "b");
  EXPECT_NE(a, 0u);
  EXPECT_NE(a, b);
}

// --- Input ---

using Input = LoopFixture;

TEST_F(Input, PostedInputIsHandledInOrderBeforeDueDeadlines) {
  loop.SetInputHandler([&](const InputEvent& e) { log.push_back(std::string(1, char(e.Key))); });
  Mark(0, "deadline");
  loop.Post(Key('A'));
  loop.Post(Key('B'));
  loop.Post(Key('C'));
  EXPECT_TRUE(loop.RunOnce());
  // The deadline at 0 is already due when RunOnce starts, yet all three queued keys come first.
  EXPECT_EQ(log, (std::vector<std::string>{"A", "B", "C", "deadline@0"}));
}

TEST_F(Input, InputPostedByADeadlineGoesBeforeTheNextDueDeadline) {
  loop.SetInputHandler([&](const InputEvent& e) { log.push_back(std::string(1, char(e.Key))); });
  loop.AddDeadline(10 * kMs, [&] {
    log.push_back("post");
    // Both deadlines are due at 10 ms, so the key can come between them only if the loop looks at
    // its input after each deadline and not once for the batch.
    loop.Post(Key('K'));
  });
  Mark(10 * kMs, "next");
  loop.RunUntilTime(10 * kMs);
  EXPECT_EQ(log, (std::vector<std::string>{"post", "K", "next@10"}));
}

TEST_F(Input, HandlerPostingAgainDoesNotLoopForever) {
  int handled = 0;
  loop.SetInputHandler([&](const InputEvent& e) {
    ++handled;
    // The event posted here waits for a later pass. If RunOnce emptied the queue until nothing was
    // left, it would never return.
    loop.Post(e);
  });
  loop.Post(Key('A'));
  EXPECT_TRUE(loop.RunOnce());
  EXPECT_EQ(handled, 1);
}

// A desktop stand-in: Pump delivers queued events, Present is counted, and
// each wait is reported to onWait, then sleeps on the real clock unless
// input is pending (which ends a desktop's wait).
struct FakeSource : EventSource {
  // Not owned; must be set before the loop uses this source, since pumping and waiting both go
  // through it.
  EventLoop* loop = nullptr;
  std::vector<InputEvent> pending;
  int presents = 0;
  std::function<void(TimeUs)> onWait;
  void Pump() override {
    for (auto& e : pending) loop->Post(e);
    pending.clear();
  }
  void WaitUntil(TimeUs deadline) override {
    if (onWait) onWait(deadline);
    // Sleeping would not move a virtual clock. Pending input ends the wait early so that the next
    // Pump can deliver it; onWait is called first, so input it adds counts too.
    if (loop->GetClock().IsVirtual() || !pending.empty()) return;
    const TimeUs left = deadline - loop->Now();
    if (left > 0) std::this_thread::sleep_for(std::chrono::microseconds(left));
  }
  void Present() override { ++presents; }
};

TEST_F(Input, DesktopEventsArePumpedAndFramesPresentedAfterHandling) {
  FakeSource source;
  source.loop = &loop;
  loop.SetEventSource(&source);
  loop.SetInputHandler([&](const InputEvent& e) {
    // Records how many presents had happened when the key was handled: zero here and one
    // afterwards shows that the frame follows the handling.
    log.push_back(std::string(1, char(e.Key)) + " presents=" + std::to_string(source.presents));
  });
  source.pending.push_back(Key('Z'));
  EXPECT_TRUE(loop.RunOnce());
  EXPECT_EQ(log, (std::vector<std::string>{"Z presents=0"}));
  EXPECT_EQ(source.presents, 1);
}

TEST_F(Input, WhatEachDeadlineDrewIsPresentedBeforeTheNextRuns) {
  FakeSource source;
  source.loop = &loop;
  loop.SetEventSource(&source);
  std::vector<int> presentsSeen;
  // The first two are 300 microseconds apart, so even deadlines within one millisecond need a
  // present between them.
  for (TimeUs at : {10 * kMs, 10 * kMs + 300, 15 * kMs}) {
    loop.AddDeadline(at, [&] { presentsSeen.push_back(source.presents); });
  }
  loop.RunUntilTime(20 * kMs);
  ASSERT_EQ(presentsSeen.size(), 3u);
  EXPECT_LT(presentsSeen[0], presentsSeen[1]);
  EXPECT_LT(presentsSeen[1], presentsSeen[2]);
  EXPECT_GT(source.presents, presentsSeen[2]);
}

// --- Run, Quit and nested loops ---

using Running = LoopFixture;

TEST_F(Running, RunReturnsOnQuitFromADeadline) {
  Mark(10 * kMs, "a");
  loop.AddDeadline(20 * kMs, [&] { loop.Quit(); });
  Mark(30 * kMs, "never");
  loop.Run();
  EXPECT_TRUE(loop.QuitRequested());
  EXPECT_EQ(log, (std::vector<std::string>{"a@10"}));
  // The clock stays where Quit was called; the loop does not move on to the deadline at 30 ms
  // first.
  EXPECT_EQ(clock.Now(), 20 * kMs);
}

TEST_F(Running, RunWithNothingLeftToHappenReturns) {
  Mark(10 * kMs, "a");
  loop.Run();
  EXPECT_EQ(log, (std::vector<std::string>{"a@10"}));
  EXPECT_FALSE(loop.QuitRequested());
}

TEST_F(Running, NestedLoopKeepsTimersAndInputFlowing) {
  WindowTimer timer(loop);
  timer.SetInterval(30);
  timer.SetOnTimer([&] { log.push_back("tick@" + std::to_string(clock.Now() / kMs)); });
  timer.SetEnabled(true);
  loop.SetInputHandler([&](const InputEvent& e) {
    log.push_back(std::string(1, char(e.Key)) + "@" + std::to_string(clock.Now() / kMs));
  });
  bool closed = false;
  loop.AddDeadline(10 * kMs, [&] {
    log.push_back("modal");
    // The callback stays on the stack from 10 to 70 ms while the inner loop runs the timer, the
    // input and the deadline that sets closed. The tick at 90 then comes from the outer loop, so
    // the timer carries on across the return.
    loop.RunNested([&] { return closed; });
    log.push_back("modal done@" + std::to_string(clock.Now() / kMs));
  });
  loop.AddDeadline(50 * kMs, [&] { loop.Post(Key('E')); });
  loop.AddDeadline(70 * kMs, [&] { closed = true; });
  loop.RunUntilTime(100 * kMs);
  EXPECT_EQ(log, (std::vector<std::string>{"modal", "tick@30", "E@50", "tick@60", "modal done@70",
                                           "tick@90"}));
}

TEST_F(Running, RunUntilReturnsWhenThePredicateHolds) {
  int count = 0;
  for (int i = 1; i <= 5; ++i) loop.AddDeadline(i * 10 * kMs, [&] { ++count; });
  // The third deadline makes the predicate true at 30 ms, and the loop stops there with two still
  // waiting. The second call runs those, then moves the clock to its limit and returns false.
  EXPECT_TRUE(loop.RunUntil([&] { return count == 3; }, 1000 * kMs));
  EXPECT_EQ(clock.Now(), 30 * kMs);
  EXPECT_FALSE(loop.RunUntil([&] { return count == 99; }, 500 * kMs));
  EXPECT_EQ(count, 5);
  EXPECT_EQ(clock.Now(), 500 * kMs);
}

TEST_F(Running, VirtualClockSimulatesHoursWithoutSleeping) {
  // A periodic 50 ms tick for a simulated hour: only possible without
  // real waiting.
  WindowTimer timer(loop);
  int ticks = 0;
  timer.SetInterval(50);
  timer.SetOnTimer([&] { ++ticks; });
  timer.SetEnabled(true);
  // An hour is 3,600,000,000 microseconds, too many for a 32-bit signed integer; multiplying by
  // kMs last does that step in TimeUs. At 20 ticks a second this gives 72,000, counting the one
  // due exactly at the end.
  loop.RunUntilTime(3600 * 1000 * kMs);
  EXPECT_EQ(ticks, 3600 * 20);
}

// Keeps the thread busy, as a callback that draws does.
void Busy(const RealClock& clock, TimeUs span) {
  for (const TimeUs end = clock.Now() + span; clock.Now() < end;) {
  }
}

TEST(RealClockLoop, DeadlinesNeverRunEarly) {
  RealClock clock;
  EventLoop loop(clock);
  std::vector<std::pair<TimeUs, TimeUs>> runs;  // deadline, start
  const TimeUs t0 = clock.Now();
  for (int i = 1; i <= 5; ++i) {
    const TimeUs at = t0 + i * 3 * kMs;
    // The deadline is captured by value because each turn of the loop has its own.
    loop.AddDeadline(at, [&runs, &clock, at] { runs.emplace_back(at, clock.Now()); });
  }
  loop.Run();  // returns once nothing is left
  ASSERT_EQ(runs.size(), 5u);
  // Checks just the lower bound, since how late a callback starts depends on how busy the machine
  // is.
  for (const auto& [at, start] : runs) EXPECT_GE(start, at);
}

TEST(RealClockLoop, DesktopWaitNeverEndsAfterTheDeadlineAndTheDeadlineNeverRunsEarly) {
  // A key arrives during the wait for a deadline 40 ms ahead, and its handler
  // adds one 5 ms ahead: the waits after it are for that one.
  RealClock clock;
  EventLoop loop(clock);
  FakeSource source;
  source.loop = &loop;
  loop.SetEventSource(&source);
  const TimeUs t0 = clock.Now();
  const TimeUs end = t0 + 45 * kMs;
  std::vector<std::pair<TimeUs, TimeUs>> waits;  // asked to end at, next deadline or end
  source.onWait = [&](TimeUs until) {
    // With no deadline left, the end of the run is the latest moment a wait may last to.
    waits.emplace_back(until, loop.NextDeadline() < 0 ? end : loop.NextDeadline());
    // Adds the key during the first wait only, so that wait returns at once and the handler's new
    // deadline falls well before the one at 40 ms.
    if (waits.size() == 1) source.pending.push_back(Key('K'));
  };
  std::vector<std::pair<TimeUs, TimeUs>> runs;  // deadline, start
  const auto mark = [&](TimeUs at) {
    loop.AddDeadline(at, [&runs, &clock, at] { runs.emplace_back(at, clock.Now()); });
  };
  mark(t0 + 40 * kMs);
  loop.SetInputHandler([&](const InputEvent&) { mark(clock.Now() + 5 * kMs); });
  loop.RunUntilTime(end);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_LT(runs[0].first, runs[1].first);
  for (const auto& [at, start] : runs) EXPECT_GE(start, at);
  ASSERT_GT(waits.size(), 2u);
  // A wait may be asked to end early but not after the next deadline. Waiting on for the 40 ms
  // deadline once the nearer one had been added would break this.
  for (const auto& [until, due] : waits) EXPECT_LE(until, due);
}

TEST(RealClockLoop, DeadlinesRunInDeadlineOrderWhateverTheirCallbacksTake) {
  // A callback that keeps the thread busy past the next two deadlines: they
  // run after it in deadline order, equal ones in the order added.
  RealClock clock;
  EventLoop loop(clock);
  std::vector<std::string> order;
  const TimeUs t0 = clock.Now();
  loop.AddDeadline(t0 + 5 * kMs, [&] {
    order.push_back("busy");
    Busy(clock, 3 * kMs);
  });
  loop.AddDeadline(t0 + 7 * kMs, [&] { order.push_back("b1"); });
  loop.AddDeadline(t0 + 6 * kMs, [&] { order.push_back("a"); });
  loop.AddDeadline(t0 + 7 * kMs, [&] { order.push_back("b2"); });
  loop.Run();
  EXPECT_EQ(order, (std::vector<std::string>{"busy", "a", "b1", "b2"}));
}

TEST(RealClockLoop, AnOrdinaryDeadlineDueJustBeforeAPunctualOneRunsAfterIt) {
  RealClock clock;
  EventLoop loop(clock);
  std::vector<std::string> order;
  TimeUs firstStart = -1;
  const TimeUs t0 = clock.Now();
  const auto add = [&](TimeUs at, std::string name, EventLoop::Timing how) {
    loop.AddDeadline(
        at,
        [&order, &clock, &firstStart, name] {
          if (firstStart < 0) firstStart = clock.Now();
          order.push_back(name);
          Busy(clock, 2 * kMs);
        },
        how);
  };
  add(t0 + 5 * kMs, "keyframe", EventLoop::Timing::Ordinary);
  add(t0 + 6 * kMs, "tick", EventLoop::Timing::Punctual);
  // Far enough apart, each keeps its turn.
  add(t0 + 20 * kMs, "late keyframe", EventLoop::Timing::Ordinary);
  add(t0 + 40 * kMs, "late tick", EventLoop::Timing::Punctual);
  loop.Run();
  // A loop that got the processor back 4 ms or more past the keyframe's time
  // (a busy machine) runs it first: it is never held longer than that.
  const bool keyframeHeldTooLong = firstStart - (t0 + 5 * kMs) >= 4 * kMs;
  const std::vector<std::string> expected =
      keyframeHeldTooLong
          ? std::vector<std::string>{"keyframe", "tick", "late keyframe", "late tick"}
          : std::vector<std::string>{"tick", "keyframe", "late keyframe", "late tick"};
  EXPECT_EQ(order, expected) << "the first ran " << firstStart - (t0 + 5 * kMs)
                             << " us past the keyframe's time";
}

TEST(RealClockLoop, AnOrdinaryDeadlineYieldsOnlyForAMomentToPunctualOnes) {
  // Punctual deadlines 1 ms apart for 20 ms: the ordinary one due with the
  // first of them runs after some, long before the last.
  RealClock clock;
  EventLoop loop(clock);
  std::vector<std::string> order;
  const TimeUs t0 = clock.Now() + 5 * kMs;
  loop.AddDeadline(t0, [&] { order.push_back("ordinary"); });
  for (int i = 0; i < 20; ++i) {
    loop.AddDeadline(
        t0 + 500 + i * kMs, [&order] { order.push_back("punctual"); }, EventLoop::Timing::Punctual);
  }
  loop.Run();
  const auto at = std::find(order.begin(), order.end(), "ordinary") - order.begin();
  EXPECT_GT(at, 0);
  EXPECT_LT(at, 10);
}

TEST_F(DeadlineOrder, OnASimulatedClockEveryDeadlineKeepsItsTurn) {
  Mark(5 * kMs, "keyframe");
  loop.AddDeadline(
      5 * kMs + 500, [&] { log.push_back("tick"); }, EventLoop::Timing::Punctual);
  loop.RunUntilTime(10 * kMs);
  EXPECT_EQ(log, (std::vector<std::string>{"keyframe@5", "tick"}));
}

TEST(RealClockLoop, ADeadlineReachedBySpinningRunsBeforeTheDesktopIsLookedAtAgain) {
  // After the desktop's wait, the loop looks at the desktop once, spins to
  // the deadline and runs it; input that came during the spin follows.
  RealClock clock;
  EventLoop loop(clock);
  struct CountingSource : FakeSource {
    std::vector<std::string>* events = nullptr;
    void Pump() override {
      events->push_back("pump");
      FakeSource::Pump();
    }
  } source;
  std::vector<std::string> events;
  source.events = &events;
  source.loop = &loop;
  source.onWait = [&](TimeUs) { events.push_back("wait"); };
  loop.SetEventSource(&source);
  const TimeUs at = clock.Now() + 20 * kMs;
  loop.AddDeadline(at, [&] { events.push_back("deadline"); });
  loop.RunUntil([&] { return !events.empty() && events.back() == "deadline"; }, at + 100 * kMs);
  const auto lastWait = std::find(events.rbegin(), events.rend(), "wait");
  ASSERT_NE(lastWait, events.rend());
  EXPECT_EQ(std::count(events.rbegin(), lastWait, std::string("pump")), 1);
}

// --- The loop's thread priority ---

// Takes from the calling thread alone the right to raise its own priority,
// which root has, as an ordinary user is without it.
bool HoldsRightToRaisePriority() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2]{};
  return syscall(SYS_capget, &header, data) == 0 && (data[0].effective & (1u << CAP_SYS_NICE));
}

// Takes from the calling thread alone the right to raise its own priority,
// which root has, as an ordinary user is without it.
void DropRightToRaisePriority() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  // Version 3 of this interface passes 64 capability bits as two 32-bit halves, so the kernel
  // expects an array of two. The 0 in the header means the calling thread.
  __user_cap_data_struct data[2]{};
  ASSERT_EQ(syscall(SYS_capget, &header, data), 0);
  // Clears one bit in the set just read, so the thread's other capabilities stay as they were.
  data[0].effective &= ~(1u << CAP_SYS_NICE);
  ASSERT_EQ(syscall(SYS_capset, &header, data), 0);
}

// Runs fn on a thread of its own, as the loop's thread would be.
void OnOwnThread(const std::function<void()>& fn) {
  std::thread([&fn] {
#if defined(__SANITIZE_ADDRESS__)
    // SDL keeps a thread's error text until the thread ends, and frees it
    // only for threads it made itself.
    __lsan_disable();
#endif
    // The caller waits in join, so the referenced function and what it captured stay alive, and
    // its results can be read afterwards. Changes to priority and capabilities end with the
    // thread.
    fn();
  }).join();
}

int PolicyOfThisThread() {
  // The kernel may add the reset-on-fork flag to the policy it returns, which would spoil a plain
  // comparison.
  return sched_getscheduler(0) & ~SCHED_RESET_ON_FORK;
}

// The thread's priority before and after the raise, and what the raise
// answered.
struct Raise {
  int Before = 0, After = 0;
  bool Raised = false;
};

Raise RaiseOnOwnThread(bool dropRight) {
  Raise r;
  OnOwnThread([&] {
    if (dropRight) DropRightToRaisePriority();
    r.Before = getpriority(PRIO_PROCESS, id_t(gettid()));
    r.Raised = RaiseThreadPriority();
    r.After = getpriority(PRIO_PROCESS, id_t(gettid()));
    // Ordinary scheduling, where the thread cannot freeze the desktop
    // however long it runs.
    EXPECT_EQ(PolicyOfThisThread(), SCHED_OTHER);
  });
  return r;
}

TEST(LoopThreadPriority, WhatItReportsIsWhatTheThreadGot) {
  // Without the right the desktop's real-time service may still grant a
  // higher priority; where there is none, the request is refused.
  const Raise r = RaiseOnOwnThread(/*dropRight=*/true);
  if (r.Raised) {
    EXPECT_LT(r.After, r.Before);
  } else {
    EXPECT_EQ(r.After, r.Before);
  }
}

TEST(LoopThreadPriority, WithTheRightThePriorityIsRaised) {
  if (!HoldsRightToRaisePriority()) GTEST_SKIP() << "needs root (CAP_SYS_NICE) to raise priority";
  const Raise r = RaiseOnOwnThread(/*dropRight=*/false);
  EXPECT_TRUE(r.Raised);
  EXPECT_LT(r.After, r.Before);
}

// --- WindowTimer ---

struct TimerFixture : LoopFixture {
  // A member of the derived fixture, so it is destroyed before the loop it refers to.
  WindowTimer timer{loop};
  TimerFixture() {
    timer.SetInterval(100);
    timer.SetOnTimer([this] { log.push_back(std::to_string(clock.Now() / kMs)); });
  }
  // Runs fn at virtual time `at` (ms).
  void At(int ms, std::function<void()> fn) { loop.AddDeadline(ms * kMs, std::move(fn)); }
};

using WindowTimerRules = TimerFixture;

TEST_F(WindowTimerRules, TicksEveryIntervalFromTheSwitchOn) {
  timer.SetEnabled(true);
  loop.RunUntilTime(350 * kMs);
  EXPECT_EQ(log, (std::vector<std::string>{"100", "200", "300"}));
}

TEST_F(WindowTimerRules, SwitchingOnWhenOnChangesNothing) {
  timer.SetEnabled(true);
  // If this started the count again, the ticks would come at 150 and 250.
  At(50, [&] { timer.SetEnabled(true); });
  loop.RunUntilTime(250 * kMs);
  EXPECT_EQ(log, (std::vector<std::string>{"100", "200"}));
}

TEST_F(WindowTimerRules, NewIntervalWhileOnRestartsTheCount) {
  timer.SetEnabled(true);
  // The new count starts here: 50 + 80 = 130, then 210 and 290. A restart by the second call would
  // move the first tick to 140.
  At(50, [&] { timer.SetInterval(80); });
  At(60, [&] { timer.SetInterval(80); });  // unchanged: no restart
  loop.RunUntilTime(300 * kMs);
  EXPECT_EQ(log, (std::vector<std::string>{"130", "210", "290"}));
}

TEST_F(WindowTimerRules, OffAndOnRestartsTheCount) {
  timer.SetEnabled(true);
  At(50, [&] {
    // Switching off drops the tick due at 100, and switching on counts anew: 50 + 100 = 150.
    timer.SetEnabled(false);
    timer.SetEnabled(true);
  });
  loop.RunUntilTime(260 * kMs);
  EXPECT_EQ(log, (std::vector<std::string>{"150", "250"}));
}

TEST_F(WindowTimerRules, HandlerSwitchingItsTimerOffStopsIt) {
  timer.SetOnTimer([&] {
    log.push_back(std::to_string(clock.Now() / kMs));
    // Runs inside the timer's own tick, so the timer must not leave a new deadline behind once the
    // handler returns.
    timer.SetEnabled(false);
  });
  timer.SetEnabled(true);
  loop.RunUntilTime(1000 * kMs);
  EXPECT_EQ(log, (std::vector<std::string>{"100"}));
  EXPECT_FALSE(timer.Enabled());
  EXPECT_EQ(loop.NextDeadline(), -1);
}

TEST_F(WindowTimerRules, HandlerSwitchingOffAndOnCountsFromTheHandler) {
  // The sequences' pattern: off at the start of the event, on again later.
  timer.SetOnTimer([&] {
    log.push_back(std::to_string(clock.Now() / kMs));
    timer.SetEnabled(false);
    // Switched on again at 130, the timer ticks at 230; the same 30 ms pause gives 260 and the
    // tick at 360.
    At(clock.Now() / kMs + 30, [&] { timer.SetEnabled(true); });
  });
  timer.SetEnabled(true);
  loop.RunUntilTime(400 * kMs);
  EXPECT_EQ(log, (std::vector<std::string>{"100", "230", "360"}));
}

TEST_F(WindowTimerRules, NoHandlerOrNoIntervalMeansNoTicks) {
  timer.SetInterval(0);
  timer.SetEnabled(true);
  loop.RunUntilTime(500 * kMs);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(loop.NextDeadline(), -1);
  // The timer is still enabled, so giving it an interval at 500 ms starts the count without
  // another switch-on, and the first tick comes at 600.
  timer.SetInterval(100);
  loop.RunUntilTime(650 * kMs);
  EXPECT_EQ(log, (std::vector<std::string>{"600"}));
}

TEST_F(WindowTimerRules, ExpiriesMissedWhileBusyCollapseIntoOne) {
  timer.SetEnabled(true);
  // A handler that keeps the thread busy from 90 ms to 350 ms.
  At(90, [&] { clock.AdvanceTo(350 * kMs); });
  loop.RunUntilTime(450 * kMs);
  // The ticks due at 100, 200 and 300 give one tick at 350. The next keeps to the original 100 ms
  // steps and comes at 400, not 100 ms after the late one.
  EXPECT_EQ(log, (std::vector<std::string>{"350", "400"}));
}

TEST_F(WindowTimerRules, DestroyedTimerLeavesNoDeadline) {
  {
    WindowTimer local(loop);
    local.SetInterval(10);
    local.SetOnTimer([&] { log.push_back("local"); });
    local.SetEnabled(true);
    // Shows that the timer really had a deadline, so finding none after the block means the
    // destructor removed it; one left behind would call into a destroyed timer.
    EXPECT_NE(loop.NextDeadline(), -1);
  }
  EXPECT_EQ(loop.NextDeadline(), -1);
  loop.RunUntilTime(100 * kMs);
  EXPECT_TRUE(log.empty());
}

}  // namespace
}  // namespace plat
