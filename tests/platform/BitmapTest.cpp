// Drawing on Bitmap: raster operations, clipping, shrinking, pens and
// rectangles, and ColorMaskBlt.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <set>

#include "platform/Bitmap.h"
#include "platform/ColorMask.h"

namespace plat {
namespace {

// A picture whose every pixel is different, so a misplaced copy shows.
Bitmap Numbered(int w, int h, Color base = 0x100000) {
  Bitmap b(w, h);
  for (int y = 0; y < h; ++y) {
    // The value holds the row above the column, so (2, 1) becomes 0x100102. Pixels stay distinct
    // up to a width of 256, and the default base keeps small pictures clear of black and white.
    for (int x = 0; x < w; ++x) b.SetPixel(x, y, base + Color(y * 256 + x));
  }
  return b;
}

// The set of pixels whose value differs from `background`.
std::set<std::pair<int, int>> PixelsNot(const Bitmap& b, Color background) {
  std::set<std::pair<int, int>> out;
  for (int y = 0; y < b.Height(); ++y) {
    for (int x = 0; x < b.Width(); ++x) {
      // Coordinates are stored as (x, y). Being a set, the result can be compared without regard
      // to the order in which pixels were drawn.
      if (b.Pixel(x, y) != background) out.insert({x, y});
    }
  }
  return out;
}

struct RopCase {
  Rop rop;
  Color dest, src, expected;
};

class RasterOperation : public testing::TestWithParam<RopCase> {};

TEST_P(RasterOperation, CombinesTheColourBitsOnly) {
  const RopCase& c = GetParam();
  Bitmap dest(3, 2, c.dest);
  const Bitmap src(3, 2, c.src);
  dest.Blt(0, 0, 3, 2, src, 0, 0, c.rop);
  // Goes through the stored values, so a stray bit in the top byte fails the comparison too.
  for (Color p : dest.Pixels()) EXPECT_EQ(p, c.expected);
}

// Worked through for the first NotSrcErase case: 0x00FF00 | 0x0000F0 is 0x00FFF0, and inverting
// its 24 colour bits gives 0xFF000F.
INSTANTIATE_TEST_SUITE_P(Cases, RasterOperation,
                         testing::Values(RopCase{Rop::SrcCopy, 0x123456, 0xABCDEF, 0xABCDEF},
                                         RopCase{Rop::SrcAnd, 0x00FF0F, 0x0F0FFF, 0x000F0F},
                                         RopCase{Rop::SrcAnd, 0x808080, kWhite, 0x808080},
                                         RopCase{Rop::SrcPaint, 0x00FF00, 0x0000F0, 0x00FFF0},
                                         RopCase{Rop::SrcPaint, 0x123456, kBlack, 0x123456},
                                         // ~(D | S) must not set the unused top byte.
                                         RopCase{Rop::NotSrcErase, 0x00FF00, 0x0000F0, 0xFF000F},
                                         RopCase{Rop::NotSrcErase, kBlack, kBlack, kWhite},
                                         RopCase{Rop::NotSrcErase, kWhite, kBlack, kBlack}));

// Rows wider than any vector register and clipped on every side, with the
// unused top byte set in both pictures: each operation must still give its
// formula's colour bits in the transfer and leave everything else alone.
TEST(Bitmap, EveryRasterOperationMatchesItsFormulaOnWideClippedRows) {
  // A second, one-pixel-at-a-time statement of each operation, against which the row-wise result
  // is compared.
  const auto formula = [](Rop rop, Color d, Color s) -> Color {
    switch (rop) {
      case Rop::SrcCopy:
        return s & 0xFFFFFF;
      case Rop::SrcAnd:
        return d & s & 0xFFFFFF;
      case Rop::SrcPaint:
        return (d | s) & 0xFFFFFF;
      case Rop::NotSrcErase:
        return ~(d | s) & 0xFFFFFF;
    }
    return d;
  };
  Bitmap src(60, 6);
  // The multiplier scatters bits over the whole 32-bit value, so neighbouring pixels differ in
  // every channel and a shifted copy is noticed.
  for (size_t i = 0; i < src.Pixels().size(); ++i) src.Pixels()[i] = Color(i * 2654435761u);
  for (Rop rop : {Rop::SrcCopy, Rop::SrcAnd, Rop::SrcPaint, Rop::NotSrcErase}) {
    Bitmap dest(70, 5);
    for (size_t i = 0; i < dest.Pixels().size(); ++i) dest.Pixels()[i] = Color(i * 40503u + 7);
    const Bitmap before = dest;
    // Destination column x reads source column x + 8. The source's 60 columns thus end at
    // destination column 51, and columns 52 to 69 of rows 1 to 3 must stay as they were.
    const int dx = -3, dy = 1, sx = 5, sy = 0;
    dest.Blt(dx, dy, 80, 3, src, sx, sy, rop);
    for (int y = 0; y < dest.Height(); ++y) {
      for (int x = 0; x < dest.Width(); ++x) {
        const Color d = before.Pixels()[size_t(y) * 70 + size_t(x)];
        const int u = x - dx + sx, v = y - dy + sy;
        // Clipped by the destination's left edge, the source's right edge
        // and the transfer's own height.
        const bool inside = y >= dy && y < dy + 3 && u < src.Width();
        const Color expected =
            inside ? formula(rop, d, src.Pixels()[size_t(v) * 60 + size_t(u)]) : d;
        // Stops at the first mismatch, so one broken operation does not report hundreds of pixels.
        ASSERT_EQ(dest.Pixels()[size_t(y) * 70 + size_t(x)], expected)
            << "rop " << int(rop) << " at " << x << "," << y;
      }
    }
  }
}

TEST(Bitmap, InvertRectFlipsTheColourBitsInsideOnly) {
  Bitmap b(4, 1, 0x0F00F0);
  // Right and bottom are exclusive, so columns 1 and 2 change. The rows from -5 to 5 are clipped
  // to the only one there is. Inverting 0x0F00F0 gives 0xF0FF0F.
  b.InvertRect({1, -5, 3, 5});
  EXPECT_EQ(b.Pixel(0, 0), 0x0F00F0u);
  EXPECT_EQ(b.Pixel(1, 0), 0xF0FF0Fu);
  EXPECT_EQ(b.Pixel(2, 0), 0xF0FF0Fu);
  EXPECT_EQ(b.Pixel(3, 0), 0x0F00F0u);
}

TEST(Bitmap, SetSizeKeepsTheTopLeftAndFillsNewPixelsWhite) {
  Bitmap b = Numbered(4, 3);
  const Bitmap before = b;
  // One side grows while the other shrinks: columns 4 and 5 are new and white, and the third row
  // is dropped. Code that moved rows using the wrong width would mix them up.
  b.SetSize(6, 2);
  ASSERT_EQ(b.Width(), 6);
  ASSERT_EQ(b.Height(), 2);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 6; ++x) EXPECT_EQ(b.Pixel(x, y), x < 4 ? before.Pixel(x, y) : kWhite);
  }
}

