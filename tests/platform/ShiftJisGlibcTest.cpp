// The game's Shift-JIS tables against glibc's CP932 converter, which they are
// made from: every byte string of one and two bytes, every character, and
// malformed UTF-8, with "?" where glibc refuses, as the game has always
// written. Only a native build has glibc's converter to compare with.
#include <gtest/gtest.h>
#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/ShiftJis.h"
#include "platform/Utf8.h"

namespace plat {
namespace {

size_t Utf8Length(unsigned char lead) {
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  return 1;
}

// glibc's answer: what it converts, and a "?" for each byte of Shift-JIS or
// each whole (or cut-short) UTF-8 sequence it refuses.
class Glibc {
 public:
  Glibc(const char* to, const char* from, bool fromUtf8)
      : cd_(iconv_open(to, from)), fromUtf8_(fromUtf8) {}
  ~Glibc() {
    if (Usable()) iconv_close(cd_);
  }
  Glibc(const Glibc&) = delete;
  Glibc& operator=(const Glibc&) = delete;

  bool Usable() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  std::string Convert(const std::string& in) {
    std::string out;
    size_t at = 0;
    while (at < in.size()) {
      iconv(cd_, nullptr, nullptr, nullptr, nullptr);
      char buffer[64];
      char* inPtr = const_cast<char*>(in.data() + at);
      size_t inLeft = in.size() - at;
      char* outPtr = buffer;
      size_t outLeft = sizeof buffer;
      const size_t result = iconv(cd_, &inPtr, &inLeft, &outPtr, &outLeft);
      const int error = errno;
      out.append(buffer, sizeof buffer - outLeft);
      at = in.size() - inLeft;
      if (result != size_t(-1)) break;
      if (error == E2BIG) continue;
      out += '?';
      at += fromUtf8_ ? Skip(in, at) : 1;
    }
    return out;
  }

 private:
  static size_t Skip(const std::string& in, size_t at) {
    const size_t length = Utf8Length(static_cast<unsigned char>(in[at]));
    size_t skipped = 1;
    while (skipped < length && at + skipped < in.size() &&
           (static_cast<unsigned char>(in[at + skipped]) & 0xC0) == 0x80) {
      ++skipped;
    }
    return skipped;
  }

  iconv_t cd_;
  bool fromUtf8_;
};

std::string Hex(const std::string& bytes) {
  std::string text;
  for (unsigned char c : bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    text += {kDigits[c >> 4], kDigits[c & 15], ' '};
  }
  return text;
}

// Compares every input, and names the first few that differ.
template <typename Ours>
void ExpectSame(const std::vector<std::string>& inputs, Glibc& glibc, Ours ours) {
  ASSERT_TRUE(glibc.Usable()) << "glibc's CP932 converter is missing";
  size_t differ = 0;
  std::string examples;
  for (const std::string& in : inputs) {
    const std::string want = glibc.Convert(in), got = ours(in);
    if (want == got) continue;
    if (++differ <= 10) {
      examples += Hex(in) + "-> glibc " + Hex(want) + "/ ours " + Hex(got) + "\n";
    }
  }
  EXPECT_EQ(differ, 0u) << "of " << inputs.size() << ", e.g.\n" << examples;
}

TEST(ShiftJisAgreesWithGlibc, OnEveryStringOfOneOrTwoBytes) {
  std::vector<std::string> inputs;
  for (int a = 0; a < 256; ++a) {
    inputs.push_back(std::string(1, char(a)));
    for (int b = 0; b < 256; ++b) inputs.push_back({char(a), char(b)});
  }
  Glibc toUtf8("UTF-8", "CP932", false);
  ExpectSame(inputs, toUtf8, [](const std::string& s) { return SjisToUtf8(s); });
  Glibc toSjis("CP932", "UTF-8", true);
  ExpectSame(inputs, toSjis, [](const std::string& s) { return Utf8ToSjis(s); });
}

TEST(ShiftJisAgreesWithGlibc, OnEveryCharacterWholeAndCutShort) {
  std::vector<std::string> inputs;
  for (uint32_t u = 0; u <= 0x10FFFF; ++u) {
    if (u >= 0xD800 && u <= 0xDFFF) continue;
    const std::string utf8 = EncodeUtf8(u);
    inputs.push_back(utf8);
    if (utf8.size() > 2) inputs.push_back(utf8.substr(0, utf8.size() - 1) + "A");
  }
  Glibc toSjis("CP932", "UTF-8", true);
  ExpectSame(inputs, toSjis, [](const std::string& s) { return Utf8ToSjis(s); });
}

// Overlong forms, surrogates and values past U+10FFFF are three or four
// bytes that look like a character.
TEST(ShiftJisAgreesWithGlibc, OnMalformedLongSequences) {
  std::vector<std::string> inputs;
  for (int lead = 0xE0; lead <= 0xF4; ++lead) {
    for (int second = 0x80; second <= 0xBF; ++second) {
      for (int third = 0; third < 256; ++third) {
        inputs.push_back({char(lead), char(second), char(third)});
        if (lead >= 0xF0) inputs.push_back({char(lead), char(second), char(third), char(0x80)});
      }
    }
  }
  Glibc toSjis("CP932", "UTF-8", true);
  ExpectSame(inputs, toSjis, [](const std::string& s) { return Utf8ToSjis(s); });
}

}  // namespace
}  // namespace plat
