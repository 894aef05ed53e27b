// The run-length unpacker on arbitrary stored bytes, and the packer's round
// trip on the same bytes taken as a raw block.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "data/uPack.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> stored(data, size);
  // L comes from the input; a smaller destination must be respected too.
  std::vector<uint8_t> dest(std::min<uint32_t>(UnpackedSize(stored), 1u << 16));
  Unpack(dest, stored);

  const std::vector<uint8_t> packed = Pack(stored);
  std::vector<uint8_t> back(UnpackedSize(packed));
  Unpack(back, packed);
  if (!std::equal(back.begin(), back.end(), stored.begin(), stored.end())) abort();
  return 0;
}
