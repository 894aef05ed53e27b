// Shift-JIS as the game's files hold it (code page 932) <-> UTF-8, from
// tables made at build time, the same on every target.
#pragma once

#include <string>
#include <string_view>

namespace plat {

// A character that does not convert becomes "?": each byte of Shift-JIS that
// starts no character (a lead byte cut off at the end included), each UTF-8
// character without a code, and each malformed or cut-short UTF-8 sequence
// as a whole; the tag characters (U+E0000 to U+E007F) are left out. Never
// throws but for memory.
std::string SjisToUtf8(std::string_view sjis);
std::string Utf8ToSjis(std::string_view utf8);

}  // namespace plat
