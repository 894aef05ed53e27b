// One-sided stereo and the play time of a WAVE image.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "data/MemberData.h"
#include "support/Fixtures.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Builds WAVE images in memory, passes them to PanSoundToSide and WaveDuration, and checks the
// resulting bytes or milliseconds. The small helpers read and write little-endian fields at fixed
// offsets of a 44-byte header, and Samples takes what follows it. PanSoundToSide rewrites the
// block in place; it returns true when it leaves a sound unconverted, and false after converting
// one or when there is no sound.
uint32_t U32(const Bytes& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
         uint32_t(b[at + 3]) << 24;
}
uint16_t U16(const Bytes& b, size_t at) {
  return uint16_t(b[at] | b[at + 1] << 8);
}
void PutU32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}
void PutU16(Bytes& b, size_t at, uint16_t v) {
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}
// The image must hold at least 44 bytes, or the first iterator would lie past the end.
Bytes Samples(const Bytes& wave) {
  return Bytes(wave.begin() + 44, wave.end());
}

TDataBlock Block(Bytes bytes) {
  TDataBlock b;
  b.Data = std::move(bytes);
  return b;
}

// --- PanSoundToSide ---

TEST(PanSoundToSide, MonoSamplesGoToTheMembersSideWithSilenceOnTheOther) {
  struct Case {
    int m;
    Bytes mono, stereo;
  };
  // Samples of 8 bits are unsigned, with silence at 128. Each one becomes a left and right pair: 1
  // turns into 1, 128 for member 0 and into 128, 1 for member 1.
  const Case cases[] = {
      {0, {1, 128, 255, 7}, {1, 128, 128, 128, 255, 128, 7, 128}},
      {1, {1, 128, 255, 7}, {128, 1, 128, 128, 128, 255, 128, 7}},
      {4, {9}, {128, 9}},  // any member but the left one is heard right
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.m);
    TDataBlock b = Block(fixtures::Wave(c.mono, 11025));
    EXPECT_FALSE(TMemberData::PanSoundToSide(c.m, b));
    ASSERT_EQ(b.Data.size(), 44 + c.stereo.size());
    EXPECT_EQ(Samples(b.Data), c.stereo);
    EXPECT_EQ(U16(b.Data, 22), 2);                    // channels
    EXPECT_EQ(U16(b.Data, 32), 2);                    // block align
    EXPECT_EQ(U32(b.Data, 40), c.stereo.size());      // data size
    // The RIFF size leaves out its own first 8 bytes, hence 44 - 8 = 36 on top of the samples.
    EXPECT_EQ(U32(b.Data, 4), c.stereo.size() + 36);  // RIFF size
    EXPECT_EQ(U32(b.Data, 24), 11025u);
    EXPECT_EQ(U32(b.Data, 28), 22050u);  // byte rate
    EXPECT_EQ(U16(b.Data, 34), 8);       // still 8 bits a sample
  }
}

