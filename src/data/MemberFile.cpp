/*
 * Converts the member file header between its packed bytes and TMemberFileHeader. WalkHeader names
 * the fields once, and the reader or writer passed to it decides whether each is filled from bytes
 * or appended to them. Nothing stores field positions, so the order of the calls is the layout.
 * Magic and version are carried over unchecked; LightLoad and FullLoad test them on the parsed
 * result.
 */
#include "data/MemberFile.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "data/ByteOrder.h"

namespace {

// Walks the header's fields in file order. One walk serves both directions,
// so the reader and the writer cannot disagree about the layout.
class HeaderReader {
 public:
  explicit HeaderReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  void U16(uint16_t& v) {
    v = le::U16(bytes_, at_);
    at_ += 2;
  }
  void U32(uint32_t& v) {
    v = le::U32(bytes_, at_);
    at_ += 4;
  }
  void I32(int32_t& v) {
    // A packed block's size has its high bit set, so it becomes a negative int32_t here with the
    // same bits.
    v = int32_t(le::U32(bytes_, at_));
    at_ += 4;
  }
  template <size_t N, class T>
  void Raw(std::array<T, N>& a) {
    static_assert(sizeof(T) == 1);
    for (auto& c : a) {
      // The position advances past the end too, so a short span zeroes the remaining characters
      // without shifting later fields.
      c = T(at_ < bytes_.size() ? bytes_[at_] : 0);
      ++at_;
    }
  }

 private:
  std::span<const uint8_t> bytes_;
  size_t at_ = 0;
};

// Appends, so the header's size comes out of the walk itself.
class HeaderWriter {
 public:
  void U16(const uint16_t& v) { Put(v, 2); }
  void U32(const uint32_t& v) { Put(v, 4); }
  void I32(const int32_t& v) { Put(uint32_t(v), 4); }
  template <size_t N, class T>
  void Raw(const std::array<T, N>& a) {
    static_assert(sizeof(T) == 1);
    for (auto c : a) bytes_.push_back(uint8_t(c));
  }
  const std::vector<uint8_t>& Bytes() const { return bytes_; }

 private:
  void Put(uint32_t v, int n) {
    // Low byte first: version 4 goes out as 04 00.
    for (int i = 0; i < n; ++i) bytes_.push_back(uint8_t(v >> (8 * i)));
  }
  std::vector<uint8_t> bytes_;
};

// Entry is deduced const when writing and mutable when reading.
template <class IO, class Entry>
void WalkEntry(IO& io, Entry& e) {
  io.U32(e.Offset);
  io.I32(e.Size);
}

template <class IO, class Header>
void WalkHeader(IO& io, Header& h) {
  io.Raw(h.Magic);
  io.U16(h.Version);
  for (auto& e : h.SharedSoundEntries) WalkEntry(io, e);
  // Each member takes 4 + 64 + 32 + 8 + 18 * 53 = 1062 bytes, so the two start at bytes 38 and
  // 1100.
  for (auto& m : h.MemberHeaders) {
    io.I32(m.Reserved);
    // Placement is grouped by coordinate, not by layer.
    for (auto* field : {&m.LayerX, &m.LayerY, &m.LayerWidth, &m.LayerHeight}) {
      for (auto& v : *field) io.I32(v);
    }
    for (auto& e : m.StripEntries) WalkEntry(io, e);
    WalkEntry(io, m.BackdropEntry);
    for (auto& a : m.ActionEntries) {
      WalkEntry(io, a.SoundEntry);
      io.U32(a.KeyframeOffset);
      io.U16(a.KeyframeCount);
      io.Raw(a.Caption);
    }
  }
}

}  // namespace

TMemberFileHeader ParseMemberFileHeader(std::span<const uint8_t> bytes) {
  TMemberFileHeader h;
  HeaderReader reader(bytes);
  WalkHeader(reader, h);
  return h;
}

std::array<uint8_t, kMemberFileHeaderSize> SerializeMemberFileHeader(const TMemberFileHeader& h) {
  HeaderWriter writer;
  WalkHeader(writer, h);
  std::array<uint8_t, kMemberFileHeaderSize> bytes{};
  // The walk yields 38 + 2 * 1062 = 2162 bytes, an exact fit; the minimum keeps the copy in bounds
  // should layout and constant ever differ.
  std::copy_n(writer.Bytes().begin(), std::min(bytes.size(), writer.Bytes().size()), bytes.begin());
  return bytes;
}

bool HasMemberFileMagic(const TMemberFileHeader& h) {
  return std::memcmp(h.Magic.data(), "LXPM", 4) == 0;
}
