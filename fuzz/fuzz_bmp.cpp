// Feeds arbitrary bytes to the BMP reader: the header check must turn away
// whatever the system decoder could mishandle (run-length streams that end
// early or run past the picture included), and a picture that loads must
// have the size its header promised.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "data/MemberData.h"
#include "platform/Bitmap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  // A run-length stream may declare a large picture in a few bytes; the
  // loader refuses pictures over its limit before they are decoded, so
  // larger ones are no input the game decodes.
  if (plat::BmpPixelCount(bytes) > kMaxPicturePixels) return 0;
  const auto picture = plat::Bitmap::FromBmp(bytes);
  if (picture) {
    if (!plat::IsAcceptableBmp(bytes)) std::abort();
    auto u16At = [&](size_t at) { return int64_t(bytes[at] | bytes[at + 1] << 8); };
    auto i32At = [&](size_t at) {
      return int64_t(int32_t(uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 |
                             uint32_t(bytes[at + 2]) << 16 | uint32_t(bytes[at + 3]) << 24));
    };
    // The oldest (12-byte) header has 16-bit sizes; the others 32-bit ones,
    // the height negative for top-down rows.
    const bool core = i32At(14) == 12;
    const int64_t width = core ? u16At(18) : i32At(18);
    const int64_t height = core ? u16At(20) : std::llabs(i32At(22));
    if (picture->Width() != width || picture->Height() != height) std::abort();
    if (plat::BmpPixelCount(bytes) != width * height) std::abort();
    if (picture->Pixels().size() != size_t(picture->Width()) * size_t(picture->Height())) {
      std::abort();
    }
    for (plat::Color c : picture->Pixels()) {
      if (c > 0xFFFFFF) std::abort();
    }
    // The colour table lies inside the bytes.
    const auto table = plat::FindBmpColorTable(bytes);
    if (!table || table->Offset + size_t(table->Entries) * table->EntrySize > size) std::abort();
  }
  return 0;
}
