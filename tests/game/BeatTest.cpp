// The beat: the gauge, the members' calls, the chant, judging, scoring and
// the level-ups, driven through the real sequencer on the virtual clock.
#include <gtest/gtest.h>

#include "GameRig.h"

namespace {

using rig::Rig;
using rig::Sound;

// Short actions, so no call is still running when the next one starts.
fixtures::MemberFileRecipe QuickPair() {
  fixtures::MemberFileRecipe recipe = fixtures::ValidPair();
  for (auto& member : recipe.Members) {
    for (auto& action : member.Actions) action.Keyframes = {{0, {1, 1, 1, 0}}, {40, {2, 2, 2, 0}}};
  }
  return recipe;
}

// A game at its first tempo tick with the given member leading.
struct BeatGame {
  Rig rig;
  explicit BeatGame(int lead, fixtures::MemberFileRecipe recipe = QuickPair()) : rig(recipe) {
    EXPECT_FALSE(rig.Start());
    rig.data.Turn = lead;  // the sequencer reads the leader from step 2 on
    EXPECT_TRUE(rig.RunToStep(9, 20000));
    rig.sound.Clear();
  }
};

TEST(Chant, BarsOwnersAndCallsFollowTheTable) {
  BeatGame g(0);
  struct Bar {
    int owner, call, inPhrase, length;
  };
  const Bar table[] = {{0, 7, 1, 7}, {1, 8, 2, 7}, {2, 7, 3, 7}, {0, 8, 4, 7}, {1, 7, 5, 7},
                       {2, 8, 6, 7}, {0, 8, 0, 8}, {1, 7, 1, 8}, {2, 8, 2, 8}, {0, 7, 3, 8},
                       {1, 8, 4, 8}, {2, 7, 5, 8}, {0, 8, 6, 8}, {1, 8, 7, 8}, {2, 8, 0, 9}};
  int bar = 0;
  std::vector<Sound> calls;
  for (const Bar& expected : table) {
    ++bar;
    // The first tick of a bar lights cell 0.
    ASSERT_TRUE(g.rig.Tick());
    ASSERT_EQ(g.rig.data.Gauge, 1) << bar;
    EXPECT_EQ(g.rig.data.Turn, expected.owner) << bar;
    EXPECT_EQ(g.rig.data.CallAction, expected.call) << bar;
    EXPECT_EQ(g.rig.data.BarInPhrase, expected.inPhrase) << bar;
    EXPECT_EQ(g.rig.data.PhraseLength, expected.length) << bar;
    const int barStart = g.rig.NowMs();
    for (int t = 0; t < 6; ++t) ASSERT_TRUE(g.rig.Tick());
    if (expected.owner == 2) {
      g.rig.Press('D');
    } else {
      // The member called with the fourth tick of its bar.
      calls.push_back({expected.owner, expected.call, barStart + 4 * 160});
    }
  }
  std::vector<Sound> memberSounds;
  for (const Sound& s : g.rig.Played()) {
    if (s.Member < 2) memberSounds.push_back(s);
  }
  EXPECT_EQ(memberSounds, calls);
}

TEST(Chant, LaterPhrasesAreAlternationThenRights) {
  // Bar by bar from the start of a level, for the first four phrases.
  BeatGame g(0);
  std::string chant;
  while (g.rig.data.PhraseLength < 11) {
    ASSERT_TRUE(g.rig.Tick());
    if (g.rig.data.Gauge == 1) chant += g.rig.data.CallAction == 7 ? 'L' : 'R';
    if (g.rig.data.Turn == 2 && g.rig.data.Gauge == 4) g.rig.Press('D');
  }
  EXPECT_EQ(chant.substr(0, 6 + 8 + 9 + 10),
            "LRLRLR"
            "RLRLRLRR"
            "RLRLRLRRR"
            "RLRLRLRRRR");
}

TEST(Scoring, HundredOnTheGreenCellFiftyElsewhere) {
  struct Case {
    uint16_t gauge;
    int points;
  };
  // Lead 1: the player's first bar is bar 2.
  for (const Case c : {Case{4, 100}, Case{3, 50}, Case{5, 50}, Case{1, 50}, Case{7, 50}}) {
    BeatGame g(1);
    ASSERT_TRUE(g.rig.TickTo(2, c.gauge));
    g.rig.Press('D');
    EXPECT_EQ(g.rig.window.score, c.points) << c.gauge;
    EXPECT_GT(g.rig.window.drawScoreCalls, 0);
    EXPECT_EQ(g.rig.data.SeqStep, 9) << c.gauge;
    // The press sound of the side, shared sound 1 (left) or 2 (right).
    const int side = g.rig.data.CallAction == 7 ? 1 : 2;
    EXPECT_EQ(g.rig.Played().back(), (Sound{2, side, g.rig.NowMs()})) << c.gauge;
  }
}

TEST(Scoring, ASecondPressInTheSameBarIsIgnored) {
  for (const char second : {'D', 'L', 'R'}) {
    BeatGame g(1);
    ASSERT_TRUE(g.rig.TickTo(2, 4));
    g.rig.Press('D');
    g.rig.sound.Clear();
    ASSERT_TRUE(g.rig.Tick());
    g.rig.Press(second);
    EXPECT_EQ(g.rig.window.score, 100) << second;
    EXPECT_EQ(g.rig.data.SeqStep, 9) << second;
    EXPECT_TRUE(g.rig.sound.Calls().empty()) << second;
  }
}

TEST(Scoring, APressWithoutSoundStillCounts) {
  fixtures::MemberFileRecipe recipe = QuickPair();
  recipe.SharedSounds[1].clear();
  recipe.SharedSounds[2].clear();
  BeatGame g(1, recipe);
  ASSERT_TRUE(g.rig.TickTo(2, 4));
  g.rig.Press('D');
  EXPECT_EQ(g.rig.window.score, 100);
  EXPECT_TRUE(g.rig.data.Answered);
}

TEST(Misses, EachKindEndsTheGameWithItsReaction) {
  struct Case {
    const char* what;
    int lead, turn;
    uint16_t gauge;
    char side;  // 'D' due, 'W' wrong, 'N' no press
    int endAction;
  };
  const Case cases[] = {
      {"press in the first bar", 0, 0, 2, 'D', 10},
      {"press in the left member's bar after its call", 0, 0, 6, 'D', 10},
      {"press before the right member's call", 0, 1, 3, 'D', 10},
      {"press on the right member's call tick", 0, 1, 4, 'D', 10},
      {"press after the right member's call", 0, 1, 5, 'D', 11},
      {"press at the right member's bar end", 0, 1, 7, 'D', 11},
      {"right where left is due", 0, 2, 4, 'W', 12},  // bar 3 calls left
      {"left where right is due", 1, 2, 4, 'W', 13},  // bar 2 calls right
  };
  for (const Case& c : cases) {
    BeatGame g(c.lead);
    ASSERT_TRUE(g.rig.TickTo(c.turn, c.gauge)) << c.what;
    char side = c.side;
    if (side == 'W') side = g.rig.data.CallAction == 7 ? 'R' : 'L';
    g.rig.Press(side);
    EXPECT_EQ(g.rig.data.EndAction, c.endAction) << c.what;
    EXPECT_EQ(g.rig.data.SeqStep, 100) << c.what;
    EXPECT_EQ(g.rig.window.score, 0) << c.what;
    // The beat stops where it stands; the sequencer takes over.
    EXPECT_FALSE(IsSlotActive(3)) << c.what;
    EXPECT_EQ(g.rig.data.Gauge, c.gauge) << c.what;
    EXPECT_TRUE(g.rig.timer.Enabled()) << c.what;
    EXPECT_EQ(g.rig.timer.Interval(), 60) << c.what;
  }
}

TEST(Misses, ASilentPlayersBarEndsTheGameAtItsLastTick) {
  BeatGame g(0);  // bar 3 is the player's
  ASSERT_TRUE(g.rig.TickTo(2, 7));
  const int lastCell = g.rig.NowMs();
  ASSERT_TRUE(g.rig.Tick());
  EXPECT_EQ(g.rig.NowMs(), lastCell + 160);
  EXPECT_EQ(g.rig.data.EndAction, 9);
  EXPECT_EQ(g.rig.data.SeqStep, 100);
  EXPECT_EQ(g.rig.data.Gauge, 7);
  EXPECT_FALSE(IsSlotActive(3));
}

TEST(Misses, AHeldKeyMissesWithTheFirstRepeatAfterTheBar) {
  BeatGame g(0);
  ASSERT_TRUE(g.rig.TickTo(2, 4));
  // Repeats every tick from the green cell on, as a held key gives them.
  while (g.rig.data.SeqStep == 9) {
    g.rig.Press('D');
    ASSERT_TRUE(g.rig.Tick());
  }
  EXPECT_EQ(g.rig.window.score, 100);
  EXPECT_EQ(g.rig.data.EndAction, 10);
  EXPECT_EQ(g.rig.data.Turn, 0);
  EXPECT_EQ(g.rig.data.Gauge, 1);
}

TEST(Presses, IgnoredOutsideTheBeatPhase) {
  Rig rig(QuickPair());
  ASSERT_FALSE(rig.Start());
  auto pressBoth = [&] {
    const size_t sounds = rig.sound.Calls().size();
    rig.data.LeftBeat();
    rig.data.RightBeat();
    EXPECT_EQ(rig.sound.Calls().size(), sounds) << "step " << rig.data.SeqStep;
    EXPECT_FALSE(rig.data.Answered) << "step " << rig.data.SeqStep;
  };
  // The level message, the pause and every introduction step up to the
  // beat set-up.
  for (int32_t step = 1; step <= 8; ++step) {
    ASSERT_TRUE(rig.RunToStep(step, 20000));
    pressBoth();
    rig.RunFor(30);
    pressBoth();
  }
  // The game-over steps.
  ASSERT_TRUE(rig.RunToStep(9, 20000));
  while (rig.data.SeqStep == 9) ASSERT_TRUE(rig.Tick());
  for (int32_t step = 100; step <= 105; ++step) {
    ASSERT_TRUE(rig.RunToStep(step, 20000));
    pressBoth();
    EXPECT_EQ(rig.data.EndAction, 9);
  }
  EXPECT_EQ(rig.window.score, 0);
}

TEST(LevelUp, LevelOneRisesAtTheEndOfBar99AfterTheBonus) {
  // Left leading: bar 99 is the player's; right leading: a member's.
  for (int lead : {0, 1}) {
    BeatGame g(lead);
    int ticks = 0, bars = 0, playerBars = 0;
    while (g.rig.data.SeqStep == 9) {
      ASSERT_TRUE(g.rig.Tick());
      ++ticks;
      if (g.rig.data.SeqStep != 9) break;
      if (g.rig.data.Gauge == 1) {
        ++bars;
        if (g.rig.data.Turn == 2) ++playerBars;
      }
      if (g.rig.data.Turn == 2 && g.rig.data.Gauge == 4) g.rig.Press('D');
    }
    EXPECT_EQ(ticks, 694) << lead;
    EXPECT_EQ(bars, 99) << lead;
    EXPECT_EQ(playerBars, 33) << lead;
    EXPECT_EQ(g.rig.window.score, 3300 + 10000) << lead;
    EXPECT_EQ(g.rig.data.Level, 2);
    EXPECT_EQ(g.rig.data.Turn, 1);
    EXPECT_EQ(g.rig.data.SeqStep, 0);
    EXPECT_TRUE(g.rig.data.ResumeOnActionEnd);
    EXPECT_EQ(g.rig.data.Gauge, 0);
    EXPECT_FALSE(g.rig.data.Answered);
    EXPECT_FALSE(IsSlotActive(3));
    // The new level opens with its message half a second later.
    const int levelUp = g.rig.NowMs();
    ASSERT_TRUE(g.rig.RunToStep(1, 2000));
    EXPECT_EQ(g.rig.NowMs(), levelUp + 500);
    EXPECT_TRUE(g.rig.window.levelPanel.Visible());
  }
}

TEST(LevelUp, StopsARunningCallAndClearsBothViewsButNotTheSound) {
  fixtures::MemberFileRecipe recipe = QuickPair();
  // The left member's calls run long and draw a red cell over the backdrop.
  for (int a : {7, 8}) {
    recipe.Members[0].Actions[a].Keyframes = {{0, {1, 1, 1, 1}}, {900, {2, 2, 2, 2}}};
  }
  BeatGame g(1, recipe);  // right leading: bar 99 is the left member's
  while (g.rig.data.SeqStep == 9) {
    ASSERT_TRUE(g.rig.Tick());
    if (g.rig.data.Turn == 2 && g.rig.data.Gauge == 4) g.rig.Press('D');
  }
  ASSERT_EQ(g.rig.data.Level, 2);
  // The call began three ticks before the level-up and had 900 ms to go.
  EXPECT_FALSE(IsSlotActive(0));
  EXPECT_FALSE(IsSlotActive(1));
  const plat::Color backdrop = g.rig.data.Members[0].Backdrop->Pixel(28, 48);
  EXPECT_EQ(g.rig.left.Picture().Pixel(28, 48), backdrop);
  // No Stop was issued: the call's sound plays on.
  const auto& calls = g.rig.sound.Calls();
  ASSERT_FALSE(calls.empty());
  EXPECT_FALSE(calls.back().IsStop);
}

TEST(LevelUp, LevelTwoIsLedByTheRightMemberAndRisesAtBar304) {
  BeatGame g(0);
  ASSERT_EQ(g.rig.PlayPerfectly(), 694);
  ASSERT_TRUE(g.rig.RunToStep(9, 20000));
  EXPECT_EQ(g.rig.data.Turn, 1);
  int ticks = 0, bars = 0, playerBars = 0;
  while (g.rig.data.SeqStep == 9) {
    const int before = g.rig.NowMs();
    ASSERT_TRUE(g.rig.Tick());
    ++ticks;
    if (g.rig.data.SeqStep != 9) break;
    EXPECT_EQ(g.rig.NowMs() - before, ticks == 1 ? 180 : 120);
    if (g.rig.data.Gauge == 1) {
      ++bars;
      if (g.rig.data.Turn == 2) ++playerBars;
    }
    if (g.rig.data.Turn == 2 && g.rig.data.Gauge == 4) g.rig.Press('D');
  }
  EXPECT_EQ(ticks, 2129);
  EXPECT_EQ(bars, 304);
  EXPECT_EQ(playerBars, 101);
  EXPECT_EQ(g.rig.data.Level, 3);
  EXPECT_EQ(g.rig.window.score, 13300 + 10100 + 10000);
}

}  // namespace
