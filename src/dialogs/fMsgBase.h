// The game's own modal dialogs in its wood skin, with one two-faced button.
#pragma once

#include <functional>

#include "platform/Bitmap.h"
#include "platform/Forms.h"

// What a skinned dialog needs of the main window: the atlas it cuts its skin
// from, the game palette its pictures get, and the window it centres over.
struct TDialogContext {
  const plat::Bitmap* Atlas = nullptr;
  std::function<plat::PalettePtr()> Palette;  // null result: no palette display
  plat::Form* MainForm = nullptr;
};

class TFrm_MessageBox : public plat::Form {
 public:
  TFrm_MessageBox(plat::Application& app, TDialogContext context, int clientWidth,
                  int clientHeight);
  ~TFrm_MessageBox() override;

  plat::Image Img_Back;
  plat::Panel Pnl_Button;
  plat::Image Img_Button;

  plat::PalettePtr GetPalette() override;

 protected:
  void FormCreate();
  void FormShow();
  void FormKeyDown(int& key, plat::ShiftState shift, bool repeat);
  void FormKeyPress(uint32_t& ch);
  void Img_ButtonMouseDown(plat::Control& sender, plat::MouseButton button, plat::ShiftState shift,
                           int x, int y);
  void Img_ButtonMouseUp(plat::Control& sender, plat::MouseButton button, plat::ShiftState shift,
                         int x, int y);
  void Img_ButtonClick(plat::Control& sender);
  // Each dialog draws its message and button caption here.
  virtual void PaintMessage() {}

  TDialogContext Context;
};
