// The title demonstration and the opponent selection: small step machines
// on GameTurnTimer that let the members greet in turn.

#include <functional>
#include <utility>

#include "data/MemberData.h"
#include "data/Roles.h"
#include "game/GameWindow.h"
#include "platform/EventLoop.h"
#include "playback/uTimer.h"

namespace {

constexpr int kStepIntervalMs = 1000;

// Hands GameTurnTimer to a sequence, which begins at its step 0 a second
// from now.
void RunSequence(TMemberData& d, std::function<void()> tick) {
  d.ResumeOnActionEnd = true;
  d.GameTurnTimer->SetOnTimer(std::move(tick));
  d.SeqStep = 0;
  d.GameTurnTimer->SetInterval(kStepIntervalMs);
  d.GameTurnTimer->SetEnabled(true);
}

}  // namespace

bool TMemberData::StartTitleDemo() {
  Level = 1;
  // A game leaves PairActionTick on slot 0.
  SetSlotCallback(kLeftSlot, [this] { LeftActionTick(); });
  SetSlotCallback(kRightSlot, [this] { RightActionTick(); });
  SetSlotCallback(kSharedSoundSlot, [this] { SharedSoundEnd(); });
  if (MemberFiles.empty() || LightLoad(GetMemberFilePath())) return true;
  ResetView(role::kLeftMember);
  ResetView(role::kRightMember);
  RunSequence(*this, [this] { TitleTick(); });
  return false;
}

void TMemberData::TitleTick() {
  GameTurnTimer->SetEnabled(false);
  // Steps 0 and 1 belong to the left member, 2 and 3 to the right one: its
  // panel alone is shown, in the one place on the left half, then it greets.
  // A step this sequence does not know starts it over rather than leaving
  // the screen still.
  const bool known = SeqStep >= 0 && SeqStep <= 3;
  const int m = SeqStep / 2;
  if (known && SeqStep % 2 == 0) {
    Window->ShowTitleMember(m);
    GameTurnTimer->SetEnabled(true);
  } else if (!known || PlayAction(m, role::kGreeting)) {
    GameTurnTimer->SetEnabled(true);
  }
  ++SeqStep;
  if (SeqStep > 3 || SeqStep < 0) SeqStep = 0;
}

void TMemberData::StartSelection() {
  // A sound panned before is stereo now and is left as it is.
  PanSoundToSide(role::kLeftMember, Members[role::kLeftMember].Actions[role::kGreeting].Sound);
  PanSoundToSide(role::kRightMember, Members[role::kRightMember].Actions[role::kGreeting].Sound);
  ResetView(role::kLeftMember);
  ResetView(role::kRightMember);
  RunSequence(*this, [this] { SelectionTick(); });
}

void TMemberData::SelectionTick() {
  GameTurnTimer->SetEnabled(false);
  const int m = SeqStep == 0 ? role::kLeftMember : role::kRightMember;
  if (PlayAction(m, role::kGreeting)) GameTurnTimer->SetEnabled(true);
  SeqStep = 1 - m;
}

void TMemberData::NextMemberFile() {
  // Each failed load removes its file, so this ends with a pair shown or
  // with the list empty.
  for (;;) {
    if (MemberFiles.empty()) {
      // No pair left to show: the title entry warns and ends the program.
      Window->FormShow();
      return;
    }
    ++MemberFileIndex;
    if (MemberFileIndex < 0 || MemberFileIndex >= int32_t(MemberFiles.size())) MemberFileIndex = 0;
    if (!LightLoad(GetMemberFilePath())) break;
  }
  StartSelection();
}
