// The title demonstration and the opponent selection: small step machines
// on GameTurnTimer that let the members greet in turn.

#include <functional>
#include <utility>

#include "data/MemberData.h"
#include "game/GameWindow.h"
#include "platform/EventLoop.h"
#include "platform/ui/Panel.h"
#include "playback/uTimer.h"

namespace {

constexpr int kStepIntervalMs = 1000;
constexpr int kGreeting = 0;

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
  SetSlotCallback(0, [this] { LeftActionTick(); });
  SetSlotCallback(1, [this] { RightActionTick(); });
  SetSlotCallback(2, [this] { SharedSoundEnd(); });
  if (MemberFiles.empty() || LightLoad(GetMemberFilePath())) return true;
  ResetView(0);
  ResetView(1);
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
    plat::Panel& left = Window->LeftAnimationPanel();
    plat::Panel& right = Window->RightAnimationPanel();
    (m == 0 ? left : right).Show();
    (m == 0 ? right : left).Hide();
    GameTurnTimer->SetEnabled(true);
  } else if (!known || PlayAction(m, kGreeting)) {
    GameTurnTimer->SetEnabled(true);
  }
  ++SeqStep;
  if (SeqStep > 3 || SeqStep < 0) SeqStep = 0;
}

void TMemberData::StartSelection() {
  // A sound panned before is stereo now and is left as it is.
  PanSoundToSide(0, Members[0].Actions[kGreeting].Sound);
  PanSoundToSide(1, Members[1].Actions[kGreeting].Sound);
  ResetView(0);
  ResetView(1);
  RunSequence(*this, [this] { SelectionTick(); });
}

void TMemberData::SelectionTick() {
  GameTurnTimer->SetEnabled(false);
  const int m = SeqStep == 0 ? 0 : 1;
  if (PlayAction(m, kGreeting)) GameTurnTimer->SetEnabled(true);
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
