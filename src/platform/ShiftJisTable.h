// The CP932 tables, written at build time by tools/cp932gen from glibc's
// converter; only ShiftJis.cpp reads them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace plat::cp932 {

// A Unicode value no code maps to (U+FFFF is not a character).
inline constexpr uint16_t kNone = 0xFFFF;

// The character of each byte on its own.
extern const uint16_t kSingle[256];
// For a byte that starts two-byte codes, 1 + its row in kPairs; else 0.
extern const uint8_t kLeadRow[256];
// The character of each lead byte's row and trail byte.
extern const uint16_t kPairs[][256];

// What UTF-8 to CP932 gives for each character that converts, sorted by
// Unicode: a byte (up to 0xFF) or lead << 8 | trail.
struct FromUnicode {
  uint16_t Unicode;
  uint16_t Code;
};
extern const FromUnicode kFromUnicode[];
extern const size_t kFromUnicodeCount;

// Characters UTF-8 to CP932 writes as nothing (the tag characters), as
// ranges from first to last.
struct Range {
  uint32_t First, Last;
};
extern const Range kDropped[];
extern const size_t kDroppedCount;

}  // namespace plat::cp932
