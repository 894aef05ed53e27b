#include <vector>

#include "AtlasArt.h"
#include "Lettering.h"
#include "Wood.h"
#include "app/uPltData.h"
#include "dialogs/AtlasRegions.h"

namespace atlasgen {

namespace {

plat::Rect Grow(const plat::Rect& r, int by) {
  return {r.Left - by, r.Top - by, r.Right + by, r.Bottom + by};
}

uint8_t Teak(int step) {
  return uint8_t(plt::kTeakFirst + step);
}

// Two rings lit from the upper left around a raised part...
const std::vector<uint8_t> kRaisedLight = {plt::kHighlight, plt::kSoftHighlight};
const std::vector<uint8_t> kRaisedDark = {plt::kDeepShadow, plt::kShadow};
// ...and around a recess, whose far sides catch the light.
const std::vector<uint8_t> kSunkenLight = {plt::kShadow, plt::kDeepShadow};
const std::vector<uint8_t> kSunkenDark = {plt::kSoftHighlight, Teak(plt::kTeakCount - 4)};

constexpr WoodStyle kFrameWood{plt::kTeakFirst, plt::kTeakCount, 0.45f, 1.0f, 10.0f, 11};
constexpr WoodStyle kBoardWood{plt::kMapleFirst, plt::kMapleCount, 0.55f, 0.75f, 13.0f, 23};
constexpr WoodStyle kPanelWood{plt::kMapleFirst, plt::kMapleCount, 0.7f, 0.6f, 11.0f, 37};
constexpr WoodStyle kTrayWood{plt::kTeakFirst, plt::kTeakCount, 0.14f, 0.6f, 8.0f, 41};

// The best-score board fills the right view's recess; the window shows it
// on the title screen, where the right view is hidden. Everything below the
// heading stays plain wood: names, numerals, digits and the dialogs' skin
// are cut from or drawn onto it.
void DrawScoreBoard(Canvas& canvas) {
  FillWood(canvas, atlas::kRightView, kBoardWood);
  const plat::Rect heading{atlas::kRightView.Left, 12, atlas::kRightView.Right, 46};
  const int height = FitFontHeight({"ベストスコア"}, 220, heading.Height(), Weight::Bold);
  const Ink ink = RenderInk("ベストスコア", height, Weight::Bold);
  // Letters cut into the board: a light lip below and right of the ink.
  StampCentred(canvas, ink, heading.Offset(1, 1), plt::kHighlight);
  StampCentred(canvas, ink, heading, plt::kHeadingInk);
  // A grooved rule under the heading, stopping short of the edges.
  for (int x = atlas::kRightView.Left + 16; x < atlas::kRightView.Right - 16; ++x) {
    canvas.Set(x, 49, plt::kGroove);
    canvas.Set(x, 50, plt::kHighlight);
  }
}

// The information panel sits in a raised moulding; its one-pixel frame is
// part of the board the level message shows.
void DrawInfoPanel(Canvas& canvas) {
  const plat::Rect moulding = Grow(atlas::kInfoBoard, 5);
  canvas.Bevel(moulding, kRaisedLight, kRaisedDark);
  canvas.Bevel(Grow(atlas::kInfoBoard, 2), kSunkenLight, kSunkenDark);
  canvas.Frame(atlas::kInfoBoard, plt::kDeepShadow);
  FillWood(canvas, atlas::kInfoPanel, kPanelWood);
}

// A dark tray under the two beat buttons.
void DrawButtonTray(Canvas& canvas) {
  const plat::Rect buttons = atlas::kLeftButtonPanel.Union(atlas::kRightButtonPanel);
  const plat::Rect tray = Grow(buttons, 3);
  FillWood(canvas, tray, kTrayWood);
  canvas.Bevel(tray, kSunkenLight, kSunkenDark);
}

}  // namespace

void DrawBackdrop(Canvas& canvas) {
  FillWood(canvas, {0, 0, canvas.Width(), canvas.Height()}, kFrameWood);
  canvas.Bevel(Grow(atlas::kLeftView, 2), kSunkenLight, kSunkenDark);
  canvas.Bevel(Grow(atlas::kRightView, 2), kSunkenLight, kSunkenDark);
  DrawScoreBoard(canvas);
  DrawInfoPanel(canvas);
  DrawButtonTray(canvas);
  DrawTitleLogo(canvas, atlas::kTitleLogo);
}

}  // namespace atlasgen
