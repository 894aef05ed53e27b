// The information panel and the beat buttons: golden pictures of each
// screen state, the tempo gauge, the score and the partial repaints.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "AppRig.h"
#include "app/uPltData.h"
#include "dialogs/AtlasRegions.h"
#include "support/Golden.h"

namespace {

using apprig::Rig;

// Top left corner of the information panel in the window. Adding it turns panel coordinates into
// window ones: panel 168,59 is window 383,384.
constexpr int kInfoLeft = 215, kInfoTop = 325;

// The panel and both button pictures, stacked in one sheet.
plat::Bitmap StateSheet(TFormMain& form) {
  // The sheet takes its width from the left button's picture. Putting the three together lets one
  // golden file cover a whole state.
  const plat::Bitmap& info = form.Img_Info.Picture();
  const plat::Bitmap& left = form.Img_Left_Button.Picture();
  const plat::Bitmap& right = form.Img_Right_Button.Picture();
  plat::Bitmap sheet(left.Width(), info.Height() + left.Height() + right.Height());
  sheet.Draw(0, 0, info);
  sheet.Draw(0, info.Height(), left);
  sheet.Draw(0, info.Height() + left.Height(), right);
  return sheet;
}

// The two blocks have corners of their own but share a size. Both must lie inside their pictures;
// an empty block counts as the same.
bool SameBlock(const plat::Bitmap& a, int ax, int ay, const plat::Bitmap& b, int bx, int by, int w,
               int h) {
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      if (a.Pixel(ax + x, ay + y) != b.Pixel(bx + x, by + y)) return false;
    }
  }
  return true;
}

// Ink is whatever differs from the bare backdrop, so ax, ay must be the atlas place that lies
// under px, py. For the panel that is 215 right and 325 down.
bool BlockHasInk(const plat::Bitmap& picture, const plat::Bitmap& atlasPicture, int px, int py,
                 int ax, int ay, int w, int h) {
  return !SameBlock(picture, px, py, atlasPicture, ax, ay, w, h);
}

class Drawing : public ::testing::Test {
 protected:
  // The order of these members matters: form comes out of rig, and atlas refers to a picture owned
  // by form. The rig writes no member files, and the window is created but not shown, so the tests
  // choose the state themselves.
  Rig rig{0};
  TFormMain& form = rig.Create();
  const plat::Bitmap& atlas = form.Atlas();

  // The state is set before UpdateScreen so that the screen is drawn for it. Entering the current
  // state again repeats its entry work, which the reset test below relies on.
  void Enter(int32_t state) {
    form.ScreenState = state;
    form.UpdateScreen();
  }
  plat::Color InfoPixel(int x, int y) { return form.Img_Info.Picture().Pixel(x, y); }
};

TEST_F(Drawing, EachScreenStateMatchesItsGoldenPicture) {
  const std::pair<int32_t, const char*> states[] = {{kStateTitle, "state_title"},
                                                    {kStateSelection, "state_selection"},
                                                    {kStatePlay, "state_play"}};
  // The states follow one another on the same window, so remains of the state before would show up
  // in the next picture.
  for (const auto& [state, name] : states) {
    Enter(state);
    golden::ExpectMatches(StateSheet(form), name);
  }
}

TEST_F(Drawing, ButtonLabelsSitOnBothFacesThePressedOneAPixelRight) {
  struct Case {
    int32_t State;
    plat::Rect Left, Right;
  };
  const Case cases[] = {
      {kStateTitle, atlas::kStartLabel, atlas::kEndLabel},
      {kStateSelection, atlas::kNextPairLabel, atlas::kDecideLabel},
      {kStatePlay, atlas::kLeftPlayLabel, atlas::kRightPlayLabel},
  };
  for (const Case& c : cases) {
    Enter(c.State);
    for (const auto& [image, label] :
         {std::pair{&form.Img_Left_Button, c.Left}, std::pair{&form.Img_Right_Button, c.Right}}) {
      const plat::Bitmap& picture = image->Picture();
      int ink = 0;
      for (int y = 0; y < label.Height(); ++y) {
        for (int x = 0; x < label.Width(); ++x) {
          // Just the ink is compared; where the label is white the wood shows through and has no
          // fixed colour.
          if (atlas.Pixel(label.Left + x, label.Top + y) != plat::kBlack) continue;
          ++ink;
          // The label starts at x 10 on the raised face and x 111 on the pressed one: 101 apart, a
          // face width plus the one-pixel shift.
          ASSERT_EQ(picture.Pixel(10 + x, 6 + y), plat::kBlack) << "state " << c.State;
          ASSERT_EQ(picture.Pixel(111 + x, 6 + y), plat::kBlack) << "state " << c.State;
        }
      }
      // Without this count a label with no black pixels would pass, as the loop would have
      // compared nothing.
      EXPECT_GT(ink, 100) << "state " << c.State << ": the label has no ink";
    }
  }
  // The faces differ between the buttons, the labels between the states.
  Enter(kStateTitle);
  // A copy, not a reference: the next Enter repaints the button, and a reference would compare the
  // picture with itself.
  const plat::Bitmap titleLeft = form.Img_Left_Button.Picture();
  Enter(kStateSelection);
  EXPECT_FALSE(titleLeft == form.Img_Left_Button.Picture());
}

