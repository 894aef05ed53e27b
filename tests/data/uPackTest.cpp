/*
 * Checks a run-length codec in both directions: hand-written streams are unpacked and compared
 * with the bytes they stand for, and blocks stored by Pack are checked for form and size, then
 * unpacked again. A stored form is a four-byte length followed by runs. A control byte with its
 * top bit set repeats the next byte, another non-zero one copies that many literals, and zero ends
 * the stream. The tables at the two INSTANTIATE macros feed one test body each.
 */
#include "data/uPack.h"

#include <gtest/gtest.h>

#include <numeric>
#include <random>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Values wrap from 255 to 0, so Sequence(300, 0) is valid, and neighbouring bytes still differ,
// which leaves no repeats to pack.
Bytes Sequence(size_t n, uint8_t first) {
  Bytes b(n);
  std::iota(b.begin(), b.end(), first);
  return b;
}

// Unpacks into a buffer of exactly L bytes, as the loader allocates it, so
// the address sanitizer sees any write past the block.
Bytes UnpackAll(const Bytes& stored) {
  // The buffer starts as zeros, which the short-stream cases expect in the places no run reaches.
  Bytes out(UnpackedSize(stored));
  // The result is the block length, not the count written: a length of 6 with one run of two must
  // still return 6.
  EXPECT_EQ(Unpack(out, stored), out.size());
  return out;
}

struct UnpackCase {
  const char* name;
  Bytes stored;
  Bytes expected;
};

class UnpackRuns : public testing::TestWithParam<UnpackCase> {};

TEST_P(UnpackRuns, WritesExactlyTheBlock) {
  EXPECT_EQ(UnpackAll(GetParam().stored), GetParam().expected);
}

