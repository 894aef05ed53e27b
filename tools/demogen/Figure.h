// A member drawn from its look in one moment of an action: a pose of the
// whole body, the arms, the face and an effect beside the head.
#pragma once

#include <compare>
#include <cstdint>

#include "PairSource.h"
#include "platform/Bitmap.h"

namespace demogen {

// Stand and the two foot taps keep head and body still, so the arm, face
// and effect cells can be laid over them. The other poses move the head or
// the whole body and bring their own arms and face.
enum class Pose : uint8_t { Stand, TapLeft, TapRight, Hop, Bounce, Bow, Slump, Jolt };
enum class Arms : uint8_t {
  Down,
  PointLeft,
  PointRight,
  Cheer,
  WaveUp,
  WaveOut,
  Hips,
  Open,
  Together,
  FistUp
};
enum class Expr : uint8_t { Smile, Happy, Surprised, Sad, Angry, Blink };
enum class Mouth : uint8_t { Closed, Small, Wide, Round };
enum class Effect : uint8_t {
  None,
  NoteHigh,
  NoteLow,
  SparkleBig,
  SparkleSmall,
  SweatHigh,
  SweatLow,
  AngerBig,
  AngerSmall,
  Exclaim,
  Question,
  Gloom,
  Heart,
  ArrowLeft,
  ArrowLeftFar,
  ArrowRight,
  ArrowRightFar,
  Sleepy
};

struct Face {
  Expr expr = Expr::Smile;
  Mouth mouth = Mouth::Closed;
  auto operator<=>(const Face&) const = default;
};

struct FigureState {
  Pose pose = Pose::Stand;
  Arms arms = Arms::Down;
  Face face;
  Effect effect = Effect::None;
  auto operator<=>(const FigureState&) const = default;
};

bool IsStill(Pose p);
// What a pose shows when nothing is laid over it; for the moving poses,
// everything they show.
Arms PoseArms(Pose p);
Face PoseFace(Pose p);
// The state with the moving poses' own arms and face filled in.
FigureState Settled(FigureState s);

// Draws the member onto a view that already holds its backdrop. `side` 0 is
// the left member, whose effects appear towards the middle of the window
// on its right; side 1 mirrors that.
// `shadow` is the colour of the shadow on the ground under the member.
void DrawFigure(plat::Bitmap& view, const Look& look, const FigureState& s, int side,
                plat::Color shadow);
void DrawEffect(plat::Bitmap& view, const Look& look, Effect e, int side);

// The common colours of every member: mouth, tongue, highlights, effects.
namespace ink {
constexpr plat::Color kWhite = 0xFFFFFF;
constexpr plat::Color kMouth = 0x7A2231;
constexpr plat::Color kTongue = 0xF27A8A;
constexpr plat::Color kSweat = 0x6EC6FF;
constexpr plat::Color kAnger = 0xE8333C;
constexpr plat::Color kGold = 0xFFD23F;
constexpr plat::Color kGloom = 0x9A8FD8;
}  // namespace ink

}  // namespace demogen
