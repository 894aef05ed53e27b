// Little-endian fields inside byte buffers. Reads past the end give zero and
// writes past the end are dropped, so callers never step outside a buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace le {

inline uint32_t U32(std::span<const uint8_t> b, size_t at) {
  uint32_t v = 0;
  for (size_t i = 0; i < 4; ++i) {
    if (at + i < b.size() && at + i >= at) v |= uint32_t(b[at + i]) << (8 * i);
  }
  return v;
}

inline uint16_t U16(std::span<const uint8_t> b, size_t at) {
  uint16_t v = 0;
  for (size_t i = 0; i < 2; ++i) {
    if (at + i < b.size() && at + i >= at) v = uint16_t(v | (b[at + i] << (8 * i)));
  }
  return v;
}

inline void PutU32(std::span<uint8_t> b, size_t at, uint32_t v) {
  for (size_t i = 0; i < 4; ++i) {
    if (at + i < b.size() && at + i >= at) b[at + i] = uint8_t(v >> (8 * i));
  }
}

inline void PutU16(std::span<uint8_t> b, size_t at, uint16_t v) {
  for (size_t i = 0; i < 2; ++i) {
    if (at + i < b.size() && at + i >= at) b[at + i] = uint8_t(v >> (8 * i));
  }
}

}  // namespace le
