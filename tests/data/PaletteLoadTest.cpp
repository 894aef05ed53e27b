// The colour table that the first picture of a load hands to the window.
#include <gtest/gtest.h>

#include "LoaderHarness.h"
#include "support/Fixtures.h"

namespace {

std::vector<plat::Color> Table(int n) {
  std::vector<plat::Color> t;
  for (int i = 0; i < n; ++i) t.push_back(plat::Rgb(uint8_t(i), uint8_t(255 - i), uint8_t(i / 2)));
  return t;
}

TEST(Palette, FirstPictureWithAColourCountSuppliesIt) {
  // ValidPair's strips are 24-bit (colour count 0); member 0's backdrop is
  // the first picture that declares colours.
  LoaderHarness t("palette", /*paletteDevice=*/true);
  t.Write("A.PMD", fixtures::ValidPair());
  TMemberData& d = t.Open();
  ASSERT_FALSE(d.LightLoad(d.GetMemberFilePath()));
  ASSERT_EQ(t.host.Merges.size(), 5u);  // four strips of count 0, then the backdrop
  for (int i = 0; i < 4; ++i) EXPECT_EQ(t.host.Merges[i].Count, 0);
  EXPECT_EQ(t.host.Merges[4].Count, 4);
  EXPECT_EQ(d.PaletteCount, 4);
  // Kept as the file stores it: blue, green, red.
  const TBmpColor c = d.PaletteColors[0];
  EXPECT_EQ((std::array<int, 3>{c.Red, c.Green, c.Blue}), (std::array<int, 3>{250, 240, 220}));
  EXPECT_EQ(t.host.Merges[4].Colors[1].Blue, 250);
  // Every picture got the window's palette right after loading.
  EXPECT_EQ(t.host.PalettedPictures.size(), 10u);
  EXPECT_EQ(t.host.PalettedPictures[4], d.Members[0].Backdrop.get());
}

TEST(Palette, CountAbove128IsClamped) {
  LoaderHarness t("palette200", true);
  auto recipe = fixtures::ValidPair();
  std::vector<uint8_t> strip = fixtures::Bmp8(16, 16, Table(256), 3);
  strip[46] = 200;  // colours used: 200 of a 256-entry table
  strip[47] = 0;
  recipe.Members[0].Layers[0].Strip = strip;
  t.Write("A.PMD", recipe);
  TMemberData& d = t.Open();
  ASSERT_FALSE(d.LightLoad(d.GetMemberFilePath()));
  EXPECT_EQ(d.PaletteCount, 128);
  ASSERT_EQ(t.host.Merges.size(), 1u);
  EXPECT_EQ(t.host.Merges[0].Count, 128);
  EXPECT_EQ(t.host.Merges[0].Colors[127].Red, 127);
  EXPECT_EQ(t.host.Merges[0].Colors[127].Green, 128);
}

// The colour table lies right after the information header, whatever its
// size; the oldest header has three-byte entries and no count, so its full
// table counts as declared.
TEST(Palette, TheTableIsReadWhereTheHeaderEnds) {
  std::vector<uint8_t> v5 = fixtures::Bmp8(16, 16, Table(10), 3);
  const uint32_t extra = 124 - 40;
  v5.insert(v5.begin() + 54, extra, 0xEE);  // a longer header, not colours
  v5[14] = 124;
  v5[10] = uint8_t(v5[10] + extra);
  std::vector<uint8_t> core = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                               0,   12,  0, 0, 0, 2, 0, 1, 0, 1, 0, 4, 0};
  for (int i = 0; i < 16; ++i)
    core.insert(core.end(), {uint8_t(i), uint8_t(2 * i), uint8_t(3 * i)});
  core[10] = uint8_t(core.size());
  core.insert(core.end(), {0x12, 0, 0, 0});
  struct Case {
    std::vector<uint8_t> strip;
    int32_t count;
    TBmpColor second;
  };
  const Case cases[] = {
      {v5, 10, {0, 254, 1, 0}},  // Table(10)[1]: red 1, green 254, blue 0
      {core, 16, {1, 2, 3, 0}},
  };
  for (const Case& c : cases) {
    LoaderHarness t("palettehdr", true);
    auto recipe = fixtures::ValidPair();
    recipe.Members[0].Layers[0].Strip = c.strip;
    t.Write("A.PMD", recipe);
    TMemberData& d = t.Open();
    ASSERT_FALSE(d.LightLoad(d.GetMemberFilePath()));
    ASSERT_TRUE(d.Members[0].Layers[0].Strip) << c.count;
    EXPECT_EQ(d.PaletteCount, c.count);
    ASSERT_FALSE(t.host.Merges.empty());
    const TBmpColor got = t.host.Merges[0].Colors[1];
    EXPECT_EQ((std::array<int, 4>{got.Blue, got.Green, got.Red, got.Reserved}),
              (std::array<int, 4>{c.second.Blue, c.second.Green, c.second.Red, c.second.Reserved}));
  }
}

TEST(Palette, EachLightLoadReadsTheTableAgain) {
  LoaderHarness t("palette2", true);
  auto recipe = fixtures::ValidPair();
  t.Write("A.PMD", recipe);
  recipe.Members[0].Layers[0].Strip = fixtures::Bmp8(16, 16, Table(10), 1);
  t.Write("B.PMD", recipe);
  TMemberData& d = t.Open();
  ASSERT_FALSE(d.LightLoad(d.GetMemberFilePath()));
  EXPECT_EQ(d.PaletteCount, 4);
  d.MemberFileIndex = 1;
  ASSERT_FALSE(d.LightLoad(d.GetMemberFilePath()));
  EXPECT_EQ(d.PaletteCount, 10);
  EXPECT_EQ(t.host.Merges.back().Count, 10);
}

TEST(Palette, WithoutAPaletteDeviceNothingIsRead) {
  LoaderHarness t("nopalette", false);
  t.Write("A.PMD", fixtures::ValidPair());
  TMemberData& d = t.Open();
  ASSERT_FALSE(d.LightLoad(d.GetMemberFilePath()));
  EXPECT_EQ(d.PaletteCount, 0);
  EXPECT_TRUE(t.host.Merges.empty());
  EXPECT_TRUE(t.host.PalettedPictures.empty());
}

}  // namespace
