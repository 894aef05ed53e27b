// Halving 44.1 kHz sounds for an output that cannot play them.
#include <gtest/gtest.h>

#include "LoaderHarness.h"
#include "data/ByteOrder.h"
#include "support/Fixtures.h"

namespace {

using Bytes = std::vector<uint8_t>;

TDataBlock Block(Bytes b) {
  return TDataBlock{std::move(b)};
}

// Skips the 44-byte header that comes before the samples. The block must hold at least that much,
// or the start would lie past the end.
Bytes Samples(const TDataBlock& b) {
  return Bytes(b.Data.begin() + 44, b.Data.end());
}

// Samples are unsigned bytes with silence at 128, so they are averaged as signed distances from
// it. Averaging the raw bytes would round differently: 0 and 1 would give 0, not the 1 expected
// here.
TEST(HalveSampleRate, AveragesPairsTowardZero) {
  TDataBlock b = Block(fixtures::Wave({0, 1, 255, 254, 128, 129, 127, 126, 200, 60}, 44100));
  TMemberData::HalveSampleRate(b);
  // (-128-127)/2 = -127 -> 1; (127+126)/2 = 126 -> 254; (0+1)/2 = 0 -> 128;
  // (-1-2)/2 = -1 -> 127; (72-68)/2 = 2 -> 130.
  EXPECT_EQ(Samples(b), (Bytes{1, 254, 128, 127, 130}));
  // The header must follow the shorter data: 5 samples at offset 40, and 44 + 5 - 8 = 41 at offset
  // 4.
  EXPECT_EQ(le::U32(b.Data, 40), 5u);
  EXPECT_EQ(le::U32(b.Data, 4), 41u);
}

TEST(AdaptSoundRate, HalvesA44kSoundWhenTheOutputCannotPlayIt) {
  LoaderHarness t("adapt", false, /*supports44k=*/false);
  TMemberData& d = t.Open();
  TDataBlock b = Block(fixtures::FlatWave(1001, 77, 44100));
  d.AdaptSoundRate(b);
  // Of 1001 samples 500 pairs are kept and the odd last one is dropped, so the block has 44 + 500
  // = 544 bytes and its RIFF size is 536. Both rate fields are 22050, as 8-bit mono takes one byte
  // a sample.
  EXPECT_EQ(b.Size(), 544);
  EXPECT_EQ(le::U32(b.Data, 24), 22050u);
  EXPECT_EQ(le::U32(b.Data, 28), 22050u);
  EXPECT_EQ(le::U32(b.Data, 40), 500u);
  EXPECT_EQ(le::U32(b.Data, 4), 536u);
  EXPECT_EQ(Samples(b), Bytes(500, 77));
}

TEST(AdaptSoundRate, LeavesSoundsAloneThatNeedNoChange) {
  struct Case {
    const char* name;
    bool supports44k;
    Bytes wave;
  };
  const Case cases[] = {
      {"OutputPlays44k", true, fixtures::FlatWave(1001, 77, 44100)},
      {"Already22k", false, fixtures::FlatWave(1001, 77, 22050)},
      {"Rate11k", false, fixtures::FlatWave(1001, 77, 11025)},
      // Averaging bytes of 16-bit or stereo samples would make noise.
      {"Sixteen bit", false, fixtures::Wave(Bytes(1000, 3), 44100, 1, 16)},
      {"Stereo", false, fixtures::Wave(Bytes(1000, 3), 44100, 2, 8)},
  };
  for (const Case& c : cases) {
    LoaderHarness t("adaptnot", false, c.supports44k);
    TMemberData& d = t.Open();
    TDataBlock b = Block(c.wave);
    d.AdaptSoundRate(b);
    EXPECT_EQ(b.Data, c.wave) << c.name;
  }
}

// One block is a byte short of the header, and two claim more data than they hold. 44 + 0xFFFFFFFF
// wraps to 43 in 32 bits, which would seem to fit. Both functions must leave such blocks
// unchanged.
TEST(SoundRewrites, MalformedSoundsAreLeftAsTheyAre) {
  Bytes tooShort = fixtures::FlatWave(0, 0, 44100);
  tooShort.resize(43);
  Bytes overclaims = fixtures::FlatWave(10, 5, 44100);
  le::PutU32(overclaims, 40, 11);  // one byte more than it holds
  Bytes hugeClaim = fixtures::FlatWave(10, 5, 44100);
  le::PutU32(hugeClaim, 40, 0xFFFFFFFFu);
  for (const Bytes& wave : {tooShort, overclaims, hugeClaim}) {
    TDataBlock halved = Block(wave);
    TMemberData::HalveSampleRate(halved);
    EXPECT_EQ(halved.Data, wave);
    LoaderHarness t("malformed", false, false);
    TDataBlock adapted = Block(wave);
    t.Open().AdaptSoundRate(adapted);
    EXPECT_EQ(adapted.Data, wave);
  }
  TDataBlock absent;
  TMemberData::HalveSampleRate(absent);
  EXPECT_TRUE(absent.Absent());
}

// The data size field decides what is halved: 4 samples become 2, and the stray 99 goes, leaving
// 44 + 2 = 46 bytes.
TEST(HalveSampleRate, SamplesBeyondTheDataSizeAreDropped) {
  Bytes wave = fixtures::Wave({10, 20, 30, 40}, 44100);
  wave.push_back(99);  // trailing byte the header does not count
  TDataBlock b = Block(wave);
  TMemberData::HalveSampleRate(b);
  EXPECT_EQ(b.Size(), 46);
  EXPECT_EQ(Samples(b), (Bytes{15, 35}));
}

// The three sounds take different ways in: a shared sound, an introduction from the light load,
// and a packed sound that can be halved only once it is unpacked. Each has 1045 bytes untouched
// and 544 halved.
TEST(FullLoad, HalvesEverySoundWhenTheOutputCannotPlay44k) {
  auto recipe = fixtures::ValidPair();
  recipe.SharedSounds[0] = fixtures::FlatWave(1001, 90, 44100);
  recipe.Members[1].Actions[0].Sound = fixtures::FlatWave(1001, 90, 44100);
  recipe.Members[1].Actions[17].Sound = fixtures::FlatWave(1001, 90, 44100);
  recipe.Members[1].Actions[17].PackSound = true;
  for (bool supports : {false, true}) {
    LoaderHarness t("fullrate", false, supports);
    t.Write("A.PMD", recipe);
    TMemberData& d = t.Open();
    ASSERT_FALSE(d.LightLoad(d.GetMemberFilePath()));
    ASSERT_FALSE(d.FullLoad(d.GetMemberFilePath()));
    const int expected = supports ? 1045 : 544;
    EXPECT_EQ(d.SharedSounds[0].Size(), expected);
    EXPECT_EQ(d.Members[1].Actions[0].Sound.Size(), expected);
    EXPECT_EQ(d.Members[1].Actions[17].Sound.Size(), expected);
    // This sound must come through byte for byte with either output.
    EXPECT_EQ(d.Members[0].Actions[3].Sound.Data, recipe.Members[0].Actions[3].Sound);
  }
}

}  // namespace
