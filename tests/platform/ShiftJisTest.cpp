// Shift-JIS (code page 932) <-> UTF-8 through the game's own tables.
#include <gtest/gtest.h>

#include <string>

#include "platform/ShiftJis.h"

namespace plat {
namespace {

struct SjisCase {
  std::string utf8, sjis;
};

class SjisRoundTrip : public testing::TestWithParam<SjisCase> {};

TEST_P(SjisRoundTrip, ConvertsBothWays) {
  EXPECT_EQ(Utf8ToSjis(GetParam().utf8), GetParam().sjis);
  EXPECT_EQ(SjisToUtf8(GetParam().sjis), GetParam().utf8);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SjisRoundTrip,
    testing::Values(SjisCase{"ぺるもら", "\x82\xd8\x82\xe9\x82\xe0\x82\xe7"},
                    SjisCase{"ｷｬﾝｾﾙ", "\xb7\xac\xdd\xbe\xd9"},  // half-width katakana
                    SjisCase{"十傑入りしました。",
                             "\x8f\x5c\x8c\x86\x93\xfc\x82\xe8\x82\xb5"
                             "\x82\xdc\x82\xb5\x82\xbd\x81\x42"},
                    SjisCase{"ABC 123&", "ABC 123&"}, SjisCase{"", ""},
                    // Windows' readings, where plain Shift-JIS differs: the
                    // wave dash and the backslash are the full-width forms.
                    SjisCase{"\uff5e", "\x81\x60"}, SjisCase{"\uff3c", "\x81\x5f"},
                    SjisCase{"\u2225", "\x81\x61"},
                    SjisCase{"\u2460", "\x87\x40"},    // ①, NEC's row 13
                    SjisCase{"\u2170", "\xfa\x40"},    // ⅰ, IBM's extension
                    SjisCase{"\u9ed1", "\xfc\x4b"}));  // 黑, the last code

// Several codes give one character; back to Shift-JIS it takes the one
// Windows (and glibc) chooses.
struct OneWayCase {
  std::string sjis, utf8, back;
};

class SjisSharedCharacter : public testing::TestWithParam<OneWayCase> {};

TEST_P(SjisSharedCharacter, ComesBackAsTheChosenCode) {
  EXPECT_EQ(SjisToUtf8(GetParam().sjis), GetParam().utf8);
  EXPECT_EQ(Utf8ToSjis(GetParam().utf8), GetParam().back);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SjisSharedCharacter,
    testing::Values(OneWayCase{"\x87\x9a", "\u2235", "\x81\xe6"},  // ∵ NEC -> JIS row 2
                    OneWayCase{"\xfa\x5b", "\u2235", "\x81\xe6"},  // ∵ IBM -> JIS row 2
                    OneWayCase{"\xee\xf9", "\uffe2", "\x81\xca"},  // ¬ NEC-selected IBM
                    OneWayCase{"\xfa\x4a", "\u2160", "\x87\x54"},  // Ⅰ IBM -> NEC
                    OneWayCase{"\xee\xef", "\u2170", "\xfa\x40"}));

struct OneWayIn {
  std::string utf8, sjis;
};

class Utf8OneWay : public testing::TestWithParam<OneWayIn> {};

// Characters no code reads as, which still have a code to be written as.
TEST_P(Utf8OneWay, TakesTheNearestCode) {
  EXPECT_EQ(Utf8ToSjis(GetParam().utf8), GetParam().sjis);
}

INSTANTIATE_TEST_SUITE_P(Cases, Utf8OneWay,
                         testing::Values(OneWayIn{"\u301c", "\x81\x60"},  // 〜, the JIS wave dash
                                         OneWayIn{"\u00a5", "\x5c"},      // ¥
                                         OneWayIn{"\u203e", "\x7e"},      // ‾
                                         // A tag character is written as nothing.
                                         OneWayIn{"A\U000E0041B", "AB"}));

struct BadBytesCase {
  std::string in, out;
};

class SjisInvalidBytes : public testing::TestWithParam<BadBytesCase> {};

TEST_P(SjisInvalidBytes, BecomeQuestionMarks) {
  EXPECT_EQ(SjisToUtf8(GetParam().in), GetParam().out);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SjisInvalidBytes,
    testing::Values(BadBytesCase{"\x82", "?"},                // lead byte at the end
                    BadBytesCase{"\x82\xa0\x82", "\u3042?"},  // cut after a character
                    BadBytesCase{"A\x82 B", "A? B"},          // bad trail byte
                    BadBytesCase{"\x82\xfa\x40", "?\u2170"},  // the trail starts the next one
                    BadBytesCase{"\xff\x80", "??"}, BadBytesCase{"\xa0\xfd\xfe", "???"},
                    BadBytesCase{"\x82\xa0\xa0", "あ?"},
                    BadBytesCase{"\x85\x40", "?@"},  // a row without characters
                    BadBytesCase{std::string("a\0b", 3), std::string("a\0b", 3)}));

class Utf8InvalidBytes : public testing::TestWithParam<BadBytesCase> {};

TEST_P(Utf8InvalidBytes, BecomeOneQuestionMarkEach) {
  EXPECT_EQ(Utf8ToSjis(GetParam().in), GetParam().out);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8InvalidBytes,
    testing::Values(BadBytesCase{"\xc3", "?"}, BadBytesCase{"\xe3\x81", "?"},  // cut short
                    BadBytesCase{"a\x80z", "a?z"},                             // stray continuation
                    BadBytesCase{"caf\xc3\xa9", "caf?"},      // é has no Shift-JIS
                    BadBytesCase{"\xf0\x9f\x98\x80!", "?!"},  // nor has an emoji
                    BadBytesCase{"\xc0\xb1", "??"},           // overlong "1"
                    BadBytesCase{"\xe0\x80\xb1", "?"},        // overlong, three bytes
                    BadBytesCase{"\xed\xa0\x80", "?"},        // a surrogate
                    BadBytesCase{"\xf4\x90\x80\x80", "?"},    // past U+10FFFF
                    BadBytesCase{"\xe3\x41", "?A"},           // continuation missing
                    BadBytesCase{"\xe3\x81\x82\xff\xe3\x81\x82", "\x82\xa0?\x82\xa0"}));

TEST(Sjis, EveryByteValueConvertsWithoutHanging) {
  std::string all;
  for (int i = 0; i < 256; ++i) all.push_back(char(i));
  for (int repeat = 0; repeat < 4; ++repeat) all += all;
  const std::string utf8 = SjisToUtf8(all);
  EXPECT_FALSE(utf8.empty());
  EXPECT_FALSE(Utf8ToSjis(all).empty());
  // What came out is valid UTF-8, so it converts back without loss of length.
  EXPECT_EQ(SjisToUtf8(Utf8ToSjis(utf8)), utf8);
}

}  // namespace
}  // namespace plat