// Clipping: the result must equal a pixel-by-pixel reference that copies
// exactly the pixels present in both pictures, whatever the coordinates.
struct ClipCase {
  // Destination corner, size and source corner, in the order in which Blt takes them. There is no
  // precondition on the values; negative and extreme ones are intended.
  int dx, dy, w, h, sx, sy;
};

class BltClipping : public testing::TestWithParam<ClipCase> {};

TEST_P(BltClipping, CopiesOnlyPixelsInsideBothPictures) {
  const ClipCase& c = GetParam();
  const Bitmap src = Numbered(7, 5);
  Bitmap dest(6, 4, kBlack);
  dest.Blt(c.dx, c.dy, c.w, c.h, src, c.sx, c.sy);
  for (int y = 0; y < dest.Height(); ++y) {
    for (int x = 0; x < dest.Width(); ++x) {
      // Worked out in 64 bits, because a difference such as 0 - INT_MIN does not fit in an int and
      // would spoil the reference itself.
      const int64_t i = int64_t(x) - c.dx, j = int64_t(y) - c.dy;
      const int64_t sx = c.sx + i, sy = c.sy + j;
      const bool copied = i >= 0 && j >= 0 && i < c.w && j < c.h && sx >= 0 && sy >= 0 &&
                          sx < src.Width() && sy < src.Height();
      // The casts back to int are reached only for pixels inside the source, where the values are
      // small.
      EXPECT_EQ(dest.Pixel(x, y), copied ? src.Pixel(int(sx), int(sy)) : kBlack)
          << "at " << x << "," << y;
    }
  }
}

