// Character stepping in UTF-8 and Shift-JIS text, for the edit box, the
// wrapping of the help viewer, the accelerators of captions, the Shift-JIS
// converter and the Windows console's stream.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace plat {

// The code point at s[i], moving i past it. A malformed sequence gives
// U+FFFD and moves one byte, so any bytes can be walked without reading past
// the end.
uint32_t NextCodepoint(std::string_view s, size_t& i);
std::string EncodeUtf8(uint32_t cp);
// How much of the start of `s` ends in a whole character: all of it unless
// its last character is cut off short (as a buffer's end may cut it).
size_t WholeCharactersLength(std::string_view s);

// Length of the Shift-JIS character starting at s[i]: 2 for a lead byte that
// has its trail byte, otherwise 1.
size_t SjisCharLength(std::string_view s, size_t i);
// The start of the character before offset `at` (at > 0), found by walking
// from the start: a trail byte can look like a lead byte.
size_t SjisPrevious(std::string_view s, size_t at);

}  // namespace plat
