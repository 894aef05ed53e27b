// Filled shapes with a solid outline, rasterised at pixel centres with no
// blending, so a picture holds exactly the colours it was drawn with.
#pragma once

#include <memory>
#include <vector>

#include "platform/Bitmap.h"

namespace demogen {

struct Pt {
  double x = 0, y = 0;
};

// A region of the plane. Contains() with grow > 0 tests the region widened
// by that many pixels, which is how outlines are drawn: first the grown
// shape in the line colour, then the shape itself in its fill.
class Shape {
 public:
  virtual ~Shape() = default;
  virtual bool Contains(double x, double y, double grow) const = 0;
  // A box holding the region grown by `grow`.
  virtual plat::Rect Bounds(double grow) const = 0;
};

using ShapePtr = std::shared_ptr<const Shape>;

// An ellipse turned by `angle` radians about its centre.
ShapePtr Ellipse(Pt centre, double rx, double ry, double angle = 0);
ShapePtr Circle(Pt centre, double r);
// Every point within r of the polyline (round caps and joints).
ShapePtr Stroke(std::vector<Pt> points, double r);
// A polygon (even-odd rule); grown by rounding its corners outward.
ShapePtr Polygon(std::vector<Pt> points);
// Points along a quadratic Bézier curve, ends included.
std::vector<Pt> Curve(Pt from, Pt control, Pt to, int segments = 12);

void Fill(plat::Bitmap& b, const Shape& s, plat::Color c, double grow = 0);
// The shape filled with `fill` inside an outline `width` pixels wide.
void Paint(plat::Bitmap& b, const Shape& s, plat::Color fill, plat::Color line, double width = 2);

}  // namespace demogen

namespace demogen {

// Several shapes that read as one: all outlines first, then all fills, so
// no outline shows where they overlap.
void PaintGroup(plat::Bitmap& b, const std::vector<ShapePtr>& shapes, plat::Color fill,
                plat::Color line, double width = 2);

}  // namespace demogen
