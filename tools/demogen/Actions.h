// What each of a member's eighteen actions sounds and looks like, and the
// pair's four shared sounds.
#pragma once

#include "PairSource.h"
#include "Synth.h"
#include "Timeline.h"

namespace demogen {

struct ActionPlan {
  Samples sound;
  double peak = 0.88;  // loudest sample as a share of full scale
  Timeline timeline;
  double end = 0;  // seconds: the last keyframe
};

// Throws SourceError (naming the description's line) when a saying cannot
// be read aloud.
ActionPlan MakeAction(const PairSource& pair, int member, int action);

// Shared sound k (0 backing, 1 left press, 2 right press, 3 game over) and
// the level it is written at.
Samples SharedSound(const PairSource& pair, int k);
double SharedPeak(int k);

// The pair action's voices share each channel with half the backing, so
// together they stay below full scale.
constexpr double kPairVoicePeak = 0.48;
constexpr double kBackingPeak = 0.98;

}  // namespace demogen
