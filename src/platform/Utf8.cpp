/*
 * Decodes and encodes UTF-8 one code point at a time, and steps through Shift-JIS by whole
 * characters. Decoder and encoder agree on what is not text: surrogates and values above U+10FFFF
 * become U+FFFD. The functions keep no state; the caller holds the offset.
 */
#include "platform/Utf8.h"

namespace plat {

uint32_t NextCodepoint(std::string_view s, size_t& i) {
  const auto byte = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
  const uint8_t b0 = byte(i);
  int length = 0;
  uint32_t cp = 0;
  if (b0 < 0x80) {
    ++i;
    return b0;
  } else if ((b0 & 0xE0) == 0xC0) {
    length = 2;
    cp = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    length = 3;
    cp = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    length = 4;
    cp = b0 & 0x07;
  } else {
    ++i;
    return 0xFFFD;
  }
  // Tested before any continuation byte is read, so the loop below stays inside s.
  if (i + length > s.size()) {
    ++i;
    return 0xFFFD;
  }
  for (int k = 1; k < length; ++k) {
    const uint8_t b = byte(i + k);
    if ((b & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  // Overlong forms, surrogates and values past the last plane are not text.
  static constexpr uint32_t kMinimum[5] = {0, 0, 0x80, 0x800, 0x10000};
  // C0 80 decodes to 0, below the two-byte minimum of 0x80, and is refused. Only its first byte is
  // passed, so 80 is read next and gives a second U+FFFD.
  if (cp < kMinimum[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++i;
    return 0xFFFD;
  }
  i += length;
  return cp;
}

size_t WholeCharactersLength(std::string_view s) {
  // Three bytes back are enough, as a character of at most four bytes that is cut short has at
  // most three left.
  for (size_t back = 1; back <= 3 && back <= s.size(); ++back) {
    const auto b = static_cast<uint8_t>(s[s.size() - back]);
    if ((b & 0xC0) == 0x80) continue;  // a continuation byte
    const size_t length = (b & 0xE0) == 0xC0   ? 2
                          : (b & 0xF0) == 0xE0 ? 3
                          : (b & 0xF8) == 0xF0 ? 4
                                               : 1;
    // A final E3 81 has back 2 and length 3, so both bytes are left off; E3 81 82 has back 3 and
    // is kept.
    return length > back ? s.size() - back : s.size();
  }
  return s.size();
}

std::string EncodeUtf8(uint32_t cp) {
  std::string out;
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  if (cp < 0x80) {
    out += char(cp);
  } else if (cp < 0x800) {
    out += char(0xC0 | (cp >> 6));
    out += char(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += char(0xE0 | (cp >> 12));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  } else {
    out += char(0xF0 | (cp >> 18));
    out += char(0x80 | ((cp >> 12) & 0x3F));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  }
  return out;
}

size_t SjisCharLength(std::string_view s, size_t i) {
  const uint8_t b = static_cast<uint8_t>(s[i]);
  const bool lead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
  return lead && i + 1 < s.size() ? 2 : 1;
}

size_t SjisPrevious(std::string_view s, size_t at) {
  size_t i = 0, previous = 0;
  // For bytes 83 5C 41 and at = 3, i goes 0, 2, 3 and the result is 2. An offset inside a
  // character gives that character's own start.
  while (i < at && i < s.size()) {
    previous = i;
    i += SjisCharLength(s, i);
  }
  return previous;
}

}  // namespace plat
