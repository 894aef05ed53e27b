// Game set-up: the pair action's keyframe merge and sample-exact mix, and
// the one-sided member sounds.
#include <gtest/gtest.h>

#include "GameRig.h"
#include "data/ByteOrder.h"

namespace {

using rig::Rig;
using Cells = std::array<int8_t, kLayerCount>;

void SetKeys(TAction& a, std::vector<uint16_t> times, int8_t tag) {
  a.Keyframes.clear();
  for (uint16_t t : times) a.Keyframes.push_back({t, Cells{tag, int8_t(t / 10), 0, -1}});
}

// A member 0 / member 1 / backing trio with keyframes on both members.
struct PairFixture {
  Rig rig;
  PairFixture(std::vector<uint8_t> s0, std::vector<uint8_t> s1, std::vector<uint8_t> backing) {
    SetKeys(rig.data.Members[0].Actions[6], {0, 100}, 1);
    SetKeys(rig.data.Members[1].Actions[6], {50}, 2);
    rig.data.Members[0].Actions[6].Sound.Data = std::move(s0);
    rig.data.Members[1].Actions[6].Sound.Data = std::move(s1);
    rig.data.SharedSounds[0].Data = std::move(backing);
  }
  std::span<const uint8_t> Pair() const { return rig.data.PairAction.Sound.Bytes(); }
  // Left and right sample of frame i (0-based).
  std::pair<int, int> Frame(size_t i) const { return {Pair()[44 + 2 * i], Pair()[45 + 2 * i]}; }
};

TEST(PairKeyframes, MergeByTimeWithMemberZeroFirstOnEqualTimes) {
  Rig rig;
  SetKeys(rig.data.Members[0].Actions[6], {0, 100, 200}, 1);
  SetKeys(rig.data.Members[1].Actions[6], {100, 150}, 2);
  rig.data.BuildPairAction();

  const auto& k = rig.data.PairAction.Keyframes;
  ASSERT_EQ(k.size(), 5u);
  const std::vector<std::pair<int, int>> expected = {
      {0, 0}, {100, 0}, {100, 1}, {150, 1}, {200, 0}};
  for (size_t i = 0; i < k.size(); ++i) {
    EXPECT_EQ(k[i].Time, expected[i].first) << i;
    EXPECT_EQ(k[i].Member, expected[i].second) << i;
    // The cells travel with their keyframe.
    EXPECT_EQ(k[i].Cells, (Cells{int8_t(k[i].Member + 1), int8_t(k[i].Time / 10), 0, -1})) << i;
  }
}

TEST(PairKeyframes, EitherMemberWithoutKeyframesGivesNeitherKeyframesNorSound) {
  for (int empty = 0; empty < 2; ++empty) {
    PairFixture f(fixtures::FlatWave(10, 200), fixtures::FlatWave(10, 200),
                  fixtures::FlatWave(10, 200));
    f.rig.data.BuildPairAction();  // a first build leaves a pair action behind
    ASSERT_FALSE(f.rig.data.PairAction.Sound.Absent());
    f.rig.data.Members[empty].Actions[6].Keyframes.clear();

    EXPECT_TRUE(f.rig.data.BuildPairAction()) << empty;
    EXPECT_TRUE(f.rig.data.PairAction.Keyframes.empty()) << empty;
    EXPECT_TRUE(f.rig.data.PairAction.Sound.Absent()) << empty;
  }
}

TEST(PairSound, AsLongAsTheLongestSourceWithShorterOnesFallingSilent) {
  PairFixture f(fixtures::FlatWave(1000, 138), fixtures::FlatWave(600, 118),
                fixtures::FlatWave(1500, 148));
  ASSERT_FALSE(f.rig.data.BuildPairAction());

  const auto pair = f.Pair();
  ASSERT_EQ(pair.size(), 44u + 3000u);
  EXPECT_EQ(le::U16(pair, 22), 2);       // channels
  EXPECT_EQ(le::U16(pair, 32), 2);       // block align
  EXPECT_EQ(le::U32(pair, 40), 3000u);   // data size
  EXPECT_EQ(le::U32(pair, 4), 3036u);    // RIFF size
  EXPECT_EQ(le::U32(pair, 24), 22050u);  // sample rate kept
  EXPECT_EQ(le::U32(pair, 28), 44100u);  // byte rate
  EXPECT_EQ(le::U16(pair, 34), 8);       // bits per sample from the longest
  EXPECT_EQ(std::string(pair.begin() + 36, pair.begin() + 40), "data");

  // a0 = 10, a1 = -10, backing 20 halves to 10.
  EXPECT_EQ(f.Frame(0), std::make_pair(148, 128));
  EXPECT_EQ(f.Frame(599), std::make_pair(148, 128));
  EXPECT_EQ(f.Frame(600), std::make_pair(148, 138));  // frame 601: right has only the backing
  EXPECT_EQ(f.Frame(999), std::make_pair(148, 138));
  EXPECT_EQ(f.Frame(1000), std::make_pair(138, 138));  // frame 1001: left too
  EXPECT_EQ(f.Frame(1499), std::make_pair(138, 138));
}

TEST(PairSound, SamplesClampAndTheBackingHalvesTowardZero) {
  struct Case {
    uint8_t s0, s1, backing;
    int left, right;
  };
  const Case cases[] = {
      {255, 128, 255, 255, 191},  // 127 + 63 clamps to 127
      {0, 128, 0, 0, 64},         // -128 - 64 clamps to -128
      {200, 60, 127, 200, 60},    // backing -1 halves to 0
      {128, 128, 129, 128, 128},  // backing +1 halves to 0
      {100, 128, 125, 99, 127},   // backing -3 halves to -1
  };
  for (const Case& c : cases) {
    PairFixture f(fixtures::FlatWave(4, c.s0), fixtures::FlatWave(4, c.s1),
                  fixtures::FlatWave(4, c.backing));
    ASSERT_FALSE(f.rig.data.BuildPairAction());
    EXPECT_EQ(f.Frame(3), std::make_pair(c.left, c.right))
        << int(c.s0) << " " << int(c.s1) << " " << int(c.backing);
  }
}

TEST(PairSound, EqualBlocksTakeTheFirstSourceAsTheLongest) {
  // Member 0's and the backing's blocks are equally large, but the backing
  // carries 200 spare bytes after fewer samples: the length is member 0's.
  std::vector<uint8_t> backing = fixtures::FlatWave(800, 130);
  backing.resize(backing.size() + 200, 0);
  PairFixture f(fixtures::FlatWave(1000, 130), fixtures::FlatWave(10, 130), backing);
  ASSERT_FALSE(f.rig.data.BuildPairAction());
  EXPECT_EQ(le::U32(f.Pair(), 40), 2000u);
  EXPECT_EQ(f.Frame(999), std::make_pair(130, 128));  // the backing's spare bytes are not samples
}

TEST(PairSound, UnfitSourcesGiveNoSoundButKeepTheKeyframes) {
  std::vector<uint8_t> longData = fixtures::FlatWave(100, 130);
  le::PutU32(longData, 40, 5000);  // claims more samples than the block holds
  const struct {
    const char* what;
    std::vector<uint8_t> s0, s1, backing;
  } cases[] = {
      {"rate", fixtures::FlatWave(10, 130), fixtures::FlatWave(10, 130, 11025),
       fixtures::FlatWave(10, 130)},
      {"absent", fixtures::FlatWave(10, 130), fixtures::FlatWave(10, 130), {}},
      {"stereo", fixtures::Wave({1, 2, 3, 4}, 22050, 2), fixtures::FlatWave(10, 130),
       fixtures::FlatWave(10, 130)},
      {"16-bit", fixtures::FlatWave(10, 130), fixtures::Wave({1, 2, 3, 4}, 22050, 1, 16),
       fixtures::FlatWave(10, 130)},
      {"short header", fixtures::FlatWave(10, 130), fixtures::FlatWave(10, 130),
       std::vector<uint8_t>(30, 1)},
      {"data past the block", fixtures::FlatWave(10, 130), fixtures::FlatWave(10, 130), longData},
  };
  for (const auto& c : cases) {
    PairFixture f(c.s0, c.s1, c.backing);
    EXPECT_TRUE(f.rig.data.BuildPairAction()) << c.what;
    EXPECT_TRUE(f.rig.data.PairAction.Sound.Absent()) << c.what;
    EXPECT_EQ(f.rig.data.PairAction.Keyframes.size(), 3u) << c.what;
  }
}

TEST(GameSetUp, MemberSoundsAreOneSidedExceptGreetingAndPairAction) {
  Rig rig;
  ASSERT_FALSE(rig.Start());
  for (int m = 0; m < 2; ++m) {
    for (int a = 0; a < kActionCount; ++a) {
      const auto s = rig.data.Members[m].Actions[a].Sound.Bytes();
      const bool panned = a != 0 && a != 6;
      ASSERT_EQ(le::U16(s, 22), panned ? 2 : 1) << m << " " << a;
      if (!panned) continue;
      // ValidPair's action sounds are flat at 100 + 40 m + a.
      const uint8_t voice = uint8_t(100 + 40 * m + a);
      EXPECT_EQ(s[44 + m], voice) << m << " " << a;
      EXPECT_EQ(s[44 + 1 - m], 128) << m << " " << a;
    }
  }
  // The shared sounds play as loaded.
  for (const auto& s : rig.data.SharedSounds) EXPECT_EQ(le::U16(s.Bytes(), 22), 1);
  // Both members' action 6 and the backing are mono 22050 Hz: the pair sound exists.
  EXPECT_FALSE(rig.data.PairAction.Sound.Absent());
  EXPECT_EQ(rig.data.PairAction.Keyframes.size(), 4u);
}

TEST(GameSetUp, StartsTheSequencerWithARandomLeader) {
  int leaders[2] = {0, 0};
  for (uint32_t seed = 1; seed <= 16; ++seed) {
    Rig rig(fixtures::ValidPair(), seed);
    ASSERT_FALSE(rig.Start());
    EXPECT_EQ(rig.data.SeqStep, 0);
    EXPECT_TRUE(rig.data.ResumeOnActionEnd);
    EXPECT_TRUE(rig.timer.Enabled());
    EXPECT_EQ(rig.timer.Interval(), 60);
    ASSERT_TRUE(rig.data.Turn == 0 || rig.data.Turn == 1);
    ++leaders[rig.data.Turn];
    // The first step is the level message, 60 ms on.
    rig.RunFor(59);
    EXPECT_FALSE(rig.window.levelPanel.Visible());
    rig.RunFor(1);
    EXPECT_TRUE(rig.window.levelPanel.Visible());
  }
  EXPECT_GT(leaders[0], 0);
  EXPECT_GT(leaders[1], 0);
}

TEST(GameSetUp, AFailedFullLoadStartsNothingAndPressesAreIgnored) {
  Rig rig;
  ASSERT_FALSE(rig.data.StartTitleDemo());
  rig.data.StopAll();
  // The file changes between the title screen and the game.
  fixtures::MemberFileRecipe bad = fixtures::ValidPair();
  bad.Version = 3;
  fixtures::WriteFile(rig.folder / "PAIR.PMD", fixtures::MemberFileBytes(bad));

  EXPECT_TRUE(rig.data.StartGame());
  EXPECT_FALSE(rig.timer.Enabled());
  rig.sound.Clear();
  for (int i = 0; i < 3; ++i) {
    rig.data.LeftBeat();
    rig.data.RightBeat();
    rig.RunFor(1000);
  }
  EXPECT_EQ(rig.window.score, 0);
  EXPECT_FALSE(rig.data.Answered);
  EXPECT_LT(rig.data.SeqStep, 100);
  EXPECT_TRUE(rig.sound.Calls().empty());
  EXPECT_FALSE(rig.timer.Enabled());
  EXPECT_EQ(rig.loop.NextDeadline(), -1);
}

}  // namespace
