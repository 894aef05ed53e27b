// The fixed interface colours: the first 100 entries of the background
// atlas's colour table, and the only colours the atlas uses.
#pragma once

#include <array>
#include <cstdint>

#include "platform/Bitmap.h"

struct TPltColor {
  uint8_t Red, Green, Blue;
};

extern const std::array<TPltColor, 100> PltData;

// Entries with a role of their own; the rest are wood, frame and logo tones.
namespace plt {
constexpr int kKey = 0;  // a cold violet the wood never uses
constexpr int kWhite = 1;
constexpr int kGaugeUnlit = 57;
constexpr int kGaugeYellow = 82;
constexpr int kGaugeGreen = 83;
constexpr int kGaugeRed = 84;
constexpr int kLogoDark = 95;
constexpr int kLogoGreen = 96;
constexpr int kBlack = 99;
}  // namespace plt

inline plat::Color PltColor(int index) {
  const TPltColor& c = PltData.at(static_cast<size_t>(index));
  return plat::Rgb(c.Red, c.Green, c.Blue);
}

// Colours the interface draws words in; they are never part of the atlas.
constexpr plat::Color kBlueInk = plat::Rgb(0, 0, 255);
constexpr plat::Color kNavyInk = plat::Rgb(0, 0, 128);
constexpr plat::Color kRedInk = plat::Rgb(255, 0, 0);
