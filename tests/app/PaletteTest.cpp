// The game palette: filled at creation on a palette display, member colours
// merged in front of the interface colours, handed to every picture made.
#include <gtest/gtest.h>

#include "AppRig.h"
#include "app/uPltData.h"

namespace {

using apprig::Rig;

// Checks the logical palette that the form keeps on a palette display and the palette object it
// hands to pictures. Creation fills in 100 interface colours; MergeMemberPalette puts up to 128
// member colours in front of them, and GetPalette then returns a new object that the atlas and
// later drawings carry. Without a palette display all of this stays empty, yet the pictures look
// the same. The colours made here encode their index and starting value, so a test can tell which
// set an entry came from.
TPaletteColors ColorsFrom(int first) {
  TPaletteColors colors{};
  for (int i = 0; i < 128; ++i) {
    // The fields are blue, green, red and reserved. For the starts used here nothing wraps: at i =
    // 127 with first = 100 they are 227, 254 and 128.
    colors[size_t(i)] = TBmpColor{uint8_t(first + i), uint8_t(2 * i), uint8_t(255 - i), 0};
  }
  return colors;
}

// The parameter first equals the number of member colours in front, so it is 0 before a merge.
void ExpectInterfaceColorsAt(const TLogPalette& p, int first) {
  for (int i = 0; i < 100; ++i) {
    const TPaletteEntry& e = p.Entries[size_t(first + i)];
    ASSERT_EQ(e.Red, PltData[size_t(i)].Red) << "entry " << first + i;
    ASSERT_EQ(e.Green, PltData[size_t(i)].Green) << "entry " << first + i;
    ASSERT_EQ(e.Blue, PltData[size_t(i)].Blue) << "entry " << first + i;
    ASSERT_EQ(e.Flags, 0) << "entry " << first + i;
  }
}

// As rig is declared before form, it exists when Create runs; the palette display must be switched
// on by then.
class PaletteDisplay : public ::testing::Test {
 protected:
  Rig rig{0, /*paletteDisplay=*/true};
  TFormMain& form = rig.Create();
};

TEST_F(PaletteDisplay, CreationFillsTheHundredInterfaceColours) {
  EXPECT_TRUE(form.IsPaletteDevice());
  const TLogPalette& p = form.GamePalette();
  EXPECT_EQ(p.Version, 0x300);
  EXPECT_EQ(p.Count, 100);
  ExpectInterfaceColorsAt(p, 0);
  // The atlas and the blank first pictures carry it.
  ASSERT_NE(form.Img_BackGround.Picture().GetPalette(), nullptr);
  EXPECT_EQ(form.Img_BackGround.Picture().GetPalette()->Entries.size(), 100u);
  EXPECT_NE(form.Img_ViewLeft.Picture().GetPalette(), nullptr);
  EXPECT_NE(form.Img_LevelMsg.Picture().GetPalette(), nullptr);
}

TEST_F(PaletteDisplay, MergePutsMemberColoursFirstWithTheirOrderTurnedAround) {
  TPaletteColors colors{};
  colors[0] = TBmpColor{10, 20, 30, 99};  // blue, green, red, reserved
  // The count of 1 takes only the first of the 128 colours passed, hence 101 entries in all.
  form.MergeMemberPalette(colors, 1);
  const TLogPalette& p = form.GamePalette();
  EXPECT_EQ(p.Count, 101);
  EXPECT_EQ(p.Entries[0].Red, 30);
  EXPECT_EQ(p.Entries[0].Green, 20);
  EXPECT_EQ(p.Entries[0].Blue, 10);
  EXPECT_EQ(p.Entries[0].Flags, 0);
  ExpectInterfaceColorsAt(p, 1);
  EXPECT_EQ(form.GetPalette()->Entries.front(), plat::Rgb(30, 20, 10));
}

TEST_F(PaletteDisplay, MergeCountsAreClampedToNoneAndAHundredTwentyEight) {
  // The total is the clamped count plus 100: 256 becomes 128 and gives 228, -5 becomes 0 and gives
  // 100. The cases share one form, so the palette must also shrink from 228 to 100.
  const std::pair<int32_t, int> cases[] = {{256, 228}, {129, 228}, {128, 228}, {0, 100}, {-5, 100}};
  for (const auto& [count, expected] : cases) {
    form.MergeMemberPalette(ColorsFrom(0), count);
    const TLogPalette& p = form.GamePalette();
    EXPECT_EQ(p.Count, expected) << count;
    ExpectInterfaceColorsAt(p, expected - 100);
    EXPECT_EQ(form.GetPalette()->Entries.size(), size_t(expected)) << count;
  }
}

TEST_F(PaletteDisplay, ASecondMergeReplacesTheFirstMembersColours) {
  form.MergeMemberPalette(ColorsFrom(0), 50);
  // The second merge starts again from the interface colours: 10 + 100 = 110 entries, not 160.
  form.MergeMemberPalette(ColorsFrom(100), 10);
  const TLogPalette& p = form.GamePalette();
  EXPECT_EQ(p.Count, 110);
  EXPECT_EQ(p.Entries[0].Blue, 100);
  // The last member colour is 100 + 9 = 109; the interface colours follow directly at entry 10.
  EXPECT_EQ(p.Entries[9].Blue, 109);
  ExpectInterfaceColorsAt(p, 10);
  EXPECT_EQ(form.GetPalette()->Entries.size(), 110u);
}

TEST_F(PaletteDisplay, OnePaletteObjectPerChangeAndOldPicturesKeepTheirs) {
  const plat::PalettePtr first = form.GetPalette();
  EXPECT_EQ(form.GetPalette(), first);  // no new object while nothing changed

  plat::Bitmap before(4, 4);
  form.ApplyPalette(before);
  EXPECT_EQ(before.GetPalette(), first);

  form.MergeMemberPalette(ColorsFrom(7), 3);
  const plat::PalettePtr second = form.GetPalette();
  EXPECT_NE(second, first);
  EXPECT_EQ(second->Entries.size(), 103u);
  // The atlas takes the new colours at once; a picture made earlier keeps
  // what it was given until it is made again.
  EXPECT_EQ(form.Img_BackGround.Picture().GetPalette(), second);
  EXPECT_EQ(before.GetPalette(), first);
  EXPECT_EQ(first->Entries.size(), 100u);

  // Pictures drawn after the merge get it.
  form.ScreenState = kStatePlay;
  // The redraw is what passes the new object on to the panel and the buttons.
  form.UpdateScreen();
  EXPECT_EQ(form.Img_Info.Picture().GetPalette(), second);
  EXPECT_EQ(form.Img_Left_Button.Picture().GetPalette(), second);
}

TEST(PaletteOff, WithoutAPaletteDisplayNothingGetsAPalette) {
  Rig rig{0};
  TFormMain& form = rig.Create();
  EXPECT_FALSE(form.IsPaletteDevice());
  EXPECT_EQ(form.GamePalette().Version, 0);
  EXPECT_EQ(form.GamePalette().Count, 0);
  EXPECT_EQ(form.GetPalette(), nullptr);

  // On such a display the merge leaves the palette empty: the count stays 0 and does not become 20
  // or 120.
  form.MergeMemberPalette(ColorsFrom(0), 20);
  EXPECT_EQ(form.GamePalette().Count, 0);

  form.ScreenState = kStatePlay;
  form.UpdateScreen();
  EXPECT_EQ(form.Img_BackGround.Picture().GetPalette(), nullptr);
  EXPECT_EQ(form.Img_Info.Picture().GetPalette(), nullptr);
  EXPECT_EQ(form.Img_Right_Button.Picture().GetPalette(), nullptr);
}

// The pictures are drawn the same with or without a palette display.
TEST(PaletteOff, PicturesLookTheSameOnBothKindsOfDisplay) {
  Rig plain{0};
  // Both rigs are alive at the same time, so this one gets a folder of its own.
  Rig paletted{0, true, fixtures::TempFolder("paletted")};
  for (Rig* r : {&plain, &paletted}) {
    TFormMain& f = r->Create();
    f.ScreenState = kStatePlay;
    f.UpdateScreen();
    f.Score() = 1234;
    f.DrawScore();
  }
  // Only one of the two pictures carries a palette, so this holds only while Bitmap's == leaves
  // the attached palette out of the comparison.
  EXPECT_TRUE(plain.form->Img_Info.Picture() == paletted.form->Img_Info.Picture());
  EXPECT_TRUE(plain.form->Img_Left_Button.Picture() == paletted.form->Img_Left_Button.Picture());
}

}  // namespace
