/*
 * Builds a member file in memory. Blocks and keyframe records gather in body_ in the order of the
 * calls, and every entry made for them holds an offset from the start of the file. Bytes()
 * serializes Header as it stands at that moment, so the caller must have put all entries into it
 * first.
 */
#include "data/MemberFileWriter.h"

#include <algorithm>
#include <stdexcept>

#include "data/ByteOrder.h"
#include "data/uPack.h"

TMemberFileWriter::TMemberFileWriter() {
  Header.Magic = {'L', 'X', 'P', 'M'};
  Header.Version = kMemberFileVersion;
}

uint32_t TMemberFileWriter::Append(std::span<const uint8_t> bytes) {
  // The header comes first in the file, so the first block lands at 2162; 64 bits keep the sum
  // below from wrapping.
  const uint64_t offset = kMemberFileHeaderSize + uint64_t(body_.size());
  if (offset + bytes.size() > UINT32_MAX) throw std::length_error("member file above 4 GiB");
  body_.insert(body_.end(), bytes.begin(), bytes.end());
  return uint32_t(offset);
}

TBlockEntry TMemberFileWriter::AddBlock(std::span<const uint8_t> raw, TBlockPacking packing) {
  if (raw.empty()) return {};
  if (raw.size() > size_t(kMaxBlockSize)) throw std::length_error("block too large");
  if (packing != TBlockPacking::Raw) {
    std::vector<uint8_t> packed = Pack(raw);
    // Packed keeps the result even when it grew, while WhenSmaller falls through to raw on a tie.
    // Ten equal bytes pack to 4 + 2 + 1 = 7 and get the size 0x80000007.
    if (packing == TBlockPacking::Packed || packed.size() < raw.size()) {
      const uint32_t offset = Append(packed);
      return {offset, int32_t(uint32_t(packed.size()) | 0x80000000u)};
    }
  }
  const uint32_t offset = Append(raw);
  return {offset, int32_t(raw.size())};
}

// Times must rise strictly from key to key, or LoadAction refuses the file.
void TMemberFileWriter::AddKeyframes(TActionEntry& e, std::span<const TKeyframe> keys) {
  if (keys.size() > UINT16_MAX) throw std::length_error("more than 65535 keyframes");
  e.KeyframeCount = uint16_t(keys.size());
  e.KeyframeOffset = 0;
  if (keys.empty()) return;
  std::vector<uint8_t> records(keys.size() * kKeyframeSize);
  for (size_t i = 0; i < keys.size(); ++i) {
    uint8_t* r = records.data() + i * kKeyframeSize;
    le::PutU16({r, kKeyframeSize}, 0, keys[i].Time);
    // One byte per layer, read back as int8_t: a cell of -1 is stored as 0xFF.
    for (int c = 0; c < kLayerCount; ++c) r[2 + c] = uint8_t(keys[i].Cells[c]);
  }
  e.KeyframeOffset = Append(records);
}

std::vector<uint8_t> TMemberFileWriter::Bytes() const {
  const auto header = SerializeMemberFileHeader(Header);
  std::vector<uint8_t> file(header.size() + body_.size());
  std::copy(header.begin(), header.end(), file.begin());
  std::copy(body_.begin(), body_.end(), file.begin() + ptrdiff_t(header.size()));
  return file;
}

// The index i is used unchecked and must be 0 to 3.
void SetLayerPlace(TMemberHeader& h, int i, int32_t x, int32_t y, int32_t width, int32_t height) {
  h.LayerX[i] = x;
  h.LayerY[i] = y;
  h.LayerWidth[i] = width;
  h.LayerHeight[i] = height;
}

void SetCaption(TActionEntry& e, std::string_view sjis) {
  // Clears what a longer earlier caption would leave behind the new text.
  e.Caption.fill(0);
  e.Caption[0] = uint8_t(std::min<size_t>(sjis.size(), 255));
  std::copy_n(sjis.begin(), std::min<size_t>(sjis.size(), kCaptionCapacity), e.Caption.begin() + 1);
}
