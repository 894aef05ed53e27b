/*
 * Checks the picture that the window cuts its sprites and backdrop from, first as raw BMP bytes
 * and then decoded, against the interface palette and the rectangles of namespace atlas. The raw
 * tests read header fields through U32; the others share one decoded bitmap from TheAtlas. Most of
 * these hand a rectangle and a colour rule to Offenders, which returns an empty string when the
 * whole rectangle obeys the rule. Where whole sprites are compared with each other, Cut copies
 * them out first. No test paints into the shared bitmap, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "app/Atlas.h"
#include "app/uPltData.h"
#include "dialogs/AtlasRegions.h"

namespace {

// Decoded at the first call and kept for the rest of the run. The const reference keeps a test
// from painting into the copy that the others read.
const plat::Bitmap& TheAtlas() {
  static const plat::Bitmap atlas = LoadBackgroundAtlas();
  return atlas;
}

// Builds the value from single bytes, lowest first, as BMP headers store it, so host byte order
// and alignment play no part: bytes 36 04 00 00 give 0x436, or 1078. There is no range check; at +
// 3 must lie inside b.
uint32_t U32(std::span<const uint8_t> b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
         uint32_t(b[at + 3]) << 24;
}

// Plain sum of the channels, not weighted for the eye; it serves to order colours as darker or
// lighter.
int Brightness(plat::Color c) {
  return plat::RedOf(c) + plat::GreenOf(c) + plat::BlueOf(c);
}

// Tests palette entries first to first + count - 1. The comparison is by colour, since Pixel gives
// no palette index, so an entry outside the ramp with an equal colour would pass too.
bool InRamp(plat::Color c, int first, int count) {
  for (int i = first; i < first + count; ++i) {
    if (PltColor(i) == c) return true;
  }
  return false;
}

bool IsMaple(plat::Color c) {
  return InRamp(c, plt::kMapleFirst, plt::kMapleCount);
}

// Pixels of r that fail pred, as "x,y" for the first few.
template <typename Pred>
std::string Offenders(const plat::Bitmap& b, const plat::Rect& r, Pred pred) {
  std::string out;
  int count = 0;
  // Right and Bottom are exclusive, so an empty rectangle yields "" and counts as free of
  // offenders.
  for (int y = r.Top; y < r.Bottom; ++y) {
    for (int x = r.Left; x < r.Right; ++x) {
      if (pred(b.Pixel(x, y))) continue;
      // Counting goes on after the fifth pixel while the text stops growing: seven bad pixels from
      // 3,0 on give "7 pixels, e.g. 3,0 4,0 5,0 6,0 7,0 ".
      if (++count <= 5) out += std::to_string(x) + "," + std::to_string(y) + " ";
    }
  }
  return count == 0 ? "" : std::to_string(count) + " pixels, e.g. " + out;
}

// The copy starts at 0,0 whatever its place in the atlas, so two cuts can be compared with ==.
plat::Bitmap Cut(const plat::Rect& r) {
  plat::Bitmap out(r.Width(), r.Height());
  out.Blt(0, 0, r.Width(), r.Height(), TheAtlas(), r.Left, r.Top);
  return out;
}

// --- the compiled-in image --------------------------------------------

TEST(AtlasImage, IsAn8BitBmpWhoseColourTableBeginsWithTheInterfacePalette) {
  const std::span<const uint8_t> bmp = BackgroundAtlasBmp();
  // Guards the reads below: 54 is the 14-byte file header plus a 40-byte info header, 400 is a
  // hundred colour entries of four bytes.
  ASSERT_GT(bmp.size(), 54u + 400u);
  EXPECT_EQ(bmp[0], 'B');
  EXPECT_EQ(bmp[1], 'M');
  EXPECT_EQ(int32_t(U32(bmp, 18)), kAtlasWidth);
  // A BMP stored top row first has a negative height, so the sign is dropped and either row order
  // passes.
  EXPECT_EQ(std::abs(int32_t(U32(bmp, 22))), kAtlasHeight);
  EXPECT_EQ(bmp[28] | bmp[29] << 8, 8);
  // The colour table follows the info header, whose own size stands at offset 14. A 40-byte header
  // puts the table at 54.
  const size_t table = 14 + U32(bmp, 14);
  const uint32_t used = U32(bmp, 46);
  // Zero in this field means the full 256 colours for an 8-bit image.
  EXPECT_TRUE(used == 0 || used >= 100) << used;
  for (size_t i = 0; i < PltData.size(); ++i) {
    const size_t at = table + 4 * i;
    // A table entry is stored as blue, green, red and a spare byte, hence the falling offsets.
    EXPECT_EQ(bmp[at + 2], PltData[i].Red) << "entry " << i;
    EXPECT_EQ(bmp[at + 1], PltData[i].Green) << "entry " << i;
    EXPECT_EQ(bmp[at + 0], PltData[i].Blue) << "entry " << i;
  }
}

TEST(AtlasImage, PixelsIndexOnlyTheInterfacePalette) {
  const std::span<const uint8_t> bmp = BackgroundAtlasBmp();
  // The header tells where the pixels begin; working it out from the table size would fail if
  // there were a gap between them.
  const size_t pixels = U32(bmp, 10);
  // BMP rows are padded to a multiple of four bytes: a width of 638 would take 640.
  const size_t stride = (size_t(kAtlasWidth) + 3) / 4 * 4;
  ASSERT_GE(bmp.size(), pixels + stride * kAtlasHeight);
  // Rows are taken in file order, top or bottom first, which makes no difference as all are
  // checked. The padding bytes are not looked at.
  for (int row = 0; row < kAtlasHeight; ++row) {
    for (int x = 0; x < kAtlasWidth; ++x) {
      // ASSERT stops at the first bad index; EXPECT could report one failure per pixel.
      ASSERT_LT(bmp[pixels + size_t(row) * stride + size_t(x)], PltData.size())
          << "row " << row << " x " << x;
    }
  }
}

TEST(AtlasImage, DecodesToTheFullSizeInPaletteColours) {
  const plat::Bitmap& atlas = TheAtlas();
  ASSERT_EQ(atlas.Width(), kAtlasWidth);
  ASSERT_EQ(atlas.Height(), kAtlasHeight);
  std::set<plat::Color> palette;
  for (size_t i = 0; i < PltData.size(); ++i) palette.insert(PltColor(int(i)));
  EXPECT_EQ(Offenders(atlas, atlas.Bounds(), [&](plat::Color c) { return palette.count(c) > 0; }),
            "");
}

// --- black-on-white sprites -------------------------------------------

struct Sprite {
  const char* Name;
  plat::Rect Area;
};

// The black-on-white sprites: thirteen labels, captions and glyphs, three level glyphs and ten
// digits, 26 in all. Button faces and gauge cells are coloured and stay out;
// SpritesAreDisjointAndHidden adds them itself.
std::vector<Sprite> WordSprites() {
  std::vector<Sprite> sprites = {
      {"start label", atlas::kStartLabel},        {"end label", atlas::kEndLabel},
      {"next-pair label", atlas::kNextPairLabel}, {"decide label", atlas::kDecideLabel},
      {"left play label", atlas::kLeftPlayLabel}, {"right play label", atlas::kRightPlayLabel},
      {"title caption", atlas::kTitleCaption},    {"selection caption", atlas::kSelectionCaption},
      {"points sign", atlas::kPointsSign},        {"name prompt", atlas::kNamePrompt},
      {"record label", atlas::kRecordLabel},      {"grade glyph", atlas::kGradeGlyph},
      {"part glyph", atlas::kPartGlyph},
  };
  for (int level = 1; level <= 3; ++level)
    sprites.push_back({"level glyph", atlas::LevelGlyph(level)});
  for (int d = 0; d <= 9; ++d) sprites.push_back({"digit", atlas::Digit(d)});
  return sprites;
}

// Sprites are ANDed or colour-masked onto wood: any other colour than pure
// black and white would tint the wood, and a sprite without ink shows nothing.
TEST(AtlasSprites, HoldOnlyPureBlackAndWhiteAndHaveInk) {
  for (const Sprite& s : WordSprites()) {
    SCOPED_TRACE(s.Name);
    EXPECT_EQ(Offenders(TheAtlas(), s.Area,
                        [](plat::Color c) { return c == plat::kBlack || c == plat::kWhite; }),
              "");
    // The rule is turned round here: black pixels are the offenders, so a non-empty answer means
    // that there is ink.
    EXPECT_NE(Offenders(TheAtlas(), s.Area, [](plat::Color c) { return c != plat::kBlack; }), "");
  }
}

// Ink on the sprite's border would mean a glyph was cut off at its box.
TEST(AtlasSprites, InkStaysInsideTheBox) {
  for (const Sprite& s : WordSprites()) {
    SCOPED_TRACE(s.Name);
    const plat::Rect& r = s.Area;
    const auto white = [](plat::Color c) { return c == plat::kWhite; };
    // Four strips one pixel wide, one for each side of the box.
    EXPECT_EQ(Offenders(TheAtlas(), {r.Left, r.Top, r.Right, r.Top + 1}, white), "");
    EXPECT_EQ(Offenders(TheAtlas(), {r.Left, r.Bottom - 1, r.Right, r.Bottom}, white), "");
    EXPECT_EQ(Offenders(TheAtlas(), {r.Left, r.Top, r.Left + 1, r.Bottom}, white), "");
    EXPECT_EQ(Offenders(TheAtlas(), {r.Right - 1, r.Top, r.Right, r.Bottom}, white), "");
  }
}

TEST(AtlasSprites, DigitsAndLevelGlyphsAreAllDifferent) {
  std::vector<plat::Rect> areas;
  for (int d = 0; d <= 9; ++d) areas.push_back(atlas::Digit(d));
  for (int level = 1; level <= 3; ++level) areas.push_back(atlas::LevelGlyph(level));
  areas.push_back(atlas::kGradeGlyph);
  areas.push_back(atlas::kPartGlyph);
  for (size_t i = 0; i < areas.size(); ++i) {
    // Starting at i + 1 takes each pair once and no sprite with itself: 15 sprites make 105 pairs
    // before the width filter.
    for (size_t j = i + 1; j < areas.size(); ++j) {
      if (areas[i].Width() != areas[j].Width()) continue;
      EXPECT_FALSE(Cut(areas[i]) == Cut(areas[j])) << "sprites " << i << " and " << j;
    }
  }
}

// White areas enclosed by ink (4-connected, not reaching the border).
int Holes(const plat::Bitmap& b) {
  const int w = b.Width(), h = b.Height();
  std::vector<int> mark(size_t(w) * h, 0);
  int holes = 0;
  for (int sy = 0; sy < h; ++sy) {
    for (int sx = 0; sx < w; ++sx) {
      // An unmarked white pixel belongs to an area not met before. The fill below marks the whole
      // area, so it is counted once.
      if (b.Pixel(sx, sy) != plat::kWhite || mark[size_t(sy) * w + sx]) continue;
      bool open = false;
      std::vector<std::pair<int, int>> stack = {{sx, sy}};
      // Pixels are marked when pushed, not when popped, so none gets onto the stack twice.
      mark[size_t(sy) * w + sx] = 1;
      while (!stack.empty()) {
        auto [x, y] = stack.back();
        stack.pop_back();
        // An area that reaches the border is background. The fill still runs to its end, or the
        // rest of the area would later be taken for a new one.
        if (x == 0 || y == 0 || x == w - 1 || y == h - 1) open = true;
        const std::pair<int, int> next[] = {{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}};
        for (auto [nx, ny] : next) {
          if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
          if (b.Pixel(nx, ny) != plat::kWhite || mark[size_t(ny) * w + nx]) continue;
          mark[size_t(ny) * w + nx] = 1;
          stack.push_back({nx, ny});
        }
      }
      // For an 8 the outside is open and the two loops are not, which gives 2.
      if (!open) ++holes;
    }
  }
  return holes;
}

// The board and the rank numerals show the digits shrunk from 24x25 to
// 24x21, ANDing rows together; the loops of 0, 6, 8 and 9 must stay open.
TEST(AtlasSprites, DigitsStayReadableWhenShrunkForTheBoard) {
  // A 4 can be drawn with an open or a closed top, so its count is left unchecked.
  const int expectedHoles[10] = {1, 0, 0, 0, -1, 0, 1, 0, 2, 1};  // -1: either
  std::vector<plat::Bitmap> shrunk;
  for (int d = 0; d <= 9; ++d) {
    const plat::Rect r = atlas::Digit(d);
    plat::Bitmap small(24, 21);
    // SrcAnd keeps a pixel black if any row merged into it is black. Thin strokes survive the loss
    // of four rows, but narrow gaps can fill up, which the hole count catches.
    small.StretchBlt(0, 0, 24, 21, TheAtlas(), r.Left, r.Top, r.Width(), r.Height(),
                     plat::Rop::SrcAnd);
    if (expectedHoles[d] >= 0) {
      EXPECT_EQ(Holes(small), expectedHoles[d]) << "digit " << d;
    }
    // Compares with the digits already shrunk, so each pair is tested once.
    for (size_t e = 0; e < shrunk.size(); ++e) {
      EXPECT_FALSE(small == shrunk[e]) << "digits " << e << " and " << d << " look alike";
    }
    shrunk.push_back(small);
  }
}

// --- coloured parts --------------------------------------------------

TEST(AtlasGauge, CellsAreTheirExactColourInsideASunkenEdge) {
  // The row order of the cells is unlit, yellow, green, red. The palette entries are tied to
  // literal colours first, so a changed palette fails here as well as a changed picture.
  const int fill[4] = {plt::kGaugeUnlit, plt::kGaugeYellow, plt::kGaugeGreen, plt::kGaugeRed};
  const plat::Color expected[4] = {plat::Rgb(153, 153, 153), plat::Rgb(255, 255, 51),
                                   plat::Rgb(51, 255, 102), plat::Rgb(255, 0, 0)};
  for (int row = 0; row < 4; ++row) {
    SCOPED_TRACE("gauge row " + std::to_string(row));
    EXPECT_EQ(PltColor(fill[row]), expected[row]);
    const plat::Rect r = atlas::GaugeCell(row);
    EXPECT_EQ(Offenders(TheAtlas(), {r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1},
                        [&](plat::Color c) { return c == expected[row]; }),
              "");
    // Sunken: the top row and left column are dark, the bottom row and
    // right column light.
    const plat::Color dark = TheAtlas().Pixel(r.Left, r.Top);
    // The two corner pixels serve as samples; the strips below then show that each pair of edges
    // has one colour throughout.
    const plat::Color light = TheAtlas().Pixel(r.Right - 1, r.Bottom - 1);
    EXPECT_LT(Brightness(dark), Brightness(light));
    const auto is = [](plat::Color want) { return [want](plat::Color c) { return c == want; }; };
    // The strips leave out the top right and bottom left corners, where dark and light meet and
    // either colour may stand.
    EXPECT_EQ(Offenders(TheAtlas(), {r.Left, r.Top, r.Right - 1, r.Top + 1}, is(dark)), "");
    EXPECT_EQ(Offenders(TheAtlas(), {r.Left, r.Top, r.Left + 1, r.Bottom - 1}, is(dark)), "");
    EXPECT_EQ(Offenders(TheAtlas(), {r.Left + 1, r.Bottom - 1, r.Right, r.Bottom}, is(light)), "");
    EXPECT_EQ(Offenders(TheAtlas(), {r.Right - 1, r.Top + 1, r.Right, r.Bottom}, is(light)), "");
  }
}

// Mean brightness of a one-pixel line.
double LineBrightness(const plat::Rect& r) {
  // A mean is used because the edges of wooden faces need not have one single colour. r must hold
  // at least one pixel, or the division is 0 by 0.
  double sum = 0;
  int n = 0;
  for (int y = r.Top; y < r.Bottom; ++y) {
    for (int x = r.Left; x < r.Right; ++x, ++n) sum += Brightness(TheAtlas().Pixel(x, y));
  }
  return sum / n;
}

TEST(AtlasButtons, RaisedAndPressedFacesAreLitFromOppositeSides) {
  for (const plat::Rect& faces : {atlas::kLeftButtonFaces, atlas::kRightButtonFaces}) {
    const int w = atlas::kButtonFaceWidth;
    const plat::Rect raised = atlas::Region(faces.Left, faces.Top, w, faces.Height());
    // The two faces lie side by side in one area, the pressed one a face width to the right.
    const plat::Rect pressed = raised.Offset(w, 0);
    EXPECT_FALSE(Cut(raised) == Cut(pressed));
    for (const plat::Rect& face : {raised, pressed}) {
      const double top = LineBrightness({face.Left, face.Top, face.Right - 1, face.Top + 1});
      const double left = LineBrightness({face.Left, face.Top, face.Left + 1, face.Bottom - 1});
      const double bottom =
          LineBrightness({face.Left + 1, face.Bottom - 1, face.Right, face.Bottom});
      const double right = LineBrightness({face.Right - 1, face.Top + 1, face.Right, face.Bottom});
      if (face == raised) {
        // The darker of the two lit edges must still beat the brighter of the two shaded ones; the
        // pressed face reverses this.
        EXPECT_GT(std::min(top, left), std::max(bottom, right));
      } else {
        EXPECT_LT(std::max(top, left), std::min(bottom, right));
      }
    }
    // Coloured wood, not a black-and-white sprite.
    EXPECT_EQ(Offenders(TheAtlas(), raised,
                        [](plat::Color c) { return c != plat::kBlack && c != plat::kWhite; }),
              "");
  }
}

// --- the backdrop the window shows -----------------------------------

TEST(AtlasBackdrop, InfoPanelIsPlainWoodInsideItsOnePixelFrame) {
  const plat::Rect board = atlas::kInfoBoard;
  EXPECT_EQ(atlas::kInfoPanel,
            (plat::Rect{board.Left + 1, board.Top + 1, board.Right - 1, board.Bottom - 1}));
  EXPECT_EQ(Offenders(TheAtlas(), atlas::kInfoPanel, IsMaple), "");
  // The frame is one colour all round, darker than any of the panel's wood.
  const plat::Color frame = TheAtlas().Pixel(board.Left, board.Top);
  for (int x = board.Left; x < board.Right; ++x) {
    EXPECT_EQ(TheAtlas().Pixel(x, board.Top), frame) << x;
    EXPECT_EQ(TheAtlas().Pixel(x, board.Bottom - 1), frame) << x;
  }
  for (int y = board.Top; y < board.Bottom; ++y) {
    EXPECT_EQ(TheAtlas().Pixel(board.Left, y), frame) << y;
    EXPECT_EQ(TheAtlas().Pixel(board.Right - 1, y), frame) << y;
  }
  EXPECT_LT(Brightness(frame), Brightness(PltColor(plt::kMapleFirst)));
}

// Names, rank numerals and score digits are drawn over the board, and the
// dialogs and the level message cut their skin from it: no ink or line may
// show through.
TEST(AtlasBackdrop, BoardAndSkinsArePlainWood) {
  // Numerals and name labels are sampled by their first and last places, together with the
  // separate numeral for rank 10.
  const Sprite plain[] = {
      {"best-score board", atlas::kBestScoreBoard},
      {"message box skin", atlas::kMessageBoxSkin},
      {"level message frame", atlas::kLevelMessageFrame},
      {"rank 10 numeral", atlas::kRankTenNumeral},
      {"rank 1 numeral", atlas::RankNumeral(1)},
      {"rank 9 numeral", atlas::RankNumeral(9)},
      {"first name label", atlas::NameLabel(0)},
      {"last name label", atlas::NameLabel(9)},
  };
  for (const Sprite& s : plain) {
    SCOPED_TRACE(s.Name);
    EXPECT_EQ(Offenders(TheAtlas(), s.Area, IsMaple), "");
  }
}

TEST(AtlasBackdrop, TitleLogoIsDarkGreenWithALightOutline) {
  // Collects which of the three colours occur. All must be there; where they lie and what other
  // colours appear is not checked.
  std::set<int> found;
  const plat::Rect r = atlas::kTitleLogo;
  for (int y = r.Top; y < r.Bottom; ++y) {
    for (int x = r.Left; x < r.Right; ++x) {
      for (int index : {plt::kLogoDark, plt::kLogoGreen, plt::kLogoCream}) {
        if (TheAtlas().Pixel(x, y) == PltColor(index)) found.insert(index);
      }
    }
  }
  EXPECT_EQ(found, (std::set<int>{plt::kLogoDark, plt::kLogoGreen, plt::kLogoCream}));
}

// Sprites must not overlap one another, must lie in the left view (which
// always covers them) or under a beat button, and must fit the atlas.
TEST(AtlasRegions, SpritesAreDisjointAndHidden) {
  std::vector<Sprite> sprites = WordSprites();
  sprites.push_back({"left faces", atlas::kLeftButtonFaces});
  sprites.push_back({"right faces", atlas::kRightButtonFaces});
  for (int row = 0; row < 4; ++row) sprites.push_back({"gauge cell", atlas::GaugeCell(row)});
  for (size_t i = 0; i < sprites.size(); ++i) {
    const plat::Rect& a = sprites[i].Area;
    // The intersection equals a just when a lies wholly inside the other rectangle; a partial
    // overlap gives a smaller one and fails.
    const bool hidden = a.Intersect(atlas::kLeftView) == a ||
                        a.Intersect(atlas::kLeftButtonPanel) == a ||
                        a.Intersect(atlas::kRightButtonPanel) == a;
    EXPECT_TRUE(hidden) << sprites[i].Name;
    // Each pair of the 32 areas is tested once. The two faces of a button count as one area.
    for (size_t j = i + 1; j < sprites.size(); ++j) {
      EXPECT_TRUE(a.Intersect(sprites[j].Area).Empty())
          << sprites[i].Name << " overlaps " << sprites[j].Name;
    }
  }
}

}  // namespace