TEST_P(BltClipping, AStretchOfEqualSizesCopiesTheSamePixels) {
  const ClipCase& c = GetParam();
  const Bitmap src = Numbered(7, 5);
  Bitmap copied(6, 4, kBlack), stretched(6, 4, kBlack);
  copied.Blt(c.dx, c.dy, c.w, c.h, src, c.sx, c.sy, Rop::SrcPaint);
  // SrcPaint onto black gives the source's own colours, so this compares positions and clipping.
  // Equal sizes must behave as a plain copy even for negative or huge requests.
  stretched.StretchBlt(c.dx, c.dy, c.w, c.h, src, c.sx, c.sy, c.w, c.h, Rop::SrcPaint);
  EXPECT_EQ(stretched, copied);
}

// For {-3, 1, 100, 3, -1, 3}, the source column is x + 2 and the source row y + 2. Seven columns
// and five rows of source then leave destination columns 0 to 4 and rows 1 to 2. In the last case
// INT_MAX + 1 is needed as a source column, which 32-bit arithmetic cannot hold.
INSTANTIATE_TEST_SUITE_P(Cases, BltClipping,
                         testing::Values(ClipCase{0, 0, 6, 4, 0, 0}, ClipCase{1, 1, 3, 2, 2, 1},
                                         ClipCase{-2, -1, 5, 5, 0, 0},    // off the top left
                                         ClipCase{0, 0, 5, 5, -3, -2},    // source off its top left
                                         ClipCase{3, 2, 100, 100, 4, 1},  // beyond both
                                         ClipCase{-3, 1, 100, 3, -1, 3},
                                         ClipCase{6, 0, 3, 3, 0, 0},   // just outside
                                         ClipCase{0, 0, 3, 3, 7, 0},   // source just outside
                                         ClipCase{0, 0, -3, 3, 0, 0},  // negative size
                                         ClipCase{INT_MIN, INT_MIN, INT_MAX, INT_MAX, 0, 0},
                                         ClipCase{0, 0, INT_MAX, INT_MAX, INT_MIN, INT_MIN},
                                         ClipCase{INT_MAX, 0, INT_MAX, 4, 0, 0},
                                         ClipCase{-1, -1, INT_MAX, INT_MAX, INT_MAX, 2}));

TEST(Bitmap, BltWithinOnePictureReadsItAsItWas) {
  Bitmap b = Numbered(5, 1);
  const Bitmap before = b;
  // Source and destination overlap by three pixels. Copying left to right without care would
  // spread the first pixel over the whole row.
  b.Blt(1, 0, 4, 1, b, 0, 0);
  EXPECT_EQ(b.Pixel(0, 0), before.Pixel(0, 0));
  for (int x = 1; x < 5; ++x) EXPECT_EQ(b.Pixel(x, 0), before.Pixel(x - 1, 0));
}

TEST(Bitmap, OperationsOnAnEmptyPictureDoNothing) {
  Bitmap empty;
  const Bitmap src = Numbered(3, 3);
  empty.Blt(0, 0, 3, 3, src, 0, 0);
  empty.StretchBlt(0, 0, 3, 3, src, 0, 0, 3, 3);
  empty.FillRect({0, 0, 3, 3}, kBlack);
  empty.MoveTo(0, 0);
  empty.LineTo(3, 3);
  empty.Rectangle({0, 0, 3, 3}, kBlack);
  EXPECT_TRUE(empty.Pixels().empty());
  // Reading outside a picture yields 0, and for an empty one every coordinate is outside.
  EXPECT_EQ(empty.Pixel(0, 0), 0u);
  Bitmap dest(3, 3, kBlack);
  // The reverse case: an empty source drawn onto a real picture must not change it.
  dest.Draw(0, 0, empty);
  EXPECT_EQ(PixelsNot(dest, kBlack).size(), 0u);
}

// A digit-like sprite: black ink one pixel thick on white.
Bitmap ThinInkSprite() {
  // Only the ink is drawn here, so the sprite relies on a new picture starting out white.
  Bitmap s(24, 25);
  // With exclusive right and bottom edges, the rows of ink cover columns 4 to 19 and the two
  // columns cover rows 2 to 22.
  for (int y : {2, 12, 22}) s.FillRect({4, y, 20, y + 1}, kBlack);
  for (int x : {4, 19}) s.FillRect({x, 2, x + 1, 23}, kBlack);
  return s;
}

