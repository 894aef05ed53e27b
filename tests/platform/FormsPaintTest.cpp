// Painting of the control tree: clipping, transparency, stretching, and
// repainting only what was invalidated.
#include <gtest/gtest.h>

#include "FormsHarness.h"
#include "platform/ui/Application.h"
#include "platform/ui/Form.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/Panel.h"

namespace {

using forms_test::Headless;
using plat::Bitmap;
using plat::Color;
using plat::kBlack;
using plat::kWhite;
using plat::Rect;

// Colours are written 0xRRGGBB, with red in the highest byte.
constexpr Color kRed = 0xFF0000, kBlue = 0x0000FF, kGreen = 0x00FF00, kGrey = 0x808080;

// A picture whose left half is one colour and right half another.
Bitmap Halves(int width, int height, Color left, Color right) {
  // The left colour first fills the whole bitmap, then the right half is painted over it. FillRect
  // takes edges, not sizes: for width 4 it fills from column 2 up to but not including column 4.
  // An odd width gives the right part the extra column.
  Bitmap b(width, height, left);
  b.FillRect({width / 2, 0, width, height}, right);
  return b;
}

// Right and Bottom are exclusive, as the loops show, so {10, 20, 110, 70} checks columns 10 to 109
// and rows 20 to 69. The match must be exact, and an empty rectangle passes without looking at a
// pixel.
bool AllOf(const Bitmap& b, const Rect& r, Color c) {
  for (int y = r.Top; y < r.Bottom; ++y) {
    for (int x = r.Left; x < r.Right; ++x) {
      if (b.Pixel(x, y) != c) return false;
    }
  }
  return true;
}

TEST(FormsPaint, PanelClipsImageMovedLeftToItsRightHalf) {
  Headless h;
  plat::Form form(h.app);
  form.SetClientSize(300, 200);
  form.BackColor = kGrey;
  plat::Panel panel(&form);
  panel.SetBounds(10, 20, 100, 50);
  plat::Image image(&panel);
  // The image is twice as wide as its panel, so at Left 0 only columns 0 to 99 of the picture, the
  // red ones, fit inside it.
  image.SetBounds(0, 0, 200, 50);
  image.SetPicture(Halves(200, 50, kRed, kBlue));

  h.app.PresentAll();
  EXPECT_TRUE(AllOf(form.Frame(), {10, 20, 110, 70}, kRed));

  // Picture columns 100 to 199, the blue ones, now lie over the panel's columns 0 to 99. The test
  // calls no Invalidate(), so the move itself has to mark the area for repainting.
  image.SetLeft(-100);
  h.app.PresentAll();
  EXPECT_TRUE(AllOf(form.Frame(), {10, 20, 110, 70}, kBlue));
  // Nothing of the picture leaks past the panel on either side.
  EXPECT_TRUE(AllOf(form.Frame(), {0, 20, 10, 70}, kGrey));
  // The picture now starts at form column 10 - 100 = -90. Without clipping to the panel its red
  // half would cover columns 0 to 9, which must stay grey.
  EXPECT_TRUE(AllOf(form.Frame(), {110, 20, 300, 70}, kGrey));
}

TEST(FormsPaint, LaterChildrenLieAboveEarlierOnesAndHiddenOnesAreNotDrawn) {
  Headless h;
  plat::Form form(h.app);
  form.SetClientSize(100, 100);
  // Construction order sets the stacking: the panel built last is on top. Both are declared after
  // the form, so they are destroyed before it.
  plat::Panel below(&form), above(&form);
  below.SetBounds(0, 0, 60, 60);
  below.BackColor = kRed;
  above.SetBounds(40, 40, 60, 60);
  above.BackColor = kBlue;
  h.app.PresentAll();
  // The panels overlap in columns and rows 40 to 59. (50, 50) lies in both and shows the upper
  // one, while (30, 30) lies in the lower one alone.
  EXPECT_EQ(form.Frame().Pixel(50, 50), kBlue);
  EXPECT_EQ(form.Frame().Pixel(30, 30), kRed);

  above.Hide();
  h.app.PresentAll();
  EXPECT_EQ(form.Frame().Pixel(50, 50), kRed);
  // (80, 80) was covered by the hidden panel alone, so the form's own colour has to come back
  // there.
  EXPECT_EQ(form.Frame().Pixel(80, 80), form.BackColor);
}

TEST(FormsPaint, TransparentImageLetsItsBottomLeftColourThrough) {
  Headless h;
  plat::Form form(h.app);
  form.SetClientSize(40, 40);
  plat::Panel back(&form);
  back.SetBounds(0, 0, 40, 40);
  back.BackColor = kRed;
  plat::Image image(&form);
  image.SetBounds(0, 0, 40, 40);
  Bitmap picture(40, 40, kGreen);  // bottom-left green: the clear colour
  // The square covers 10 to 19 both ways and so leaves the bottom-left pixel (0, 39) green, which
  // keeps green the clear colour.
  picture.FillRect({10, 10, 20, 20}, kBlue);
  image.SetPicture(picture);
  image.Transparent = true;
  h.app.PresentAll();
  EXPECT_EQ(form.Frame().Pixel(0, 0), kRed);
  EXPECT_EQ(form.Frame().Pixel(15, 15), kBlue);

  image.Transparent = false;
  // The first present has left nothing pending, so the change of Transparent is announced before
  // the next one.
  image.Invalidate();
  h.app.PresentAll();
  EXPECT_EQ(form.Frame().Pixel(0, 0), kGreen);
}

TEST(FormsPaint, StretchedImageFillsTheControl) {
  Headless h;
  plat::Form form(h.app);
  form.SetClientSize(100, 100);
  plat::Image image(&form);
  image.SetBounds(10, 10, 80, 40);
  // A 4x2 picture in an 80x40 control grows 20 times each way. The colour change at picture column
  // 2 lands at 10 + 2 * 20 = 50, and AllOf allows no blended pixels along that edge.
  image.SetPicture(Halves(4, 2, kRed, kBlue));
  image.Stretch = true;
  h.app.PresentAll();
  EXPECT_TRUE(AllOf(form.Frame(), {10, 10, 50, 50}, kRed));
  EXPECT_TRUE(AllOf(form.Frame(), {50, 10, 90, 50}, kBlue));
  EXPECT_EQ(form.Frame().Pixel(90, 30), form.BackColor);
}

TEST(FormsPaint, WhatAnImageLeavesUncoveredShowsWhatLiesBelow) {
  // Each image covers the whole repaint but paints only part of it: what
  // lies below must still be painted around its picture.
  Headless h;
  plat::Form form(h.app);
  form.SetClientSize(40, 40);
  form.BackColor = kGrey;
  plat::Panel back(&form);
  back.SetBounds(0, 0, 40, 40);
  back.BackColor = kRed;
  plat::Image smaller(&form), clear(&form);
  smaller.SetBounds(0, 0, 40, 20);
  // The picture is half the control's size and is not stretched, so it takes the top-left 20x10
  // pixels and leaves the rest of the control open.
  smaller.SetPicture(Bitmap(20, 10, kBlue));
  clear.SetBounds(0, 20, 40, 20);
  Bitmap picture(40, 20, kGreen);  // bottom-left green: the clear colour
  picture.FillRect({0, 0, 10, 10}, kBlue);
  clear.SetPicture(picture);
  clear.Transparent = true;
  h.app.PresentAll();
  EXPECT_TRUE(AllOf(form.Frame(), {0, 0, 20, 10}, kBlue));
  EXPECT_TRUE(AllOf(form.Frame(), {20, 0, 40, 20}, kRed));
  // This strip lies under the small picture but inside its control; with the strip to its right it
  // makes up the whole uncovered part.
  EXPECT_TRUE(AllOf(form.Frame(), {0, 10, 20, 20}, kRed));
  EXPECT_TRUE(AllOf(form.Frame(), {0, 20, 10, 30}, kBlue));
  EXPECT_TRUE(AllOf(form.Frame(), {10, 20, 40, 40}, kRed));
}

TEST(FormsPaint, AnOpaqueImageOverOthersShowsAloneAndWhatLiesAboveItStillShows) {
  Headless h;
  plat::Form form(h.app);
  form.SetClientSize(60, 60);
  plat::Panel panel(&form);
  panel.SetBounds(0, 0, 60, 60);
  plat::Image below(&panel), view(&panel), above(&panel);
  below.SetBounds(0, 0, 60, 60);
  below.SetPicture(Bitmap(60, 60, kRed));
  view.SetBounds(10, 10, 40, 40);
  view.SetPicture(Bitmap(40, 40, kBlue));
  // This image sits inside the middle one, at 20 to 29 both ways, so repainting the middle one
  // runs across it.
  above.SetBounds(20, 20, 10, 10);
  above.SetPicture(Bitmap(10, 10, kGreen));
  h.app.PresentAll();
  view.Picture().FillRect({0, 0, 40, 40}, kWhite);
  // No PresentAll() follows: Repaint() alone must bring the white pixels to the frame and leave
  // nothing invalid.
  view.Repaint();
  EXPECT_TRUE(AllOf(form.Frame(), {10, 10, 50, 20}, kWhite));
  // The repaint of the image beneath must also draw this one again, or white would cover the
  // green.
  EXPECT_TRUE(AllOf(form.Frame(), {20, 20, 30, 30}, kGreen));
  EXPECT_TRUE(AllOf(form.Frame(), {0, 0, 60, 10}, kRed));
  EXPECT_FALSE(form.HasInvalid());
}

TEST(FormsPaint, ComposedWhenReadNothingIsComposedUntilAFrameOrWindowIsLookedAt) {
  plat::VirtualClock clock;
  // The test builds its own Application because it needs the ComposeWhenRead option.
  plat::Application app(clock, plat::AppOptions{.Headless = true, .ComposeWhenRead = true});
  plat::Form form(app);
  form.SetClientSize(40, 20);
  plat::Panel left(&form), right(&form);
  left.SetBounds(0, 0, 20, 20);
  right.SetBounds(20, 0, 20, 20);
  form.Show();
  left.BackColor = kRed;
  left.Repaint();
  right.BackColor = kBlue;
  right.Repaint();
  // This must be asked before Frame(), since reading the frame is what composes it and clears the
  // invalid area.
  EXPECT_TRUE(form.HasInvalid()) << "the presents composed";
  EXPECT_TRUE(AllOf(form.Frame(), {0, 0, 20, 20}, kRed));
  EXPECT_TRUE(AllOf(form.Frame(), {20, 0, 40, 20}, kBlue));
  EXPECT_FALSE(form.HasInvalid());

  left.BackColor = kGreen;
  left.Repaint();
  // Looking at the window picture composes too, without a call to Frame() first. The right half
  // was not repainted this time and must keep its blue.
  const Bitmap* shown = app.WindowPicture(form);
  ASSERT_NE(shown, nullptr);
  EXPECT_TRUE(AllOf(*shown, {0, 0, 20, 20}, kGreen));
  EXPECT_TRUE(AllOf(*shown, {20, 0, 40, 20}, kBlue));
}

TEST(FormsPaint, OnlyTheInvalidatedRectangleIsRepainted) {
  Headless h;
  plat::Form form(h.app);
  form.SetClientSize(100, 100);
  plat::Panel panel(&form);
  panel.SetBounds(10, 10, 80, 80);
  plat::Image image(&panel);
  image.SetBounds(0, 0, 80, 80);
  image.SetPicture(Bitmap(80, 80, kRed));
  h.app.PresentAll();
  EXPECT_FALSE(form.HasInvalid());

  // Drawn straight into the picture, as the game does; only part of it is
  // announced.
  image.Picture().FillRect({0, 0, 80, 80}, kBlue);
  // The picture is blue by now, but with nothing invalidated the present must leave the frame red.
  h.app.PresentAll();
  EXPECT_TRUE(AllOf(form.Frame(), {10, 10, 90, 90}, kRed)) << "nothing was invalidated";

  // The rectangle is in the image's own coordinates. The image starts at (10, 10) on the form, so
  // {5, 5, 15, 25} becomes {15, 15, 25, 35} in the frame.
  image.InvalidateRect({5, 5, 15, 25});
  h.app.PresentAll();
  EXPECT_TRUE(AllOf(form.Frame(), {15, 15, 25, 35}, kBlue));
  EXPECT_TRUE(AllOf(form.Frame(), {10, 10, 90, 15}, kRed));
  EXPECT_TRUE(AllOf(form.Frame(), {25, 15, 90, 90}, kRed));
}

TEST(FormsPaint, MovingAControlRepaintsWhereItWasAndWhereItIs) {
  Headless h;
  plat::Form form(h.app);
  form.SetClientSize(100, 100);
  form.BackColor = kGrey;
  plat::Panel panel(&form);
  panel.SetBounds(0, 0, 20, 20);
  panel.BackColor = kRed;
  h.app.PresentAll();
  // One call must invalidate both places: the old one to bring the grey back, the new one to show
  // the red.
  panel.SetBounds(50, 50, 20, 20);
  h.app.PresentAll();
  EXPECT_EQ(form.Frame().Pixel(5, 5), kGrey);
  EXPECT_EQ(form.Frame().Pixel(55, 55), kRed);
}

TEST(FormsPaint, LabelDrawsItsCaptionInkOnlyWhenTransparent) {
  Headless h;
  plat::Form form(h.app);
  form.SetClientSize(200, 40);
  form.BackColor = kGrey;
  plat::Label label(&form);
  label.SetBounds(0, 0, 200, 40);
  label.Font = plat::FontSpec{20, true, kBlue};
  label.SetCaption("ぺるもら");
  h.app.PresentAll();
  int ink = 0, grey = 0;
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 200; ++x) {
      const Color c = form.Frame().Pixel(x, y);
      // Each comparison adds 1 or 0 to its count.
      ink += c == kBlue;
      grey += c == kGrey;
    }
  }
  EXPECT_GT(ink, 20);
  // The two counts must add up to all 8000 pixels, so the text may not have blended edge pixels of
  // a third colour.
  EXPECT_EQ(ink + grey, 200 * 40);

  label.Transparent = false;
  label.BackColor = kWhite;
  label.Invalidate();
  h.app.PresentAll();
  EXPECT_EQ(form.Frame().Pixel(199, 39), kWhite);
}

