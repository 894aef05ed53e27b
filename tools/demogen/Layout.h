// Where each layer's cells lie in a member's 304x304 view. The face and
// effect squares sit inside the arm band's reach only where a still pose
// leaves them unchanged, so any arm, face and effect cell can be laid over
// any still pose.
#pragma once

#include "platform/Bitmap.h"

namespace demogen {

constexpr int kView = 304;
constexpr plat::Rect kBodyRect{36, 0, 268, 272};    // layer 0: the whole member
constexpr plat::Rect kArmsRect{12, 124, 292, 240};  // layer 1: arms and shoulders
constexpr plat::Rect kFaceRect{102, 96, 202, 160};  // layer 2: eyes, cheeks and mouth

// Layer 3: effects beside the head, towards the middle of the window (the
// left member's on its right, the right member's on its left).
constexpr plat::Rect EffectRect(int side) {
  return side == 0 ? plat::Rect{228, 4, 300, 76} : plat::Rect{4, 4, 76, 76};
}

}  // namespace demogen
