// The name-entry dialog for a new best score. One lives for the whole run,
// so it offers the name typed last time.
#pragma once

#include "dialogs/fMsgBase.h"
#include "platform/ui/Edit.h"

class TFrm_YourName : public TFrm_MessageBox {
 public:
  static constexpr int kClientWidth = 260;
  static constexpr int kClientHeight = 180;
  static constexpr int kNameMaxBytes = 8;  // Shift-JIS bytes, as the table stores them

  TFrm_YourName(plat::Application& app, TDialogContext context);

  plat::Image Img_Msg;
  plat::Edit Txt_YourName;

 protected:
  void PaintMessage() override;
  void Txt_YourNameKeyPress(plat::Control& sender, uint32_t& key);
};
