/*
 * Turns geometric shapes into pixels by asking each shape whether a pixel's centre lies inside it.
 * Fill walks the shape's bounding box, clipped to the bitmap, so Bounds must hold every point that
 * Contains accepts for the same growth. Outlines come from filling a grown copy first and the
 * plain shape over it.
 */
#include "Shapes.h"

#include <algorithm>
#include <cmath>

namespace demogen {

namespace {

// Right and bottom are exclusive, hence the larger allowance there: edges at 10.3 and 20.3 give
// columns 9 to 22.
plat::Rect BoxAround(double left, double top, double right, double bottom) {
  return {int(std::floor(left)) - 1, int(std::floor(top)) - 1, int(std::ceil(right)) + 2,
          int(std::ceil(bottom)) + 2};
}

// Projects p onto the line and clamps to the ends, which is what makes stroke caps round. From (0,
// 0) to (10, 0), the point (13, 4) gives t = 1.3, clamped to 1, and a distance of 5. A segment of
// no length is measured as a point.
double SegmentDistance(Pt p, Pt a, Pt b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double len2 = dx * dx + dy * dy;
  double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

class EllipseShape : public Shape {
 public:
  EllipseShape(Pt c, double rx, double ry, double angle)
      : c_(c), rx_(rx), ry_(ry), cos_(std::cos(angle)), sin_(std::sin(angle)) {}
  bool Contains(double x, double y, double grow) const override {
    const double dx = x - c_.x, dy = y - c_.y;
    const double u = dx * cos_ + dy * sin_, v = -dx * sin_ + dy * cos_;
    // Growth is added to both half-axes; for a circle this is an exact widening, for a long
    // ellipse an approximation. A negative growth can use up an axis, and then nothing is inside.
    const double a = rx_ + grow, b = ry_ + grow;
    if (a <= 0 || b <= 0) return false;
    return (u * u) / (a * a) + (v * v) / (b * b) <= 1.0;
  }
  plat::Rect Bounds(double grow) const override {
    // The larger radius is used both ways, so the box holds the ellipse at any angle.
    const double r = std::max(rx_, ry_) + grow;
    return BoxAround(c_.x - r, c_.y - r, c_.x + r, c_.y + r);
  }

 private:
  Pt c_;
  double rx_, ry_, cos_, sin_;
};

class StrokeShape : public Shape {
 public:
  StrokeShape(std::vector<Pt> points, double r) : p_(std::move(points)), r_(r) {}
  bool Contains(double x, double y, double grow) const override {
    const double limit = r_ + grow;
    // A single point has no segment for the loop to test, so it is handled here as a round dot.
    if (p_.size() == 1) return std::hypot(x - p_[0].x, y - p_[0].y) <= limit;
    for (size_t i = 1; i < p_.size(); ++i) {
      if (SegmentDistance({x, y}, p_[i - 1], p_[i]) <= limit) return true;
    }
    return false;
  }
  plat::Rect Bounds(double grow) const override { return Hull(p_, r_ + grow); }

  static plat::Rect Hull(const std::vector<Pt>& p, double margin) {
    double l = 1e9, t = 1e9, r = -1e9, b = -1e9;
    for (const Pt& q : p) {
      l = std::min(l, q.x);
      t = std::min(t, q.y);
      r = std::max(r, q.x);
      b = std::max(b, q.y);
    }
    return BoxAround(l - margin, t - margin, r + margin, b + margin);
  }

 private:
  std::vector<Pt> p_;
  double r_;
};

class PolygonShape : public Shape {
 public:
  explicit PolygonShape(std::vector<Pt> points) : p_(std::move(points)) {}
  bool Contains(double x, double y, double grow) const override {
    bool inside = false;
    // Starting j at the last point closes the polygon. The first comparison also guarantees that
    // the two heights differ, so the division below cannot be by zero.
    for (size_t i = 0, j = p_.size() - 1; i < p_.size(); j = i++) {
      if ((p_[i].y > y) != (p_[j].y > y) &&
          x < (p_[j].x - p_[i].x) * (y - p_[i].y) / (p_[j].y - p_[i].y) + p_[i].x) {
        inside = !inside;
      }
    }
    // Only points outside need the edge distance. A negative growth does not shrink a polygon,
    // unlike an ellipse or a stroke.
    if (inside || grow <= 0) return inside;
    for (size_t i = 0, j = p_.size() - 1; i < p_.size(); j = i++) {
      if (SegmentDistance({x, y}, p_[j], p_[i]) <= grow) return true;
    }
    return false;
  }
  plat::Rect Bounds(double grow) const override { return StrokeShape::Hull(p_, grow); }

 private:
  std::vector<Pt> p_;
};

}  // namespace

ShapePtr Ellipse(Pt centre, double rx, double ry, double angle) {
  return std::make_shared<EllipseShape>(centre, rx, ry, angle);
}

ShapePtr Circle(Pt centre, double r) {
  return Ellipse(centre, r, r);
}

ShapePtr Stroke(std::vector<Pt> points, double r) {
  return std::make_shared<StrokeShape>(std::move(points), r);
}

ShapePtr Polygon(std::vector<Pt> points) {
  return std::make_shared<PolygonShape>(std::move(points));
}

// Returns segments + 1 points, and segments must be at least 1 because it divides. The curve is
// only pulled towards the control point: heights 10, 6 and 10 give 8 in the middle.
std::vector<Pt> Curve(Pt from, Pt control, Pt to, int segments) {
  std::vector<Pt> out;
  for (int i = 0; i <= segments; ++i) {
    const double t = double(i) / segments, u = 1 - t;
    out.push_back({u * u * from.x + 2 * u * t * control.x + t * t * to.x,
                   u * u * from.y + 2 * u * t * control.y + t * t * to.y});
  }
  return out;
}

void Fill(plat::Bitmap& b, const Shape& s, plat::Color c, double grow) {
  const plat::Rect r = s.Bounds(std::max(grow, 0.0)).Intersect(b.Bounds());
  for (int y = r.Top; y < r.Bottom; ++y) {
    for (int x = r.Left; x < r.Right; ++x) {
      // Testing centres means a circle of radius 1 at (10, 10) sets four pixels, columns and rows
      // 9 and 10.
      if (s.Contains(x + 0.5, y + 0.5, grow)) b.SetPixel(x, y, c);
    }
  }
}

void Paint(plat::Bitmap& b, const Shape& s, plat::Color fill, plat::Color line, double width) {
  Fill(b, s, line, width);
  Fill(b, s, fill);
}

}  // namespace demogen

namespace demogen {

void PaintGroup(plat::Bitmap& b, const std::vector<ShapePtr>& shapes, plat::Color fill,
                plat::Color line, double width) {
  // The two loops must stay separate: filling each shape straight after its outline would let the
  // next outline cut across it.
  for (const auto& s : shapes) Fill(b, *s, line, width);
  for (const auto& s : shapes) Fill(b, *s, fill);
}

}  // namespace demogen
