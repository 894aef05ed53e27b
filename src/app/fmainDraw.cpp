// Drawing of the information panel, the beat buttons and the level message,
// all cut from the background atlas. Partial redraws write straight into Img_Info's picture
// and repaint only the window rectangle they touched.
#include <algorithm>
#include <array>
#include <string>

#include "app/fmain.h"
#include "app/uPltData.h"
#include "data/Roles.h"
#include "dialogs/AtlasRegions.h"
#include "platform/ColorMask.h"

namespace {

// Where Img_Info lies in the window.
constexpr int kInfoLeft = 215;
constexpr int kInfoTop = 325;

// Areas of the information panel, in panel pixels.
constexpr plat::Rect kScoreArea = atlas::Region(8, 40, 120, 25);
constexpr plat::Rect kLevelIconArea = atlas::Region(8, 6, atlas::kGlyphSize, atlas::kGlyphSize);
constexpr int kGaugeLeft = 168;
constexpr int kGaugeCellCount = 7;
constexpr int kScorePlaces = 5;

constexpr int GaugeCellTop(int n) {
  return 5 + 9 * (kGaugeCellCount - 1 - n);
}

plat::Rect InWindow(const plat::Rect& panelArea) {
  return panelArea.Offset(kInfoLeft, kInfoTop);
}

// Labels of the beat buttons by screen state.
constexpr std::array<plat::Rect, 3> kLeftLabels = {atlas::kStartLabel, atlas::kNextPairLabel,
                                                   atlas::kLeftPlayLabel};
constexpr std::array<plat::Rect, 3> kRightLabels = {atlas::kEndLabel, atlas::kDecideLabel,
                                                    atlas::kRightPlayLabel};

void Copy(plat::Bitmap& dest, int x, int y, const plat::Bitmap& atlasPicture, const plat::Rect& src,
          plat::Rop rop = plat::Rop::SrcCopy) {
  dest.Blt(x, y, src.Width(), src.Height(), atlasPicture, src.Left, src.Top, rop);
}

// The faces of one button with the state's label ANDed onto both; on the
// pressed face the label sits one pixel further right.
void ComposeButton(plat::Bitmap& picture, const plat::Bitmap& atlasPicture, const plat::Rect& faces,
                   const plat::Rect& label) {
  Copy(picture, 0, 0, atlasPicture, faces);
  Copy(picture, 10, 6, atlasPicture, label, plat::Rop::SrcAnd);
  Copy(picture, atlas::kButtonFaceWidth + 11, 6, atlasPicture, label, plat::Rop::SrcAnd);
}

}  // namespace

void TFormMain::UpdateScreen() {
  const plat::Bitmap& art = Atlas();
  const plat::PalettePtr palette = GetPalette();
  plat::Bitmap panel(atlas::kInfoPanel.Width(), atlas::kInfoPanel.Height());
  ApplyPalette(panel);
  Copy(panel, 0, 0, art, atlas::kInfoPanel);

  auto paint = [&](int x, int y, const plat::Rect& sprite, plat::Color color) {
    plat::ColorMaskBlt(panel, x, y, sprite.Width(), sprite.Height(), art, sprite.Left, sprite.Top,
                       color, palette);
  };
  if (ScreenState == kStateTitle) {
    BestScoreList.DrawBestScores();
    Pnl_Left_Animation.Show();
    // The title demonstration shows either member in the left view's place,
    // so the board on the right stays visible.
    Pnl_Right_Animation.Hide();
    Pnl_Right_Animation.SetLeft(8);
    paint(8, 9, atlas::kTitleCaption, kBlueInk);
  } else {
    Pnl_Left_Animation.Show();
    Pnl_Right_Animation.SetLeft(320);
    Pnl_Right_Animation.Show();
    if (ScreenState == kStateSelection) {
      paint(25, 23, atlas::kSelectionCaption, kBlueInk);
    } else {
      paint(40, 6, atlas::kGradeGlyph, kNavyInk);
      paint(72, 6, atlas::kPartGlyph, kNavyInk);
      paint(133, 40, atlas::kPointsSign, kRedInk);
    }
  }
  Img_Info.SetPicture(std::move(panel));

  if (ScreenState == kStatePlay) {
    MemberData->Level = 1;
    DrawLevelIcon();
    FScore = 0;
    DrawScore();
    ResetTempoGauge();
  }
  BuildButtonPictures();
}

void TFormMain::BuildButtonPictures() {
  const plat::Bitmap& art = Atlas();
  const size_t state = size_t(std::clamp(ScreenState, kStateTitle, kStatePlay));
  plat::Bitmap picture(atlas::kLeftButtonFaces.Width(), atlas::kLeftButtonFaces.Height());
  ApplyPalette(picture);
  ComposeButton(picture, art, atlas::kLeftButtonFaces, kLeftLabels[state]);
  Img_Left_Button.SetPicture(picture);
  ComposeButton(picture, art, atlas::kRightButtonFaces, kRightLabels[state]);
  Img_Right_Button.SetPicture(std::move(picture));
}