TEST(PanSoundToSide, SoundsThatAreNotMono8BitAreLeftAsTheyAre) {
  Bytes shortImage = fixtures::Wave({1, 2, 3});
  // Cuts the image inside its header, before the block align at 32 and the data size at 40.
  shortImage.resize(30);
  struct Case {
    const char* name;
    Bytes wave;
  };
  const Case cases[] = {
      {"stereo 8-bit", fixtures::Wave({1, 2, 3, 4}, 22050, 2, 8)},
      {"mono 16-bit", fixtures::Wave({1, 2, 3, 4}, 22050, 1, 16)},
      {"shorter than its header", shortImage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TDataBlock b = Block(c.wave);
    EXPECT_TRUE(TMemberData::PanSoundToSide(0, b));
    EXPECT_EQ(b.Data, c.wave);
  }
}

TEST(PanSoundToSide, ASecondCallChangesNothing) {
  TDataBlock b = Block(fixtures::Wave({10, 20, 30}));
  EXPECT_FALSE(TMemberData::PanSoundToSide(1, b));
  const Bytes once = b.Data;
  // The first call made the sound stereo, so it no longer qualifies, whichever side is asked for.
  EXPECT_TRUE(TMemberData::PanSoundToSide(1, b));
  EXPECT_TRUE(TMemberData::PanSoundToSide(0, b));
  EXPECT_EQ(b.Data, once);
}

TEST(PanSoundToSide, AnAbsentSoundStaysAbsent) {
  TDataBlock b;
  EXPECT_FALSE(TMemberData::PanSoundToSide(0, b));
  EXPECT_TRUE(b.Absent());
}

TEST(PanSoundToSide, ADataSizeBeyondTheImageConvertsTheSamplesThatAreThere) {
  Bytes wave = fixtures::Wave({5, 6});
  PutU32(wave, 40, 0x7FFFFFF0);
  TDataBlock b = Block(wave);
  EXPECT_FALSE(TMemberData::PanSoundToSide(0, b));
  EXPECT_EQ(Samples(b.Data), (Bytes{5, 128, 6, 128}));
  // The new size is twice the two samples present, not twice the claimed size.
  EXPECT_EQ(U32(b.Data, 40), 4u);
}

// --- WaveDuration ---

TEST(WaveDuration, TruncatesTheRateToWholeKilohertzFirst) {
  struct Case {
    const char* name;
    uint32_t dataSize, rate;
    uint16_t align;
    int32_t ms;
  };
  // 22050 Hz counts as 22 samples a millisecond, and 22050 / 22 gives 1002. Below 1000 Hz that
  // divisor would be 0, so the exact rate serves: 250 * 1000 / 500 = 500. A block align of 0
  // counts as 1, and 3000000 samples at 1 Hz are capped at the largest int32_t.
  const Case cases[] = {
      {"a second at 22050 Hz", 22050, 22050, 1, 1002},
      {"a second at 11025 Hz", 11025, 11025, 1, 1002},
      {"a second at 44100 Hz", 44100, 44100, 1, 1002},
      {"a second at 8000 Hz", 8000, 8000, 1, 1000},
      {"16-bit stereo at 44100 Hz", 176400, 44100, 4, 1002},
      {"a short press sound", 1102, 22050, 1, 50},
      {"below 1000 Hz, from the exact rate", 250, 500, 1, 500},
      {"just below 1000 Hz", 999, 999, 1, 1000},
      {"no rate", 1000, 0, 1, 0},
      {"no block align", 1000, 1000, 0, 1000},
      {"longer than time can hold", 3000000, 1, 1, std::numeric_limits<int32_t>::max()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes wave = fixtures::Wave(Bytes(c.dataSize, 128), c.rate);
    PutU16(wave, 32, c.align);
    EXPECT_EQ(TMemberData::WaveDuration(wave), c.ms);
  }
}

// A header may claim more samples than its block holds: only those held
// are played, and only they count, or a tiny sound could hold the
// sequence waiting for half an hour.
TEST(WaveDuration, CountsOnlyTheSamplesTheBlockHolds) {
  Bytes wave = fixtures::FlatWave(206);  // 250 bytes in all
  PutU32(wave, 40, 1 << 20);
  // 206 / 22 is 9 ms; the claimed 1048576 samples would have given over 47 seconds. A claim
  // smaller than the block, as in the next check, is taken as it stands.
  EXPECT_EQ(TMemberData::WaveDuration(wave), 206 / 22);
  PutU32(wave, 40, 100);
  EXPECT_EQ(TMemberData::WaveDuration(wave), 100 / 22);
}

TEST(WaveDuration, AnImageWithoutAWholeHeaderLastsNoTime) {
  const Bytes wave = fixtures::FlatWave(22050);
  EXPECT_EQ(TMemberData::WaveDuration({}), 0);
  EXPECT_EQ(TMemberData::WaveDuration(std::span(wave).first(30)), 0);
}

}  // namespace
