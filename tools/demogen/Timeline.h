// What a member does over an action, one track per part of the picture,
// turned into keyframes where the picture changes.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "Figure.h"

namespace demogen {

struct Keyframe {
  uint16_t ms = 0;
  FigureState state;
};

class Timeline {
 public:
  void SetPose(double t, Pose p) { pose_.Set(t, p); }
  void SetArms(double t, Arms a) { arms_.Set(t, a); }
  void SetExpr(double t, Expr e) { expr_.Set(t, e); }
  void SetEffect(double t, Effect e) { effect_.Set(t, e); }
  // Lip movements of speech starting at `at`.
  void Speak(double at, const std::vector<std::pair<double, Mouth>>& mouth);

  FigureState At(double t) const;

  // Keyframes up to `end` seconds: one wherever the picture changes, none
  // closer than kMinGap ms to the one before, the first at 0 and the last at
  // `end`, showing how things stand at the end.
  std::vector<Keyframe> Keys(double end) const;

  static constexpr int kMinGap = 40;

 private:
  template <typename T>
  struct Track {
    std::vector<std::pair<double, T>> changes;
    T initial;
    explicit Track(T first) : initial(first) {}
    void Set(double t, T v) { changes.push_back({t, v}); }
    T At(double t) const {
      T v = initial;
      double latest = -1;
      for (const auto& [when, value] : changes) {
        if (when <= t && when >= latest) {
          v = value;
          latest = when;
        }
      }
      return v;
    }
  };

  Track<Pose> pose_{Pose::Stand};
  Track<Arms> arms_{Arms::Down};
  Track<Expr> expr_{Expr::Smile};
  Track<Mouth> mouth_{Mouth::Closed};
  Track<Effect> effect_{Effect::None};
};

}  // namespace demogen
