// The game sequencer: the opening of each level (level message, pause,
// introduction actions answered by the pair action, beat set-up) and the
// steps after a miss, up to the return to the title screen.
#include "data/MemberData.h"
#include "game/GameRules.h"
#include "game/GameWindow.h"
#include "platform/EventLoop.h"
#include "platform/SoundOut.h"
#include "playback/uTimer.h"

void TMemberData::GameTick() {
  GameTurnTimer->SetEnabled(false);
  // An action that is not played (no sound) must not leave the sequence
  // waiting for an end that never comes.
  auto resumeNow = [this] { GameTurnTimer->SetEnabled(true); };
  // An introduction action that is not played takes its pair step with it.
  auto introAction = [&](int action) {
    if (PlayAction(Turn, action)) {
      ++SeqStep;
      resumeNow();
    }
  };

  switch (SeqStep) {
    case 0:
      Window->DrawLevelIcon();
      Window->ShowLevelMessage(Level);
      GameTurnTimer->SetInterval(game::kLevelMessageMs);
      resumeNow();
      break;
    case 1:
      Window->HideLevelMessage();
      GameTurnTimer->SetInterval(game::kPauseMs);
      resumeNow();
      break;
    case 2:
      GameTurnTimer->SetInterval(game::kStepMs);
      introAction(role::kIntroFirst);
      break;
    case 3:
    case 5:
    case 7:
      if (PlayAction(Turn, role::kPairAction)) resumeNow();
      break;
    case 4:
      introAction(Level + 1);
      break;
    case 6:
      introAction(role::kIntroLast);
      break;
    case 8:
      ResumeOnActionEnd = false;
      SetSlotInterval(kBeatSlot, game::TickInterval(Level));
      Window->ResetTempoGauge();
      Answered = false;
      CallAction = game::kFirstCall;
      BarInPhrase = game::kFirstBarInPhrase;
      PhraseLength = game::kFirstPhraseLength;
      resumeNow();
      break;
    case game::kBeatStep:
      // From here the beat slot drives the game; the step stays put.
      SetSlotCallback(kBeatSlot, [this] { BeatTick(); });
      StartSlot(kBeatSlot);
      return;
    case game::kGameOverFirstStep:
      // Wait for every call, press sound and animation to end.
      resumeNow();
      if (IsSlotActive(kLeftSlot) || IsSlotActive(kRightSlot) || IsSlotActive(kSharedSoundSlot)) {
        return;
      }
      break;
    case 101:
      ResetView(role::kLeftMember);
      ResetView(role::kRightMember);
      PlayRandomMember(EndAction);
      break;
    case 102:
      Sound().Play(SharedSounds[role::kGameOverSound].Bytes());
      Window->ShowGameOverMessage();
      Window->EnterBestScore();
      resumeNow();
      break;
    case 103:
      PlayRandomMember(role::kGameOverActionBase + Level);
      break;
    case 104:
      PlayRandomMember(role::kClosingAction);
      break;
    case 105:
      // The title demonstration takes the timer over and restarts the count
      // at 0; the increment below makes its first step the left greeting.
      ResumeOnActionEnd = false;
      Window->FormShow();
      break;
    default:
      break;
  }
  ++SeqStep;
}

void TMemberData::BeginGameOver() {
  StopSlot(kBeatSlot);  // the gauge keeps its lit cells
  GameTurnTimer->SetInterval(game::kStepMs);
  SeqStep = game::kGameOverFirstStep;
  ResumeOnActionEnd = true;
  GameTurnTimer->SetEnabled(true);
}

void TMemberData::PlayRandomMember(int action) {
  const int first = game::RandomBit(Random());
  if (PlayAction(first, action) && PlayAction(1 - first, action)) {
    GameTurnTimer->SetEnabled(true);
  }
}
