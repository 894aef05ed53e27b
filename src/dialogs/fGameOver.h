// The game-over dialog, made for each lost game.
#pragma once

#include "dialogs/fMsgBase.h"

class TFrm_GameOverMsg : public TFrm_MessageBox {
 public:
  static constexpr int kClientWidth = 260;
  static constexpr int kClientHeight = 136;

  TFrm_GameOverMsg(plat::Application& app, TDialogContext context);

  plat::Image Img_Msg;
  plat::Image Img_Close;  // the button caption; a source only, never shown

 protected:
  void PaintMessage() override;
};
