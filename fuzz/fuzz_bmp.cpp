// Feeds arbitrary bytes to the BMP reader: the header check must turn away
// whatever the system decoder could mishandle, and a picture that loads
// must have the size its header promised.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "platform/Bitmap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  const auto picture = plat::Bitmap::FromBmp(bytes);
  if (picture) {
    if (!plat::IsAcceptableBmp(bytes)) std::abort();
    // The header's width and height (negative for top-down rows).
    auto i32At = [&](size_t at) {
      return int32_t(uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 |
                     uint32_t(bytes[at + 2]) << 16 | uint32_t(bytes[at + 3]) << 24);
    };
    if (picture->Width() != i32At(18) || picture->Height() != std::llabs(int64_t(i32At(22)))) {
      std::abort();
    }
    if (picture->Pixels().size() != size_t(picture->Width()) * size_t(picture->Height())) {
      std::abort();
    }
    for (plat::Color c : picture->Pixels()) {
      if (c > 0xFFFFFF) std::abort();
    }
  }
  return 0;
}
