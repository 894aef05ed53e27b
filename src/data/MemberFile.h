// The member file's records as they lie in the file (little-endian, packed).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

constexpr size_t kMemberFileHeaderSize = 2162;
constexpr size_t kBlockEntrySize = 8;
constexpr size_t kActionEntrySize = 53;
constexpr size_t kMemberHeaderSize = 1062;
constexpr size_t kKeyframeSize = 6;
constexpr int kLayerCount = 4;
constexpr int kActionCount = 18;
constexpr int kSharedSoundCount = 4;
constexpr int kCaptionCapacity = 38;
constexpr uint16_t kMemberFileVersion = 4;

struct TBlockEntry {
  uint32_t Offset = 0;
  int32_t Size = 0;  // 0 absent; high bit set: packed, stored size Size & 0x7FFFFFFF
};

struct TActionEntry {
  TBlockEntry SoundEntry;
  uint32_t KeyframeOffset = 0;
  uint16_t KeyframeCount = 0;
  std::array<uint8_t, 39> Caption{};  // length byte, then Shift-JIS bytes
};

struct TMemberHeader {
  int32_t Reserved = 0;
  std::array<int32_t, kLayerCount> LayerX{}, LayerY{}, LayerWidth{}, LayerHeight{};
  std::array<TBlockEntry, kLayerCount> StripEntries{};
  TBlockEntry BackdropEntry;
  std::array<TActionEntry, kActionCount> ActionEntries{};
};

struct TMemberFileHeader {
  std::array<char, 4> Magic{};
  uint16_t Version = 0;
  std::array<TBlockEntry, kSharedSoundCount> SharedSoundEntries{};
  std::array<TMemberHeader, 2> MemberHeaders{};
};

// Reads a header from its 2162 bytes; bytes past the span read as zero.
TMemberFileHeader ParseMemberFileHeader(std::span<const uint8_t> bytes);
// The 2162 bytes of a header (the writer's side: pmdtool, fixtures).
std::array<uint8_t, kMemberFileHeaderSize> SerializeMemberFileHeader(const TMemberFileHeader& h);

bool HasMemberFileMagic(const TMemberFileHeader& h);  // exactly "LXPM"
