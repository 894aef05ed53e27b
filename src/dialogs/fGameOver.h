// The game-over dialog, made for each lost game.
#pragma once

#include "dialogs/fMsgBase.h"

class TFrm_GameOverMsg : public TFrm_MessageBox {
 public:
  TFrm_GameOverMsg(plat::Application& app, TDialogContext context);

  plat::Image Img_Msg;
  plat::Image Img_Close;

 protected:
  void PaintMessage() override;
};
