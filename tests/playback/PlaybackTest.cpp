// Member actions, the pair action and the shared sounds on the virtual
// clock: when frames are drawn, when a playback ends, and what it hands back
// to GameTurnTimer.

#include <gtest/gtest.h>

#include "playback/PlaybackRig.h"

namespace {

using rig::Cells;
using rig::Rig;
using rig::SetAction;
using rig::Shown4;
using rig::SoundOfMs;

// Drives PlayAction and StopAll on a fresh Rig per case and watches the results from outside:
// pixels in the views, recorded sound calls, the timer slots and whether GameTurnTimer is on. The
// first argument of PlayAction picks member 0, member 1 or, as 2, the shared sounds; action 6 of
// either member is the pair action. It returns false when a playback has started and true when
// none has. Slot 0 steps the left member and the pair action, slot 1 the right member, and slot 2
// waits for the end of a shared sound. Many tests check the last millisecond before a change and
// then the change itself.
constexpr Cells C1{1, 0, 0, 0}, C2{2, 0, 0, 0}, C3{3, 0, 0, 0};

// --- member actions ---

TEST(MemberAction, KeyframesAreDrawnAtTheirTimesAndTheLastEndsTheAction) {
  // The end comes with the last keyframe, whether the sound outlasts it or not.
  for (int soundMs : {100, 1000}) {
    SCOPED_TRACE(soundMs);
    Rig r;
    SetAction(r.data.Members[0].Actions[3], {{0, C1}, {100, C2}, {250, C3}}, SoundOfMs(soundMs));
    EXPECT_FALSE(r.data.PlayAction(0, 3));
    EXPECT_EQ(r.Shown(0, 0), 1);  // at once
    ASSERT_EQ(r.Played().size(), 1u);
    EXPECT_EQ(r.Played()[0], r.data.Members[0].Actions[3].Sound.Data);
    r.RunTo(99);
    EXPECT_EQ(r.Shown(0, 0), 1);
    r.RunTo(100);
    EXPECT_EQ(r.Shown(0, 0), 2);
    r.RunTo(249);
    EXPECT_EQ(r.Shown(0, 0), 2);
    // The timer is off in a new rig, so finding it on at 250 can only come from the action's end.
    EXPECT_FALSE(r.timer.Enabled());
    r.RunTo(250);
    EXPECT_EQ(r.Shown(0, 0), 3);
    EXPECT_TRUE(r.timer.Enabled());
    EXPECT_FALSE(IsSlotActive(0));
    EXPECT_EQ(r.Played().size(), 1u);
  }
}

TEST(MemberAction, ALateFirstKeyframeKeepsThePreviousPicture) {
  Rig r;
  SetAction(r.data.Members[1].Actions[0], {{0, C3}});
  SetAction(r.data.Members[1].Actions[1], {{40, C1}, {90, C2}});
  r.data.PlayAction(1, 0);
  r.RunTo(10);
  ASSERT_EQ(r.Shown(1, 0), 3);
  // Keyframe times count from this call at 10 ms, so the one at 40 falls at 50 and the one at 90
  // at 100. Until then the view keeps cell 3 of the earlier action.
  r.data.PlayAction(1, 1);
  EXPECT_EQ(r.Shown(1, 0), 3);
  r.RunTo(49);
  EXPECT_EQ(r.Shown(1, 0), 3);
  r.RunTo(50);
  EXPECT_EQ(r.Shown(1, 0), 1);
  r.RunTo(100);
  EXPECT_EQ(r.Shown(1, 0), 2);
}

TEST(MemberAction, TheEndResumesGameTurnTimerOnlyWhenAsked) {
  for (bool resume : {true, false}) {
    SCOPED_TRACE(resume);
    Rig r;
    r.data.ResumeOnActionEnd = resume;
    SetAction(r.data.Members[1].Actions[7], {{0, C1}, {60, C2}});
    r.data.PlayAction(1, 7);
    r.RunTo(1000);
    EXPECT_EQ(r.Shown(1, 0), 2);
    EXPECT_EQ(r.timer.Enabled(), resume);
  }
}

TEST(MemberAction, BothMembersStepOnTheirOwnSlots) {
  Rig r;
  SetAction(r.data.Members[0].Actions[0], {{0, C1}, {100, C2}});
  // The times interleave, 30 and 70 here against 100 on the left, so a slot or index shared by the
  // members would show as a wrong cell in one of the views.
  SetAction(r.data.Members[1].Actions[0], {{0, C3}, {30, C1}, {70, C2}});
  r.data.PlayAction(0, 0);
  r.data.PlayAction(1, 0);
  r.RunTo(30);
  EXPECT_EQ(r.Shown(0, 0), 1);
  EXPECT_EQ(r.Shown(1, 0), 1);
  r.RunTo(70);
  EXPECT_EQ(r.Shown(1, 0), 2);
  EXPECT_EQ(r.Shown(0, 0), 1);
  r.RunTo(100);
  EXPECT_EQ(r.Shown(0, 0), 2);
}

TEST(MemberAction, WithoutSoundNothingIsPlayedButTheActionIsCurrent) {
  Rig r;
  SetAction(r.data.Members[0].Actions[4], {{0, C1}, {50, C2}}, {});
  // A new rig's views are blank and would read as -1. Painting the backdrop first makes 0 the
  // expected reading, so a cell drawn by mistake stands out.
  r.data.ResetView(0);
  // True tells the caller that no end will follow: no slot runs, and nothing switches
  // GameTurnTimer on later.
  EXPECT_TRUE(r.data.PlayAction(0, 4));
  EXPECT_EQ(r.data.CurrentAction[0], &r.data.Members[0].Actions[4]);
  EXPECT_EQ(r.Shown(0, 0), 0);
  EXPECT_FALSE(IsSlotActive(0));
  EXPECT_TRUE(r.sound.Calls().empty());
  r.RunTo(1000);
  EXPECT_EQ(r.Shown(0, 0), 0);
  EXPECT_FALSE(r.timer.Enabled());
}

TEST(MemberAction, NumbersOutsideTheGameAreRefused) {
  Rig r;
  // The first three pairs have an action number out of range, the last two a wrong first argument.
  // The value 2 is absent because it selects the shared sounds.
  for (auto [who, action] : {std::pair{0, -1}, {0, 18}, {1, 100}, {3, 0}, {-1, 2}}) {
    EXPECT_TRUE(r.data.PlayAction(who, action)) << who << "," << action;
  }
  EXPECT_TRUE(r.sound.Calls().empty());
}

TEST(MemberAction, ANewActionReplacesTheRunningOneAtOnce) {
  Rig r;
  const auto first = SoundOfMs(1000, 10), second = SoundOfMs(1000, 20);
  SetAction(r.data.Members[0].Actions[1], {{0, C1}, {100, C3}, {200, C3}}, first);
  // Started at 50, this action reaches its keyframe at 80 when the clock shows 130. The first
  // action's steps at 100 and 200 would show cell 3, so a step left pending would be seen at 129.
  SetAction(r.data.Members[0].Actions[2], {{0, C2}, {80, {2, 1, 0, 0}}}, second);
  r.data.PlayAction(0, 1);
  r.RunTo(50);
  r.data.PlayAction(0, 2);
  EXPECT_EQ(r.Shown(0, 0), 2);
  r.RunTo(129);
  EXPECT_EQ(r.ShownCells(0), (Shown4{2, 0, 0, 0}));  // the old step at 100 is gone
  r.RunTo(130);
  EXPECT_EQ(r.ShownCells(0), (Shown4{2, 1, 0, 0}));
  EXPECT_TRUE(r.timer.Enabled());
  r.RunTo(1000);
  EXPECT_EQ(r.ShownCells(0), (Shown4{2, 1, 0, 0}));
  EXPECT_EQ(r.Played(), (std::vector{first, second}));
}

// --- the cases member files leave open ---

TEST(OpenCases, AnActionWithoutKeyframesLastsAsLongAsItsSound) {
  Rig r;
  // The sound holds 22 * 120 = 2640 samples, and 2640 / 22 gives back exactly 120 ms, the moment
  // at which the end is expected.
  SetAction(r.data.Members[0].Actions[5], {}, SoundOfMs(120));
  const plat::Bitmap before = r.View(0);
  EXPECT_FALSE(r.data.PlayAction(0, 5));
  EXPECT_EQ(r.Played().size(), 1u);
  r.RunTo(119);
  EXPECT_FALSE(r.timer.Enabled());
  r.RunTo(120);
  EXPECT_TRUE(r.timer.Enabled());
  EXPECT_EQ(r.View(0), before);
}

TEST(OpenCases, AnActionDrawnWhollyAtItsStartEndsThroughItsSlot) {
  Rig r;
  ShowBalloons = true;
  SetAction(r.data.Members[1].Actions[0], {{0, C2}}, SoundOfMs(500), "\x82\xa0");
  EXPECT_FALSE(r.data.PlayAction(1, 0));
  // Not ended inside the call: the caller has not yet had its say.
  EXPECT_FALSE(r.timer.Enabled());
  EXPECT_TRUE(IsSlotActive(1));
  EXPECT_TRUE(r.BalloonInView(1));
  // The end was scheduled with no delay, so one pass of the loop delivers it while the clock still
  // shows 0. It removes the balloon but leaves the drawn cell.
  r.loop.RunOnce();
  EXPECT_EQ(r.NowMs(), 0);
  EXPECT_TRUE(r.timer.Enabled());
  EXPECT_FALSE(r.BalloonInView(1));
  EXPECT_EQ(r.Shown(1, 0), 2);
}

TEST(OpenCases, FallingKeyframeTimesNeverScheduleANegativeDelay) {
  Rig r;
  // Built in code: the loader refuses such files.
  SetAction(r.data.Members[0].Actions[2], {{0, C1}, {100, C2}, {50, C3}, {60, {3, 1, 0, 0}}});
  r.data.PlayAction(0, 2);
  r.RunTo(99);
  // AdvanceTo moves the clock without running the loop, so each RunOnce below shows a single
  // expiry. RunTo(100) would also have run the follow-up step, which is due at the same moment.
  r.clock.AdvanceTo(100 * rig::kMs);
  r.loop.RunOnce();
  EXPECT_EQ(r.Shown(0, 0), 2);
  // The next keyframe is listed at 50, and 50 - 100 would be negative, so the delay is held at 0.
  EXPECT_EQ(TimerSlots[0].Interval, 0);
  EXPECT_TRUE(IsSlotActive(0));
  r.loop.RunOnce();
  EXPECT_EQ(r.ShownCells(0), (Shown4{3, 0, 0, 0}));
  // Delays are differences between neighbouring list times: 60 - 50 = 10. Since the step at 50 was
  // drawn at 100, this one comes at 110.
  EXPECT_EQ(TimerSlots[0].Interval, 10);
  r.RunTo(110);
  EXPECT_EQ(r.ShownCells(0), (Shown4{3, 1, 0, 0}));
  EXPECT_TRUE(r.timer.Enabled());
}

TEST(OpenCases, APendingStepAfterASoundlessActionReadsOnlyWhatExists) {
  // A soundless action names itself current while the old action's step is
  // still pending with the old index.
  for (size_t soundlessKeys : {size_t(0), size_t(1)}) {
    SCOPED_TRACE(soundlessKeys);
    Rig r;
    SetAction(r.data.Members[0].Actions[1], {{0, C1}, {100, C1}, {200, C2}, {300, C3}});
    std::vector<std::pair<uint16_t, Cells>> keys;
    if (soundlessKeys > 0) keys.push_back({0, C3});
    SetAction(r.data.Members[0].Actions[9], keys, {});
    // By 150 the keyframes at 0 and 100 are drawn and a step is pending for 200. The soundless
    // action leaves that slot alone but replaces the current action, so the step finds a list of
    // no or one keyframe, shorter than its index. It must then end the action and draw nothing;
    // drawing C3 would show cell 3.
    r.data.PlayAction(0, 1);
    r.RunTo(150);
    EXPECT_TRUE(r.data.PlayAction(0, 9));
    r.RunTo(200);
    EXPECT_FALSE(IsSlotActive(0));
    EXPECT_TRUE(r.timer.Enabled());
    EXPECT_EQ(r.Shown(0, 0), 1);
  }
}

// --- the pair action ---

struct PairRig : Rig {
  PairRig() {
    for (int m = 0; m < 2; ++m) {
      SetAction(Members(m).Actions[6], {}, SoundOfMs(300), m == 0 ? "L" : "R");
    }
    // Filled with 77 where the members' own sounds hold 150, so the recorded calls tell which of
    // them was played.
    data.PairAction.Sound.Data = SoundOfMs(300, 77);
    // Each entry is a time, a member and that member's cells. Times may repeat, even for one
    // member, and the order within a time matters.
    data.PairAction.Keyframes = {{0, 0, C1},   {0, 1, C1},
                                 {100, 0, C2}, {100, 1, C2},
                                 {150, 0, C3}, {150, 1, {0, 3, 0, 0}},
                                 {150, 1, C3}, {200, 0, {3, 3, 0, 0}}};
  }
  TMember& Members(int m) { return data.Members[m]; }
};

TEST(PairAction, EitherMemberStartsIt) {
  for (int who : {0, 1}) {
    SCOPED_TRACE(who);
    PairRig r;
    EXPECT_FALSE(r.data.PlayAction(who, 6));
    EXPECT_EQ(r.data.CurrentAction[0], &r.data.Members[0].Actions[6]);
    EXPECT_EQ(r.data.CurrentAction[1], &r.data.Members[1].Actions[6]);
    // Both opening keyframes at once.
    EXPECT_EQ(r.Shown(0, 0), 1);
    EXPECT_EQ(r.Shown(1, 0), 1);
    // One index, that of member 0, walks the common list for both members. With the two entries at
    // 0 drawn, it points at the third.
    EXPECT_EQ(r.data.KeyframeIndex[0], 2);
    EXPECT_EQ(r.Played(), (std::vector<std::vector<uint8_t>>{r.data.PairAction.Sound.Data}));
    EXPECT_TRUE(IsSlotActive(0));
    EXPECT_FALSE(IsSlotActive(1));
  }
}

TEST(PairAction, KeyframesDueTogetherAreDrawnInOneExpiryInListOrder) {
  PairRig r;
  r.data.PlayAction(0, 6);
  // Only the clock moves here, so the single pass below must draw both keyframes at 100. If each
  // had its own expiry, member 1 would still show cell 1.
  r.clock.AdvanceTo(100 * rig::kMs);
  r.loop.RunOnce();  // one pass: anything it schedules anew waits
  EXPECT_EQ(r.Shown(0, 0), 2);
  EXPECT_EQ(r.Shown(1, 0), 2);
  EXPECT_EQ(TimerSlots[0].Interval, 50);
  r.RunTo(150);
  EXPECT_EQ(r.ShownCells(0), (Shown4{3, 0, 0, 0}));
  EXPECT_EQ(r.ShownCells(1), (Shown4{3, 0, 0, 0}));  // the later of member 1's two wins
  EXPECT_FALSE(r.timer.Enabled());
  r.RunTo(200);
  EXPECT_EQ(r.ShownCells(0), (Shown4{3, 3, 0, 0}));
}

TEST(PairAction, ItsEndResumesGameTurnTimerWhateverResumeOnActionEndSays) {
  for (bool resume : {true, false}) {
    SCOPED_TRACE(resume);
    PairRig r;
    // Unlike a member action, the pair action must switch the timer on in both rounds.
    r.data.ResumeOnActionEnd = resume;
    r.data.PlayAction(1, 6);
    r.RunTo(199);
    EXPECT_FALSE(r.timer.Enabled());
    r.RunTo(200);
    EXPECT_TRUE(r.timer.Enabled());
    EXPECT_FALSE(IsSlotActive(0));
  }
}

TEST(PairAction, WithBalloonsShownBothViewsReturnToTheirBackdrops) {
  for (bool balloons : {true, false}) {
    SCOPED_TRACE(balloons);
    PairRig r;
    ShowBalloons = balloons;
    r.data.PlayAction(0, 6);
    EXPECT_EQ(r.BalloonInView(0), balloons);
    EXPECT_EQ(r.BalloonInView(1), balloons);
    r.RunTo(1000);
    EXPECT_FALSE(r.BalloonInView(0));
    EXPECT_FALSE(r.BalloonInView(1));
    // With balloons on, the end clears both views, and the value-initialised Shown4 stands for
    // four layers of backdrop. With them off, the last cells drawn for each member stay.
    EXPECT_EQ(r.ShownCells(0), balloons ? Shown4{} : (Shown4{3, 3, 0, 0}));
    EXPECT_EQ(r.ShownCells(1), balloons ? Shown4{} : (Shown4{3, 0, 0, 0}));
  }
}

TEST(PairAction, WithoutSoundNothingChanges) {
  PairRig r;
  r.data.PairAction.Sound.Data.clear();
  // This action has no sound in the rig, so the call starts nothing but still makes it current for
  // member 1. That gives the test a pointer which the refused pair action must leave alone.
  r.data.PlayAction(1, 0);
  const TAction* before = r.data.CurrentAction[1];
  EXPECT_TRUE(r.data.PlayAction(0, 6));
  EXPECT_EQ(r.data.CurrentAction[1], before);
  EXPECT_EQ(r.data.CurrentAction[0], nullptr);
  EXPECT_FALSE(IsSlotActive(0));
}

TEST(PairAction, OnlyOpeningKeyframesEndThroughTheSlot) {
  PairRig r;
  r.data.PairAction.Keyframes = {{0, 0, C2}, {0, 1, C3}};
  EXPECT_FALSE(r.data.PlayAction(0, 6));
  EXPECT_EQ(r.Shown(0, 0), 2);
  EXPECT_EQ(r.Shown(1, 0), 3);
  EXPECT_FALSE(r.timer.Enabled());
  // As with a member action, the end waits for slot 0 and does not come inside PlayAction, though
  // it needs no time to pass.
  r.loop.RunOnce();
  EXPECT_TRUE(r.timer.Enabled());
  EXPECT_EQ(r.NowMs(), 0);
}

TEST(PairAction, WithoutKeyframesItLastsAsLongAsItsSound) {
  PairRig r;
  r.data.PairAction.Keyframes.clear();
  EXPECT_FALSE(r.data.PlayAction(0, 6));
  r.RunTo(299);
  EXPECT_FALSE(r.timer.Enabled());
  r.RunTo(300);
  EXPECT_TRUE(r.timer.Enabled());
}

TEST(PairAction, ALeftActionTakesSlotZeroBack) {
  PairRig r;
  // Started at 50, so its second keyframe falls at 150. Taking slot 0 cancels the pair's remaining
  // steps for both members, and the right view stays at its opening cell.
  SetAction(r.data.Members[0].Actions[2], {{0, {0, 2, 0, 0}}, {100, {0, 3, 0, 0}}});
  r.data.PlayAction(0, 6);
  r.RunTo(50);
  r.data.PlayAction(0, 2);
  r.RunTo(149);
  EXPECT_EQ(r.ShownCells(0), (Shown4{0, 2, 0, 0}));
  EXPECT_EQ(r.ShownCells(1), (Shown4{1, 0, 0, 0}));  // the pair's step at 100 is gone
  r.RunTo(150);
  EXPECT_EQ(r.ShownCells(0), (Shown4{0, 3, 0, 0}));
  EXPECT_TRUE(r.timer.Enabled());
  r.RunTo(1000);
  EXPECT_EQ(r.ShownCells(1), (Shown4{1, 0, 0, 0}));
}

// --- shared sounds ---

TEST(SharedSound, ButtonSoundsAreSharedSoundsOneAndTwo) {
  Rig r;
  // Each sound is filled with its own index, so the comparison below shows which ones were played:
  // action 7 plays number 1 and action 8 number 2.
  for (int k = 0; k < kSharedSoundCount; ++k) r.data.SharedSounds[k].Data = SoundOfMs(100, k);
  EXPECT_FALSE(r.data.PlayAction(2, 7));
  EXPECT_FALSE(r.data.PlayAction(2, 8));
  EXPECT_EQ(r.Played(), (std::vector{r.data.SharedSounds[1].Data, r.data.SharedSounds[2].Data}));
  for (int action : {5, 10, -3}) EXPECT_TRUE(r.data.PlayAction(2, action)) << action;
  r.data.SharedSounds[1].Data.clear();
  EXPECT_TRUE(r.data.PlayAction(2, 7));
  EXPECT_EQ(r.Played().size(), 2u);
}

TEST(SharedSound, ASecondSoundRestartsSlotTwoWithItsOwnLength) {
  Rig r;
  r.data.SharedSounds[1].Data = SoundOfMs(300, 1);
  r.data.SharedSounds[2].Data = SoundOfMs(400, 2);
  r.data.PlayAction(2, 7);
  r.RunTo(100);
  // The new end is 100 + 400 = 500. Had the first sound's end at 300 stayed pending, the timer
  // would already be on at 499.
  r.data.PlayAction(2, 8);
  ASSERT_EQ(r.Played().size(), 2u);
  EXPECT_EQ(r.sound.Calls().back().At, 100 * rig::kMs);  // the first is cut off
  r.RunTo(499);
  EXPECT_FALSE(r.timer.Enabled());
  r.RunTo(500);
  EXPECT_TRUE(r.timer.Enabled());
}

TEST(SharedSound, ItsEndRestartsOrStopsGameTurnTimer) {
  for (bool resume : {true, false}) {
    SCOPED_TRACE(resume);
    Rig r;
    r.data.ResumeOnActionEnd = resume;
    r.data.SharedSounds[2].Data = SoundOfMs(200);
    // The timer ticks at 150 and would tick again at 300. The sound's end at 200 restarts its
    // count, so the next tick comes at 200 + 150 = 350; without resuming, the count stays at 1.
    r.timer.SetInterval(150);
    int ticks = 0;
    r.timer.SetOnTimer([&] { ++ticks; });
    r.timer.SetEnabled(true);
    r.data.PlayAction(2, 8);
    r.RunTo(200);
    EXPECT_EQ(ticks, 1);  // at 150
    EXPECT_EQ(r.timer.Enabled(), resume);
    // Switched off and on: the count starts again at the sound's end.
    r.RunTo(349);
    EXPECT_EQ(ticks, 1);
    r.RunTo(350);
    EXPECT_EQ(ticks, resume ? 2 : 1);
  }
}

// --- stopping everything ---

TEST(StopAll, HalfwayThroughAnActionTheViewKeepsItsPictureAndTheSoundStops) {
  Rig r;
  SetAction(r.data.Members[0].Actions[0], {{0, C1}, {100, C2}, {200, C3}});
  SetAction(r.data.Members[1].Actions[0], {{0, C1}, {120, C2}, {220, C3}});
  r.data.SharedSounds[1].Data = SoundOfMs(500);
  // The rig gives slot 3 no work. Starting it here shows that StopAll also stops a slot that no
  // playback uses.
  SetSlotCallback(3, [] {});
  SetSlotInterval(3, 1000);
  StartSlot(3);
  r.timer.SetEnabled(true);
  r.data.PlayAction(0, 0);
  r.data.PlayAction(1, 0);
  r.data.PlayAction(2, 7);
  r.RunTo(150);
  const plat::Bitmap left = r.View(0), right = r.View(1);
  r.data.StopAll();
  EXPECT_FALSE(r.timer.Enabled());
  for (int slot = 0; slot < kTimerSlotCount; ++slot) EXPECT_FALSE(IsSlotActive(slot)) << slot;
  ASSERT_FALSE(r.sound.Calls().empty());
  EXPECT_TRUE(r.sound.Calls().back().IsStop);
  EXPECT_EQ(r.sound.Calls().back().At, 150 * rig::kMs);
  const size_t calls = r.sound.Calls().size();
  // Runs past everything that was pending: steps at 200 and 220, the shared sound's end at 500 and
  // slot 3 at 1000. Any survivor would change a view, a sound call or the timer.
  r.RunTo(2000);
  EXPECT_EQ(r.View(0), left);
  EXPECT_EQ(r.View(1), right);
  EXPECT_EQ(r.Shown(0, 0), 2);
  EXPECT_FALSE(r.timer.Enabled());
  EXPECT_EQ(r.sound.Calls().size(), calls);
}

}  // namespace
