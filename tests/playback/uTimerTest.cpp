#include "playback/uTimer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/EventLoop.h"

namespace {

constexpr plat::TimeUs kMs = 1000;

struct TimerSlotsTest : ::testing::Test {
  plat::VirtualClock clock;
  plat::EventLoop loop{clock};
  std::vector<std::string> log;

  void SetUp() override { InitTimerSlots(loop); }
  void TearDown() override { DoneTimerSlots(); }

  int base = 0;  // ms; a case of a table starts its times here
  int NowMs() const { return static_cast<int>(clock.Now() / kMs) - base; }
  // Starts the next case of a table: fresh slots, times counted from now.
  void NextCase() {
    InitTimerSlots(loop);
    log.clear();
    base = static_cast<int>(clock.Now() / kMs);
  }
  // A callback that logs the slot's name and the time it ran.
  std::function<void()> Logger(std::string name) {
    return [this, name] { log.push_back(name + "@" + std::to_string(NowMs())); };
  }
  // Runs fn at virtual time `ms` (from outside the slots, like a window event).
  void At(int ms, std::function<void()> fn) { loop.AddDeadline((base + ms) * kMs, std::move(fn)); }
  void RunTo(int ms) { loop.RunUntilTime((base + ms) * kMs); }
};

TEST_F(TimerSlotsTest, InitialStateIsIdleWithTenMilliseconds) {
  for (int slot = 0; slot < kTimerSlotCount; ++slot) {
    EXPECT_EQ(TimerSlots[slot].Interval, 10);
    EXPECT_FALSE(IsSlotActive(slot));
    EXPECT_FALSE(TimerSlots[slot].Callback);
  }
}

TEST_F(TimerSlotsTest, FirstStartFiresAfterTenMilliseconds) {
  SetSlotCallback(2, Logger("s2"));
  StartSlot(2);
  EXPECT_TRUE(IsSlotActive(2));
  EXPECT_TRUE(loop.IsPending(TimerSlots[2].TimerHandle));
  RunTo(100);
  EXPECT_EQ(log, (std::vector<std::string>{"s2@10"}));
  EXPECT_FALSE(IsSlotActive(2));
}

TEST_F(TimerSlotsTest, StartWithoutCallbackLeavesTheSlotIdle) {
  StartSlot(0);
  EXPECT_FALSE(IsSlotActive(0));
  EXPECT_EQ(loop.NextDeadline(), -1);
}

TEST_F(TimerSlotsTest, TouchingAPendingSlotDiscardsTheTimeWaited) {
  // Slot 0 is started at 0 with 100 ms; at 60 ms one of these restarts it.
  struct Case {
    const char* name;
    std::function<void(TimerSlotsTest&)> touch;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"same interval", [](TimerSlotsTest&) { SetSlotInterval(0, 100); }, {"old@160"}},
      {"new interval", [](TimerSlotsTest&) { SetSlotInterval(0, 30); }, {"old@90"}},
      {"new callback", [](TimerSlotsTest& t) { SetSlotCallback(0, t.Logger("new")); }, {"new@160"}},
      {"start again", [](TimerSlotsTest&) { StartSlot(0); }, {"old@160"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NextCase();
    SetSlotCallback(0, Logger("old"));
    SetSlotInterval(0, 100);
    StartSlot(0);
    auto touch = c.touch;
    At(60, [this, touch] {
      touch(*this);
      EXPECT_TRUE(IsSlotActive(0));
    });
    RunTo(500);
    EXPECT_EQ(log, c.expected);
  }
}

TEST_F(TimerSlotsTest, IdleSlotOnlyStoresIntervalAndCallback) {
  SetSlotInterval(1, 25);
  SetSlotCallback(1, Logger("s1"));
  EXPECT_FALSE(IsSlotActive(1));
  EXPECT_EQ(TimerSlots[1].Interval, 25);
  RunTo(100);
  EXPECT_TRUE(log.empty());
}

TEST_F(TimerSlotsTest, CallbackRestartingItsOwnSlotTicksOn) {
  int ticks = 0;
  SetSlotCallback(3, [&] {
    EXPECT_FALSE(IsSlotActive(3));  // cleared before the callback runs
    log.push_back(std::to_string(NowMs()));
    if (++ticks < 3) {
      SetSlotInterval(3, 30);
      StartSlot(3);
      EXPECT_TRUE(IsSlotActive(3));
    }
  });
  StartSlot(3);
  RunTo(500);
  EXPECT_EQ(log, (std::vector<std::string>{"10", "40", "70"}));
}

TEST_F(TimerSlotsTest, StopAfterFiringButBeforeHandlingDropsTheExpiry) {
  // A window event keeps the thread busy from 40 ms to 100 ms; slot 0's
  // timer fires at 50 meanwhile, and the event stops the slot before the
  // expiry is handled.
  SetSlotCallback(0, Logger("s0"));
  SetSlotInterval(0, 50);
  StartSlot(0);
  bool activeWhileWaiting = false;
  At(40, [&] {
    clock.AdvanceTo(100 * kMs);
    activeWhileWaiting = IsSlotActive(0);
    StopSlot(0);
  });
  RunTo(500);
  EXPECT_TRUE(activeWhileWaiting);
  EXPECT_TRUE(log.empty());
  EXPECT_FALSE(IsSlotActive(0));
}

TEST_F(TimerSlotsTest, SlotStoppedOrRestartedByAnExpiryDueAtTheSameMoment) {
  struct Case {
    const char* name;
    void (*act)();
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"stop", [] { StopSlot(0); }, {"s1@50"}},
      {"restart", [] { StartSlot(0); }, {"s1@50", "s0@70"}},
      {"new interval", [] { SetSlotInterval(0, 5); }, {"s1@50", "s0@55"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NextCase();
    SetSlotInterval(1, 50);
    SetSlotInterval(0, 50);
    auto act = c.act;
    SetSlotCallback(1, [this, act] {
      log.push_back("s1@" + std::to_string(NowMs()));
      SetSlotInterval(0, 20);
      act();
    });
    SetSlotCallback(0, Logger("s0"));
    StartSlot(1);  // both due at the same moment, slot 1 first
    StartSlot(0);
    RunTo(500);
    EXPECT_EQ(log, c.expected);
  }
}

TEST_F(TimerSlotsTest, DoneWithPendingSlotsRunsNoCallbackAfterwards) {
  for (int slot = 0; slot < kTimerSlotCount; ++slot) {
    std::string name = "s";  // appended: GCC 12 -O3 misreads "s" + ... (-Wrestrict)
    name += std::to_string(slot);
    SetSlotCallback(slot, Logger(name));
    SetSlotInterval(slot, 20 + slot);
    StartSlot(slot);
  }
  DoneTimerSlots();
  for (int slot = 0; slot < kTimerSlotCount; ++slot) EXPECT_FALSE(IsSlotActive(slot));
  EXPECT_EQ(loop.NextDeadline(), -1);
  RunTo(1000);
  EXPECT_TRUE(log.empty());
  // Without the unit running there is no timer to be had.
  StartSlot(0);
  EXPECT_FALSE(IsSlotActive(0));
}

TEST_F(TimerSlotsTest, SlotsRunInExpiryOrder) {
  SetSlotCallback(0, Logger("s0"));
  SetSlotCallback(1, Logger("s1"));
  SetSlotCallback(2, Logger("s2"));
  SetSlotInterval(0, 30);
  SetSlotInterval(1, 20);
  SetSlotInterval(2, 30);
  StartSlot(0);
  StartSlot(1);
  StartSlot(2);
  RunTo(100);
  EXPECT_EQ(log, (std::vector<std::string>{"s1@20", "s0@30", "s2@30"}));
}

TEST_F(TimerSlotsTest, ZeroOrNegativeDelayExpiresOnceTheThreadIsFree) {
  // Equal or falling keyframe times give such delays; never expiring would
  // stall the action for good.
  for (int32_t ms : {0, -40}) {
    SCOPED_TRACE(ms);
    NextCase();
    bool inside = false;
    SetSlotInterval(1, ms);
    SetSlotCallback(1,
                    [&] { log.push_back(inside ? "nested" : "after@" + std::to_string(NowMs())); });
    At(5, [&] {
      inside = true;
      StartSlot(1);
      EXPECT_TRUE(log.empty());
      inside = false;
    });
    RunTo(100);
    EXPECT_EQ(log, (std::vector<std::string>{"after@5"}));
  }
}

TEST_F(TimerSlotsTest, CallbackMayReplaceItsOwnCallback) {
  SetSlotCallback(0, [this] {
    log.push_back("first@" + std::to_string(NowMs()));
    SetSlotCallback(0, Logger("second"));
    StartSlot(0);
  });
  StartSlot(0);
  RunTo(100);
  EXPECT_EQ(log, (std::vector<std::string>{"first@10", "second@20"}));
}

TEST_F(TimerSlotsTest, ReinitialisingDropsDeadlinesOfTheEarlierRun) {
  SetSlotCallback(0, Logger("stale"));
  SetSlotInterval(0, 50);
  StartSlot(0);
  InitTimerSlots(loop);
  SetSlotCallback(0, Logger("fresh"));
  SetSlotInterval(0, 80);
  StartSlot(0);
  RunTo(200);
  EXPECT_EQ(log, (std::vector<std::string>{"fresh@80"}));
}

TEST_F(TimerSlotsTest, ObserverHearsEachExpiryBeforeItsCallbackWithItsLateness) {
  SetSlotExpiryObserver([&](int slot, int64_t lateUs) {
    // Appended piece by piece: GCC 12 at -O3 misreads a chain of + here
    // (a false -Wrestrict).
    std::string line = "seen s";
    line += std::to_string(slot);
    line += " late ";
    line += std::to_string(lateUs);
    log.push_back(line);
  });
  SetSlotCallback(0, Logger("s0"));
  SetSlotCallback(1, Logger("s1"));
  StartSlot(0);
  StartSlot(1);
  // Something else holds the thread from 5 ms to 12 ms: slot 0, due at 10,
  // runs 2 ms late. Slot 1 is stopped before it expires: nothing is heard.
  At(5, [&] { clock.AdvanceTo((base + 12) * kMs); });
  At(4, [] { StopSlot(1); });
  RunTo(50);
  SetSlotExpiryObserver(nullptr);
  EXPECT_EQ(log, (std::vector<std::string>{"seen s0 late 2000", "s0@12"}));
}

TEST(TimerSlotsRealClock, SlotsExpiringAtNearlyTheSameMomentRunInExpiryOrderAndNeverEarly) {
  // All four slots due within 2 ms of each other, started out of order: each
  // runs at or after its due time, one after the other, in the order of the
  // due times, but for the tempo slot (3), which goes before slot 0 due a
  // moment earlier: a picture drawn just after a tick is not seen, a tick
  // late by a drawing is heard.
  plat::RealClock clock;
  plat::EventLoop loop(clock);
  InitTimerSlots(loop);
  const int slots[] = {2, 0, 3, 1};
  const int32_t delays[] = {21, 20, 20, 22};
  std::vector<int> order;
  std::vector<plat::TimeUs> due(kTimerSlotCount), ranAt(kTimerSlotCount);
  for (size_t i = 0; i < std::size(slots); ++i) {
    const int slot = slots[i];
    SetSlotInterval(slot, delays[i]);
    SetSlotCallback(slot, [&order, &ranAt, &clock, slot] {
      order.push_back(slot);
      ranAt[size_t(slot)] = clock.Now();
    });
    due[size_t(slot)] = clock.Now() + delays[i] * kMs;
    StartSlot(slot);
  }
  loop.RunUntilTime(clock.Now() + 40 * kMs);
  DoneTimerSlots();
  EXPECT_EQ(order, (std::vector<int>{3, 0, 2, 1}));
  for (int slot = 0; slot < kTimerSlotCount; ++slot)
    EXPECT_GE(ranAt[size_t(slot)], due[size_t(slot)]);
}

}  // namespace
