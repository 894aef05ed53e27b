// The small form that is both the splash shown at start-up and the about box.
#pragma once

#include <functional>
#include <memory>

#include "platform/ui/Button.h"
#include "platform/ui/Form.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/Panel.h"

inline constexpr const char* kAboutCaption = "バージョン情報";
inline constexpr const char* kProductName = "ぺるもら";
inline constexpr const char* kProductVersion = "Version 1.1";
inline constexpr const char* kCloseCaption = "閉じる(&C)";

class TFrm_Splash : public plat::Form {
 public:
  // Made as designed: the about box's look, dialog border, 273 x 124.
  explicit TFrm_Splash(plat::Application& app);

  plat::Panel Panel1;
  plat::Image Image1;
  plat::Label Label1;
  plat::Label Label3;
  plat::Button Btn_Close;

  bool ReleaseOnDeactivate = false;
  // Runs after the message in which the form released itself; the owner
  // frees the form there.
  std::function<void()> OnRelease;

  void FormDeactivate();
  // Hides the form and has its owner free it (through OnRelease) after the
  // current message.
  void ReleaseToOwner();
};

// The program's emblem: 32 x 32 in the 16 colours of the desktop, its
// bottom-left colour marking what is transparent.
plat::Bitmap EmblemPicture();

// The splash at start-up: no border, only the panel, shown at once and
// painted; it releases itself when it first loses activation.
std::unique_ptr<TFrm_Splash> ShowSplash(plat::Application& app);

// The about box, shown modally until its button closes it.
void ShowAboutBox(plat::Application& app);