TEST(StretchBlt, ShrinkingKeepsEveryThinLineOfInk) {
  const Bitmap digit = ThinInkSprite();
  Bitmap dest(24, 21, kWhite);
  // 25 rows go into 21, so four of them have no row of their own. Picking one source row for each
  // target row could skip a line of ink; combining the merged rows keeps it.
  dest.StretchBlt(0, 0, 24, 21, digit, 0, 0, 24, 25);
  // Each of the three one-pixel rows of ink still shows as a full row.
  int inkRows = 0;
  for (int y = 0; y < 21; ++y) {
    bool fullRow = true;
    for (int x = 4; x < 20; ++x) fullRow = fullRow && dest.Pixel(x, y) == kBlack;
    // Adds 1 for a row that is black all the way from column 4 to 19. A count of exactly three
    // also rules out a line being doubled.
    inkRows += fullRow;
  }
  EXPECT_EQ(inkRows, 3);
  // The two columns run from the top line to the bottom one.
  const auto ink = PixelsNot(dest, kWhite);
  // Scaled by 21 / 25, the ink from row 2 to row 22 ends up at about rows 1 to 18, so both columns
  // must be unbroken between those lines.
  for (int y = 2; y < 19; ++y) {
    EXPECT_TRUE(ink.count({4, y})) << y;
    EXPECT_TRUE(ink.count({19, y})) << y;
  }
  // Nothing but black and white appears.
  for (Color c : dest.Pixels()) EXPECT_TRUE(c == kWhite || c == kBlack);
}

TEST(StretchBlt, ShrinkingCombinesWithAnd) {
  Bitmap src(2, 1);
  src.SetPixel(0, 0, 0x0F0FF0);
  src.SetPixel(1, 0, 0xFF00FF);
  Bitmap dest(1, 1, kBlack);
  dest.StretchBlt(0, 0, 1, 1, src, 0, 0, 2, 1);
  // 0x0F0FF0 & 0xFF00FF is 0x0F00F0. An average, or either pixel taken alone, would give another
  // value.
  EXPECT_EQ(dest.Pixel(0, 0), 0x0F00F0u);
}

TEST(StretchBlt, EnlargingRepeatsTheNearestPixel) {
  const Bitmap src = Numbered(2, 2);
  Bitmap dest(4, 4, kBlack);
  dest.StretchBlt(0, 0, 4, 4, src, 0, 0, 2, 2);
  for (int y = 0; y < 4; ++y) {
    // The integer division maps each source pixel to a 2 x 2 block: columns 0 and 1 read column 0,
    // columns 2 and 3 read column 1.
    for (int x = 0; x < 4; ++x) EXPECT_EQ(dest.Pixel(x, y), src.Pixel(x / 2, y / 2));
  }
}

TEST(StretchBlt, ClippedTransferMatchesTheVisiblePartOfAWholeOne) {
  const Bitmap digit = ThinInkSprite();
  Bitmap whole(24, 21, kWhite);
  whole.StretchBlt(0, 0, 24, 21, digit, 0, 0, 24, 25);
  Bitmap shifted(24, 21, kWhite);
  // The scale has to come from the full 24 x 21 request. Recomputing it from the clipped part
  // would merge different source rows and shift the ink.
  shifted.StretchBlt(-5, -7, 24, 21, digit, 0, 0, 24, 25);
  for (int y = 0; y < 14; ++y) {
    // Five columns and seven rows are cut off, which leaves 24 - 5 = 19 by 21 - 7 = 14 pixels to
    // compare.
    for (int x = 0; x < 19; ++x) EXPECT_EQ(shifted.Pixel(x, y), whole.Pixel(x + 5, y + 7));
  }
}

TEST(StretchBlt, FarOffAndDegenerateRequestsDrawNothing) {
  const Bitmap src = Numbered(24, 25);
  Bitmap dest(4, 4, kBlack);
  // The right edge is INT_MIN + INT_MAX = -1, still left of the picture. The next call starts its
  // source at INT_MAX - 1, where adding 24 would overflow an int.
  dest.StretchBlt(INT_MIN, INT_MIN, INT_MAX, INT_MAX, src, 0, 0, 24, 25);
  dest.StretchBlt(0, 0, 4, 4, src, INT_MAX - 1, 0, 24, 25);
  dest.StretchBlt(0, 0, 4, 4, src, INT_MIN, INT_MIN, 24, 25);
  dest.StretchBlt(0, 0, 0, 4, src, 0, 0, 24, 25);
  // A negative source width draws nothing; it does not ask for a mirrored copy.
  dest.StretchBlt(0, 0, 4, 4, src, 0, 0, -24, 25);
  EXPECT_TRUE(PixelsNot(dest, kBlack).empty());
  // Equal huge sizes are a one-to-one copy of what exists.
  dest.StretchBlt(0, 0, INT_MAX, INT_MAX, src, 1, 2, INT_MAX, INT_MAX);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) EXPECT_EQ(dest.Pixel(x, y), src.Pixel(x + 1, y + 2));
  }
}

