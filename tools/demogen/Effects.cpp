// The effects that appear beside a member's head: notes, sparkles, sweat,
// anger marks, the call arrows and the like, all inside one square.
#include <cmath>

#include "Figure.h"
#include "Layout.h"
#include "Shapes.h"

namespace demogen {

namespace {

using plat::Bitmap;
using plat::Color;

// Carries the target, the outline colour and the square's corner, so that the drawing functions
// can use coordinates inside the square. Shapes passed to the call operator must already have gone
// through At, which adds the corner.
struct Pen {
  Bitmap& view;
  Color line;
  double ox, oy;
  Pt At(double x, double y) const { return {ox + x, oy + y}; }
  void operator()(const ShapePtr& s, Color fill, double width = 2) const {
    Paint(view, *s, fill, line, width);
  }
};

// The position is near the middle of the note's head, and the stem rises 30 above it. The head is
// painted last to cover the foot of the stem.
void Note(const Pen& p, Color c, double x, double y) {
  p(Stroke({p.At(x + 8, y + 2), p.At(x + 8, y - 30)}, 2), c);
  p(Stroke(Curve(p.At(x + 8, y - 30), p.At(x + 12, y - 18), p.At(x + 20, y - 14)), 3), c);
  p(Ellipse(p.At(x, y + 2), 9, 7, -0.4), c);
}

void Star(const Pen& p, Color c, double x, double y, double r) {
  std::vector<Pt> pts;
  for (int i = 0; i < 8; ++i) {
    // Eight points 45 degrees apart alternate between the full radius and 0.32 of it, which makes
    // four long tips. The quarter turn back puts the first tip at the top, because y grows
    // downwards.
    const double a = M_PI / 4 * i - M_PI / 2, rr = i % 2 == 0 ? r : r * 0.32;
    pts.push_back(p.At(x + rr * std::cos(a), y + rr * std::sin(a)));
  }
  p(Polygon(pts), c, 1.5);
}

void Drop(const Pen& p, double x, double y) {
  p(Polygon({p.At(x, y - 16), p.At(x + 8, y - 2), p.At(x - 8, y - 2)}), ink::kSweat, 1.5);
  // The circle goes over the base of the triangle, so the two read as one drop.
  p(Circle(p.At(x, y), 8.5), ink::kSweat, 1.5);
  Fill(p.view, *Circle(p.At(x - 3, y - 2), 2.2), ink::kWhite);
}

void Anger(const Pen& p, double x, double y, double r) {
  // Four bent strokes around a gap: the cartoon mark of a throbbing vein.
  for (int q = 0; q < 4; ++q) {
    // The signs go through the corners in the order top left, top right, bottom left, bottom
    // right, so one set of offsets serves all four strokes.
    const double sx = q % 2 == 0 ? -1 : 1, sy = q < 2 ? -1 : 1;
    const Pt a = p.At(x + sx * r * 0.25, y + sy * r), b = p.At(x + sx * r * 0.3, y + sy * r * 0.3),
             c = p.At(x + sx * r, y + sy * r * 0.25);
    p(Stroke(Curve(a, b, c, 6), r * 0.16), ink::kAnger, 1.5);
  }
}

// A fat arrow pointing the way of the call; `far` slides it further along.
void Arrow(const Pen& p, Color c, bool left, bool far) {
  // The sign mirrors the arrow about x = 36. A right arrow has its tip at 60, or 66 when far; a
  // left one has it at 12, or 6.
  const double s = left ? -1 : 1, x0 = 36 + s * (far ? 6 : 0);
  auto q = [&](double x, double y) { return p.At(x0 + s * x, y); };
  p(Polygon({q(24, 36), q(0, 14), q(0, 27), q(-24, 27), q(-24, 45), q(0, 45), q(0, 58)}), c, 2.5);
}

}  // namespace

void DrawEffect(Bitmap& view, const Look& look, Effect e, int side) {
  const plat::Rect r = EffectRect(side);
  // From here on positions count from the corner of the side's effect square, so most pictures are
  // the same for both members.
  const Pen p{view, look.Line, double(r.Left), double(r.Top)};
  switch (e) {
    case Effect::NoteHigh:
      Note(p, look.Accent, 28, 40);
      break;
    case Effect::NoteLow:
      Note(p, look.Accent, 16, 54);
      Note(p, ink::kGold, 40, 40);
      break;
    case Effect::SparkleBig:
      Star(p, ink::kGold, 36, 34, 24);
      Star(p, ink::kWhite, 60, 60, 8);
      break;
    case Effect::SparkleSmall:
      Star(p, ink::kGold, 36, 34, 14);
      Star(p, ink::kWhite, 14, 58, 9);
      Star(p, ink::kWhite, 60, 12, 7);
      break;
    case Effect::SweatHigh:
      // The drop's place depends on the side: 18 and 54 mirror each other about 36, as do 16 and
      // 56 for the lower drop.
      Drop(p, side == 0 ? 18 : 54, 30);
      break;
    case Effect::SweatLow:
      Drop(p, side == 0 ? 16 : 56, 46);
      break;
    case Effect::AngerBig:
      Anger(p, 36, 36, 24);
      break;
    case Effect::AngerSmall:
      Anger(p, 36, 36, 17);
      break;
    case Effect::Exclaim:
      p(Polygon({p.At(28, 6), p.At(46, 6), p.At(41, 46), p.At(33, 46)}), ink::kGold, 2.5);
      p(Circle(p.At(37, 59), 7), ink::kGold, 2.5);
      break;
    case Effect::Question:
      p(Stroke({p.At(22, 24), p.At(26, 14), p.At(38, 9), p.At(50, 15), p.At(50, 26), p.At(37, 36),
                p.At(37, 46)},
               5),
        ink::kWhite, 2.5);
      p(Circle(p.At(37, 60), 6), ink::kWhite, 2.5);
      break;
    case Effect::Gloom:
      for (int i = 0; i < 4; ++i) {
        // Four wavy lines at x = 12, 28, 44 and 60, with every second one starting 6 lower.
        const double x = 12 + 16 * i;
        p(Stroke({p.At(x, 8 + (i % 2) * 6), p.At(x + 4, 24), p.At(x - 3, 40), p.At(x + 2, 58)}, 2),
          ink::kGloom, 1);
      }
      break;
    case Effect::Heart:
      // The two circles overlap the upper corners of the polygon to form the lobes, and the three
      // shapes are passed as one group with one fill.
      PaintGroup(view,
                 {Polygon({p.At(13, 30), p.At(36, 62), p.At(59, 30), p.At(36, 24)}),
                  Circle(p.At(24, 24), 12.5), Circle(p.At(48, 24), 12.5)},
                 ink::kAnger, look.Line);
      Fill(view, *Circle(p.At(20, 20), 3.5), ink::kWhite);
      break;
    case Effect::ArrowLeft:
    case Effect::ArrowLeftFar:
      // Both pictures of the call share this line, and the comparison chooses the one shifted by
      // 6.
      Arrow(p, look.Accent, true, e == Effect::ArrowLeftFar);
      break;
    case Effect::ArrowRight:
    case Effect::ArrowRightFar:
      Arrow(p, look.Accent, false, e == Effect::ArrowRightFar);
      break;
    case Effect::Sleepy:
      // Each stroke runs along the top, down the diagonal and along the bottom, which draws a Z;
      // the second is smaller and higher.
      p(Stroke({p.At(14, 34), p.At(34, 34), p.At(14, 58), p.At(34, 58)}, 3), ink::kWhite, 2);
      p(Stroke({p.At(42, 10), p.At(58, 10), p.At(42, 28), p.At(58, 28)}, 2.5), ink::kWhite, 2);
      break;
    case Effect::None:
      break;
  }
}

}  // namespace demogen