TEST(FormsPaint, CentredLabelPutsTheTextInTheMiddle) {
  Headless h;
  plat::Form form(h.app);
  form.SetClientSize(200, 20);
  plat::Label label(&form);
  label.SetBounds(0, 0, 200, 20);
  label.Font = plat::FontSpec{12, false, kBlack};
  label.Align = plat::TextAlign::Centre;
  label.SetCaption("ab");
  h.app.PresentAll();
  // The start values mean no ink was found: if no pixel is black, left stays above right and the
  // ASSERT_LE below stops the test.
  int left = 200, right = -1;
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 200; ++x) {
      if (form.Frame().Pixel(x, y) == kBlack) {
        left = std::min(left, x);
        right = std::max(right, x);
      }
    }
  }
  ASSERT_LE(left, right);
  // The tolerance of 6 leaves room for uneven space around the glyphs and for the integer
  // division.
  EXPECT_NEAR((left + right) / 2, 100, 6);
}

}  // namespace

namespace {

// A main form on a display that draws through a two-colour palette.
class PaletteForm : public plat::Form {
 public:
  using plat::Form::Form;
  // Null until the test sets it, and while it is null the window shows the true colours.
  plat::PalettePtr Palette;
  plat::PalettePtr GetPalette() override { return Palette; }
};

TEST(FormsPaint, APaletteDisplayPresentsThroughTheMainFormsPalette) {
  plat::VirtualClock clock;
  plat::Application app(clock, plat::AppOptions{.Headless = true, .PaletteDisplay = true});
  PaletteForm main(app);
  main.SetClientSize(20, 20);
  main.BackColor = 0xE0E0E0;
  plat::Panel panel(&main);
  panel.SetBounds(0, 0, 10, 10);
  panel.BackColor = 0x200000;
  main.Show();
  app.PresentAll();
  // No palette: the colours as they are.
  EXPECT_EQ(app.WindowPicture(main)->Pixel(5, 5), 0x200000u);

  auto palette = std::make_shared<plat::Palette>();
  // With two entries each colour goes to the nearer one: 0x200000 is close to black and 0xE0E0E0
  // close to white.
  palette->Entries = {kBlack, kWhite};
  main.Palette = palette;
  // The test invalidates nothing after setting the palette, so the present itself has to notice
  // that it changed.
  app.PresentAll();
  EXPECT_EQ(app.WindowPicture(main)->Pixel(5, 5), kBlack);
  EXPECT_EQ(app.WindowPicture(main)->Pixel(15, 15), kWhite);
  // The form's own frame keeps the true colours.
  EXPECT_EQ(main.Frame().Pixel(5, 5), 0x200000u);
}

}  // namespace
