/*
 * Draws a member as layered shapes from a pose, arms and a face. DrawFigure first settles the
 * state, then looks up how the pose shifts the body and passes those offsets to the functions for
 * legs, torso, ears, head, face and arms. The drawing order decides what covers what, so it is
 * part of the picture. Coordinates are fixed positions in the view, with y growing downwards, and
 * the right half is mostly mirrored from the left.
 */
#include "Figure.h"

#include <cmath>

#include "Shapes.h"

namespace demogen {

// Still poses leave everything above the legs in place, so arms and face can be chosen freely; the
// other poses bring their own.
bool IsStill(Pose p) {
  return p == Pose::Stand || p == Pose::TapLeft || p == Pose::TapRight;
}

// For a still pose the result is only the default, which the state may replace; for the rest
// Settled forces it.
Arms PoseArms(Pose p) {
  switch (p) {
    case Pose::Hop:
    case Pose::Bounce:
      return Arms::Cheer;
    case Pose::Bow:
      return Arms::Together;
    case Pose::Jolt:
      return Arms::Open;
    default:
      return Arms::Down;
  }
}

Face PoseFace(Pose p) {
  switch (p) {
    case Pose::Hop:
      return {Expr::Happy, Mouth::Wide};
    case Pose::Bounce:
      return {Expr::Happy, Mouth::Small};
    case Pose::Bow:
      return {Expr::Blink, Mouth::Closed};
    case Pose::Slump:
      return {Expr::Sad, Mouth::Closed};
    case Pose::Jolt:
      return {Expr::Surprised, Mouth::Round};
    default:
      return {};
  }
}

// Gives states that look alike the same value: a Hop with waving arms becomes a Hop with Cheer and
// its wide, happy mouth. The effect is left as it is, and settling twice changes nothing.
FigureState Settled(FigureState s) {
  if (!IsStill(s.pose)) {
    s.arms = PoseArms(s.pose);
    s.face = PoseFace(s.pose);
  }
  return s;
}

namespace {

using plat::Bitmap;
using plat::Color;

constexpr double kMid = 152;  // the figure stands on the view's middle line

// Reflects about the middle line, so 130 becomes 174 and 152 stays where it is.
double Mirror(double x) {
  return 2 * kMid - x;
}

enum class Legs { Stand, LiftLeft, LiftRight, Tucked, Squat, Apart };

// How a pose moves the body: everything above the legs by `dy`, the head
// by `headDy` more, the face inside the head by `faceDy` more.
struct Stance {
  // The offsets add up: Bow has 2, 28 and 10, so its body drops by 2, its head by 30 and its face
  // by 40. Negative values lift.
  double dy = 0, headDy = 0, faceDy = 0;
  Legs legs = Legs::Stand;
  // Half the width of the shadow on the ground; it shrinks to 30 in a Hop and grows to 46 in a
  // Bounce.
  double shadow = 44;
};

Stance StanceOf(Pose p) {
  switch (p) {
    case Pose::TapLeft:
      return {0, 0, 0, Legs::LiftLeft, 44};
    case Pose::TapRight:
      return {0, 0, 0, Legs::LiftRight, 44};
    case Pose::Hop:
      return {-14, 0, 0, Legs::Tucked, 30};
    case Pose::Bounce:
      return {5, 0, 0, Legs::Squat, 46};
    case Pose::Bow:
      return {2, 28, 10, Legs::Squat, 44};
    case Pose::Slump:
      return {3, 10, 6, Legs::Squat, 44};
    case Pose::Jolt:
      return {-8, 0, 0, Legs::Apart, 36};
    default:
      return {};
  }
}

// The call operator fills a shape and outlines it in the look's line colour, while Ink only fills,
// for details that should have no outline.
struct Painter {
  Bitmap& view;
  const Look& look;
  void operator()(const ShapePtr& s, Color fill, double width = 2) const {
    Paint(view, *s, fill, look.Line, width);
  }
  void Ink(const ShapePtr& s, Color c) const { Fill(view, *s, c); }
};

void DrawLegs(const Painter& p, const Stance& st) {
  for (int side = 0; side < 2; ++side) {
    const double s = side == 0 ? -1 : 1;
    // The hip follows the body but the ankle normally stays at 254, so a lowered body shortens the
    // legs: 18 when standing, 13 in a Bounce.
    const Pt hip{kMid + s * 16, 236 + st.dy};
    Pt ankle{kMid + s * 16, 254};
    switch (st.legs) {
      case Legs::LiftLeft:
        if (side == 0) ankle.y = 248;
        break;
      case Legs::LiftRight:
        if (side == 1) ankle.y = 248;
        break;
      case Legs::Tucked:
        // Off the ground the ankle hangs from the hip instead. In a Hop the hip is at 222 and the
        // ankle at 234, well above the usual 254.
        ankle.y = hip.y + 12;
        break;
      case Legs::Apart:
        ankle = {kMid + s * 30, hip.y + 16};
        break;
      default:
        break;
    }
    p(Stroke({hip, ankle}, 9), p.look.Fur);
    // The foot sits 3 further out than the ankle, which turns the toes away from the middle on
    // both sides.
    p(Ellipse({ankle.x + s * 3, ankle.y + 2}, 13, 8), p.look.Fur);
  }
}

void DrawTorso(const Painter& p, const Stance& st) {
  const double y = st.dy;
  switch (p.look.body) {
    case BodyShape::Bell:
      p(Polygon({{128, 166 + y}, {176, 166 + y}, {204, 238 + y}, {100, 238 + y}}), p.look.Fur);
      p.Ink(Polygon({{134, 196 + y}, {170, 196 + y}, {186, 234 + y}, {118, 234 + y}}),
            p.look.Belly);
      break;
    case BodyShape::Round:
      p(Ellipse({kMid, 206 + y}, 50, 36), p.look.Fur);
      p.Ink(Ellipse({kMid, 214 + y}, 30, 20), p.look.Belly);
      break;
    case BodyShape::Bean:
      p(Ellipse({kMid, 204 + y}, 42, 38), p.look.Fur);
      p.Ink(Ellipse({kMid, 213 + y}, 25, 21), p.look.Belly);
      break;
  }
  // The band at the neck comes after the body so that it lies on top of any of the three shapes.
  p(Stroke(Curve({120, 172 + y}, {kMid, 190 + y}, {184, 172 + y}), 5), p.look.Accent);
}

void DrawEars(const Painter& p, double hy) {
  // The sign mirrors each x offset and, for the bunny, the tilt. The inner ends reach into the
  // head's area, and the head drawn later hides them.
  for (double s : {-1.0, 1.0}) {
    switch (p.look.ears) {
      case Ears::Bunny:
        p(Ellipse({kMid + s * 26, 46 + hy}, 12, 28, s * 0.22), p.look.Fur);
        p.Ink(Ellipse({kMid + s * 27, 50 + hy}, 5.5, 19, s * 0.22), p.look.Cheek);
        break;
      case Ears::Cat:
        p(Polygon({{kMid + s * 60, 100 + hy}, {kMid + s * 52, 50 + hy}, {kMid + s * 18, 74 + hy}}),
          p.look.Fur);
        p.Ink(
            Polygon({{kMid + s * 52, 90 + hy}, {kMid + s * 50, 62 + hy}, {kMid + s * 30, 76 + hy}}),
            p.look.Cheek);
        break;
      case Ears::Bear:
        p(Circle({kMid + s * 46, 76 + hy}, 17), p.look.Fur);
        p.Ink(Circle({kMid + s * 46, 77 + hy}, 9), p.look.Cheek);
        break;
      case Ears::Fins:
        p(Polygon({{kMid + s * 56, 102 + hy},
                   {kMid + s * 78, 96 + hy},
                   {kMid + s * 72, 110 + hy},
                   {kMid + s * 84, 118 + hy},
                   {kMid + s * 70, 126 + hy},
                   {kMid + s * 76, 138 + hy},
                   {kMid + s * 56, 136 + hy}}),
          p.look.Accent);
        break;
      case Ears::None:
        break;
    }
  }
}

// Extras behind the head are drawn before it, the rest after it.
void DrawExtra(const Painter& p, double hy, int side, bool behind) {
  // DrawFigure calls this twice, before and after the head. An extra that lacks a part for one of
  // the passes draws nothing in it.
  switch (p.look.extra) {
    case Extra::Antenna:
      if (behind) {
        // The stalk starts at 70, inside the head, so its lower end is hidden once the head is
        // painted; the ball at its tip waits for the second pass.
        p(Stroke({{kMid, 70 + hy}, {kMid + 4, 40 + hy}}, 2), p.look.Line, 0);
      } else {
        p(Circle({kMid + 4, 36 + hy}, 8), p.look.Accent);
        p.Ink(Circle({kMid + 1, 33 + hy}, 2.5), ink::kWhite);
      }
      break;
    case Extra::Sprout:
      if (behind) {
        p(Stroke(Curve({kMid, 70 + hy}, {kMid - 3, 54 + hy}, {kMid + 2, 44 + hy}), 2.2),
          p.look.Accent, 1.5);
        p(Ellipse({kMid - 10, 42 + hy}, 11, 5.5, 0.45), p.look.Accent);
        p(Ellipse({kMid + 13, 40 + hy}, 12, 5.5, -0.45), p.look.Accent);
      }
      break;
    case Extra::Tuft:
      if (behind) {
        // A single springy lock of hair.
        p(Stroke(Curve({kMid - 2, 70 + hy}, {kMid - 16, 44 + hy}, {kMid + 6, 34 + hy}), 4),
          p.look.Fur);
        p(Stroke(Curve({kMid + 6, 34 + hy}, {kMid + 18, 32 + hy}, {kMid + 16, 42 + hy}), 3),
          p.look.Fur);
      }
      break;
    case Extra::Horns:
      if (!behind) {
        for (double s : {-1.0, 1.0}) {
          p(Polygon({{kMid + s * 34, 74 + hy}, {kMid + s * 44, 46 + hy}, {kMid + s * 48, 80 + hy}}),
            p.look.Belly);
        }
      }
      break;
    case Extra::Ribbon:
      if (!behind) {
        // Side 0 wears it on the right at 190 and side 1 on the left at 114, so the two members
        // mirror each other.
        const double x = side == 0 ? 190 : Mirror(190), y = 76 + hy;
        p(Polygon({{x, y}, {x - 22, y - 13}, {x - 19, y + 12}}), p.look.Accent);
        p(Polygon({{x, y}, {x + 22, y - 13}, {x + 19, y + 12}}), p.look.Accent);
        p(Circle({x, y}, 6), p.look.Accent);
      }
      break;
    case Extra::Star:
      if (!behind) {
        const double x = side == 0 ? 186 : Mirror(186), y = 74 + hy;
        std::vector<Pt> star;
        for (int i = 0; i < 10; ++i) {
          // Ten points 36 degrees apart, starting at the top, alternate between radius 17 and 7.5
          // and give five tips.
          const double a = -M_PI / 2 + i * M_PI / 5, r = i % 2 ? 7.5 : 17;
          star.push_back({x + r * std::cos(a), y + r * std::sin(a)});
        }
        p(Polygon(star), p.look.Accent);
      }
      break;
    case Extra::None:
      break;
  }
}

void DrawEye(const Painter& p, Expr e, double ex, double oy, bool left) {
  const Color eye = p.look.Eyes;
  // Multiplying an offset by this makes positive mean the nose side for both eyes, so one pair of
  // numbers slants both brows.
  const double in = left ? 1 : -1;  // towards the nose
  switch (e) {
    case Expr::Smile:
      p.Ink(Ellipse({ex, 122 + oy}, 7, 10), eye);
      p.Ink(Circle({ex + 2, 117 + oy}, 2.6), ink::kWhite);
      break;
    case Expr::Happy:
      p.Ink(Stroke(Curve({ex - 8, 126 + oy}, {ex, 108 + oy}, {ex + 8, 126 + oy}), 2.4), eye);
      break;
    case Expr::Surprised:
      // Calls Paint directly because the outline takes the eye colour, where the painter would use
      // the line colour.
      Paint(p.view, *Ellipse({ex, 121 + oy}, 8, 11), ink::kWhite, eye, 2);
      p.Ink(Circle({ex, 123 + oy}, 4.5), eye);
      p.Ink(Stroke(Curve({ex - 9, 105 + oy}, {ex, 99 + oy}, {ex + 9, 105 + oy}), 1.8), eye);
      break;
    case Expr::Sad:
      p.Ink(Ellipse({ex, 124 + oy}, 7, 9), eye);
      p.Ink(Circle({ex + 2, 120 + oy}, 2.4), ink::kWhite);
      // The brow's nose end is the higher one, 102 against 108; Angry turns this round with 112
      // against 104.
      p.Ink(Stroke({{ex - in * 10, 108 + oy}, {ex + in * 8, 102 + oy}}, 2), eye);
      break;
    case Expr::Angry:
      p.Ink(Ellipse({ex, 124 + oy}, 7, 9), eye);
      p.Ink(Polygon({{ex - 10, 110 + oy},
                     {ex + 10, 110 + oy},
                     {ex + in * 10, 120 + oy},
                     {ex - in * 10, 114 + oy}}),
            p.look.Fur);
      p.Ink(Stroke({{ex - in * 10, 104 + oy}, {ex + in * 9, 112 + oy}}, 2.4), eye);
      break;
    case Expr::Blink:
      p.Ink(Stroke(Curve({ex - 8, 122 + oy}, {ex, 127 + oy}, {ex + 8, 122 + oy}), 2), eye);
      break;
  }
}

void DrawMouth(const Painter& p, const Face& f, double oy) {
  const Color line = p.look.Line;
  switch (f.mouth) {
    case Mouth::Closed:
      // Only a closed mouth changes with the expression. The open shapes look the same in any
      // mood, so speech can switch between them freely.
      if (f.expr == Expr::Sad) {
        p.Ink(Stroke(Curve({144, 151 + oy}, {kMid, 143 + oy}, {160, 151 + oy}), 1.6), line);
      } else if (f.expr == Expr::Angry) {
        p.Ink(Stroke({{143, 149 + oy},
                      {147.5, 146 + oy},
                      {kMid, 149 + oy},
                      {156.5, 146 + oy},
                      {161, 149 + oy}},
                     1.4),
              line);
      } else {
        p.Ink(Stroke(Curve({143, 145 + oy}, {kMid, 153 + oy}, {161, 145 + oy}), 1.6), line);
      }
      break;
    case Mouth::Small:
      Paint(p.view, *Ellipse({kMid, 148 + oy}, 6, 5), ink::kMouth, line, 1.5);
      p.Ink(Ellipse({kMid, 151 + oy}, 3.5, 1.8), ink::kTongue);
      break;
    case Mouth::Wide: {
      std::vector<Pt> d;
      // Thirteen points along half an ellipse. The sine is not negative from 0 to pi and y grows
      // downwards, so the mouth is flat at 143 and reaches down to 155.
      for (int i = 0; i <= 12; ++i) {
        const double a = M_PI * i / 12;
        d.push_back({kMid + 11 * std::cos(a), 143 + oy + 12 * std::sin(a)});
      }
      Paint(p.view, *Polygon(d), ink::kMouth, line, 1.5);
      p.Ink(Ellipse({kMid, 151 + oy}, 6, 3), ink::kTongue);
      break;
    }
    case Mouth::Round:
      Paint(p.view, *Ellipse({kMid, 148 + oy}, 5, 6.5), ink::kMouth, line, 1.5);
      break;
  }
}

void DrawFace(const Painter& p, const Face& f, double oy) {
  p.Ink(Ellipse({113, 138 + oy}, 8, 5), p.look.Cheek);
  p.Ink(Ellipse({191, 138 + oy}, 8, 5), p.look.Cheek);
  DrawEye(p, f.expr, 130, oy, true);
  // The eye's position is mirrored, but the white highlights inside keep their offset to the
  // right, as if lit from one direction.
  DrawEye(p, f.expr, Mirror(130), oy, false);
  DrawMouth(p, f, oy);
}

enum class ArmPose { Down, Point, Up, WaveUp, WaveOut, Hips, Open, Together };

// Positions are for a left arm on an unmoved body. The bend counts only when elbow is set, and
// finger adds a pointing finger beyond the hand.
struct ArmShape {
  bool elbow = false;
  Pt bend, hand;
  double handR = 10;
  bool finger = false;
};

// The left arm; the right one is its mirror image.
ArmShape LeftArm(ArmPose a) {
  switch (a) {
    case ArmPose::Point:
      return {false, {}, {42, 164}, 10, true};
    case ArmPose::Up:
      return {true, {90, 168}, {80, 136}, 10, false};
    case ArmPose::WaveUp:
      return {true, {90, 174}, {78, 140}, 11, false};
    case ArmPose::WaveOut:
      return {true, {90, 174}, {62, 150}, 11, false};
    case ArmPose::Hips:
      return {true, {90, 206}, {116, 226}, 9, false};
    case ArmPose::Open:
      return {true, {86, 172}, {58, 150}, 12, false};
    case ArmPose::Together:
      return {false, {}, {145, 225}, 10, false};
    case ArmPose::Down:
      break;
  }
  return {false, {}, {106, 222}, 10, false};
}

void DrawArm(const Painter& p, ArmPose pose, bool left, double dy) {
  ArmShape a = LeftArm(pose);
  Pt shoulder{118, 184};
  // Mirrors x for a right arm and shifts y with the body, so the table in LeftArm serves both arms
  // and all poses.
  auto place = [&](Pt q) { return Pt{left ? q.x : Mirror(q.x), q.y + dy}; };
  shoulder = place(shoulder);
  a.bend = place(a.bend);
  a.hand = place(a.hand);
  // Two points make a straight arm and three a bent one. The last stretch gives the finger its
  // direction.
  std::vector<Pt> bone{shoulder};
  if (a.elbow) bone.push_back(a.bend);
  bone.push_back(a.hand);
  p(Stroke(bone, 8), p.look.Fur);
  if (a.finger) {
    const Pt from = bone[bone.size() - 2];
    // Scales the arm's direction to a length of 16. Pointing goes from (118, 184) to (42, 164), a
    // length of about 78.6, so the finger ends about 15.5 further left and 4 higher. The hand must
    // not coincide with the point before it, or the length would be zero.
    const double dx = a.hand.x - from.x, dyy = a.hand.y - from.y, len = std::hypot(dx, dyy);
    p(Stroke({a.hand, {a.hand.x + 16 * dx / len, a.hand.y + 16 * dyy / len}}, 4), p.look.Belly);
  }
  // Drawn last, so the hand covers the end of the arm and the root of the finger.
  p(Circle(a.hand, a.handR), p.look.Belly);
}

std::pair<ArmPose, ArmPose> ArmPoses(Arms a, int side) {
  // The pair holds the arm on the view's left first. Side 0 moves its right arm and side 1 its
  // left, so one-armed gestures mirror each other.
  auto towardMiddle = [side](ArmPose moving, ArmPose other) {
    return side == 0 ? std::pair{other, moving} : std::pair{moving, other};
  };
  switch (a) {
    // Pointing means a direction in the view, so it ignores the side, unlike the waves and the
    // raised fist.
    case Arms::PointLeft:
      return {ArmPose::Point, ArmPose::Down};
    case Arms::PointRight:
      return {ArmPose::Down, ArmPose::Point};
    case Arms::Cheer:
      return {ArmPose::Up, ArmPose::Up};
    case Arms::WaveUp:
      return towardMiddle(ArmPose::WaveUp, ArmPose::Down);
    case Arms::WaveOut:
      return towardMiddle(ArmPose::WaveOut, ArmPose::Down);
    case Arms::Hips:
      return {ArmPose::Hips, ArmPose::Hips};
    case Arms::Open:
      return {ArmPose::Open, ArmPose::Open};
    case Arms::Together:
      return {ArmPose::Together, ArmPose::Together};
    case Arms::FistUp:
      return towardMiddle(ArmPose::Up, ArmPose::Hips);
    case Arms::Down:
      break;
  }
  return {ArmPose::Down, ArmPose::Down};
}

}  // namespace

void DrawFigure(Bitmap& view, const Look& look, const FigureState& state, int side, Color shadow) {
  // Settling here as well lets callers pass a state as they have it, and a moving pose still gets
  // its own arms and face.
  const FigureState s = Settled(state);
  const Stance st = StanceOf(s.pose);
  const Painter p{view, look};
  const double hy = st.dy + st.headDy;
  // The shadow stays at 263 whatever the body does, which makes a Hop look lifted off the ground.
  Fill(view, *Ellipse({kMid, 263}, st.shadow, 5), shadow);
  DrawLegs(p, st);
  DrawTorso(p, st);
  DrawEars(p, hy);
  DrawExtra(p, hy, side, true);
  // Painted over the ears and the rear extras to hide where they join, and before the front extras
  // and the face, which it would otherwise cover.
  p(Ellipse({kMid, 116 + hy}, 62, 52), look.Fur);
  DrawExtra(p, hy, side, false);
  DrawFace(p, s.face, hy + st.faceDy);
  const auto [l, r] = ArmPoses(s.arms, side);
  // The arms come last, in front of body and head, and follow the body's offset only. In a Bow the
  // head sinks by 30 but the joined hands by just 2.
  DrawArm(p, l, true, st.dy);
  DrawArm(p, r, false, st.dy);
}

}  // namespace demogen
