// What the game needs of the main window. TFormMain implements it; tests and
// the simulator can run the game against the real window or a fake of it.
#pragma once

#include <cstdint>

class TGameWindow {
 public:
  virtual ~TGameWindow() = default;

  // The score of the current or last game, and its drawing.
  virtual int32_t& Score() = 0;
  virtual void DrawScore() = 0;
  virtual void DrawLevelIcon() = 0;
  virtual void ResetTempoGauge() = 0;
  virtual void StepTempoGauge() = 0;

  // The level message over the views at the opening of a level.
  virtual void ShowLevelMessage(int32_t level) = 0;
  virtual void HideLevelMessage() = 0;
  // The title demonstration shows one member at a time, in one place.
  virtual void ShowTitleMember(int member) = 0;

  // The end of a game: the game-over dialog (modal), the best-score entry,
  // and the return to the title screen.
  virtual void ShowGameOverMessage() = 0;
  virtual void EnterBestScore() = 0;
  virtual void FormShow() = 0;
};
