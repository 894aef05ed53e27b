// The game's fixed numbers: tempo, level thresholds, points and sequencer
// intervals. The roles of the actions and sounds are in data/Roles.h.
#pragma once

#include <cstdint>
#include <random>

#include "data/Roles.h"

namespace game {

constexpr int32_t kTopLevel = 3;

// Tempo tick at the start of a level's beat phase, in ms.
constexpr int32_t TickInterval(int32_t level) {
  return level <= 1 ? 160 : level == 2 ? 120 : 90;
}
// The phrase length at which a bar end raises the level; none in the top level.
constexpr int32_t LevelUpThreshold(int32_t level) {
  return level <= 1 ? 16 : 26;
}
// Top-level speed-ups: phrases of these lengths run at 96 - length ms from
// their second bar on.
constexpr bool IsSpeedUpPhrase(int32_t phraseLength) {
  return phraseLength == 16 || phraseLength == 26 || phraseLength == 36 || phraseLength == 46;
}
constexpr int32_t kSpeedUpBase = 96;

constexpr int32_t kBarTicks = 7;    // gauge cells
constexpr uint16_t kCallGauge = 4;  // the member calls, and a press earns the most
constexpr int32_t kPointsOnBeat = 100;
constexpr int32_t kPointsOffBeat = 50;
constexpr int32_t kLevelUpBonus = 10000;

// The chant restarts at every level.
constexpr int32_t kFirstCall = role::kLeftCall;
constexpr int32_t kFirstBarInPhrase = 1;
constexpr int32_t kFirstPhraseLength = 7;

// GameTurnTimer intervals of the sequencer, in ms.
constexpr int kLevelMessageMs = 4000;
constexpr int kPauseMs = 500;
constexpr int kStepMs = 60;

// Turn values.
constexpr int32_t kPlayerTurn = 2;

// Sequencer steps.
constexpr int32_t kBeatStep = 9;
constexpr int32_t kGameOverFirstStep = 100;

// A uniformly random 0 or 1. The top bit of the generator's word keeps the
// draw the same on every standard library, so a seed replays a game exactly.
inline int RandomBit(std::mt19937& random) {
  return int(random() >> 31);
}

}  // namespace game
