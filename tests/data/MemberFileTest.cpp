/*
 * Checks that the fixed-size header of a member file is written to, and read back from, the right
 * byte offsets. One test fills a header with telling values, serializes it and reads single fields
 * out of the bytes, which ties the writer to the layout. The next parses and serializes again,
 * which ties the parser to the writer. The last two cover a file that ends inside the header and
 * the exact match of the magic.
 */
#include "data/MemberFile.h"

#include <gtest/gtest.h>

#include <cstring>

#include "data/ByteOrder.h"

namespace {

// A header whose every field holds a value of its own, so a field written
// to the wrong place shows.
TMemberFileHeader DistinctHeader() {
  TMemberFileHeader h;
  std::memcpy(h.Magic.data(), "LXPM", 4);
  h.Version = 4;
  for (int k = 0; k < 4; ++k) h.SharedSoundEntries[k] = {uint32_t(0x1000 + k), 0x20 + k};
  for (int m = 0; m < 2; ++m) {
    TMemberHeader& mh = h.MemberHeaders[m];
    mh.Reserved = 0x55 + m;
    for (int i = 0; i < 4; ++i) {
      mh.LayerX[i] = 100 * m + i;
      mh.LayerY[i] = 100 * m + 10 + i;
      mh.LayerWidth[i] = 100 * m + 20 + i;
      mh.LayerHeight[i] = -(100 * m + 30 + i);
      mh.StripEntries[i] = {uint32_t(0x2000 + 16 * m + i), int32_t(0x80000010u + i)};
    }
    mh.BackdropEntry = {uint32_t(0x3000 + m), 0x40 + m};
    for (int a = 0; a < 18; ++a) {
      TActionEntry& e = mh.ActionEntries[a];
      e.SoundEntry = {uint32_t(0x4000 + 32 * m + a), 0x50 + a};
      e.KeyframeOffset = uint32_t(0x5000 + 32 * m + a);
      e.KeyframeCount = uint16_t(0x100 * m + a);
      e.Caption[0] = uint8_t(a);
      e.Caption[38] = uint8_t(0xE0 + a);
    }
  }
  return h;
}

TEST(MemberFileHeader, FieldsLieAtTheirOffsets) {
  const auto b = SerializeMemberFileHeader(DistinctHeader());
  const std::span<const uint8_t> s(b);
  EXPECT_EQ(std::memcmp(b.data(), "LXPM", 4), 0);
  EXPECT_EQ(le::U16(s, 4), 4);
  EXPECT_EQ(le::U32(s, 22), 0x1002u);  // shared sound 2
  EXPECT_EQ(le::U32(s, 34), 0x23u);    // shared sound 3's size
  EXPECT_EQ(le::U32(s, 38), 0x55u);    // member 0 reserved
  // Placement grouped by coordinate: member 1's LayerY[2] and LayerHeight[3].
  EXPECT_EQ(le::U32(s, 1120 + 8), 112u);
  EXPECT_EQ(int32_t(le::U32(s, 1152 + 12)), -133);
  EXPECT_EQ(le::U32(s, 106 + 24), 0x2003u);      // member 0 strip 3 offset
  EXPECT_EQ(le::U32(s, 106 + 28), 0x80000013u);  // and its packed size
  EXPECT_EQ(le::U32(s, 1200), 0x3001u);          // member 1 backdrop
  // Member 1 starts at 1100 and its actions 108 bytes later. An entry takes 53 bytes: 8 for the
  // sound, 4 + 2 for the keyframes, 39 for the caption. So action 17 starts at 1208 + 901 = 2109
  // and ends at 2162, the end of the header.
  const size_t action17 = 1208 + 53 * 17;        // member 1, action 17
  EXPECT_EQ(le::U32(s, action17), 0x4000u + 32 + 17);
  EXPECT_EQ(le::U32(s, action17 + 8), 0x5000u + 32 + 17);
  EXPECT_EQ(le::U16(s, action17 + 12), 0x111);
  EXPECT_EQ(b[action17 + 14], 17);
  EXPECT_EQ(b[action17 + 52], 0xE0 + 17);
  EXPECT_EQ(action17 + 53, kMemberFileHeaderSize);
}

TEST(MemberFileHeader, ParseReadsBackWhatWasWritten) {
  const auto bytes = SerializeMemberFileHeader(DistinctHeader());
  // Bytes are compared rather than fields: one that the parser drops or misplaces comes back
  // changed.
  EXPECT_EQ(SerializeMemberFileHeader(ParseMemberFileHeader(bytes)), bytes);
}

TEST(MemberFileHeader, BytesPastAShortFileReadAsZero) {
  const auto full = SerializeMemberFileHeader(DistinctHeader());
  // The cut falls two bytes into member 0's Reserved, which starts at 38; its value 0x55 sits in
  // the lowest byte and so survives.
  const TMemberFileHeader h = ParseMemberFileHeader(std::span(full).first(40));
  EXPECT_TRUE(HasMemberFileMagic(h));
  EXPECT_EQ(h.SharedSoundEntries[3].Offset, 0x1003u);
  EXPECT_EQ(h.MemberHeaders[0].Reserved, 0x55 & 0xFFFF);  // 2 of its 4 bytes present
  EXPECT_EQ(h.MemberHeaders[0].LayerX[0], 0);
  EXPECT_EQ(h.MemberHeaders[1].ActionEntries[17].KeyframeCount, 0);
}

TEST(MemberFileHeader, MagicMustMatchExactly) {
  struct Case {
    const char* magic;
    bool accepted;
  };
  for (const Case& c : {Case{"LXPM", true}, Case{"lxpm", false}, Case{"LXPm", false},
                        Case{"LXP\0", false}, Case{"MPXL", false}}) {
    TMemberFileHeader h;
    std::memcpy(h.Magic.data(), c.magic, 4);
    EXPECT_EQ(HasMemberFileMagic(h), c.accepted) << c.magic;
  }
}

}  // namespace
