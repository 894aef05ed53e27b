// UTF-8 text cut where a buffer ends.
#include <gtest/gtest.h>

#include <string>

#include "platform/Utf8.h"

namespace {

TEST(WholeCharactersLength, LeavesOutOnlyALastCharacterCutShort) {
  // ダ is E3 83 80; the note ♪ is E2 99 AA; 🎵 is F0 9F 8E B5; é is C3 A9.
  const struct {
    const char* Label;
    std::string Text;
    size_t Whole;
  } cases[] = {
      {"nothing", "", 0},
      {"letters", "abc", 3},
      {"a whole three-byte character", "aダ", 4},
      {"two of its three bytes", "aダ\xE2\x99", 4},
      {"one of its three bytes", "a\xE3", 1},
      {"a whole four-byte character", "a\xF0\x9F\x8E\xB5", 5},
      {"three of its four bytes", "a\xF0\x9F\x8E", 1},
      {"a whole two-byte character", "\xC3\xA9", 2},
      {"one of its two bytes", "x\xC3", 1},
      // Malformed bytes are the converter's to replace, never held back.
      {"a stray continuation byte", "a\x80", 2},
      {"only continuation bytes", "\x80\x80\x80\x80", 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Label);
    EXPECT_EQ(plat::WholeCharactersLength(c.Text), c.Whole);
  }
}

}  // namespace
