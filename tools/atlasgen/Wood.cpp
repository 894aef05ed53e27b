/*
 * Picks a palette entry for each pixel of a rectangle from its canvas position and the style
 * alone. FillWood adds several noise layers into one tone and rounds it to a ramp entry. Fbm
 * stacks octaves of ValueNoise, which blends four Rand01 lattice values, and Rand01 scales the
 * integer Hash. Nothing is kept between calls, and offsets on the seed give the layers different
 * patterns.
 */
#include "Wood.h"

#include <algorithm>
#include <cmath>

namespace atlasgen {

namespace {

uint32_t Hash(int x, int y, uint32_t seed) {
  uint32_t h = seed * 0x9E3779B1u ^ uint32_t(x) * 0x85EBCA6Bu ^ uint32_t(y) * 0xC2B2AE35u;
  h ^= h >> 16;
  h *= 0x7FEB352Du;
  h ^= h >> 15;
  h *= 0x846CA68Bu;
  h ^= h >> 16;
  return h;
}

float SmoothStep(float edge0, float edge1, float v) {
  const float t = std::clamp((v - edge0) / (edge1 - edge0), 0.0f, 1.0f);
  return t * t * (3 - 2 * t);
}

float ValueNoise(float x, float y, uint32_t seed) {
  const float fx = std::floor(x), fy = std::floor(y);
  const int ix = int(fx), iy = int(fy);
  const float tx = SmoothStep(0, 1, x - fx), ty = SmoothStep(0, 1, y - fy);
  const float top = Rand01(ix, iy, seed) * (1 - tx) + Rand01(ix + 1, iy, seed) * tx;
  const float bottom = Rand01(ix, iy + 1, seed) * (1 - tx) + Rand01(ix + 1, iy + 1, seed) * tx;
  return top * (1 - ty) + bottom * ty;
}

}  // namespace

float Rand01(int x, int y, uint32_t seed) {
  // Keeps the top 24 bits, as many as a float holds exactly, so the largest result is
  // 16777215/16777216 and cannot round up to 1.
  return float(Hash(x, y, seed) >> 8) / float(1u << 24);
}

float Fbm(float x, float y, uint32_t seed, int octaves) {
  float sum = 0, amplitude = 0.5f, norm = 0;
  for (int i = 0; i < octaves; ++i) {
    sum += ValueNoise(x, y, seed + uint32_t(i) * 101u) * amplitude;
    norm += amplitude;
    x *= 2.03f;
    y *= 2.03f;
    amplitude *= 0.5f;
  }
  // Dividing by the summed weights, 0.875 for three octaves, restores the range of one octave;
  // with no octaves this would be 0/0.
  return sum / norm;
}

void FillWood(Canvas& canvas, const plat::Rect& r, const WoodStyle& style) {
  const uint32_t s = style.Seed;
  for (int y = r.Top; y < r.Bottom; ++y) {
    for (int x = r.Left; x < r.Right; ++x) {
      const float fx = float(x), fy = float(y);
      // Rings wander slowly along the grain and wobble a little across it.
      const float warp = (Fbm(fx * 0.006f, fy * 0.03f, s, 3) - 0.5f) * 22 +
                         (Fbm(fx * 0.03f, fy * 0.1f, s + 7, 2) - 0.5f) * 3;
      const float ringPos = (fy + warp) / style.RingPeriod;
      const float ring = ringPos - std::floor(ringPos);
      // Dense late wood: a dark band with a soft leading and a sharp trailing edge.
      const float late = SmoothStep(0.55f, 0.88f, ring) * (1 - SmoothStep(0.9f, 1.0f, ring));
      const float fibre = ValueNoise(fx * 0.09f, fy * 0.85f, s + 13) - 0.5f;
      // The division gives three neighbouring pixels one value, so a pore is a short dash along
      // the grain.
      const float pore = Rand01(x / 3, y, s + 17) > 0.985f ? -0.18f : 0.0f;
      const float board = Fbm(fx * 0.006f, fy * 0.02f, s + 29, 2) - 0.5f;
      float tone = style.Light + board * 0.3f +
                   style.Contrast * (-late * 0.32f + fibre * 0.16f + pore + 0.1f);
      // A little ordered noise hides the steps between ramp entries.
      tone += (Rand01(x, y, s + 31) - 0.5f) / float(style.RampCount);
      // With 16 entries a tone of 0.55 gives 8.25, so step 8; the clamp catches tones outside 0 to
      // 1.
      const int step =
          std::clamp(int(std::lround(tone * float(style.RampCount - 1))), 0, style.RampCount - 1);
      canvas.Set(x, y, uint8_t(style.RampFirst + step));
    }
  }
}

}  // namespace atlasgen