// Start point, end point and the pixels expected inside the 8 x 8 picture. The set says nothing
// about the order of drawing.
struct LineCase {
  int x0, y0, x1, y1;
  std::set<std::pair<int, int>> pixels;
};

class LineTo : public testing::TestWithParam<LineCase> {};

TEST_P(LineTo, DrawsUpToButNotIncludingTheEndPoint) {
  const LineCase& c = GetParam();
  Bitmap b(8, 8, kWhite);
  b.SetPen(kBlack);
  // LineTo starts from the current point, so the start has to be set by MoveTo before it.
  b.MoveTo(c.x0, c.y0);
  b.LineTo(c.x1, c.y1);
  EXPECT_EQ(PixelsNot(b, kWhite), c.pixels);
}

// From (0, 0) to (4, 2) the exact heights are 0, 0.5, 1 and 1.5, and the halves go to the lower
// row: 0, 1, 1, 2. A span from INT_MIN to INT_MAX is 4,294,967,295 long, too much for an int, and
// must still be clipped to the right eight pixels.
INSTANTIATE_TEST_SUITE_P(
    Cases, LineTo,
    testing::Values(LineCase{1, 2, 5, 2, {{1, 2}, {2, 2}, {3, 2}, {4, 2}}},
                    LineCase{5, 2, 1, 2, {{5, 2}, {4, 2}, {3, 2}, {2, 2}}},
                    LineCase{3, 6, 3, 3, {{3, 6}, {3, 5}, {3, 4}}},
                    LineCase{0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}}},
                    LineCase{4, 0, 0, 4, {{4, 0}, {3, 1}, {2, 2}, {1, 3}}},
                    LineCase{0, 0, 4, 2, {{0, 0}, {1, 1}, {2, 1}, {3, 2}}},
                    LineCase{2, 2, 2, 2, {}},  // a zero-length line draws nothing
                    LineCase{-3, 1, 3, 1, {{0, 1}, {1, 1}, {2, 1}}},
                    LineCase{INT_MIN,
                             3,
                             INT_MAX,
                             3,
                             {{0, 3}, {1, 3}, {2, 3}, {3, 3}, {4, 3}, {5, 3}, {6, 3}, {7, 3}}},
                    LineCase{0,
                             INT_MAX,
                             0,
                             INT_MIN,
                             {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}, {0, 6}, {0, 7}}},
                    LineCase{20, 20, 30, -10, {}}));

TEST(Pen, TheEndPointBecomesTheCurrentPoint) {
  Bitmap b(6, 6, kWhite);
  b.SetPen(kBlack);
  b.MoveTo(1, 1);
  b.LineTo(4, 1);
  // Starts at (4, 1), which the line before left undrawn as its end point. Joined lines therefore
  // leave no gap and paint no corner twice, and (4, 4) stays white.
  b.LineTo(4, 4);
  const std::set<std::pair<int, int>> expected{{1, 1}, {2, 1}, {3, 1}, {4, 1}, {4, 2}, {4, 3}};
  EXPECT_EQ(PixelsNot(b, kWhite), expected);
}

TEST(Pen, MergeModeOrsThePenColour) {
  Bitmap b(4, 1, 0x0000F0);
  b.SetPen(0xFF000F, PenMode::Merge);
  b.MoveTo(0, 0);
  b.LineTo(2, 0);
  // 0x0000F0 | 0xFF000F is 0xFF00FF. A copying pen would have left 0xFF000F.
  EXPECT_EQ(b.Pixel(0, 0), 0xFF00FFu);
  EXPECT_EQ(b.Pixel(1, 0), 0xFF00FFu);
  EXPECT_EQ(b.Pixel(2, 0), 0x0000F0u);
}

