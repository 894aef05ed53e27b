// The pair's music: the backing bar of the pair action, the game-over tune
// and short phrases in the pair's key.
#pragma once

#include <vector>

#include "PairSource.h"
#include "Random.h"
#include "Synth.h"

namespace demogen {

// One sixteenth of the pair's tempo, in seconds.
double StepSeconds(const PairSource& pair);
// One bar of the pair's drums and bass, with the last sounds' tails.
Samples Backing(const PairSource& pair);
// The game-over tune with its bass line.
Samples GameOverJingle(const PairSource& pair);

// Plays degrees of the pair's key one after another, `step` seconds apart,
// `octave` octaves above the key's root; the last note rings for `hold`.
Samples Phrase(const PairSource& pair, Instrument inst, const std::vector<int>& degrees,
               double step, int octave, double hold, Rng& rng);

}  // namespace demogen
