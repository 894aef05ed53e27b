// Japanese text: finding the font, measuring and drawing one line.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <string>

#include "platform/Bitmap.h"
#include "platform/Text.h"

namespace plat {
namespace {

TEST(Font, AJapaneseFontIsFound) {
  const std::string& path = JapaneseFontPath();
  EXPECT_TRUE(std::filesystem::is_regular_file(path)) << path;
  // This compares addresses, not text: a second call must return the very same string object.
  EXPECT_EQ(&JapaneseFontPath(), &path);
}

TEST(Font, HeightFollowsThePixelSize) {
  EXPECT_GE(TextHeight({12}), 12);
  EXPECT_LE(TextHeight({12}), 16);
  EXPECT_GE(TextHeight({27}), 27);
  EXPECT_LE(TextHeight({27}), 34);
}

TEST(Font, WidthGrowsWithTextAndBoldIsNoNarrower) {
  const FontSpec plain{12};
  EXPECT_EQ(TextWidth("", plain), 0);
  const int one = TextWidth("ぺ", plain), four = TextWidth("ぺるもら", plain);
  EXPECT_GT(one, 0);
  // Four glyphs as wide as the first would measure 4 * one; asking for more than 3 * one leaves
  // room for somewhat narrower ones.
  EXPECT_GT(four, 3 * one);
  EXPECT_GE(TextWidth("ぺるもら", {12, true}), four);
  EXPECT_GT(TextWidth("ぺるもら", {24}), four);
}

// The ink pixels of a picture, with a count and a bounding box.
struct Ink {
  int count = 0;
  Rect box;
};
// Only exact matches count, so a blended edge shade is not ink. Each hit adds a one-pixel
// rectangle, such as 3, 5, 4, 6 for the pixel at 3, 5, which makes the box's right and bottom
// exclusive.
Ink InkOf(const Bitmap& b, Color ink) {
  Ink out;
  for (int y = 0; y < b.Height(); ++y) {
    for (int x = 0; x < b.Width(); ++x) {
      if (b.Pixel(x, y) != ink) continue;
      ++out.count;
      out.box = out.box.Union({x, y, x + 1, y + 1});
    }
  }
  return out;
}

TEST(RenderTextSprite, IsCrispBlackOnWhite) {
  const FontSpec font{16};
  const Bitmap sprite = RenderTextSprite("ぺるもら", font);
  EXPECT_EQ(sprite.Width(), TextWidth("ぺるもら", font));
  EXPECT_EQ(sprite.Height(), TextHeight(font));
  for (Color c : sprite.Pixels()) ASSERT_TRUE(c == kBlack || c == kWhite);
  // An all-white sprite would pass the loop above; this count rules it out.
  EXPECT_GT(InkOf(sprite, kBlack).count, 40);
  EXPECT_TRUE(RenderTextSprite("", font).Empty());
}

TEST(DrawText, WritesOnlyInkInTheFontColour) {
  const Color blue = Rgb(0, 0, 255), red = Rgb(255, 0, 0);
  // A 12-pixel line is at most 16 high, so from y = 2 it ends by 18 and fits the 20 rows. Clipped
  // ink would upset the comparison with the sprite.
  Bitmap b(80, 20, blue);
  b.DrawText(2, 2, "ｷｬﾝｾﾙ&", {12, false, red});
  for (Color c : b.Pixels()) ASSERT_TRUE(c == blue || c == red);
  const Ink ink = InkOf(b, red);
  EXPECT_GT(ink.count, 20);
  EXPECT_GE(ink.box.Left, 2);
  EXPECT_GE(ink.box.Top, 2);
  // The same ink as the black-on-white sprite, moved to (2, 2).
  EXPECT_EQ(ink.count, InkOf(RenderTextSprite("ｷｬﾝｾﾙ&", {12}), kBlack).count);
}

TEST(DrawText, BoldHasMoreInk) {
  Bitmap plain(120, 30), bold(120, 30);
  plain.DrawText(0, 0, "ぺるもら", {20});
  bold.DrawText(0, 0, "ぺるもら", {20, true});
  EXPECT_GT(InkOf(bold, kBlack).count, InkOf(plain, kBlack).count);
}

TEST(DrawText, EmptyTextOrTextOffThePictureDrawsNothing) {
  Bitmap b(40, 20);
  b.DrawText(0, 0, "", {12});
  b.DrawCentredText({0, 0, 40, 20}, "", {12});
  // Here x plus the line's width exceeds INT_MAX, and the sum must not wrap round into the
  // picture.
  b.DrawText(INT_MAX - 5, INT_MIN, "ぺるもら", {12});
  b.DrawText(-1000, 0, "ぺるもら", {12});
  EXPECT_EQ(InkOf(b, kBlack).count, 0);
}

TEST(DrawCentredText, CentresTheLineInTheRectangle) {
  const FontSpec font{12, false, kBlack};
  const std::string text = "ぺるもら";
  const Rect r{10, 4, 290, 29};
  Bitmap centred(296, 33);
  centred.DrawCentredText(r, text, font);
  Bitmap placed(296, 33);
  placed.DrawText(r.Left + (r.Width() - TextWidth(text, font)) / 2,
                  r.Top + (r.Height() - TextHeight(font)) / 2, text, font);
  EXPECT_EQ(centred, placed);
  // Growing the rectangle by 2 d on each axis moves the ink by d.
  Bitmap wider(296, 33);
  // The left edge goes back by 6 while half the spare width grows by 6, so the two cancel. Growing
  // by an even amount also keeps the rounding the same.
  wider.DrawCentredText({r.Left - 6, r.Top - 2, r.Right + 6, r.Bottom + 2}, text, font);
  EXPECT_EQ(wider, centred);
  Bitmap moved(296, 33);
  moved.DrawCentredText(r.Offset(7, 3), text, font);
  const Ink a = InkOf(centred, kBlack), b = InkOf(moved, kBlack);
  EXPECT_EQ(b.box, a.box.Offset(7, 3));
  // The ink sits in the middle: its margins to the rectangle differ by
  // little more than the glyphs' own side bearings.
  EXPECT_NEAR(a.box.Left - r.Left, r.Right - a.box.Right, 4);
  EXPECT_NEAR(a.box.Top - r.Top, r.Bottom - a.box.Bottom, 4);
}

TEST(DrawCentredText, IsNotClippedToTheRectangleAndDrawsAmpersands) {
  const FontSpec font{12};
  Bitmap b(200, 20);
  // The line is wider than these 10 pixels, so the spare width is negative and the text overhangs
  // both sides.
  b.DrawCentredText({95, 0, 105, 20}, "&&&&&&&&", font);
  const Ink ink = InkOf(b, kBlack);
  EXPECT_LT(ink.box.Left, 95);
  EXPECT_GT(ink.box.Right, 105);
  EXPECT_EQ(ink.count, InkOf(RenderTextSprite("&&&&&&&&", font), kBlack).count);
}

}  // namespace
}  // namespace plat