// The raised outline of a dialog: white merged along the top and left,
// black along the bottom and right, every border pixel drawn exactly once.
TEST(Pen, BevelOutlineCoversTheBorder) {
  const int w = 7, h = 5;
  Bitmap b(w, h, 0x404040);
  b.SetPen(kWhite, PenMode::Merge);
  // Starting at the bottom left, the white pen draws column 0 from row 4 up and then row 0 as far
  // as column 5. White merged into the grey is plain white.
  b.MoveTo(0, h - 1);
  b.LineTo(0, 0);
  b.LineTo(w - 1, 0);
  b.SetPen(kBlack, PenMode::Copy);
  // Changing the pen keeps the current point, so black takes over at (6, 0), the corner the white
  // line stopped short of.
  b.LineTo(w - 1, h - 1);
  b.LineTo(0, h - 1);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      Color expected = 0x404040;
      // The top right corner belongs to black, and the bottom left one to white, because the last
      // line stops before (0, 4).
      if ((x == 0 || y == 0) && !(x == w - 1)) expected = kWhite;
      if (x == w - 1 || (y == h - 1 && x > 0)) expected = kBlack;
      EXPECT_EQ(b.Pixel(x, y), expected) << x << "," << y;
    }
  }
}

TEST(Rectangle, OutlinesTheBorderAndFillsTheInside) {
  Bitmap b(6, 5, 0x123456);
  b.SetPen(kBlack);
  // The outline lies just inside the exclusive edges, on columns 1 and 4 and rows 1 and 3. The
  // fill is left with columns 2 and 3 of row 2.
  b.Rectangle({1, 1, 5, 4}, kWhite);
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 6; ++x) {
      const bool inRect = x >= 1 && x < 5 && y >= 1 && y < 4;
      const bool border = inRect && (x == 1 || x == 4 || y == 1 || y == 3);
      const Color expected = !inRect ? 0x123456 : border ? kBlack : kWhite;
      EXPECT_EQ(b.Pixel(x, y), expected) << x << "," << y;
    }
  }
}

TEST(Rectangle, HollowBrushLeavesTheInside) {
  Bitmap b(5, 5, 0x123456);
  b.SetPen(kBlack);
  b.Rectangle({0, 0, 5, 5}, std::nullopt);
  // The border of a 5 x 5 square is 16 pixels, which leaves 3 x 3 = 9 untouched.
  EXPECT_EQ(PixelsNot(b, kBlack).size(), 9u);
  EXPECT_EQ(b.Pixel(2, 2), 0x123456u);
}

// A balloon: the rectangle starts outside the picture, so only its right
// and bottom outline show, around a white inside.
TEST(Rectangle, PartlyOutsideShowsOnlyTheVisibleOutline) {
  const Color grey = 0x808080;
  Bitmap b(296, 25, kBlack);
  b.SetPen(grey);
  // The left and top outlines fall on column -1 and row -1 and are clipped away. Moving the
  // rectangle to 0 before drawing would wrongly bring them into view.
  b.Rectangle({-1, -1, 296, 25}, kWhite);
  for (int y = 0; y < 25; ++y) {
    for (int x = 0; x < 296; ++x) {
      const Color expected = (x == 295 || y == 24) ? grey : kWhite;
      ASSERT_EQ(b.Pixel(x, y), expected) << x << "," << y;
    }
  }
}

// D' = (D AND S) OR (colour AND NOT S).
TEST(ColorMaskBlt, WhiteSpriteLeavesTheDestination) {
  const Bitmap sprite(5, 4, kWhite);
  Bitmap dest = Numbered(8, 6);
  const Bitmap before = dest;
  // With S all ones, D AND S is D and the colour term is zero, so the blue must not appear
  // anywhere.
  ColorMaskBlt(dest, 2, 1, 5, 4, sprite, 0, 0, Rgb(0, 0, 255));
  EXPECT_EQ(dest, before);
}

TEST(ColorMaskBlt, BlackSpriteFillsTheRectangleWithTheColour) {
  Bitmap atlas(20, 10, kWhite);
  atlas.FillRect({10, 2, 15, 6}, kBlack);
  Bitmap dest = Numbered(8, 6);
  const Bitmap before = dest;
  const Color navy = Rgb(0, 0, 128);
  // The black block is an island in a white atlas, so a wrong source offset would leave some of
  // the rectangle unpainted. With S zero, the result is the colour alone.
  ColorMaskBlt(dest, 2, 1, 5, 4, atlas, 10, 2, navy);
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 8; ++x) {
      const bool inside = x >= 2 && x < 7 && y >= 1 && y < 5;
      EXPECT_EQ(dest.Pixel(x, y), inside ? navy : before.Pixel(x, y)) << x << "," << y;
    }
  }
}