TEST_F(Drawing, TitleStateParksTheRightViewOverTheLeftOneAndOthersShowBoth) {
  Enter(kStateTitle);
  EXPECT_TRUE(form.Pnl_Left_Animation.Visible());
  EXPECT_FALSE(form.Pnl_Right_Animation.Visible());
  // 8 is the parked place over the left view, 320 the right view's own place beside it.
  EXPECT_EQ(form.Pnl_Right_Animation.Left(), 8);
  for (int32_t state : {kStateSelection, kStatePlay}) {
    Enter(state);
    EXPECT_TRUE(form.Pnl_Left_Animation.Visible());
    EXPECT_TRUE(form.Pnl_Right_Animation.Visible());
    EXPECT_EQ(form.Pnl_Right_Animation.Left(), 320);
  }
  // The title demonstration shows one member at a time.
  form.ShowTitleMember(1);
  EXPECT_TRUE(form.Pnl_Right_Animation.Visible());
  EXPECT_FALSE(form.Pnl_Left_Animation.Visible());
  form.ShowTitleMember(0);
  EXPECT_TRUE(form.Pnl_Left_Animation.Visible());
  EXPECT_FALSE(form.Pnl_Right_Animation.Visible());
}

TEST_F(Drawing, EnteringPlayResetsLevelScoreAndGauge) {
  Enter(kStatePlay);
  // Level, score and gauge are all moved off their starting values, so that the second Enter has
  // something to reset. The level goes back to 1, the others to 0.
  form.MemberData->Level = 3;
  form.Score() = 4321;
  form.StepTempoGauge();
  Enter(kStatePlay);
  EXPECT_EQ(form.MemberData->Level, 1);
  EXPECT_EQ(form.Score(), 0);
  EXPECT_EQ(form.MemberData->Gauge, 0);
}

TEST_F(Drawing, SevenGaugeStepsLightYellowYellowYellowGreenRedRedRed) {
  Enter(kStatePlay);
  for (int i = 0; i < 7; ++i) form.StepTempoGauge();
  EXPECT_EQ(form.MemberData->Gauge, 7);
  // Atlas rows of the lit cells, counted from the bottom of the gauge: 1 is yellow, 2 green, 3
  // red.
  const int rows[7] = {1, 1, 1, 2, 3, 3, 3};
  for (int n = 0; n < 7; ++n) {
    const plat::Rect cell = atlas::GaugeCell(rows[n]);
    // Cells are 8 pixels high with a gap of one and fill upwards: cell 0 has its top at 5 + 9 * 6
    // = 59, cell 6 at 5.
    EXPECT_TRUE(
        SameBlock(form.Img_Info.Picture(), 168, 5 + 9 * (6 - n), atlas, cell.Left, cell.Top, 24, 8))
        << "cell " << n;
  }
  // The inside of the cells carries the gauge colours themselves.
  EXPECT_EQ(InfoPixel(180, 5 + 9 * 6 + 4), PltColor(plt::kGaugeYellow));
  // Cell 3, the fourth step. Adding 12 across and 4 down from a cell's corner lands inside its
  // one-pixel edge.
  EXPECT_EQ(InfoPixel(180, 5 + 9 * 3 + 4), PltColor(plt::kGaugeGreen));
  EXPECT_EQ(InfoPixel(180, 5 + 4), PltColor(plt::kGaugeRed));

  form.ResetTempoGauge();
  EXPECT_EQ(form.MemberData->Gauge, 0);
  const plat::Rect unlit = atlas::GaugeCell(0);
  // All seven cells must be back to the unlit picture, not just the topmost one.
  for (int n = 0; n < 7; ++n) {
    EXPECT_TRUE(SameBlock(form.Img_Info.Picture(), 168, 5 + 9 * (6 - n), atlas, unlit.Left,
                          unlit.Top, 24, 8))
        << "cell " << n;
  }
  EXPECT_EQ(InfoPixel(180, 5 + 4), PltColor(plt::kGaugeUnlit));
}

