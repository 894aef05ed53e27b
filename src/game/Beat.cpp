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
      EndAction = game::kMissSilentBar;
      BeginGameOver();
      return;
    }
    Window->ResetTempoGauge();
    Answered = false;

    if (Level < game::kTopLevel && PhraseLength >= game::LevelUpThreshold(Level)) {
      Window->Score() += game::kLevelUpBonus;
      Window->DrawScore();
      ++Level;
      Turn = 1;  // the right member leads every later level
      SeqStep = 0;
      ResumeOnActionEnd = true;
      StopSlot(0);
      ResetView(0);
      StopSlot(1);
      ResetView(1);
      GameTurnTimer->SetInterval(game::kPauseMs);
      GameTurnTimer->SetEnabled(true);
      return;
    }
    if (Level == game::kTopLevel && BarInPhrase == 0 && game::IsSpeedUpPhrase(PhraseLength)) {
      SetSlotInterval(3, game::kSpeedUpBase - PhraseLength);
    }

    Window->StepTempoGauge();
    Turn = Turn == game::kPlayerTurn ? 0 : Turn + 1;
    // The chant: after six bars of alternation every phrase ends in rights.
    CallAction =
        (BarInPhrase > 4 || CallAction == game::kLeftCall) ? game::kRightCall : game::kLeftCall;
    if (++BarInPhrase >= PhraseLength) {
      BarInPhrase = 0;
      ++PhraseLength;
    }
  } else {
    Window->StepTempoGauge();
  }
  StartSlot(3);
}

void TMemberData::LeftBeat() {
  Press(0);
}

void TMemberData::RightBeat() {
  Press(1);
}

void TMemberData::Press(int side) {
  if (SeqStep != game::kBeatStep || Answered) return;
  Answered = true;
  const int call = side == 0 ? game::kLeftCall : game::kRightCall;
  PlayAction(game::kSharedSounds, call);  // the press counts even without a sound

  if (Turn == game::kPlayerTurn) {
    if (CallAction == call) {
      Window->Score() += Gauge == game::kCallGauge ? game::kPointsOnBeat : game::kPointsOffBeat;
      Window->DrawScore();
      return;
    }
    EndAction = side == 0 ? game::kMissLeftForRight : game::kMissRightForLeft;
  } else {
    // A press just before the player's own bar, after the right member called.
    EndAction =
        (Turn == 1 && Gauge > game::kCallGauge) ? game::kMissAfterRightCall : game::kMissMemberBar;
  }
  BeginGameOver();
}
