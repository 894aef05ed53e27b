// The game's own modal dialogs in its wood skin, with one two-faced button.
#pragma once

#include <functional>
#include <string_view>

#include "platform/Bitmap.h"
#include "platform/ui/Form.h"
#include "platform/ui/Image.h"
#include "platform/ui/Panel.h"

// What a skinned dialog needs of the main window: the atlas it cuts its skin
// from, the game palette its pictures get, and the window it centres over.
struct TDialogContext {
  const plat::Bitmap* Atlas = nullptr;
  std::function<plat::PalettePtr()> Palette;  // null result: no palette display
  plat::Form* MainForm = nullptr;
};

// Inks of the dialogs' lettering.
constexpr plat::Color kDialogBlue = plat::Rgb(0, 0, 255);
constexpr plat::Color kDialogRed = plat::Rgb(255, 0, 0);

// The button: a 100x40 panel showing one half of a 200x40 picture, the up
// face on the left, the pressed face on the right.
constexpr int kButtonFaceWidth = 100;
constexpr int kButtonFaceHeight = 40;
constexpr int kButtonUpLeft = 0;
constexpr int kButtonPressedLeft = -kButtonFaceWidth;

class TFrm_MessageBox : public plat::Form {
 public:
  static constexpr int kClientWidth = 260;
  static constexpr int kClientHeight = 133;

  TFrm_MessageBox(plat::Application& app, TDialogContext context, int clientWidth = kClientWidth,
                  int clientHeight = kClientHeight);
  ~TFrm_MessageBox() override;

  plat::Image Img_Back;
  plat::Panel Pnl_Button;
  plat::Image Img_Button;

  plat::PalettePtr GetPalette() override;
  // Whether the last showing ended through the button. The box has no
  // other way out of its own, so any other end was the program's.
  bool Answered() const { return ModalResult() == plat::mrOk; }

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

  // Gives a picture the game palette (palette displays only).
  void ApplyPalette(plat::Bitmap& picture);
  // ANDs a black-on-white caption onto both faces of the button, one pixel
  // right and down on the pressed face so it moves with the press.
  void PutButtonCaption(const plat::Bitmap& src, int srcX, int srcY, int width, int height, int x,
                        int y);

  TDialogContext Context;
};

// One line of lettering from the Japanese font as a width x height picture:
// ink on white, kept one pixel off the edges so the bottom-left pixel stays
// white (a transparent image lets the skin show there). Heavy lettering is
// drawn large and bold and then squeezed to fill the picture; light
// lettering keeps its proportions, centred, with its upright strokes a
// pixel thicker, as the atlas's own captions are.
enum class LetteringWeight { Light, Heavy };
plat::Bitmap DrawLettering(std::string_view utf8, int width, int height, plat::Color ink,
                           LetteringWeight weight);
