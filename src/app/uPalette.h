// The game's palette description for displays that draw through a palette:
// the colours of the member pictures on show followed by the interface
// colours. Laid out as the desktop's logical palette.
#pragma once

#include <array>
#include <cstdint>

#include "platform/Bitmap.h"

struct TPaletteEntry {
  uint8_t Red = 0, Green = 0, Blue = 0, Flags = 0;
};

constexpr uint16_t kPaletteVersion = 0x300;
constexpr int kInterfaceColorCount = 100;
constexpr int kMaxMemberColorCount = 128;
constexpr int kMaxPaletteEntries = kInterfaceColorCount + kMaxMemberColorCount;  // 228

struct TLogPalette {
  uint16_t Version = 0;  // 0 until first filled
  uint16_t Count = 0;
  std::array<TPaletteEntry, kMaxPaletteEntries> Entries{};
};

// A palette object holding the first Count entries of the description.
plat::PalettePtr MakePaletteObject(const TLogPalette& description);
