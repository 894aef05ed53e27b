// Procedural wood: growth rings bent by smooth noise, fibres along the
// grain and a slow change of tone across the board, all from a fixed seed.
#pragma once

#include <cstdint>

#include "Canvas.h"

namespace atlasgen {

struct WoodStyle {
  int RampFirst;         // first palette entry of a dark-to-light ramp
  int RampCount;         // its length
  float Light = 0.55f;   // mean brightness, 0 (darkest entry) to 1
  float Contrast = 1;    // how strongly rings and fibres show
  float RingPeriod = 9;  // pixels between growth rings
  uint32_t Seed = 1;
};

// Fills r with wood whose grain runs from left to right. The texture is a
// function of the canvas position, so neighbouring fills with one style
// join without a seam.
void FillWood(Canvas& canvas, const plat::Rect& r, const WoodStyle& style);

// Smooth value noise in [0, 1), summed over `octaves` octaves.
float Fbm(float x, float y, uint32_t seed, int octaves);
// A fixed pseudo-random value in [0, 1) for one lattice point.
float Rand01(int x, int y, uint32_t seed);

}  // namespace atlasgen
