// pmdtool's picture side: the preview of a whole pair, kept as a golden
// image, and PNG pictures taken by pack.
#include <gtest/gtest.h>

#include "data/LoaderHarness.h"
#include "platform/authoring/MediaConvert.h"
#include "support/Fixtures.h"
#include "support/Golden.h"
#include "support/ToolRun.h"

namespace {

namespace fs = std::filesystem;
using fixtures::Pmdtool;
using fixtures::ToolRun;

// The file is converted to a BMP in memory before FromBmp reads it. The limit of 2^30 pixels is
// passed to the converter.
std::optional<plat::Bitmap> Decode(const std::vector<uint8_t>& file) {
  return plat::Bitmap::FromBmp(plat::ConvertToStoredBmp(file, int64_t(1) << 30).Bmp);
}

// A small pair: sounds for actions 0, 6 and 7 only, so the preview shows
// full rows, skipped rows and the pair action without growing large.
fixtures::MemberFileRecipe PreviewPair() {
  fixtures::MemberFileRecipe recipe = fixtures::ValidPair();
  for (auto& m : recipe.Members) {
    for (int a = 0; a < kActionCount; ++a) {
      // Just the sounds are emptied; the captions and keyframes of the other actions stay in the
      // file.
      if (a != 0 && a != 6 && a != 7) m.Actions[a].Sound.clear();
    }
  }
  recipe.Members[0].Actions[0].CaptionUtf8 = "こんにちは！";
  return recipe;
}

// The same pair is drawn once as PNG and once as BMP, and the two must decode to equal pictures.
// That lets a single golden stand for both forms.
TEST(Preview, DrawsEveryActionAsTheGolden) {
  LoaderHarness t("preview");
  t.Write("A.PMD", PreviewPair());
  const fs::path png = t.folder / "a.png", bmp = t.folder / "a.bmp";
  const ToolRun r = Pmdtool(t.folder, {"preview", t.Path("A.PMD"), png.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  const ToolRun b = Pmdtool(t.folder, {"preview", t.Path("A.PMD"), bmp.string()});
  ASSERT_EQ(b.status, 0) << b.err;
  const std::vector<uint8_t> pngBytes = fixtures::ReadFile(png);
  const auto picture = Decode(pngBytes);
  ASSERT_TRUE(picture);
  EXPECT_EQ(plat::Bitmap::FromBmp(fixtures::ReadFile(bmp)), picture);

  golden::ExpectMatches(*picture, "preview_pair");
}

// Each demo pair's preview: every action of both members and the pair
// action, as the game draws them.
class DemoPreview : public testing::TestWithParam<const char*> {};

// The built demo file is copied into the test's folder, so the tool reads and writes there and not
// in the build tree.
TEST_P(DemoPreview, ShowsEveryActionAsTheGolden) {
  const std::string name = std::string(GetParam()) + ".PMD";
  LoaderHarness t("demopreview");
  fs::copy_file(fs::path(PELMORA_BIN_DIR) / name, t.folder / name);
  const fs::path png = t.folder / "demo.png";
  const ToolRun r = Pmdtool(t.folder, {"preview", t.Path(name), png.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto picture = Decode(fixtures::ReadFile(png));
  ASSERT_TRUE(picture);
  golden::ExpectMatches(*picture, std::string("preview_demo_") + GetParam());
}

// The parameter names three things: "HARU" is the file HARU.PMD, the golden case preview_demo_HARU
// and the ending of the test's name. A pair added here needs its golden too.
INSTANTIATE_TEST_SUITE_P(Pairs, DemoPreview, testing::Values("HARU", "HOSHI", "NAMI"),
                         [](const auto& info) { return std::string(info.param); });

TEST(Preview, RefusesANameThatIsNotAPicture) {
  LoaderHarness t("previewname");
  t.Write("A.PMD", PreviewPair());
  const ToolRun r = Pmdtool(t.folder, {"preview", t.Path("A.PMD"), t.Path("a.txt")});
  EXPECT_EQ(r.status, 1);
  // The whole error output is compared, so a second line or a changed word fails the test.
  EXPECT_EQ(r.err, t.Path("a.txt") + ": not a picture name; end it in .png or .bmp\n");
}

TEST(PackPng, IsStoredAsAnEightBitBmpMostUsedColourFirst) {
  LoaderHarness t("packpng", /*paletteDevice=*/true);
  plat::Bitmap strip(32, 16, plat::Rgb(10, 20, 30));
  // The strip has 32 * 16 = 512 pixels. The red square takes 16 of them and leaves 496 to the
  // background, which settles the order of the two colours checked below.
  strip.FillRect({0, 0, 4, 4}, plat::Rgb(200, 0, 0));
  fixtures::WriteFile(t.folder / "cells.png", plat::EncodePng(strip));
  // 4000 * 1000 is 4000000 pixels, well over the limit of 2097152 that the message below quotes.
  plat::Bitmap huge(4000, 1000);
  fixtures::WriteFile(t.folder / "huge.png", plat::EncodePng(huge));
  // Each call writes the manifest anew. The unnamed stream is closed at the end of its statement,
  // so the text is on disk before the tool starts.
  auto pack = [&](const std::string& manifest) {
    std::ofstream(t.folder / "pair.txt") << manifest;
    return Pmdtool(t.folder, {"pack", (t.folder / "pair.txt").string(), t.Path("OUT.PMD")});
  };
  const ToolRun r = pack("member 0\nlayer 0 0 0 16 16 cells.png\n");
  ASSERT_EQ(r.status, 0) << r.err;
  // The picture is named on the manifest's second line, hence the ":2:" here and in the messages
  // further down.
  EXPECT_NE(r.err.find((t.folder / "pair.txt").string() +
                       ":2: note: \"cells.png\": PNG stored as an uncompressed 8-bit BMP"),
            std::string::npos)
      << r.err;
  TMemberData& d = t.Open();
  ASSERT_FALSE(d.LightLoad(d.GetMemberFilePath()));
  ASSERT_TRUE(d.Members[0].Layers[0].Strip);
  // Storing the picture in 8 bits must lose nothing: its two colours fit the table, so the strip
  // comes back pixel for pixel.
  EXPECT_EQ(*d.Members[0].Layers[0].Strip, strip);
  // The palette must hold the picture's two colours and no filler entries.
  ASSERT_EQ(d.PaletteCount, 2);
  EXPECT_EQ(d.PaletteColors[0].Blue, 30);  // the background, most used
  EXPECT_EQ(d.PaletteColors[1].Red, 200);

  const ToolRun big = pack("member 0\nbackdrop huge.png\n");
  EXPECT_EQ(big.status, 1);
  EXPECT_NE(
      big.err.find(
          ":2: member 0 backdrop: \"huge.png\" is 4000000 pixels, over the "
          "2097152-pixel limit of a picture; give a BMP or PNG picture of at most 2097152 pixels"),
      std::string::npos)
      << big.err;

  // A BMP cut short is told apart from one too large.
  const plat::Bitmap small(8, 8);
  // An 8 x 8 picture in 24 bits takes 54 bytes of headers and 192 of pixels. Cut to 60 bytes it
  // keeps its headers whole and just six bytes of pixels, so the size it declares is small and the
  // missing data is what must be reported.
  const std::vector<uint8_t> whole = small.ToBmp();
  fixtures::WriteFile(t.folder / "cut.bmp",
                      std::vector<uint8_t>(whole.begin(), whole.begin() + 60));
  const ToolRun cut = pack("member 0\nbackdrop cut.bmp\n");
  EXPECT_EQ(cut.status, 1);
  EXPECT_NE(cut.err.find(":2: member 0 backdrop: \"cut.bmp\" is not a BMP file the game can read "
                         "(cut short, damaged, or of a kind the game does not take)"),
            std::string::npos)
      << cut.err;
}

}  // namespace