// Right-aligned in five places of 24 pixels. A longer score is shown in
// full: its digits are narrowed so that all of them fit the same area.
void TFormMain::DrawScore() {
  std::string digits;
  for (char c : std::to_string(FScore)) {
    if (c >= '0' && c <= '9') digits += c;
  }
  const plat::Bitmap& art = Atlas();
  plat::Bitmap picture(kScoreArea.Width(), kScoreArea.Height());
  ApplyPalette(picture);
  Copy(picture, 0, 0, art, atlas::kScoreBackdrop);

  const int count = int(digits.size());
  const int step = count <= kScorePlaces ? atlas::kDigitWidth : kScoreArea.Width() / count;
  int x = kScoreArea.Width() - step;
  for (int i = count - 1; i >= 0; --i) {
    const plat::Rect sprite = atlas::Digit(digits[size_t(i)] - '0');
    picture.StretchBlt(x, 0, step, atlas::kDigitHeight, art, sprite.Left, sprite.Top,
                       sprite.Width(), sprite.Height(), plat::Rop::SrcAnd);
    x -= step;
  }
  Img_Info.Picture().Draw(kScoreArea.Left, kScoreArea.Top, picture);
  InvalidateRect(InWindow(kScoreArea));
}

void TFormMain::DrawLevelIcon() {
  const plat::Bitmap& art = Atlas();
  plat::Bitmap picture(atlas::kGlyphSize, atlas::kGlyphSize);
  ApplyPalette(picture);
  Copy(picture, 0, 0, art, atlas::kLevelIconBackdrop);
  const plat::Rect glyph = atlas::LevelGlyph(MemberData->Level);
  plat::ColorMaskBlt(picture, 0, 0, glyph.Width(), glyph.Height(), art, glyph.Left, glyph.Top,
                     kNavyInk, GetPalette());
  Img_Info.Picture().Draw(kLevelIconArea.Left, kLevelIconArea.Top, picture);
  InvalidateRect(InWindow(kLevelIconArea));
}

void TFormMain::ResetTempoGauge() {
  const plat::Bitmap& art = Atlas();
  for (int n = 0; n < kGaugeCellCount; ++n) {
    Copy(Img_Info.Picture(), kGaugeLeft, GaugeCellTop(n), art, atlas::GaugeCell(0));
  }
  InvalidateRect(InWindow(
      atlas::Region(kGaugeLeft, GaugeCellTop(kGaugeCellCount - 1), atlas::kGaugeCellWidth, 62)));
  MemberData->Gauge = 0;
}

void TFormMain::StepTempoGauge() {
  const int n = MemberData->Gauge;
  const int y = GaugeCellTop(n);
  const int row = n < 3 ? 1 : (n == 3 ? 2 : 3);  // yellow, green, red
  Copy(Img_Info.Picture(), kGaugeLeft, y, Atlas(), atlas::GaugeCell(row));
  InvalidateRect(
      InWindow(atlas::Region(kGaugeLeft, y, atlas::kGaugeCellWidth, atlas::kGaugeCellHeight)));
  MemberData->Gauge = uint16_t(n + 1);
}

void TFormMain::ShowLevelMessage(int32_t level) {
  const plat::Bitmap& art = Atlas();
  const plat::Rect frame = atlas::kLevelMessageFrame;
  plat::Bitmap& pic = Img_LevelMsg.Picture();
  if (pic.Width() != frame.Width() || pic.Height() != frame.Height()) {
    pic.SetSize(frame.Width(), frame.Height());
  }
  Copy(pic, 0, 0, art, frame);
  constexpr int kBoardAt = 6;
  Copy(pic, kBoardAt, kBoardAt, art, atlas::kInfoBoard);
  const plat::PalettePtr palette = GetPalette();
  auto glyph = [&](int x, int y, const plat::Rect& sprite) {
    plat::ColorMaskBlt(pic, x, y, sprite.Width(), sprite.Height(), art, sprite.Left, sprite.Top,
                       kRedInk, palette);
  };
  glyph(50, 28, atlas::LevelGlyph(level));  // 初, 中 or 上
  glyph(90, 27, atlas::kGradeGlyph);        // 級
  glyph(130, 27, atlas::kPartGlyph);        // 編

  // A raised frame: light on the top and left, dark on the right and bottom.
  const int right = frame.Width() - 1, bottom = frame.Height() - 1;
  pic.SetPen(plat::kWhite);
  pic.MoveTo(0, bottom);
  pic.LineTo(0, 0);
  pic.LineTo(right, 0);
  pic.SetPen(plat::kBlack);
  pic.LineTo(right, bottom);
  pic.LineTo(0, bottom);
  Img_LevelMsg.Invalidate();
  Pnl_LevelMsg.Show();
}

void TFormMain::HideLevelMessage() {
  Pnl_LevelMsg.Hide();
}

// Both members take the left view's place in turn, so the board on the
// right stays visible.
void TFormMain::ShowTitleMember(int member) {
  plat::Panel& shown = member == role::kLeftMember ? Pnl_Left_Animation : Pnl_Right_Animation;
  plat::Panel& hidden = member == role::kLeftMember ? Pnl_Right_Animation : Pnl_Left_Animation;
  shown.Show();
  hidden.Hide();
}
