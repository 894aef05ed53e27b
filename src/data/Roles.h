// What the numbers of a pair mean in play: who acts, which member action
// plays which part, and which shared sound is which. The member file only
// counts its actions and sounds; the game gives each its role.
#pragma once

namespace role {

// Who acts: a member (left or right), or the shared sounds.
constexpr int kLeftMember = 0;
constexpr int kRightMember = 1;
constexpr int kSharedSounds = 2;

// Member actions by role.
constexpr int kGreeting = 0;    // the title demonstration and the selection
constexpr int kIntroFirst = 1;  // a level opens with it, then Level + 1, then kIntroLast
constexpr int kIntroLast = 5;
constexpr int kPairAction = 6;  // both members at once, over the backing sound
constexpr int kLeftCall = 7;
constexpr int kRightCall = 8;
constexpr int kMissSilentBar = 9;
constexpr int kMissMemberBar = 10;
constexpr int kMissAfterRightCall = 11;
constexpr int kMissRightForLeft = 12;
constexpr int kMissLeftForRight = 13;
constexpr int kGameOverActionBase = 13;  // + Level
constexpr int kClosingAction = 17;

// Shared sounds by role. A press plays the shared sound of its call:
// PlayAction(kSharedSounds, kLeftCall or kRightCall) plays sound
// call - kPairAction.
constexpr int kBackingSound = 0;
constexpr int kGameOverSound = 3;
constexpr int SharedSoundOfCall(int call) {
  return call - kPairAction;
}

}  // namespace role
