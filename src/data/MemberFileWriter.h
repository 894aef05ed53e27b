// Writes member files: the header at offset 0, blocks and keyframe records
// after it. The game never writes one; pmdtool and the test fixtures do.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "data/MemberData.h"
#include "data/MemberFile.h"

enum class TBlockPacking {
  Raw,         // stored as it is
  Packed,      // always run-length packed
  WhenSmaller  // packed only when that makes it smaller
};

class TMemberFileWriter {
 public:
  TMemberFileWriter();

  // Magic "LXPM" and version 4 to begin with; layer places and captions are
  // filled in by the caller, block entries through the methods below.
  TMemberFileHeader Header;

  // Appends a block and returns its entry; an empty block gives the absent
  // entry. Throws std::length_error when the file would outgrow its offsets.
  TBlockEntry AddBlock(std::span<const uint8_t> raw, TBlockPacking packing);
  // Appends the action's keyframe records and points its entry at them.
  void AddKeyframes(TActionEntry& e, std::span<const TKeyframe> keys);

  std::vector<uint8_t> Bytes() const;

 private:
  uint32_t Append(std::span<const uint8_t> bytes);
  std::vector<uint8_t> body_;  // everything after the header
};

// Where layer i of a member is drawn and the size of its cells (stored
// grouped by coordinate).
void SetLayerPlace(TMemberHeader& h, int i, int32_t x, int32_t y, int32_t width, int32_t height);

// Stores Shift-JIS text as the entry's short string. The length byte keeps
// the real length (up to 255) while only 38 bytes fit, as a careless writer
// would; readers cut it to 38.
void SetCaption(TActionEntry& e, std::string_view sjis);
