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

// Entries with a role of their own.
namespace plt {
constexpr int kKey = 0;  // a cold violet the wood never uses
constexpr int kWhite = 1;
// Wood ramps, each from dark to light: the dark teak of the window's frame,
// the pale maple of the boards and panels, the amber of the beat buttons.
constexpr int kTeakFirst = 2, kTeakCount = 32;
constexpr int kMapleFirst = 34, kMapleCount = 23;
constexpr int kGaugeUnlit = 57;
constexpr int kAmberFirst = 58, kAmberCount = 16;
constexpr int kDeepShadow = 74;
constexpr int kShadow = 75;
constexpr int kHighlight = 76;
constexpr int kSoftHighlight = 77;
constexpr int kGaugeEdgeDark = 78;
constexpr int kGaugeEdgeLight = 79;
constexpr int kHeadingInk = 80;
constexpr int kGroove = 81;
constexpr int kGaugeYellow = 82;
constexpr int kGaugeGreen = 83;
constexpr int kGaugeRed = 84;
// The title logo: its outline, greens from light to dark, its rim and
// shadow, and the gold of its notes.
constexpr int kLogoCream = 85;
constexpr int kLogoPale = 86;
constexpr int kLogoGreenFirst = 87, kLogoGreenCount = 5;
constexpr int kLogoRim = 92;
constexpr int kLogoShadow = 93;
constexpr int kGold = 94;
constexpr int kLogoDark = 95;
constexpr int kLogoGreen = 96;
constexpr int kGoldLight = 97;
constexpr int kGoldDark = 98;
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