// Which of the five 24-pixel places of the score area carry ink.
std::string PlacesWithInk(TFormMain& form) {
  const plat::Bitmap& atlasPicture = form.Atlas();
  std::string places;
  for (int p = 0; p < 5; ++p) {
    // Place p begins at panel x 8 + 24 * p, which is atlas x 223 + 24 * p. A digit there changes
    // at least one pixel against the backdrop.
    const bool ink = BlockHasInk(form.Img_Info.Picture(), atlasPicture, 8 + 24 * p, 40,
                                 223 + 24 * p, 365, 24, 25);
    places += ink ? '#' : '.';
  }
  return places;
}

TEST_F(Drawing, ScoreIsRightAlignedInItsFivePlaces) {
  Enter(kStatePlay);
  const std::pair<int32_t, const char*> cases[] = {
      {0, "....#"}, {50, "...##"}, {12345, "#####"}, {99999, "#####"}};
  // Leading zeros stay blank, so 50 inks two places, while a score of 0 still shows one digit.
  for (const auto& [score, expected] : cases) {
    form.Score() = score;
    form.DrawScore();
    EXPECT_EQ(PlacesWithInk(form), expected) << score;
  }
  // Zero is the digit sprite itself, ANDed onto the backdrop at panel x 104.
  form.Score() = 0;
  // This place held a 9 a moment ago. The exact comparison below therefore also shows that the
  // backdrop is restored before the new digit is ANDed on.
  form.DrawScore();
  const plat::Rect zero = atlas::Digit(0);
  for (int y = 0; y < 25; ++y) {
    for (int x = 0; x < 24; ++x) {
      // White in the sprite leaves the wood as it is and black gives black. Atlas x 223 + 96 = 319
      // lies under panel x 104, the last of the five places.
      const plat::Color expected =
          atlas.Pixel(223 + 96 + x, 365 + y) & atlas.Pixel(zero.Left + x, zero.Top + y);
      ASSERT_EQ(InfoPixel(104 + x, 40 + y), expected) << x << "," << y;
    }
  }
}

TEST_F(Drawing, ASixDigitScoreIsShownWholeInsideTheScoreArea) {
  Enter(kStatePlay);
  // Copied before the score is drawn, as DrawScore changes the picture in place.
  const plat::Bitmap before = form.Img_Info.Picture();
  form.Score() = 123456;
  form.DrawScore();
  const plat::Bitmap six = form.Img_Info.Picture();
  // Only the score area changed.
  for (int y = 0; y < six.Height(); ++y) {
    for (int x = 0; x < six.Width(); ++x) {
      // Skips the score area itself, 120 by 25 pixels from panel 8,40.
      if (x >= 8 && x < 128 && y >= 40 && y < 65) continue;
      ASSERT_EQ(six.Pixel(x, y), before.Pixel(x, y)) << x << "," << y;
    }
  }
  // The leading digit is drawn: changing it changes the picture, and only
  // in the leftmost part of the area.
  form.Score() = 923456;
  form.DrawScore();
  const plat::Bitmap other = form.Img_Info.Picture();
  // Both start outside the area, so the first differing pixel replaces them; a lastDiff still at
  // -1 means that there was none.
  int firstDiff = 1000, lastDiff = -1;
  for (int y = 40; y < 65; ++y) {
    for (int x = 8; x < 128; ++x) {
      if (other.Pixel(x, y) != six.Pixel(x, y)) {
        firstDiff = std::min(firstDiff, x);
        lastDiff = std::max(lastDiff, x);
      }
    }
  }
  // Must come first: with two equal pictures the limits below would hold for the starting values
  // 1000 and -1 and prove nothing.
  ASSERT_GE(lastDiff, 0) << "the sixth digit from the right is not shown";
  EXPECT_GE(firstDiff, 8);
  // The bound is one ordinary digit width from the left edge, a little more than the 20 pixels a
  // sixth of the area takes.
  EXPECT_LT(lastDiff, 8 + 24);
  // Every one of the six places has ink, the last digit ending at the
  // area's right edge.
  const int step = 120 / 6;
  // Six places of 20 pixels start at panel x 8, 28 and so on to 108, and the last one ends at 128.
  for (int p = 0; p < 6; ++p) {
    EXPECT_TRUE(BlockHasInk(six, atlas, 8 + step * p, 40, 223 + step * p, 365, step, 25))
        << "place " << p;
  }
}

