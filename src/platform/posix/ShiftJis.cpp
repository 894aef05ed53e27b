// Shift-JIS through the C library's converter (glibc's CP932).
#include <iconv.h>

#include <cerrno>
#include <optional>
#include <string>

#include "platform/Text.h"

namespace plat {

namespace {

// Length of the UTF-8 sequence that starts with `lead`; 1 for a byte that
// cannot start one.
size_t Utf8SequenceLength(unsigned char lead) {
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  return 1;
}

// The bytes of one unconvertible character of `in` starting at `at`.
using SkipFn = size_t (*)(std::string_view in, size_t at);

size_t SkipSjisByte(std::string_view, size_t) {
  return 1;
}

// A character that does not convert, or the longest start of one that is
// cut short, is skipped as a whole, so it gives a single "?".
size_t SkipUtf8Char(std::string_view in, size_t at) {
  const size_t length = Utf8SequenceLength(static_cast<unsigned char>(in[at]));
  size_t skipped = 1;
  while (skipped < length && at + skipped < in.size() &&
         (static_cast<unsigned char>(in[at + skipped]) & 0xC0) == 0x80) {
    ++skipped;
  }
  return skipped;
}

// Converts with iconv, writing "?" for every character that does not
// convert; nothing without the converter.
std::optional<std::string> Convert(std::string_view in, const char* to, const char* from,
                                   SkipFn skip) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string out;
  std::string buffer(in.size() * 4 + 16, '\0');
  size_t at = 0;
  while (at < in.size()) {
    char* inPtr = const_cast<char*>(in.data() + at);
    size_t inLeft = in.size() - at;
    char* outPtr = buffer.data();
    size_t outLeft = buffer.size();
    const size_t result = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    const int error = errno;
    out.append(buffer.data(), buffer.size() - outLeft);
    at = in.size() - inLeft;
    if (result != size_t(-1)) break;
    if (error == E2BIG) continue;  // the buffer was flushed; go on
    // EILSEQ or EINVAL (a character cut short at the end): replace it.
    out.push_back('?');
    at += skip(in, at);
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  iconv_close(cd);
  return out;
}

// What is left without the converter: every non-ASCII byte becomes "?".
std::string AsciiOnly(std::string_view in) {
  std::string out;
  for (char c : in) out.push_back(static_cast<unsigned char>(c) < 0x80 ? c : '?');
  return out;
}

}  // namespace

std::optional<std::string> TrySjisToUtf8(std::string_view sjis) {
  return Convert(sjis, "UTF-8", "CP932", SkipSjisByte);
}

std::optional<std::string> TryUtf8ToSjis(std::string_view utf8) {
  return Convert(utf8, "CP932", "UTF-8", SkipUtf8Char);
}

std::string SjisToUtf8(std::string_view sjis) {
  std::optional<std::string> text = TrySjisToUtf8(sjis);
  return text ? std::move(*text) : AsciiOnly(sjis);
}

std::string Utf8ToSjis(std::string_view utf8) {
  std::optional<std::string> text = TryUtf8ToSjis(utf8);
  return text ? std::move(*text) : AsciiOnly(utf8);
}

}  // namespace plat
