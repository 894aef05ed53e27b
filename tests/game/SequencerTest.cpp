// The game sequencer: the level message, the introduction, the beat set-up
// and the game-over steps, with their timings.
#include <gtest/gtest.h>

#include "GameRig.h"

namespace {

using rig::Rig;
using rig::Sound;

// A pair whose actions have known lengths: every member action's keyframes
// end at `actionMs`, the pair action's at `pairMs`.
fixtures::MemberFileRecipe TimedPair(uint16_t actionMs = 200, uint16_t pairMs = 300) {
  fixtures::MemberFileRecipe recipe = fixtures::ValidPair();
  for (auto& member : recipe.Members) {
    for (int a = 0; a < kActionCount; ++a) {
      const uint16_t end = a == 6 ? pairMs : actionMs;
      member.Actions[a].Keyframes = {{0, {1, 1, 1, 0}}, {end, {2, 2, 2, 0}}};
    }
  }
  return recipe;
}

// Which member led: the introduction's first sound.
int Leader(const Rig& rig) {
  for (const Sound& s : rig.Played()) {
    if (s.Member < 2) return s.Member;
  }
  return -1;
}

TEST(LevelMessage, ShowsForFourSecondsThenHalfASecondOfStillness) {
  Rig rig(TimedPair());
  ASSERT_FALSE(rig.Start());
  rig.sound.Clear();
  rig.RunTo(60);
  EXPECT_TRUE(rig.window.levelPanel.Visible());
  EXPECT_EQ(rig.window.levelIcons, std::vector<int32_t>{1});
  EXPECT_EQ(rig.window.levelMessages, std::vector<int32_t>{1});
  rig.RunTo(4059);
  EXPECT_TRUE(rig.window.levelPanel.Visible());
  rig.RunTo(4060);
  EXPECT_FALSE(rig.window.levelPanel.Visible());
  rig.RunTo(4559);
  EXPECT_TRUE(rig.sound.Calls().empty());
  rig.RunTo(4560);
  const auto played = rig.Played();
  ASSERT_EQ(played.size(), 1u);
  EXPECT_EQ(played[0].Action, 1);
  EXPECT_EQ(played[0].AtMs, 4560);
}

TEST(Introduction, ThreeActionsOfTheLeaderEachAnsweredByThePairAction) {
  Rig rig(TimedPair(200, 300));
  ASSERT_FALSE(rig.Start());
  rig.sound.Clear();
  ASSERT_TRUE(rig.RunToStep(9, 20000));
  const int lead = Leader(rig);
  ASSERT_GE(lead, 0);
  // Each step follows 60 ms after the end of the previous action.
  const std::vector<Sound> expected = {{lead, 1, 4560}, {3, 6, 4820},    {lead, 2, 5180},
                                       {3, 6, 5440},    {lead, 5, 5800}, {3, 6, 6060}};
  EXPECT_EQ(rig.Played(), expected);
  // Step 8 at 6420 sets the beat up, step 9 starts it 60 ms later.
  EXPECT_EQ(rig.NowMs(), 6420);
  EXPECT_FALSE(rig.data.ResumeOnActionEnd);
  EXPECT_EQ(rig.data.CallAction, 7);
  EXPECT_EQ(rig.data.BarInPhrase, 1);
  EXPECT_EQ(rig.data.PhraseLength, 7);
  EXPECT_EQ(rig.data.Gauge, 0);
  ASSERT_TRUE(rig.Tick());
  EXPECT_EQ(rig.NowMs(), 6480 + 160);
  EXPECT_EQ(rig.data.Gauge, 1);
  EXPECT_EQ(rig.data.Turn, lead);
  EXPECT_FALSE(rig.timer.Enabled());
}

TEST(Introduction, SilentIntroductionActionsSkipTheirPairStepsToo) {
  fixtures::MemberFileRecipe recipe = TimedPair();
  for (auto& member : recipe.Members) {
    for (int a : {1, 2, 5}) member.Actions[a].Sound.clear();
  }
  Rig rig(recipe);
  ASSERT_FALSE(rig.Start());
  rig.sound.Clear();
  ASSERT_TRUE(rig.RunToStep(9, 20000));
  // Hidden at 4060; steps 2, 4, 6 and 8 each 60 ms apart, then step 9.
  EXPECT_EQ(rig.NowMs(), 4060 + 500 + 3 * 60);
  ASSERT_TRUE(rig.Tick());
  EXPECT_EQ(rig.NowMs(), 4060 + 740 + 160);
  EXPECT_TRUE(rig.Played().empty());
}

TEST(Introduction, AMissingPairActionPassesItsStepsAfterSixtyMs) {
  fixtures::MemberFileRecipe recipe = TimedPair(200, 300);
  recipe.Members[1].Actions[6].Keyframes.clear();
  Rig rig(recipe);
  ASSERT_FALSE(rig.Start());
  EXPECT_TRUE(rig.data.PairAction.Sound.Absent());
  rig.sound.Clear();
  ASSERT_TRUE(rig.RunToStep(9, 20000));
  const int lead = Leader(rig);
  const std::vector<Sound> expected = {{lead, 1, 4560}, {lead, 2, 4880}, {lead, 5, 5200}};
  EXPECT_EQ(rig.Played(), expected);
}

TEST(Introduction, TheSecondActionFollowsTheLevel) {
  // A level-up hands the next level to the right member with its own action.
  Rig rig(TimedPair(40, 40));
  ASSERT_FALSE(rig.Start());
  ASSERT_TRUE(rig.RunToStep(9, 20000));
  rig.PlayPerfectly();
  ASSERT_EQ(rig.data.Level, 2);
  rig.sound.Clear();
  ASSERT_TRUE(rig.RunToStep(9, 20000));
  std::vector<int> actions;
  for (const Sound& s : rig.PlayedOf(1)) actions.push_back(s.Action);
  EXPECT_EQ(actions, (std::vector<int>{1, 3, 5}));
  EXPECT_EQ(rig.window.levelIcons, (std::vector<int32_t>{1, 2}));
}

// Runs a game into its first player's bar and misses it by silence.
void MissBySilence(Rig& rig) {
  ASSERT_FALSE(rig.Start());
  ASSERT_TRUE(rig.RunToStep(9, 20000));
  while (rig.data.SeqStep == 9) ASSERT_TRUE(rig.Tick());
  ASSERT_EQ(rig.data.SeqStep, 100);
  ASSERT_EQ(rig.data.EndAction, 9);
}

TEST(GameOver, StepsFromTheMissToTheTitleScreen) {
  Rig rig(TimedPair(200, 300));
  MissBySilence(rig);
  const int miss = rig.NowMs();
  rig.data.Level = 2;  // the game-over action follows the level
  rig.window.score = 4350;
  rig.sound.Clear();
  // The title's light load replaces the game's sounds: tell them apart first.
  ASSERT_TRUE(rig.RunToStep(105, 20000));
  const auto played = rig.Played();
  ASSERT_TRUE(rig.RunToStep(1, 5000));

  ASSERT_GE(played.size(), 4u);
  // 100 polls at +60 with every slot idle; 101 at +120 plays the reaction.
  EXPECT_EQ(played[0].Action, 9);
  EXPECT_EQ(played[0].AtMs, miss + 120);
  // 102 sixty ms after the reaction: the game-over sound, then the dialog.
  EXPECT_EQ(played[1], (Sound{2, 3, miss + 380}));
  EXPECT_EQ(rig.window.events[0], "gameover@" + std::to_string(miss + 380));
  EXPECT_FALSE(rig.window.deadlineDueInDialog);
  // The best-score entry sees the final score after the dialog closed.
  EXPECT_EQ(rig.window.events[1], "bestscore:4350@" + std::to_string(miss + 1880));
  // 103: the level's game-over action; 104: the closing action; 105: title.
  EXPECT_EQ(played[2].Action, 15);
  EXPECT_EQ(played[2].AtMs, miss + 1940);
  EXPECT_EQ(played[3].Action, 17);
  EXPECT_EQ(played[3].AtMs, miss + 2200);
  EXPECT_EQ(rig.window.events[2], "formshow@" + std::to_string(miss + 2460));
  // The title demonstration goes on at its step 1: the left greeting a second later.
  EXPECT_EQ(rig.data.SeqStep, 1);
  rig.sound.Clear();
  rig.RunTo(miss + 2460 + 1000);
  EXPECT_EQ(rig.Played(), (std::vector<Sound>{{0, 0, miss + 3460}}));
}

TEST(GameOver, WaitsForEveryPlaybackToEnd) {
  // A long call by the member in the bar before the player's.
  fixtures::MemberFileRecipe recipe = TimedPair(200, 300);
  for (auto& member : recipe.Members) {
    for (int a : {7, 8}) member.Actions[a].Keyframes = {{0, {1, 1, 1, 0}}, {700, {2, 2, 2, 0}}};
  }
  Rig rig(recipe);
  ASSERT_FALSE(rig.Start());
  ASSERT_TRUE(rig.RunToStep(9, 20000));
  // Press during a member's call: the press sound runs on slot 2, the call on its slot.
  // The tick that lights the fifth cell starts the call.
  ASSERT_TRUE(rig.TickTo(rig.data.Turn, 5));
  const int call = rig.NowMs();
  rig.Press('L');
  ASSERT_EQ(rig.data.SeqStep, 100);
  ASSERT_TRUE(IsSlotActive(2));
  rig.sound.Clear();
  ASSERT_TRUE(rig.RunToStep(101, 5000));
  // The press sound's end (50 ms) restarts the 60 ms polling; the call
  // ends 700 ms after it began, so the poll at 50 + 11 x 60 finds all idle.
  EXPECT_EQ(rig.NowMs(), call + 710);
  EXPECT_TRUE(rig.Played().empty());
  ASSERT_TRUE(rig.RunToStep(102, 5000));
  EXPECT_EQ(rig.NowMs(), call + 770);
  EXPECT_EQ(rig.Played().at(0).Action, rig.data.EndAction);
}

TEST(GameOver, ARandomMemberReactsAndTheOtherStandsInForAMissingAction) {
  struct Case {
    bool has0, has1;
    int expectMember;  // -1: either, -2: none
  };
  const Case cases[] = {{true, true, -1}, {false, true, 1}, {true, false, 0}, {false, false, -2}};
  for (const Case& c : cases) {
    fixtures::MemberFileRecipe recipe = TimedPair(200, 300);
    if (!c.has0) recipe.Members[0].Actions[9].Sound.clear();
    if (!c.has1) recipe.Members[1].Actions[9].Sound.clear();
    Rig rig(recipe);
    MissBySilence(rig);
    const int miss = rig.NowMs();
    rig.sound.Clear();
    ASSERT_TRUE(rig.RunToStep(103, 20000));
    const auto played = rig.Played();
    ASSERT_FALSE(played.empty());
    if (c.expectMember == -2) {
      // Step 102 follows step 101 after 60 ms.
      ASSERT_EQ(played.size(), 1u);
      EXPECT_EQ(played[0], (Sound{2, 3, miss + 180}));
      continue;
    }
    ASSERT_EQ(played.size(), 2u);
    EXPECT_EQ(played[0].Action, 9);
    if (c.expectMember >= 0) {
      EXPECT_EQ(played[0].Member, c.expectMember);
    }
    EXPECT_EQ(played[1], (Sound{2, 3, played[0].AtMs + 260}));
  }
}

TEST(GameOver, BothMembersReactAcrossSeeds) {
  bool seen[2] = {false, false};
  for (uint32_t seed = 1; seed <= 12 && !(seen[0] && seen[1]); ++seed) {
    Rig rig(TimedPair(), seed);
    MissBySilence(rig);
    rig.sound.Clear();
    ASSERT_TRUE(rig.RunToStep(102, 20000));
    const auto played = rig.Played();
    ASSERT_EQ(played.size(), 1u);
    seen[played[0].Member] = true;
  }
  EXPECT_TRUE(seen[0] && seen[1]);
}

TEST(GameOver, TheScoreStaysUntilTheTitleReturns) {
  Rig rig(TimedPair(40, 40));
  ASSERT_FALSE(rig.Start());
  ASSERT_TRUE(rig.RunToStep(9, 20000));
  ASSERT_TRUE(rig.TickTo(2, 4));
  rig.Press('D');
  ASSERT_EQ(rig.window.score, 100);
  while (rig.data.SeqStep == 9) ASSERT_TRUE(rig.Tick());
  ASSERT_TRUE(rig.RunToStep(105, 20000));
  EXPECT_EQ(rig.window.score, 100);
  EXPECT_EQ(rig.window.events.at(1).rfind("bestscore:100@", 0), 0u);
  ASSERT_TRUE(rig.RunToStep(1, 5000));
  EXPECT_EQ(rig.window.score, 0);
}

}  // namespace