TEST_F(Drawing, LevelIconShowsTheLevelGlyphInNavy) {
  Enter(kStatePlay);
  for (int level = 1; level <= 3; ++level) {
    form.MemberData->Level = level;
    // The icons are drawn over one another without a new Enter, so each must start from fresh wood
    // or the last glyph would remain.
    form.DrawLevelIcon();
    const plat::Rect glyph = atlas::LevelGlyph(level);
    for (int y = 0; y < 29; ++y) {
      for (int x = 0; x < 29; ++x) {
        const plat::Color s = atlas.Pixel(glyph.Left + x, glyph.Top + y);
        const plat::Color d = atlas.Pixel(223 + x, 331 + y);
        // Where the sprite is white the backdrop d stays; where it is black, d & s is 0 and the
        // navy ink is put in. The mask drops the bits above the 24 colour bits that ~s sets.
        ASSERT_EQ(InfoPixel(8 + x, 6 + y), (d & s) | (kNavyInk & ~s & 0xFFFFFF))
            << "level " << level << " at " << x << "," << y;
      }
    }
  }
}

// A partial redraw repaints its own rectangle of the window and nothing
// else: marks put into the panel's picture just outside that rectangle,
// without invalidating, stay off the screen.
// The level message is cut from three places of the atlas; painted in
// colours of their own, each place shows where it lands. Each glyph sprite
// is white with a 5x5 black square at a place of its own.
TEST_F(Drawing, LevelMessageIsTheBoardWithTheRedLevelNameInARaisedFrame) {
  constexpr plat::Color kFrameWood = plat::Rgb(150, 100, 50);
  constexpr plat::Color kBoardWood = plat::Rgb(200, 160, 90);
  struct Ink {
    int X, Y;
  };
  // Puts the squares of levels 1 to 3 at x 10, 16 and 22. They are five wide and six apart, so
  // they do not touch and each glyph can be told by its place.
  auto levelInk = [](int level) { return Ink{4 + 6 * level, 4}; };
  constexpr Ink kGradeInk{4, 14}, kPartInk{14, 20};
  // This repaints the window's own atlas picture. The fixture builds a new window for each test,
  // so the others do not see it.
  plat::Bitmap& art = form.Img_BackGround.Picture();
  art.FillRect(atlas::kLevelMessageFrame, kFrameWood);
  art.FillRect(atlas::kInfoBoard, kBoardWood);
  auto sprite = [&](const plat::Rect& r, Ink ink) {
    // White goes on first and clears the real glyph; the square is then its only ink.
    art.FillRect(r, plat::kWhite);
    art.FillRect(atlas::Region(r.Left + ink.X, r.Top + ink.Y, 5, 5), plat::kBlack);
  };
  for (int level = 1; level <= 3; ++level) sprite(atlas::LevelGlyph(level), levelInk(level));
  sprite(atlas::kGradeGlyph, kGradeInk);
  sprite(atlas::kPartGlyph, kPartInk);

  for (int level = 1; level <= 3; ++level) {
    form.ShowLevelMessage(level);
    EXPECT_TRUE(form.Pnl_LevelMsg.Visible());
    const plat::Bitmap& pic = form.Img_LevelMsg.Picture();
    // The size is asserted before the pixel reads below, which go as far as 208,84.
    ASSERT_EQ(pic.Width(), 209);
    ASSERT_EQ(pic.Height(), 85);
    // Frame wood between the frame line and the board, board inside.
    EXPECT_EQ(pic.Pixel(3, 40), kFrameWood);
    EXPECT_EQ(pic.Pixel(205, 82), kFrameWood);
    // The board's corner pixels are 6,6 and 202,78; 203,79 is one step beyond and is frame wood
    // again.
    EXPECT_EQ(pic.Pixel(6, 6), kBoardWood);
    EXPECT_EQ(pic.Pixel(202, 78), kBoardWood);
    EXPECT_EQ(pic.Pixel(203, 79), kFrameWood);
    // The glyphs: red ink, board around it. Only this level's glyph.
    for (int other = 1; other <= 3; ++other) {
      const Ink ink = levelInk(other);
      // The glyph box sits at 50,28 and adding 2 aims at the middle of the square. For level 2
      // that is 50 + 16 + 2 = 68 across and 28 + 4 + 2 = 34 down. The squares of the other two
      // levels must show board.
      EXPECT_EQ(pic.Pixel(50 + ink.X + 2, 28 + ink.Y + 2), other == level ? kRedInk : kBoardWood)
          << level << " " << other;
    }
    // This reads the first corner of the grade square and the next line the opposite corner of the
    // part square, at 148,51.
    EXPECT_EQ(pic.Pixel(90 + kGradeInk.X, 27 + kGradeInk.Y), kRedInk);
    EXPECT_EQ(pic.Pixel(130 + kPartInk.X + 4, 27 + kPartInk.Y + 4), kRedInk);
    // The corner of the grade glyph is white in the sprite, so the board must show through it.
    EXPECT_EQ(pic.Pixel(90, 27), kBoardWood);
    // Raised frame: white top and left, black right and bottom.
    EXPECT_EQ(pic.Pixel(0, 84), plat::kWhite);
    EXPECT_EQ(pic.Pixel(0, 0), plat::kWhite);
    // The corners tell which line wins: white runs along the top to x 207 and down the left side
    // to the bottom, while black takes the whole right column and the bottom row from x 1.
    EXPECT_EQ(pic.Pixel(207, 0), plat::kWhite);
    EXPECT_EQ(pic.Pixel(208, 0), plat::kBlack);
    EXPECT_EQ(pic.Pixel(208, 84), plat::kBlack);
    EXPECT_EQ(pic.Pixel(1, 84), plat::kBlack);
    // Hidden again in each round, so the next visibility check tests a fresh showing.
    form.HideLevelMessage();
    EXPECT_FALSE(form.Pnl_LevelMsg.Visible());
  }
}

