// The game's fixed numbers: tempo, level thresholds, points, sequencer
// intervals, and the roles of the actions and shared sounds in play.
#pragma once

#include <cstdint>
#include <random>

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
constexpr int32_t kFirstCall = 7;
constexpr int32_t kFirstBarInPhrase = 1;
constexpr int32_t kFirstPhraseLength = 7;

// GameTurnTimer intervals of the sequencer, in ms.
constexpr int kLevelMessageMs = 4000;
constexpr int kPauseMs = 500;
constexpr int kStepMs = 60;

// Turn values.
constexpr int32_t kPlayerTurn = 2;

// Member actions by role.
constexpr int kIntroFirst = 1;  // then Level + 1, then kIntroLast
constexpr int kIntroLast = 5;
constexpr int kPairAction = 6;
constexpr int kLeftCall = 7;
constexpr int kRightCall = 8;
constexpr int kMissSilentBar = 9;
constexpr int kMissMemberBar = 10;
constexpr int kMissAfterRightCall = 11;
constexpr int kMissRightForLeft = 12;
constexpr int kMissLeftForRight = 13;
constexpr int kGameOverActionBase = 13;  // + Level
constexpr int kClosingAction = 17;

// Shared sounds by role.
constexpr int kBackingSound = 0;
constexpr int kGameOverSound = 3;
// PlayAction(kSharedSounds, 7 or 8) plays the press sound of that side.
constexpr int kSharedSounds = 2;

// Sequencer steps.
constexpr int32_t kBeatStep = 9;
constexpr int32_t kGameOverFirstStep = 100;

// A uniformly random 0 or 1. The top bit of the generator's word keeps the
// draw the same on every standard library, so a seed replays a game exactly.
inline int RandomBit(std::mt19937& random) {
  return int(random() >> 31);
}

}  // namespace game
