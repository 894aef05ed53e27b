// What a member's view shows: backdrop, layer cells, the speech balloon,
// and golden images of a composed view.

#include <gtest/gtest.h>

#include <string>

#include "platform/ShiftJis.h"
#include "platform/Text.h"
#include "platform/ui/Application.h"
#include "platform/ui/Form.h"
#include "platform/ui/Image.h"
#include "playback/PlaybackRig.h"
#include "support/Golden.h"

namespace {

using rig::Cells;
using rig::Rig;
using rig::SetAction;
using rig::Shown4;

// Plays a one-frame action of member 0 whose frame is drawn at once.
void ComposeNow(Rig& r, const Cells& cells, const std::string& captionSjis = "") {
  SetAction(r.data.Members[0].Actions[0], {{0, cells}}, rig::SoundOfMs(1000), captionSjis);
  // A failed ASSERT leaves only this helper; the calling test carries on.
  ASSERT_FALSE(r.data.PlayAction(0, 0));
}

int CountInk(const plat::Bitmap& b) {
  int n = 0;
  for (plat::Color c : b.Pixels()) n += c == plat::kBlack;
  return n;
}

// --- cells ---

TEST(ComposeView, CellNumbersOutsideOneTo127LeaveTheLayerOut) {
  // Stored as int8_t, 128, 200 and 255 become -128, -56 and -1, so the valid numbers are exactly
  // the positive ones.
  for (int n : {0, 128, 200, 255}) {
    SCOPED_TRACE(n);
    Rig r;
    ComposeNow(r, {int8_t(n), 1, 2, 3});
    EXPECT_EQ(r.ShownCells(0), (Shown4{0, 1, 2, 3}));
  }
}

TEST(ComposeView, CellsThatAreNotThereAreLeftOut) {
  struct Case {
    const char* name;
    int8_t cell;
    void (*change)(TLayer&);
  };
  // The strip is 72 pixels wide, three cells of 24, so cell 4 would start at its very end. Cut to
  // 60, it holds only half of cell 3, which spans 48 to 71. With a width of 0x40000000, cell 3
  // would start at 2 * 0x40000000, which is past INT_MAX and must not wrap to an offset that seems
  // valid.
  const Case cases[] = {
      {"past the strip", 4, [](TLayer&) {}},
      {"far past the strip", 127, [](TLayer&) {}},
      {"partly past the strip", 3, [](TLayer& l) { l.Strip->SetSize(rig::kCellSize * 5 / 2, 24); }},
      {"absent strip", 1, [](TLayer& l) { l.Strip.reset(); }},
      {"cell width beyond any strip", 3, [](TLayer& l) { l.Width = 0x40000000; }},
      {"no width", 1, [](TLayer& l) { l.Width = 0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig r;
    c.change(r.data.Members[0].Layers[0]);
    ComposeNow(r, {c.cell, 1, 2, 3});
    // ShownCells samples one pixel, at offset 12 of the cell. In the partly-past case the strip
    // still has offsets 0 to 11, so a half-drawn cell would escape that sample; the scan below
    // catches it.
    EXPECT_EQ(r.ShownCells(0), (Shown4{0, 1, 2, 3}));
    // Not a pixel of it: no part of a cell is drawn.
    for (int y = rig::kLayerY; y < rig::kLayerY + rig::kCellSize; ++y) {
      for (int x = rig::LayerX(0); x < rig::LayerX(0) + rig::kCellSize; ++x) {
        ASSERT_EQ(r.View(0).Pixel(x, y), rig::Backdrop(0)) << x << "," << y;
      }
    }
  }
}

TEST(ComposeView, CellsAreOpaqueAndLaterLayersCoverEarlierOnes) {
  Rig r;
  TLayer& second = r.data.Members[0].Layers[1];
  second.X = rig::LayerX(0) + rig::kCellSize / 2;  // over the right half of layer 0
  second.Strip->FillRect({0, 0, rig::kCellSize, rig::kCellSize}, plat::kWhite);
  ComposeNow(r, {2, 1, 0, 0});
  // Layer 0 covers x 10 to 33 and the moved layer 22 to 45. The probes at 12, 32, 44 and 47 hit
  // layer 0 alone, the overlap, the moved layer alone, and the backdrop beyond both.
  const int y = rig::kLayerY + 5;
  EXPECT_EQ(r.View(0).Pixel(rig::LayerX(0) + 2, y), rig::CellColor(0, 0, 2));
  // White is no see-through colour: the cell replaces what lies under it.
  EXPECT_EQ(r.View(0).Pixel(rig::LayerX(0) + rig::kCellSize - 2, y), plat::kWhite);
  EXPECT_EQ(r.View(0).Pixel(second.X + rig::kCellSize - 2, y), plat::kWhite);
  EXPECT_EQ(r.View(0).Pixel(second.X + rig::kCellSize + 1, y), rig::Backdrop(0));
}

TEST(ComposeView, EachFrameStartsFromTheBackdropOrFromWhite) {
  struct Case {
    const char* name;
    int backdropSize;  // 0: none
  };
  for (const Case& c : {Case{"none", 0}, Case{"short", 100}, Case{"whole", kViewSize}}) {
    SCOPED_TRACE(c.name);
    Rig r;
    auto& backdrop = r.data.Members[0].Backdrop;
    if (c.backdropSize == 0) {
      backdrop.reset();
    } else {
      backdrop->SetSize(c.backdropSize, c.backdropSize);
    }
    // Black is neither the backdrop's colour nor the white fallback, so a pixel left over from the
    // previous picture fails the checks.
    r.left.Picture().FillRect(r.left.Picture().Bounds(), plat::kBlack);
    ComposeNow(r, {1, 0, 0, 0});
    EXPECT_EQ(r.View(0).Width(), kViewSize);
    EXPECT_EQ(r.View(0).Pixel(rig::LayerX(0) + 3, rig::kLayerY + 3), rig::CellColor(0, 0, 1));
    // With the 100-pixel backdrop this point shows the backdrop, while 300, 300 lies beyond it and
    // must be white.
    EXPECT_EQ(r.View(0).Pixel(2, 2), c.backdropSize > 2 ? rig::Backdrop(0) : plat::kWhite);
    EXPECT_EQ(r.View(0).Pixel(300, 300), c.backdropSize > 300 ? rig::Backdrop(0) : plat::kWhite);
  }
}

TEST(ComposeView, TheFrameIsOnScreenWhenTheCallReturnsAndAResetWaitsForThePaint) {
  Rig r;
  plat::Application app(r.clock, {.Headless = true});
  plat::Form form(app);
  form.SetClientSize(kViewSize, kViewSize);
  plat::Image view(&form);
  view.SetBounds(0, 0, kViewSize, kViewSize);
  view.SetPicture(plat::Bitmap(kViewSize, kViewSize));
  r.data.ViewImages[0] = &view;
  // The first paint is done here, so only ComposeNow itself can bring the cell into the frame
  // checked next.
  app.PresentAll();
  auto onScreen = [&] { return form.Frame().Pixel(rig::LayerX(0) + 3, rig::kLayerY + 3); };
  ComposeNow(r, {1, 0, 0, 0});
  EXPECT_EQ(onScreen(), rig::CellColor(0, 0, 1));
  r.data.ResetView(0);
  // The form's frame still holds the cell, although ResetView has been called; it changes only
  // with PresentAll.
  EXPECT_EQ(onScreen(), rig::CellColor(0, 0, 1));
  app.PresentAll();
  EXPECT_EQ(onScreen(), rig::Backdrop(0));
}

TEST(ResetView, ShowsTheBackdropOrAWhiteView) {
  Rig r;
  ComposeNow(r, {1, 2, 3, 1});
  r.data.ResetView(0);
  EXPECT_EQ(r.View(0), *r.data.Members[0].Backdrop);
  r.data.Members[1].Backdrop.reset();
  r.right.SetPicture(plat::Bitmap());  // a view that lost its picture is made whole
  r.data.ResetView(1);
  EXPECT_EQ(r.View(1), plat::Bitmap(kViewSize, kViewSize, plat::kWhite));
}

// --- the speech balloon ---

TEST(Balloon, ShownInEveryFrameAndRemovedWithTheLast) {
  Rig r;
  // The Rig constructor turns this global off and its destructor restores it, so it must be set
  // after the Rig is made.
  ShowBalloons = true;
  // The balloon goes with the last keyframe, at 200 ms, long before the 1000 ms sound is over.
  SetAction(r.data.Members[1].Actions[3],
            {{0, {1, 0, 0, 0}}, {100, {2, 0, 0, 0}}, {200, {3, 2, 0, 0}}}, rig::SoundOfMs(1000),
            plat::Utf8ToSjis("こんにちは"));
  r.data.PlayAction(1, 3);
  auto balloonAtItsPlace = [&] {
    for (int y = 0; y < kBalloonHeight; ++y) {
      for (int x = 0; x < kBalloonWidth; ++x) {
        if (r.View(1).Pixel(4 + x, 276 + y) != r.data.BalloonBitmaps[1].Pixel(x, y)) return false;
      }
    }
    return true;
  };
  EXPECT_TRUE(balloonAtItsPlace());
  r.RunTo(100);
  EXPECT_TRUE(balloonAtItsPlace());
  EXPECT_EQ(r.Shown(1, 0), 2);
  r.RunTo(200);
  // This probes the balloon's bottom edge; the next check probes its inside, at 146, 9 of its
  // bitmap, so wiping only one of them would be noticed.
  EXPECT_FALSE(r.BalloonInView(1));
  EXPECT_EQ(r.View(1).Pixel(150, 285), rig::Backdrop(1));
  EXPECT_EQ(r.ShownCells(1), (Shown4{3, 2, 0, 0}));  // the last frame stays
}

TEST(Balloon, NotDrawnForAnEmptyCaptionNorWithBalloonsOff) {
  struct Case {
    const char* caption;
    bool balloons;
  };
  for (const Case& c : {Case{"", true}, Case{"abc", false}}) {
    SCOPED_TRACE(c.balloons);
    Rig r;
    ShowBalloons = c.balloons;
    SetAction(r.data.Members[0].Actions[1], {{0, {1, 0, 0, 0}}, {100, {2, 0, 0, 0}}},
              rig::SoundOfMs(1000), c.caption);
    r.data.PlayAction(0, 1);
    EXPECT_FALSE(r.BalloonInView(0));
    // The flag follows the caption, not ShowBalloons. Comparing it with !c.balloons works only
    // because the empty caption is paired with true and "abc" with false; a further case may need
    // its own expected value.
    EXPECT_EQ(r.data.BalloonShown[0], !c.balloons);  // prepared all the same
    r.RunTo(100);
    EXPECT_FALSE(r.BalloonInView(0));
    EXPECT_EQ(r.Shown(0, 0), 2);
  }
}

// The box starts inside out so that the first ink pixel sets all four sides. Without ink, right
// stays -1, which callers can test for. Right and bottom are exclusive.
struct InkBox {
  int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
};
InkBox FindInk(const plat::Bitmap& b) {
  InkBox box;
  for (int y = 0; y < b.Height(); ++y) {
    for (int x = 0; x < b.Width(); ++x) {
      if (b.Pixel(x, y) != plat::kBlack) continue;
      box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1),
             std::max(box.bottom, y + 1)};
    }
  }
  return box;
}

TEST(Balloon, AWhiteStripWithGreyEdgesAndTheCaptionCentredInBoldBlack) {
  Rig r;
  ShowBalloons = true;
  ComposeNow(r, {1, 0, 0, 0}, plat::Utf8ToSjis("ぺるもら"));
  const plat::Bitmap& b = r.data.BalloonBitmaps[0];
  ASSERT_EQ(b.Width(), kBalloonWidth);
  ASSERT_EQ(b.Height(), kBalloonHeight);
  for (int y = 0; y < kBalloonHeight; ++y) EXPECT_EQ(b.Pixel(295, y), rig::kGrey) << y;
  for (int x = 0; x < kBalloonWidth; ++x) EXPECT_EQ(b.Pixel(x, 24), rig::kGrey) << x;
  EXPECT_EQ(b.Pixel(0, 0), plat::kWhite);
  // White just inside the corner shows that the grey edges are one pixel thick, and white at 0, 0
  // that the left and top sides have none.
  EXPECT_EQ(b.Pixel(294, 23), plat::kWhite);
  for (plat::Color c : b.Pixels()) {
    ASSERT_TRUE(c == plat::kWhite || c == plat::kBlack || c == rig::kGrey) << std::hex << c;
  }
  // The same text in 16-pixel bold: the Shift-JIS caption was converted.
  const plat::Bitmap sprite = plat::RenderTextSprite("ぺるもら", {16, true, plat::kBlack});
  EXPECT_EQ(CountInk(b), CountInk(sprite));
  const InkBox ink = FindInk(b);
  const InkBox spriteInk = FindInk(sprite);
  ASSERT_GE(ink.right, 0);
  // Only sizes are compared, since the sprite's ink lies at a different place in its own bitmap.
  EXPECT_EQ(ink.right - ink.left, spriteInk.right - spriteInk.left);
  // Centred in (1, 0, 287, 25).
  EXPECT_NEAR((ink.left + ink.right) / 2.0, 144.0, 3.0);
  // The middle is (0 + 25) / 2 = 12.5. The tolerance is there because ink seldom fills the line's
  // height evenly.
  EXPECT_NEAR((ink.top + ink.bottom) / 2.0, 12.5, 4.0);
}

TEST(Balloon, AnAmpersandIsDrawnAsItIs) {
  Rig r;
  ComposeNow(r, {0, 0, 0, 0}, "&");
  // Without this check, two blank pictures would pass the comparison below with 0 on both sides.
  EXPECT_GT(CountInk(r.data.BalloonBitmaps[0]), 0);
  EXPECT_EQ(CountInk(r.data.BalloonBitmaps[0]),
            CountInk(plat::RenderTextSprite("&", {16, true, plat::kBlack})));
}

TEST(Balloon, ANewCaptionReplacesTheOldOneWhollyAndAnEmptyOneLeavesIt) {
  // The timer slots are global, so constructing r takes them over from fresh. That does not matter
  // here: each frame is drawn at once and neither clock is run.
  Rig fresh, r;
  ComposeNow(fresh, {0, 0, 0, 0}, "ab");
  ComposeNow(r, {0, 0, 0, 0}, "a much longer caption than that");
  ComposeNow(r, {0, 0, 0, 0}, "ab");
  // Ink left from the longer caption would make this bitmap differ from one that only ever held
  // "ab".
  EXPECT_EQ(r.data.BalloonBitmaps[0], fresh.data.BalloonBitmaps[0]);
  ComposeNow(r, {0, 0, 0, 0}, "");
  EXPECT_FALSE(r.data.BalloonShown[0]);
  // An empty caption clears only the flag; the bitmap keeps "ab", so the flag must be consulted
  // before the bitmap is used.
  EXPECT_EQ(r.data.BalloonBitmaps[0], fresh.data.BalloonBitmaps[0]);
}

// --- golden images ---

TEST(ViewGolden, AComposedViewWithAndWithoutItsBalloon) {
  for (bool balloon : {false, true}) {
    SCOPED_TRACE(balloon);
    Rig r;
    ShowBalloons = balloon;
    TMember& m = r.data.Members[0];
    // Stripes show where the backdrop shows through; two layers overlap.
    for (int y = 0; y < kViewSize; y += 16) {
      m.Backdrop->FillRect({0, y, kViewSize, y + 8}, plat::Rgb(230, 220, 190));
    }
    // Layer 1 now covers x 20 to 43 and y 30 to 53, overlapping layer 0 in x 20 to 33 and y 30 to
    // 43.
    m.Layers[1].X = rig::LayerX(0) + 10;
    m.Layers[1].Y = rig::kLayerY + 10;
    // The cell ends at row 273, just above the balloon's top row at 276, so both can be seen in
    // one image.
    m.Layers[3].Y = 250;
    ComposeNow(r, {2, 3, 1, 2}, plat::Utf8ToSjis("ぺるもら & ふきだし"));
    golden::ExpectMatches(r.View(0), balloon ? "view_balloon" : "view_plain");
  }
}

}  // namespace