TEST_F(Drawing, PartialRedrawsRepaintOnlyTheirWindowRectangle) {
  struct Case {
    const char* Name;
    std::function<void()> Draw;
    plat::Rect Window;  // left, top, right, bottom in the window
  };
  const Case cases[] = {
      {"first gauge cell", [&] { form.StepTempoGauge(); }, {383, 384, 407, 392}},
      {"fourth gauge cell",
       [&] {
         // Sets the count directly, so that the step lights cell 3 alone. Its top is 5 + 9 * 3 =
         // 32 in the panel, which is 357 in the window; three real steps would have repainted the
         // cells below it too.
         form.MemberData->Gauge = 3;
         form.StepTempoGauge();
       },
       {383, 357, 407, 365}},
      {"gauge reset", [&] { form.ResetTempoGauge(); }, {383, 330, 407, 392}},
      {"score",
       [&] {
         form.Score() = 77777;
         form.DrawScore();
       },
       {223, 365, 343, 390}},
      {"level icon",
       [&] {
         form.MemberData->Level = 2;
         form.DrawLevelIcon();
       },
       {223, 331, 252, 360}},
  };
  const plat::Color mark = plat::Rgb(1, 2, 3);
  for (const Case& c : cases) {
    Enter(kStatePlay);
    // Carries out the repaints left over from entering the state. Otherwise the second Compose
    // would paint those as well and bring the marks to the screen.
    form.Compose();
    // The marks go into the panel's picture, so the window rectangle is moved into panel
    // coordinates.
    const plat::Rect r = c.Window.Offset(-kInfoLeft, -kInfoTop);
    const int midX = (r.Left + r.Right) / 2, midY = (r.Top + r.Bottom) / 2;
    // One point just beyond the middle of each side. Right and Bottom are exclusive, so they
    // already lie outside.
    const std::pair<int, int> outside[] = {
        {r.Left - 1, midY}, {r.Right, midY}, {midX, r.Top - 1}, {midX, r.Bottom}};
    for (const auto& [x, y] : outside) form.Img_Info.Picture().SetPixel(x, y, mark);
    c.Draw();
    form.Compose();
    for (const auto& [x, y] : outside) {
      // The frame keeps its old pixel here unless the repaint reached too far and copied the mark.
      EXPECT_NE(form.Frame().Pixel(kInfoLeft + x, kInfoTop + y), mark)
          << c.Name << ": repainted at " << x << "," << y;
    }
    // The other half of the rule: inside the rectangle the screen must show the picture as it is
    // after the drawing.
    EXPECT_TRUE(SameBlock(form.Frame(), c.Window.Left, c.Window.Top, form.Img_Info.Picture(),
                          r.Left, r.Top, r.Width(), r.Height()))
        << c.Name << ": not repainted";
  }
}

TEST_F(Drawing, TheFinalScoreStaysUntilTheTitleReturns) {
  Enter(kStatePlay);
  form.Score() = 2350;
  form.DrawScore();
  const plat::Bitmap atEnd = form.Img_Info.Picture();
  // The icon ends at panel y 35 and the score begins at 40, so redrawing the icon must leave the
  // score alone.
  form.DrawLevelIcon();
  EXPECT_TRUE(SameBlock(form.Img_Info.Picture(), 8, 40, atEnd, 8, 40, 120, 25));
  // Going back to the title has to change the score area, which shows that the final score is no
  // longer there as it was.
  Enter(kStateTitle);
  EXPECT_FALSE(SameBlock(form.Img_Info.Picture(), 8, 40, atEnd, 8, 40, 120, 25));
}

}  // namespace
