// What the game needs of the main window. TFormMain implements it; tests and
// the simulator can run the game against the real window or a fake of it.
#pragma once

#include <cstdint>

#include "platform/Bitmap.h"

namespace plat {
class Image;
class Panel;
}  // namespace plat

class TGameWindow {
 public:
  virtual ~TGameWindow() = default;

  // The score of the current or last game, and its drawing.
  virtual int32_t& Score() = 0;
  virtual void DrawScore() = 0;
  virtual void DrawLevelIcon() = 0;
  virtual void ResetTempoGauge() = 0;
  virtual void StepTempoGauge() = 0;

  // The background atlas and the palette pictures get.
  virtual const plat::Bitmap& Atlas() const = 0;
  virtual plat::PalettePtr CurrentPalette() = 0;

  // Controls the sequences show, hide and draw into.
  virtual plat::Panel& LeftAnimationPanel() = 0;   // Pnl_Left_Animation
  virtual plat::Panel& RightAnimationPanel() = 0;  // Pnl_Right_Animation
  virtual plat::Panel& LevelMsgPanel() = 0;        // Pnl_LevelMsg
  virtual plat::Image& LevelMsgImage() = 0;        // Img_LevelMsg

  // The end of a game: the game-over dialog (modal), the best-score entry,
  // and the return to the title screen.
  virtual void ShowGameOverMessage() = 0;
  virtual void EnterBestScore() = 0;
  virtual void FormShow() = 0;
};
