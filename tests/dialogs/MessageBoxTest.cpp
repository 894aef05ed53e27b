// The skinned dialogs: skin, bevels and button faces, their place over the
// main window, and how Enter and the mouse work the button.
#include <gtest/gtest.h>

#include "DialogRig.h"
#include "dialogs/fGameOver.h"
#include "dialogs/fGetName.h"
#include "dialogs/fMsgBase.h"
#include "platform/ui/Control.h"
#include "platform/ui/Form.h"
#include "platform/ui/Image.h"
#include "support/Golden.h"

namespace {

using dialogrig::Rig;
using dialogrig::Wood;
using Kind = plat::InputEvent::Kind;

constexpr plat::Color kW = plat::kWhite;
constexpr plat::Color kB = plat::kBlack;

// Where the form's client area lies in the main window while it is shown.
struct BoxOrigin {
  int X = 0, Y = 0;
};
BoxOrigin OriginOf(Rig& rig, plat::Form& box) {
  const plat::Rect r = rig.app.BoxBounds(box);
  return {r.Left, r.Top};
}

// The composed client area of a box and its button picture, one above the
// other.
plat::Bitmap Sheet(Rig& rig, TFrm_MessageBox& box) {
  // The frame is read only after PresentAll has composed the windows; otherwise it could still
  // show an earlier state of the controls.
  rig.app.PresentAll();
  const plat::Bitmap& frame = box.Frame();
  const plat::Bitmap& button = box.Img_Button.Picture();
  // The panel lets one face through at a time, so the whole button picture goes below the frame to
  // bring the hidden face into the comparison. For the base box the sheet is 133 + 40 = 173 rows
  // high.
  plat::Bitmap sheet(frame.Width(), frame.Height() + button.Height());
  sheet.Draw(0, 0, frame);
  sheet.Draw(0, frame.Height(), button);
  return sheet;
}

struct PixelCase {
  int X, Y;
  plat::Color Expected;
};

// Mismatches are reported with their coordinates and do not stop the loop, so one run shows the
// full set of wrong pixels.
void ExpectPixels(const plat::Bitmap& picture, std::initializer_list<PixelCase> cases) {
  for (const PixelCase& c : cases) {
    EXPECT_EQ(picture.Pixel(c.X, c.Y), c.Expected) << "at (" << c.X << ", " << c.Y << ")";
  }
}

// The points come in neighbouring pairs that settle which line owns a corner. On the outer edge
// (258, 0) is white and (259, 0) black, so the white top line ends one pixel early. The message
// area swaps the colours and looks sunken: (251, 8) is black and (252, 8) white.
TEST(SkinTest, OuterEdgeAndMessageAreaAreDrawnWithLinesThatStopShort) {
  Rig rig;
  TFrm_MessageBox box(rig.app, rig.Context());
  rig.ShowAndClose(box);
  const plat::Bitmap& back = box.Img_Back.Picture();
  // A wrong size ends the test here, before the table reads pixels that might lie outside the
  // picture.
  ASSERT_EQ(back.Width(), 260);
  ASSERT_EQ(back.Height(), 133);
  // W 260, H 133, the button's top T 85, so the message area is
  // (8, 8)-(252, 77).
  ExpectPixels(back, {{0, 132, kW},
                      {0, 1, kW},
                      {0, 0, kW},
                      {258, 0, kW},
                      {259, 0, kB},
                      {259, 131, kB},
                      {259, 132, kB},
                      {1, 132, kB},
                      {8, 77, kB},
                      {8, 9, kB},
                      {8, 8, kB},
                      {251, 8, kB},
                      {252, 8, kW},
                      {252, 76, kW},
                      {252, 77, kW},
                      {9, 77, kW},
                      {8, 78, Wood(368, 138)},
                      {253, 8, Wood(613, 68)},
                      {130, 40, Wood(490, 100)},
                      {7, 7, Wood(367, 67)}});
}

TEST(SkinTest, ButtonFacesAreRaisedAndPressedOverTheWoodUnderThePanel) {
  Rig rig;
  TFrm_MessageBox box(rig.app, rig.Context());
  rig.ShowAndClose(box);
  // 80 is (260 - 100) / 2: the picture is 200 wide and holds two faces side by side, so the panel
  // is centred for one face of 100.
  EXPECT_EQ(box.Pnl_Button.Left(), 80);
  EXPECT_EQ(box.Pnl_Button.Top(), 85);
  const plat::Bitmap& button = box.Img_Button.Picture();
  ASSERT_EQ(button.Width(), 200);
  ASSERT_EQ(button.Height(), 40);
  // The wood under the panel at (80, 85) of the skin, which is (360, 60) of
  // the atlas.
  const auto wood = [](int x, int y) { return Wood(360 + 80 + x, 60 + 85 + y); };
  // The pressed face starts at x = 100 and has the same wood as the up face, so (150, 20) is
  // compared with wood(50, 20). That is Wood(490, 165), or Rgb(175, 135, 60), in both halves. A
  // pressed face cut from the neighbouring 100 columns would fail.
  ExpectPixels(button, {// Up face: groove, then the raised face inside it.
                        {0, 39, kB},
                        {0, 0, kB},
                        {98, 0, kB},
                        {99, 0, kW},
                        {99, 39, kW},
                        {1, 39, kW},
                        {1, 38, kW},
                        {1, 1, kW},
                        {98, 1, kW},
                        {99, 1, kB},
                        {99, 37, kB},
                        {99, 38, kB},
                        {2, 38, kB},
                        {50, 20, wood(50, 20)},
                        // Pressed face: groove and the double black frame.
                        {100, 39, kB},
                        {100, 0, kB},
                        {199, 0, kW},
                        {199, 39, kW},
                        {101, 39, kW},
                        {101, 1, kB},
                        {199, 38, kB},
                        {102, 2, kB},
                        {198, 37, kB},
                        {103, 3, wood(3, 3)},
                        {150, 20, wood(50, 20)}});
}

TEST(SkinTest, EachDialogPlacesItsButtonByItsOwnSize) {
  Rig rig;
  TFrm_MessageBox base(rig.app, rig.Context());
  TFrm_YourName name(rig.app, rig.Context());
  TFrm_GameOverMsg gameOver(rig.app, rig.Context());
  // The boxes are measured without being shown, so the constructors must already have placed the
  // buttons. The top is the height less 48, which is the 40 of the button and a margin of 8: 133 -
  // 48 = 85, 180 - 48 = 132 and 136 - 48 = 88.
  const struct {
    TFrm_MessageBox* Box;
    int Width, Height, ButtonTop;
  } cases[] = {{&base, 260, 133, 85}, {&name, 260, 180, 132}, {&gameOver, 260, 136, 88}};
  for (const auto& c : cases) {
    EXPECT_EQ(c.Box->Width(), c.Width);
    EXPECT_EQ(c.Box->Height(), c.Height);
    EXPECT_EQ(c.Box->Border, plat::BorderStyle::None);
    EXPECT_EQ(c.Box->Pnl_Button.Left(), 80);
    EXPECT_EQ(c.Box->Pnl_Button.Top(), c.ButtonTop);
  }
}

TEST(SkinTest, DialogsMatchTheirGoldenPictures) {
  Rig rig;
  TFrm_YourName name(rig.app, rig.Context());
  TFrm_GameOverMsg gameOver(rig.app, rig.Context());
  struct Case {
    TFrm_MessageBox* Box;
    const char* Golden;
  };
  for (const Case& c : {Case{&name, "dialog_yourname"}, Case{&gameOver, "dialog_gameover"}}) {
    // The sheet is taken inside the step because the box is open and composed there. Holding c by
    // reference works since ShowModal returns within the same pass of the loop.
    rig.Script({[&](plat::Form& f) {
      golden::ExpectMatches(Sheet(rig, *c.Box), c.Golden);
      f.SetModalResult(plat::mrOk);
    }});
    c.Box->ShowModal();
  }
}

TEST(SkinTest, GameOverMessageIsCentredAndCloseCaptionIsOnBothFaces) {
  Rig rig;
  TFrm_GameOverMsg box(rig.app, rig.Context());
  rig.ShowAndClose(box);
  EXPECT_EQ(box.Img_Msg.Left(), 16);
  EXPECT_EQ(box.Img_Msg.Top(), 29);
  // The caption image stays hidden; its picture is the source from which the letters on the button
  // are checked below.
  EXPECT_FALSE(box.Img_Close.Visible());

  const plat::Bitmap& caption = box.Img_Close.Picture();
  ASSERT_EQ(caption.Width(), 72);
  ASSERT_EQ(caption.Height(), 25);
  const plat::Bitmap& button = box.Img_Button.Picture();
  int ink = 0;
  for (int y = 0; y < caption.Height(); ++y) {
    for (int x = 0; x < caption.Width(); ++x) {
      const plat::Color c = caption.Pixel(x, y);
      ASSERT_TRUE(c == kW || c == kB) << "the caption is pure black on white";
      if (c != kB) continue;
      ++ink;
      // The 72 by 25 caption is centred on a 100 by 40 face: (100 - 72) / 2 = 14 and (40 - 25) / 2
      // = 7. On the pressed face it moves one pixel right and down, to 100 + 14 + 1 = 115 and 8.
      // Only black pixels are compared, since the white ones are background.
      EXPECT_EQ(button.Pixel(14 + x, 7 + y), kB);
      EXPECT_EQ(button.Pixel(115 + x, 8 + y), kB);
    }
  }
  // Without this bound a blank caption would pass, because the loop would have compared nothing.
  EXPECT_GT(ink, 60) << "閉じる has ink";
}

TEST(SkinTest, NamePromptIsBlueAndRecordCaptionIsOnBothFaces) {
  Rig rig;
  TFrm_YourName box(rig.app, rig.Context());
  rig.ShowAndClose(box);
  const plat::Bitmap& back = box.Img_Back.Picture();
  const plat::Bitmap& button = box.Img_Button.Picture();
  int blue = 0;
  for (int y = 0; y < 25; ++y) {
    for (int x = 0; x < 180; ++x) {
      // The prompt is cut from the atlas at (88, 249) and lands on the skin at (22, 50). Black ink
      // must turn blue and the white around it must give way to wood, so copying the white box
      // along would fail here.
      const bool inked = rig.atlas.Pixel(88 + x, 249 + y) == kB;
      blue += inked;
      EXPECT_EQ(back.Pixel(22 + x, 50 + y), inked ? kDialogBlue : Wood(360 + 22 + x, 60 + 50 + y));
    }
  }
  EXPECT_GT(blue, 100);
  for (int y = 0; y < 25; ++y) {
    for (int x = 0; x < 48; ++x) {
      // Same placing as for the other caption, with a width of 48: (100 - 48) / 2 = 26 on the up
      // face and 100 + 26 + 1 = 127 on the pressed one.
      if (rig.atlas.Pixel(233 + x, 274 + y) != kB) continue;
      EXPECT_EQ(button.Pixel(26 + x, 7 + y), kB);
      EXPECT_EQ(button.Pixel(127 + x, 8 + y), kB);
    }
  }
}

// The lettering paints only its letters: the skin shows around them.
TEST(SkinTest, MessagePicturesPaintOnlyTheLettersInTheirColour) {
  Rig rig;
  TFrm_YourName name(rig.app, rig.Context());
  TFrm_GameOverMsg gameOver(rig.app, rig.Context());
  const struct {
    TFrm_MessageBox* Box;
    plat::Image* Msg;
    int Width, Height;
    plat::Color Ink;
  } cases[] = {{&name, &name.Img_Msg, 217, 25, kDialogBlue},
               {&gameOver, &gameOver.Img_Msg, 230, 29, kDialogRed}};
  for (const auto& c : cases) {
    rig.Script({[&](plat::Form& f) {
      rig.app.PresentAll();
      const plat::Bitmap& picture = c.Msg->Picture();
      // An ASSERT in a step leaves just the lambda, so the box stays open with no steps left. The
      // rig's watcher then cancels it a millisecond later and adds a failure of its own.
      ASSERT_EQ(picture.Width(), c.Width);
      ASSERT_EQ(picture.Height(), c.Height);
      EXPECT_EQ(picture.Pixel(0, c.Height - 1), kW) << "the bottom-left pixel lets the skin show";
      // The ink must exceed a fifth of the picture: 217 * 25 / 5 = 1085 pixels for the name prompt
      // and 230 * 29 / 5 = 1334 for the game-over message. Thin or missing lettering falls below
      // that.
      int ink = 0;
      for (int y = 0; y < c.Height; ++y) {
        for (int x = 0; x < c.Width; ++x) {
          const plat::Color p = picture.Pixel(x, y);
          ASSERT_TRUE(p == kW || p == c.Ink);
          // The image's Left and Top turn picture coordinates into those of the frame and the
          // skin, which both start at the dialog's corner.
          const int fx = c.Msg->Left() + x, fy = c.Msg->Top() + y;
          if (p == c.Ink) {
            ++ink;
            EXPECT_EQ(c.Box->Frame().Pixel(fx, fy), c.Ink);
          } else {
            // White in the picture means see-through, so here the composed frame must equal the
            // skin beneath and not the picture's own white.
            EXPECT_EQ(c.Box->Frame().Pixel(fx, fy), c.Box->Img_Back.Picture().Pixel(fx, fy));
          }
        }
      }
      // Heavy lettering covers a good part of its box.
      EXPECT_GT(ink, c.Width * c.Height / 5);
      f.SetModalResult(plat::mrOk);
    }});
    c.Box->ShowModal();
  }
}

TEST(SkinTest, PicturesAndThePaletteQueryGetTheGamePalette) {
  Rig rig;
  auto palette = std::make_shared<plat::Palette>();
  palette->Entries = {plat::kBlack, plat::kWhite, plat::Rgb(200, 150, 80)};
  TFrm_GameOverMsg box(rig.app, rig.Context(palette));
  // These compare pointers, so the form and both pictures must hand out the very palette object
  // made above; an equal copy would not do.
  EXPECT_EQ(box.GetPalette(), palette);
  EXPECT_EQ(box.Img_Back.Picture().GetPalette(), palette);
  EXPECT_EQ(box.Img_Button.Picture().GetPalette(), palette);

  // The context's query returns null here, and the dialog has to cope with that during
  // construction and pass it on.
  TFrm_GameOverMsg plain(rig.app, rig.Context());
  EXPECT_EQ(plain.GetPalette(), nullptr);
}

TEST(PlacementTest, DialogIsCentredOverTheMainWindowWhereverItIs) {
  Rig rig;
  TFrm_GameOverMsg box(rig.app, rig.Context());
  // The same box is shown three times while the main window moves, so a position worked out once
  // and kept would fail from the second place on. The negative left has the main window start off
  // the screen's edge.
  for (const auto& place : {std::pair{40, 30}, std::pair{300, 211}, std::pair{-50, 5}}) {
    const int left = place.first, top = place.second;
    rig.main.SetScreenPos(left, top);
    rig.Script({[&, left, top](plat::Form& f) {
      EXPECT_EQ(f.ScreenLeft(), left + (rig.main.OuterWidth() - 260) / 2);
      EXPECT_EQ(f.ScreenTop(), top + (rig.main.OuterHeight() - 136) / 2);
      // Drawn over the main window's client area.
      const plat::Rect r = rig.app.BoxBounds(f);
      EXPECT_EQ(r.Width(), 260);
      EXPECT_EQ(r.Height(), 136);
      // The second term is the main window's left border, half of what its outer width has over
      // its client width. The window's own position cancels out, which leaves (632 - 260) / 2 =
      // 186 for an even outer width.
      EXPECT_EQ(r.Left, f.ScreenLeft() - (rig.main.ScreenLeft() +
                                          (rig.main.OuterWidth() - rig.main.Width()) / 2));
      f.SetModalResult(plat::mrOk);
    }});
    box.ShowModal();
  }
}

TEST(ButtonKeysTest, EnterKeyDownPressesAndItsCharacterReleasesAndCloses) {
  Rig rig;
  TFrm_GameOverMsg box(rig.app, rig.Context());
  int leftAfterKeyDown = 1;
  bool pressedShown = false;
  // Posted input waits in the loop's queue, so its effect is looked at in the following step,
  // after the key has been handled.
  rig.Script({[&](plat::Form&) { rig.KeyDown(plat::vk::Return); },
              [&](plat::Form&) {
                leftAfterKeyDown = box.Img_Button.Left();
                // The pressed face is what the dialog shows now.
                rig.app.PresentAll();
                const plat::Rect panel = box.Pnl_Button.BoundsInForm();
                // The pixel at (1, 1) tells the faces apart: it is white on the up face and black
                // on the pressed one. The other two belong to the pressed face's edge and its
                // double frame.
                pressedShown = box.Frame().Pixel(panel.Left + 1, panel.Top + 1) == kB &&
                               box.Frame().Pixel(panel.Left + 99, panel.Top + 39) == kW &&
                               box.Frame().Pixel(panel.Left + 2, panel.Top + 2) == kB;
                rig.KeyPress('\r');
              }});
  // No step sets a result, so mrOk can come only from the dialog's own handling of the key.
  EXPECT_EQ(box.ShowModal(), plat::mrOk);
  EXPECT_EQ(leftAfterKeyDown, kButtonPressedLeft);
  EXPECT_TRUE(pressedShown);
  EXPECT_EQ(box.Img_Button.Left(), kButtonUpLeft);
  // An empty script proves that the second step ran, so the key going down did not close the box
  // by itself.
  EXPECT_EQ(rig.StepsLeft(), 0u);
}

TEST(ButtonKeysTest, OtherKeysNeitherPressNorClose) {
  Rig rig;
  TFrm_GameOverMsg box(rig.app, rig.Context());
  int left = 1;
  // If one of these keys closed the box, the second step would not run and left would keep its
  // starting value of 1.
  rig.Script({[&](plat::Form&) {
                rig.KeyDown(plat::vk::Space);
                rig.KeyPress(' ');
                rig.KeyDown('X');
                rig.KeyPress('x');
              },
              [&](plat::Form& f) {
                left = box.Img_Button.Left();
                f.SetModalResult(plat::mrOk);
              }});
  box.ShowModal();
  EXPECT_EQ(left, kButtonUpLeft);
}

class ButtonMouseTest : public ::testing::Test {
 protected:
  // A point on the button, in the main window.
  std::pair<int, int> OnButton(plat::Form& f) {
    const BoxOrigin o = OriginOf(rig, f);
    return {o.X + box.Pnl_Button.Left() + 50, o.Y + box.Pnl_Button.Top() + 20};
  }

