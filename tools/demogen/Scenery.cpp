/*
 * Paints the 304 by 304 picture behind one member from back to front, the sky first and the
 * details of the ground last, with later fills covering earlier ones. DrawScene fills the view,
 * seeds one generator and hands both to the painter for the pair's scene, which checks that the
 * description holds enough colours before it draws. The scattered details take their places from
 * that one generator, so adding, dropping or reordering a draw moves whatever is drawn from it
 * afterwards.
 */
#include "Scenery.h"

#include <cmath>

#include "Layout.h"
#include "Random.h"
#include "Shapes.h"

namespace demogen {

namespace {

using plat::Bitmap;
using plat::Color;

constexpr int kHorizon = 212;  // where the ground meets the sky

// The painters index Land and Decor without bounds checks, so each calls this first with the
// counts it uses.
void Require(const PairSource& pair, size_t land, size_t decor, const char* scene) {
  if (pair.Land.size() < land || pair.Decor.size() < decor) {
    throw SourceError(pair.File + ": the " + scene + " scene needs " + std::to_string(land) +
                      " land and " + std::to_string(decor) + " decor colours");
  }
}

// Flat bands of the member's sky colours, top to bottom, down to `bottom`.
void Sky(Bitmap& b, const std::vector<Color>& bands, int bottom) {
  const int n = int(bands.size());
  // Multiplying before dividing makes neighbouring bands share an edge and the last one end
  // exactly at `bottom`. Five bands over 212 rows have their edges at 0, 42, 84, 127, 169 and 212.
  for (int i = 0; i < n; ++i) {
    b.FillRect({0, bottom * i / n, kView, bottom * (i + 1) / n}, bands[size_t(i)]);
  }
}

// The motif stands on the outer side, away from the middle of the window.
double Outer(int member, double x) {
  // Here x counts from the outer edge: 50 stays 50 for member 0 and becomes 304 - 50 = 254 for
  // member 1.
  return member == 0 ? x : kView - x;
}

// (x, y) is the centre of the leftmost puff, not of the cloud. At s = 1 the cloud reaches from x -
// 14 to x + 47.
void Cloud(Bitmap& b, double x, double y, double s, Color c) {
  for (const auto& [dx, dy, r] : {std::tuple{0.0, 0.0, 14.0}, std::tuple{16.0, -6.0, 17.0},
                                  std::tuple{34.0, 0.0, 13.0}, std::tuple{17.0, 5.0, 13.0}}) {
    Fill(b, *Circle({x + dx * s, y + dy * s}, r * s), c);
  }
}

void Meadow(Bitmap& b, const PairSource& pair, const MemberSource& m, int member, Rng& rng) {
  Require(pair, 3, 3, "meadow");
  const Color grass = pair.Land[0], shade = pair.Land[1], hill = pair.Land[2];
  Sky(b, m.Sky, kHorizon);
  if (m.motif == Motif::Sun) {
    const Pt c{Outer(member, 50), 50};
    for (int i = 0; i < 8; ++i) {
      const double a = i * M_PI / 4 + 0.2;
      Fill(b,
           *Stroke({{c.x + 29 * std::cos(a), c.y + 29 * std::sin(a)},
                    {c.x + 38 * std::cos(a), c.y + 38 * std::sin(a)}},
                   2.5),
           pair.Decor[2]);
    }
    Fill(b, *Circle(c, 22), pair.Decor[2]);
  } else if (m.motif == Motif::Rainbow) {
    const Color arcs[] = {pair.Decor[1], pair.Decor[2], pair.Decor[0]};
    for (int i = 0; i < 3; ++i) {
      std::vector<Pt> arc;
      // The radii 118, 109 and 100 lie 9 apart, the width of one stroke, so the arcs touch without
      // a gap. The feet at y 214 vanish under the grass, which is filled later.
      const double r = 118 - 9 * i;
      for (int k = 0; k <= 48; ++k) {
        const double a = M_PI + M_PI * k / 48;
        arc.push_back({Outer(member, 24) + r * std::cos(a), 214 + r * 0.85 * std::sin(a)});
      }
      Fill(b, *Stroke(arc, 4.5), arcs[i]);
    }
  }
  for (int i = 0; i < 3; ++i) {
    // One draw after the other: the order of a call's arguments is the
    // compiler's choice, and the pair must come out the same from any.
    const double s = rng.Range(0.7, 1.1);
    const double y = 30 + 40 * i + rng.Range(0, 20);
    const double x = rng.Range(10, 250);
    Cloud(b, x, y, s, pair.Decor[0]);
  }
  // Far hills: a gentle wave along the horizon.
  const double phase = rng.Range(0, 6.28);
  for (int x = 0; x < kView; ++x) {
    // The crest stays between y 178 and 202, so each column has some height above the horizon.
    const int top = int(kHorizon - 22 + 12 * std::sin(x / 38.0 + phase));
    b.FillRect({x, top, x + 1, kHorizon}, hill);
  }
  b.FillRect({0, kHorizon, kView, kView}, grass);
  for (int y = kHorizon + 10; y < kView; y += 14) b.FillRect({0, y, kView, y + 2}, shade);
  for (int i = 0; i < 16; ++i) {
    const double x = rng.Range(6, 298), y = rng.Range(kHorizon + 8, 300);
    // The skip comes after both draws, so a flower left out doesn't shift the ones that follow.
    if (std::abs(x - 152) < 70 && y < 272) continue;  // not under the member's feet
    const Color petal = i % 2 ? pair.Decor[1] : pair.Decor[0];
    for (int k = 0; k < 5; ++k) {
      const double a = k * 2 * M_PI / 5;
      Fill(b, *Circle({x + 4 * std::cos(a), y + 3 * std::sin(a)}, 2.6), petal);
    }
    Fill(b, *Circle({x, y}, 2), pair.Decor[2]);
  }
}

void Night(Bitmap& b, const PairSource& pair, const MemberSource& m, int member, Rng& rng) {
  Require(pair, 3, 3, "night");
  Sky(b, m.Sky, kHorizon);
  for (int i = 0; i < 46; ++i) {
    const double x = rng.Range(2, 302), y = rng.Range(2, kHorizon - 8);
    if (i % 5 == 0) {
      const Color c = pair.Decor[0];
      Fill(b, *Stroke({{x - 4, y}, {x + 4, y}}, 0.6), c);
      Fill(b, *Stroke({{x, y - 4}, {x, y + 4}}, 0.6), c);
    } else {
      b.FillRect({int(x), int(y), int(x) + (i % 3 == 0 ? 2 : 1), int(y) + (i % 3 == 0 ? 2 : 1)},
                 i % 2 ? pair.Decor[0] : pair.Decor[1]);
    }
  }
  const Pt sky{Outer(member, 54), 54};
  if (m.motif == Motif::Moon) {
    Fill(b, *Circle(sky, 26), pair.Decor[2]);
    // The crescent is a full disc with a second one in the top sky colour laid over it. That
    // second disc spans y 25 to 69, which stays inside the first band for up to three sky colours
    // (212 / 3 = 70).
    Fill(b, *Circle({sky.x + (member == 0 ? 11 : -11), sky.y - 7}, 22), m.Sky.front());
  } else if (m.motif == Motif::Planet) {
    // The ring takes two strokes. This one goes under the disc, which hides its middle; the
    // shorter one after the disc passes in front.
    Fill(b,
         *Stroke(Curve({sky.x - 40, sky.y + 8}, {sky.x, sky.y + 26}, {sky.x + 40, sky.y - 8}), 2.5),
         pair.Decor[1]);
    Fill(b, *Circle(sky, 20), pair.Decor[2]);
    Fill(b,
         *Stroke(Curve({sky.x - 14, sky.y + 10}, {sky.x + 4, sky.y + 16}, {sky.x + 40, sky.y - 8}),
                 2.5),
         pair.Decor[1]);
  }
  // A tiled stage floor, its rows deepening towards the front.
  b.FillRect({0, kHorizon, kView, kView}, pair.Land[0]);
  int y = kHorizon;
  for (int row = 0; y < kView; ++row) {
    // The rows start at y 212, 220, 232, 248, 268 and 292. Odd rows begin one tile further right,
    // which gives the checker pattern.
    const int h = 8 + 4 * row, w = 38;
    for (int x = (row % 2) * w - w; x < kView; x += 2 * w) {
      b.FillRect({x, y, x + w, y + h}, pair.Land[1]);
    }
    y += h;
  }
  b.FillRect({0, kHorizon, kView, kHorizon + 3}, pair.Land[2]);
}

void Beach(Bitmap& b, const PairSource& pair, const MemberSource& m, int member, Rng& rng) {
  Require(pair, 4, 4, "beach");
  const int sea = kHorizon - 36;
  Sky(b, m.Sky, sea);
  // A striped evening sun sinking into the sea.
  const Pt sun{Outer(member, 70), double(sea)};
  Fill(b, *Circle(sun, 40), pair.Decor[0]);
  for (int i = 0; i < 4; ++i) {
    const int y = sea - 6 - 8 * i;
    // The stripes are 4 pixels wider than the sun on either side and vanish there into the lowest
    // sky band, which reaches up to the top stripe at y 146 for up to six sky colours.
    b.FillRect({int(sun.x) - 44, y, int(sun.x) + 44, y + 2 + i / 2}, m.Sky.back());
  }
  // The sun is centred on the waterline, so this fill and the sand below cover its lower half.
  b.FillRect({0, sea, kView, kHorizon}, pair.Land[2]);
  for (int i = 0; i < 14; ++i) {
    const double x = rng.Range(0, 290), y = rng.Range(sea + 4, kHorizon - 4);
    b.FillRect({int(x), int(y), int(x) + 10 + int(rng.Range(0, 16)), int(y) + 2}, pair.Land[3]);
  }
  if (m.motif == Motif::Island) {
    // Measured from the outer edge, 240 puts the island on the inner side, clear of the sun at 70.
    const double x = Outer(member, 240);
    Fill(b, *Ellipse({x, double(sea)}, 34, 9), pair.Decor[3]);
    Fill(b, *Stroke(Curve({x, sea - 4.0}, {x + 4, sea - 20.0}, {x - 2, sea - 34.0}), 2.5),
         pair.Decor[3]);
    for (double a : {-2.6, -2.0, -1.1, -0.5}) {
      Fill(b, *Ellipse({x - 2 + 12 * std::cos(a), sea - 34 + 6 * std::sin(a)}, 13, 3.5, a + 1.57),
           pair.Decor[2]);
    }
  }
  b.FillRect({0, kHorizon, kView, kView}, pair.Land[0]);
  // The foam line and a few ripples in the sand.
  for (int x = 0; x < kView; ++x) {
    const int top = int(kHorizon - 2 + 3 * std::sin(x / 11.0));
    b.FillRect({x, top, x + 1, top + 4}, pair.Decor[1]);
  }
  for (int i = 0; i < 10; ++i) {
    const double x = rng.Range(6, 290), y = rng.Range(kHorizon + 14, 298);
    if (std::abs(x - 152) < 70 && y < 272) continue;
    Fill(b, *Stroke(Curve({x - 8, y}, {x, y - 4}, {x + 8, y}), 1.2), pair.Land[1]);
  }
}

}  // namespace

// Entry 1 is the ground's second tone in each scene: the grass stripes, the floor tiles or the
// sand ripples. at() throws std::out_of_range if there is no such entry.
Color ShadowColour(const PairSource& pair) {
  return pair.Land.at(1);
}

Bitmap DrawScene(const PairSource& pair, int member) {
  const MemberSource& m = pair.Members[size_t(member)];
  Bitmap b(kView, kView, m.Sky.front());
  // The seed depends on the side and on the name's length in bytes, not on its letters. A new name
  // of another length therefore rearranges the scattered details, while a change of colours leaves
  // them in place.
  Rng rng(0xBAC0 + 7919u * uint64_t(member) + pair.Members[size_t(member)].Name.size());
  switch (pair.scene) {
    case SceneStyle::Meadow:
      Meadow(b, pair, m, member, rng);
      break;
    case SceneStyle::Night:
      Night(b, pair, m, member, rng);
      break;
    case SceneStyle::Beach:
      Beach(b, pair, m, member, rng);
      break;
  }
  return b;
}

}  // namespace demogen