TEST(ColorMaskBlt, GreyEdgePixelMixesBitwise) {
  Bitmap sprite(2, 1, kBlack);
  sprite.SetPixel(1, 0, 0x808080);
  Bitmap dest(2, 1, 0x00FF00);
  ColorMaskBlt(dest, 0, 0, 2, 1, sprite, 0, 0, Rgb(255, 0, 255));
  EXPECT_EQ(dest.Pixel(0, 0), 0xFF00FFu);
  // (0x00FF00 & 0x808080) | (0xFF00FF & 0x7F7F7F)
  EXPECT_EQ(dest.Pixel(1, 0), 0x7F807Fu);
}

TEST(ColorMaskBlt, GivesTheTemporaryPictureThePaletteAndKeepsThePaletteOfDest) {
  auto palette = std::make_shared<const Palette>(Palette{{kBlack, kWhite}});
  Bitmap dest(2, 2, kWhite);
  // Red is not in the two-colour palette and still arrives unchanged, so colours are not snapped
  // to palette entries on the way.
  ColorMaskBlt(dest, 0, 0, 2, 2, Bitmap(2, 2, kBlack), 0, 0, Rgb(255, 0, 0), palette);
  EXPECT_EQ(dest.Pixel(1, 1), Rgb(255, 0, 0));
  EXPECT_EQ(dest.GetPalette(), nullptr);
}

TEST(ColorMaskBlt, PaintsOnlyWhereTheSpriteExists) {
  const Bitmap sprite(3, 3, kBlack);
  Bitmap dest(6, 6, kWhite);
  // The sprite rectangle reaches past both pictures on every side.
  ColorMaskBlt(dest, -1, 2, 10, 10, sprite, -2, 0, Rgb(255, 0, 0));
  std::set<std::pair<int, int>> expected;
  // Destination column x shows sprite column x - 1 and row y shows sprite row y - 2. The 3 x 3
  // sprite therefore covers columns 1 to 3 and rows 2 to 4, and the rest of the 10 x 10 request
  // paints nothing.
  for (int y = 2; y < 5; ++y) {
    for (int x = 1; x < 4; ++x) expected.insert({x, y});
  }
  EXPECT_EQ(PixelsNot(dest, kWhite), expected);
}

TEST(Palette, NearestPicksTheClosestEntry) {
  const Palette p{{kBlack, Rgb(255, 0, 0), Rgb(0, 0, 255), kWhite}};
  EXPECT_EQ(p.Nearest(Rgb(200, 30, 30)), Rgb(255, 0, 0));
  // By squared distance this is 10,200 from black and 24,225 from blue. Raising blue to 160, as in
  // the next check, turns that into 25,800 against 9,225.
  EXPECT_EQ(p.Nearest(Rgb(10, 10, 100)), kBlack);
  EXPECT_EQ(p.Nearest(Rgb(10, 10, 160)), Rgb(0, 0, 255));
  EXPECT_EQ(p.Nearest(Rgb(240, 240, 240)), kWhite);
  // With no entries to choose from, the colour comes back as it was.
  EXPECT_EQ(Palette{}.Nearest(0x123456), 0x123456u);
}

TEST(RectMath, IntersectAndUnion) {
  // `none` has equal left and right edges, so it is empty although it is five high.
  const Rect a{0, 0, 10, 10}, b{5, 5, 15, 20}, none{3, 3, 3, 8};
  EXPECT_EQ(a.Intersect(b), (Rect{5, 5, 10, 10}));
  EXPECT_TRUE(a.Intersect({20, 20, 30, 30}).Empty());
  EXPECT_EQ(a.Union(b), (Rect{0, 0, 15, 20}));
  // An empty rectangle adds nothing to a union. If its corners counted, the union with `b` would
  // begin at (3, 3) instead of (5, 5).
  EXPECT_EQ(a.Union(none), a);
  EXPECT_EQ(none.Union(b), b);
}

}  // namespace
}  // namespace plat