  // The rig must come before the box: the box is built with the rig's application and main window,
  // and members are destroyed in reverse order, so the box goes first.
  Rig rig;
  TFrm_GameOverMsg box{rig.app, rig.Context()};
  std::vector<int> lefts;  // the button picture's left after each step
};

TEST_F(ButtonMouseTest, PressShowsPressedFaceUntilReleasedAnywhereAndOnlyAClickCloses) {
  rig.Script({[&](plat::Form& f) {
                const auto [x, y] = OnButton(f);
                rig.Mouse(Kind::MouseDown, x, y);
              },
              [&](plat::Form& f) {
                // The position is recorded before new input is posted, so an entry shows the
                // result of the previous step's input.
                lefts.push_back(box.Img_Button.Left());
                // Dragged off the dialog and released there: no click.
                const BoxOrigin o = OriginOf(rig, f);
                rig.Mouse(Kind::MouseMove, o.X - 20, o.Y - 20);
              },
              [&](plat::Form& f) {
                lefts.push_back(box.Img_Button.Left());
                const BoxOrigin o = OriginOf(rig, f);
                rig.Mouse(Kind::MouseUp, o.X - 20, o.Y - 20);
              },
              [&](plat::Form& f) {
                lefts.push_back(box.Img_Button.Left());
                // A press on the skin beside the button does nothing.
                const BoxOrigin o = OriginOf(rig, f);
                // (30, 100) is level with the button, whose top is 88, but left of its panel,
                // which starts at 80.
                rig.Mouse(Kind::MouseDown, o.X + 30, o.Y + 100);
                rig.Mouse(Kind::MouseUp, o.X + 30, o.Y + 100);
              },
              [&](plat::Form& f) {
                lefts.push_back(box.Img_Button.Left());
                const auto [x, y] = OnButton(f);
                rig.Mouse(Kind::MouseDown, x, y);
                // The release is at (80, 30) on the face, away from the press at (50, 20) but
                // still on the button, so it counts as a click.
                rig.Mouse(Kind::MouseUp, x + 30, y + 10);
              }});
  EXPECT_EQ(box.ShowModal(), plat::mrOk);
  EXPECT_EQ(lefts, (std::vector<int>{kButtonPressedLeft, kButtonPressedLeft, kButtonUpLeft,
                                     kButtonUpLeft}));
  EXPECT_EQ(box.Img_Button.Left(), kButtonUpLeft);
  EXPECT_EQ(rig.StepsLeft(), 0u);
}

TEST_F(ButtonMouseTest, ReleaseOnTheButtonAfterLeavingItStillClicks) {
  rig.Script({[&](plat::Form& f) {
    const auto [x, y] = OnButton(f);
    rig.Mouse(Kind::MouseDown, x, y);
    // x + 200 is 80 + 50 + 200 = 330 in the dialog, well past its width of 260. What counts for a
    // click is where the release happens, not whether the pointer stayed on the button.
    rig.Mouse(Kind::MouseMove, x + 200, y);
    rig.Mouse(Kind::MouseMove, x, y);
    rig.Mouse(Kind::MouseUp, x, y);
  }});
  EXPECT_EQ(box.ShowModal(), plat::mrOk);
}

TEST(ModalTest, TimersKeepRunningAndTheMainWindowTakesNoInput) {
  Rig rig;
  plat::Image target(&rig.main);
  // The target covers 10 to 60 both ways, so the clicks at (30, 30) would hit it. The dialog is
  // centred and far from that point, so it is the modal state that stops them, not the box lying
  // on top.
  target.SetBounds(10, 10, 50, 50);
  int clicks = 0;
  target.OnClick = [&](plat::Control&) { ++clicks; };
  plat::WindowTimer timer(rig.app.Loop());
  int ticks = 0;
  timer.SetInterval(100);
  timer.SetOnTimer([&] { ++ticks; });
  timer.SetEnabled(true);

  TFrm_GameOverMsg box(rig.app, rig.Context());
  const plat::TimeUs start = rig.clock.Now();
  // The script answers the box only after a second of waiting.
  std::function<void(plat::Form&)> wait = [&](plat::Form&) {
    if (rig.clock.Now() - start < 1000 * dialogrig::kMs) {
      rig.Mouse(Kind::MouseDown, 30, 30);
      rig.Mouse(Kind::MouseUp, 30, 30);
      rig.KeyDown('Z');
      // The watcher has already taken this step off the queue, so the step can queue itself again
      // and run once more a millisecond later.
      rig.Script({wait});
    } else {
      rig.Enter();
    }
  };
  rig.Script({wait});
  EXPECT_EQ(box.ShowModal(), plat::mrOk);
  // An interval of 100 ms gives ten ticks in a second; nine are enough because the tenth falls at
  // the very moment the box is answered.
  EXPECT_GE(ticks, 9);
  EXPECT_EQ(clicks, 0);

  // Once the box is gone the main window answers again.
  rig.Mouse(Kind::MouseDown, 30, 30);
  rig.Mouse(Kind::MouseUp, 30, 30);
  // Input posted outside a modal loop stays queued until the loop is run by hand. A count of
  // exactly 1 also shows that the clicks made during the box were dropped and not saved up for
  // later.
  rig.app.Loop().RunOnce();
  EXPECT_EQ(clicks, 1);
}

TEST(ModalTest, EveryShowingStartsOnTheUpFaceAndRedrawsTheSkin) {
  Rig rig;
  TFrm_GameOverMsg box(rig.app, rig.Context());
  rig.ShowAndClose(box);
  // This has to be a copy, because the fill below paints over the dialog's own picture.
  const plat::Bitmap first = box.Img_Back.Picture();
  // Left pressed and scribbled over, as a broken earlier showing might.
  box.Img_Button.SetLeft(kButtonPressedLeft);
  box.Img_Back.Picture().FillRect({0, 0, 260, 136}, plat::Rgb(1, 2, 3));
  int left = 1;
  rig.Script({[&](plat::Form& f) {
    left = box.Img_Button.Left();
    f.SetModalResult(plat::mrOk);
  }});
  box.ShowModal();
  EXPECT_EQ(left, kButtonUpLeft);
  EXPECT_EQ(box.Img_Back.Picture(), first);
}

}  // namespace
