#include "platform/ShiftJis.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "platform/ShiftJisTable.h"
#include "platform/Utf8.h"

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

// The bytes one "?" stands for when the character at `at` does not convert:
// the longest start of a sequence, so a character cut short gives one "?".
size_t Utf8Skip(std::string_view in, size_t at) {
  const size_t length = Utf8SequenceLength(static_cast<unsigned char>(in[at]));
  size_t skipped = 1;
  while (skipped < length && at + skipped < in.size() &&
         (static_cast<unsigned char>(in[at + skipped]) & 0xC0) == 0x80) {
    ++skipped;
  }
  return skipped;
}

bool Dropped(uint32_t u) {
  for (size_t i = 0; i < cp932::kDroppedCount; ++i) {
    if (u >= cp932::kDropped[i].First && u <= cp932::kDropped[i].Last) return true;
  }
  return false;
}

std::optional<uint16_t> CodeOf(uint32_t u) {
  if (u > 0xFFFF) return std::nullopt;
  const cp932::FromUnicode* begin = cp932::kFromUnicode;
  const cp932::FromUnicode* end = begin + cp932::kFromUnicodeCount;
  const auto* found = std::lower_bound(
      begin, end, u, [](const cp932::FromUnicode& e, uint32_t key) { return e.Unicode < key; });
  if (found == end || found->Unicode != u) return std::nullopt;
  return found->Code;
}

}  // namespace

std::string SjisToUtf8(std::string_view sjis) {
  std::string out;
  out.reserve(sjis.size() * 3 / 2);
  for (size_t at = 0; at < sjis.size();) {
    const auto lead = static_cast<unsigned char>(sjis[at]);
    if (const uint8_t row = cp932::kLeadRow[lead]; row != 0 && at + 1 < sjis.size()) {
      const uint16_t u = cp932::kPairs[row - 1][static_cast<unsigned char>(sjis[at + 1])];
      if (u != cp932::kNone) {
        out += EncodeUtf8(u);
        at += 2;
        continue;
      }
    }
    // A lead byte whose trail makes no code is given up on its own; the
    // trail byte is read again as the start of the next character.
    if (const uint16_t u = cp932::kSingle[lead]; u != cp932::kNone) {
      out += EncodeUtf8(u);
    } else {
      out += '?';
    }
    ++at;
  }
  return out;
}

std::string Utf8ToSjis(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (size_t at = 0; at < utf8.size();) {
    size_t next = at;
    // A malformed sequence reads as U+FFFD, which has no code either.
    const uint32_t u = NextCodepoint(utf8, next);
    if (Dropped(u)) {
      at = next;
      continue;
    }
    const std::optional<uint16_t> code = CodeOf(u);
    if (!code) {
      out += '?';
      at += Utf8Skip(utf8, at);
      continue;
    }
    if (*code > 0xFF) out += char(*code >> 8);
    out += char(*code & 0xFF);
    at = next;
  }
  return out;
}

}  // namespace plat
