// The beat phase: one gauge cell per tempo tick, the members' calls, the
// chant, level-ups and speed-ups, and the judging of the player's presses.
#include "data/MemberData.h"
#include "game/GameRules.h"
#include "game/GameWindow.h"
#include "platform/EventLoop.h"
#include "playback/uTimer.h"

void TMemberData::BeatTick() {
  if (Gauge == game::kCallGauge && Turn != game::kPlayerTurn) {
    PlayAction(Turn, CallAction);  // a call without sound is silent and still
  }

  if (Gauge == game::kBarTicks) {
    if (Turn == game::kPlayerTurn && !Answered) {
      EndAction = role::kMissSilentBar;
      BeginGameOver();
      return;
    }
    Window->ResetTempoGauge();
    Answered = false;

    if (Level < game::kTopLevel && PhraseLength >= game::LevelUpThreshold(Level)) {
      Window->Score() += game::kLevelUpBonus;
      Window->DrawScore();
      ++Level;
      Turn = role::kRightMember;  // the right member leads every later level
      SeqStep = 0;
      ResumeOnActionEnd = true;
      StopSlot(kLeftSlot);
      ResetView(role::kLeftMember);
      StopSlot(kRightSlot);
      ResetView(role::kRightMember);
      GameTurnTimer->SetInterval(game::kPauseMs);
      GameTurnTimer->SetEnabled(true);
      return;
    }
    if (Level == game::kTopLevel && BarInPhrase == 0 && game::IsSpeedUpPhrase(PhraseLength)) {
      SetSlotInterval(kBeatSlot, game::kSpeedUpBase - PhraseLength);
    }

    Window->StepTempoGauge();
    Turn = Turn == game::kPlayerTurn ? role::kLeftMember : Turn + 1;
    // The chant: after six bars of alternation every phrase ends in rights.
    CallAction =
        (BarInPhrase > 4 || CallAction == role::kLeftCall) ? role::kRightCall : role::kLeftCall;
    if (++BarInPhrase >= PhraseLength) {
      BarInPhrase = 0;
      ++PhraseLength;
    }
  } else {
    Window->StepTempoGauge();
  }
  StartSlot(kBeatSlot);
}

void TMemberData::LeftBeat() {
  Press(role::kLeftMember);
}

void TMemberData::RightBeat() {
  Press(role::kRightMember);
}

void TMemberData::Press(int side) {
  if (SeqStep != game::kBeatStep || Answered) return;
  Answered = true;
  const int call = side == role::kLeftMember ? role::kLeftCall : role::kRightCall;
  PlayAction(role::kSharedSounds, call);  // the press counts even without a sound

  if (Turn == game::kPlayerTurn) {
    if (CallAction == call) {
      Window->Score() += Gauge == game::kCallGauge ? game::kPointsOnBeat : game::kPointsOffBeat;
      Window->DrawScore();
      return;
    }
    EndAction = side == role::kLeftMember ? role::kMissLeftForRight : role::kMissRightForLeft;
  } else {
    // A press just before the player's own bar, after the right member called.
    EndAction = (Turn == role::kRightMember && Gauge > game::kCallGauge) ? role::kMissAfterRightCall
                                                                         : role::kMissMemberBar;
  }
  BeginGameOver();
}