// WorkedExample traced: the length is 5, 0x83 0x41 writes 0x41 three times, 0x02 copies 0x42 and
// 0x43, and 0x00 ends the stream.
INSTANTIATE_TEST_SUITE_P(
    Streams, UnpackRuns,
    testing::Values(
        UnpackCase{"WorkedExample",
                   {0x05, 0, 0, 0, 0x83, 0x41, 0x02, 0x42, 0x43, 0x00},
                   {0x41, 0x41, 0x41, 0x42, 0x43}},
        // 0x80 writes nothing but takes its value byte: 0x01 is read as a
        // control byte, not as 0x80's value.
        UnpackCase{"RepeatOfZeroConsumesTwoBytes",
                   {0x02, 0, 0, 0, 0x80, 0x41, 0x01, 0x42, 0x00},
                   {0x42, 0x00}},
        UnpackCase{"LiteralOf127", Cat({{0x7F, 0, 0, 0, 0x7F}, Sequence(127, 1), {0x00}}),
                   Sequence(127, 1)},
        UnpackCase{"RepeatOf127", {0x7F, 0, 0, 0, 0xFF, 0x09, 0x00}, Bytes(127, 0x09)},
        UnpackCase{
            "ShortStreamLeavesZeros", {0x06, 0, 0, 0, 0x82, 0x07, 0x00}, {0x07, 0x07, 0, 0, 0, 0}},
        UnpackCase{"EndByteStopsBeforeLaterRuns",
                   {0x04, 0, 0, 0, 0x81, 0x05, 0x00, 0x83, 0x09},
                   {0x05, 0, 0, 0}},
        UnpackCase{"RepeatPastTheEndStopsAtTheLimit",
                   {0x03, 0, 0, 0, 0x85, 0x41, 0x00},
                   {0x41, 0x41, 0x41}},
        UnpackCase{"LiteralPastTheEndStopsAtTheLimit",
                   {0x02, 0, 0, 0, 0x03, 0x41, 0x42, 0x43, 0x00},
                   {0x41, 0x42}},
        UnpackCase{"NoEndByteStopsAtTheStoredBytes",
                   {0x04, 0, 0, 0, 0x02, 0x41, 0x42},
                   {0x41, 0x42, 0, 0}},
        UnpackCase{"LiteralLongerThanTheStoredBytes", {0x04, 0, 0, 0, 0x05, 0x41}, {0x41, 0, 0, 0}},
        UnpackCase{"RepeatWithoutItsValueByte", {0x02, 0, 0, 0, 0x83}, {0, 0}},
        UnpackCase{"LengthZero", {0x00, 0, 0, 0, 0x81, 0x41, 0x00}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Unpack, LengthIsLittleEndian) {
  // 0x0A plus 0x01 shifted left by 16 bits is 0x1000A; the fifth byte is the end byte and takes no
  // part in the length.
  EXPECT_EQ(UnpackedSize(Bytes{0x0A, 0x00, 0x01, 0x00, 0x00}), 0x1000Au);
  EXPECT_EQ(UnpackedSize(Bytes{0x05, 0x00, 0x00}), 0u);  // too short to hold L
}

TEST(Unpack, NeverWritesPastASmallerDestination) {
  const Bytes stored = {0x08, 0, 0, 0, 0x88, 0x33, 0x00};
  Bytes dest(3);
  // The return value is still the stored length 8, although only three bytes fit.
  EXPECT_EQ(Unpack(dest, stored), 8u);
  EXPECT_EQ(dest, Bytes(3, 0x33));
}

// Checks that a stored form keeps to the stream rules and ends with its
// end byte, with nothing after it.
void ExpectWellFormed(const Bytes& stored) {
  // The smallest form is the four length bytes and the end byte, as for an empty block.
  ASSERT_GE(stored.size(), 5u);
  size_t i = 4;
  while (i < stored.size() && stored[i] != 0) {
    const uint8_t c = stored[i];
    // A repeat takes two bytes whatever its count, a literal run one plus its count. A run that
    // claims too much carries i past the end, so the check below fails.
    i += (c & 0x80) ? 2 : 1 + size_t(c);
  }
  EXPECT_EQ(i, stored.size() - 1) << "the end byte must be the last byte";
}

struct PackCase {
  const char* name;
  Bytes raw;
};

Bytes RandomBytes(size_t n, uint32_t seed) {
  std::mt19937 g(seed);
  Bytes b(n);
  for (auto& v : b) v = uint8_t(g());
  return b;
}

class PackRoundTrip : public testing::TestWithParam<PackCase> {};

// The size limit for 128 raw bytes is 5 + 128 + 2 = 135, since a second run of literals has begun.
TEST_P(PackRoundTrip, UnpacksToTheSameBytes) {
  const Bytes stored = Pack(GetParam().raw);
  ExpectWellFormed(stored);
  EXPECT_EQ(UnpackedSize(stored), GetParam().raw.size());
  EXPECT_EQ(UnpackAll(stored), GetParam().raw);
  // Never worse than one control byte per 127 literals.
  EXPECT_LE(stored.size(), 5 + GetParam().raw.size() + (GetParam().raw.size() + 126) / 127);
}

// Lengths of 127, 128 and 129 sit around the largest count seven bits can hold, where a run must
// be split.
INSTANTIATE_TEST_SUITE_P(
    Blocks, PackRoundTrip,
    testing::Values(
        PackCase{"Empty", {}}, PackCase{"OneByte", {0x00}}, PackCase{"TwoEqual", {0x80, 0x80}},
        PackCase{"Run127", Bytes(127, 7)}, PackCase{"Run128", Bytes(128, 7)},
        PackCase{"Run129", Bytes(129, 7)}, PackCase{"Run1000", Bytes(1000, 0)},
        PackCase{"Literal127", Sequence(127, 0)}, PackCase{"Literal128", Sequence(128, 0)},
        PackCase{"Literal300", Sequence(300, 0)},
        PackCase{"PairsEverywhere", {1, 1, 2, 2, 3, 3, 4, 5, 5, 6}},
        PackCase{
            "Mixed",
            Cat({Sequence(130, 3), Bytes(300, 9), {1, 2, 2, 3}, Bytes(3, 4), Sequence(5, 200)})},
        PackCase{"Random", RandomBytes(10000, 42)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Pack, UsesRepeatRunsForRunsOfThree) {
  // "ab", a run of three, "de": 4 + (1+2) + 2 + (1+2) + end byte.
  const Bytes stored = Pack(Bytes{'a', 'b', 'c', 'c', 'c', 'd', 'e'});
  EXPECT_EQ(stored, (Bytes{7, 0, 0, 0, 2, 'a', 'b', 0x83, 'c', 2, 'd', 'e', 0}));
}

TEST(Pack, LongRunsPackSmall) {
  // 1000 bytes: seven runs of 127 and one of 111.
  EXPECT_EQ(Pack(Bytes(1000, 0x80)).size(), 4u + 8 * 2 + 1);
}

}  // namespace
