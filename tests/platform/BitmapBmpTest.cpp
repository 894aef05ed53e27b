// Reading and writing BMP images: round trips, the header variants that must
// load, and malformed headers that must be turned away before decoding.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Bitmap.h"

namespace plat {
namespace {

// Stores the value low byte first and overwrites in place, so 16385 (0x4001) becomes 01 40 00 00.
// The vector never grows here; the caller must guarantee that `at + 3` is inside it.
void PutU32At(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}
// Touches exactly two bytes, so patching the bit count at 28 leaves the compression field at 30 as
// it was.
void PutU16At(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}
uint32_t U32At(const std::vector<uint8_t>& b, size_t at) {
  // Each byte is widened to unsigned before the shift. A plain uint8_t would be promoted to int,
  // and a byte of 0x80 or more shifted by 24 would not fit in that.
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
         uint32_t(b[at + 3]) << 24;
}

// Offsets in a BMP file with a 40-byte information header.
constexpr size_t kFileSize = 2, kPixelOffset = 10, kInfoSize = 14, kWidth = 18, kHeight = 22,
                 kPlanes = 26, kBits = 28, kCompression = 30, kColorsUsed = 46, kTable = 54;

// A small picture with odd width (rows need padding) and distinct colours.
Bitmap Sample() {
  Bitmap b(5, 3);
  const Color colours[] = {kBlack, kWhite, Rgb(255, 0, 0), Rgb(0, 0, 128), Rgb(51, 255, 102)};
  for (int y = 0; y < 3; ++y) {
    // Every row starts one colour later than the row above: row 0 begins with black, row 1 with
    // white, row 2 with red. Rows loaded in the wrong order therefore cannot compare equal.
    for (int x = 0; x < 5; ++x) b.SetPixel(x, y, colours[(x + y) % 5]);
  }
  return b;
}

// The order matters, because an entry's position is the index stored in 8-bit pixels: red is 2 and
// the dark blue is 3.
const std::vector<Color> kTable4 = {kBlack, kWhite, Rgb(255, 0, 0), Rgb(0, 0, 128)};

// Lengthens the information header to `infoSize` bytes with zeros.
std::vector<uint8_t> WithInfoSize(std::vector<uint8_t> bmp, uint32_t infoSize) {
  // Needs `infoSize` to be at least 40, since the unsigned subtraction would wrap below that. A
  // size of 108 gives 68 extra bytes.
  const uint32_t extra = infoSize - 40;
  // The zeros go in at byte 54, right behind the 40-byte header, which pushes back a colour table,
  // if there is one, along with the pixels.
  bmp.insert(bmp.begin() + kTable, extra, 0);
  PutU32At(bmp, kInfoSize, infoSize);
  // The stored pixel offset must move with the data. For a 24-bit picture and a 108-byte header it
  // goes from 54 to 122.
  PutU32At(bmp, kPixelOffset, U32At(bmp, kPixelOffset) + extra);
  PutU32At(bmp, kFileSize, uint32_t(bmp.size()));
  return bmp;
}

// A hand-built BMP: 40-byte header, `table`, then `pixels` (rows padded by
// the caller), bottom-up unless height is negative.
std::vector<uint8_t> HandBuilt(int width, int height, uint16_t bits, uint32_t compression,
                               const std::vector<uint32_t>& table,
                               const std::vector<uint8_t>& pixels, uint32_t colorsUsed = 0) {
  // Header and table are allocated first, so the buffer's size at this point is also the pixel
  // offset: four entries give 54 + 16 = 70. Header fields not set below stay zero.
  std::vector<uint8_t> b(kTable + table.size() * 4, 0);
  b[0] = 'B';
  b[1] = 'M';
  PutU32At(b, kPixelOffset, uint32_t(b.size()));
  PutU32At(b, kInfoSize, 40);
  PutU32At(b, kWidth, uint32_t(width));
  // A negative height survives the cast as two's complement, so -3 is stored as 0xFFFFFFFD and
  // marks top-down rows.
  PutU32At(b, kHeight, uint32_t(height));
  PutU16At(b, kPlanes, 1);
  PutU16At(b, kBits, bits);
  PutU32At(b, kCompression, compression);
  PutU32At(b, kColorsUsed, colorsUsed);
  // An entry written as 0xRRGGBB lands in the file as blue, green, red, zero. The same slot
  // carries the three channel masks when the compression value is 3.
  for (size_t i = 0; i < table.size(); ++i) PutU32At(b, kTable + 4 * i, table[i]);
  b.insert(b.end(), pixels.begin(), pixels.end());
  // Must come after the pixels are appended, or the stored size would cover only the header and
  // table.
  PutU32At(b, kFileSize, uint32_t(b.size()));
  return b;
}

TEST(BmpRoundTrip, TwentyFourBitKeepsEveryPixel) {
  const Bitmap picture = Sample();
  const std::vector<uint8_t> bytes = picture.ToBmp();
  EXPECT_EQ(bytes.size(), 54u + 3 * 16);  // 15 bytes a row padded to 16
  // Validation is checked apart from decoding, so a failure shows which of the two turned the file
  // away.
  EXPECT_TRUE(IsAcceptableBmp(bytes));
  const auto back = Bitmap::FromBmp(bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, picture);
}

TEST(BmpRoundTrip, EightBitWritesTheTableAndNearestIndices) {
  Bitmap picture(3, 2, kWhite);
  picture.SetPixel(0, 0, Rgb(250, 10, 10));  // nearest: red
  picture.SetPixel(1, 0, Rgb(0, 0, 128));
  picture.SetPixel(2, 1, Rgb(20, 20, 20));  // nearest: black
  const std::vector<uint8_t> bytes = picture.ToBmp8(kTable4);
  // The count written is the table's own length, not 256, and the pixels therefore start at 54 + 4
  // * 4 = 70.
  EXPECT_EQ(U32At(bytes, kColorsUsed), 4u);
  EXPECT_EQ(U32At(bytes, kPixelOffset), kTable + 16);
  // Looks at the low byte of the 16-bit bit count only, which is enough to hold 8.
  EXPECT_EQ(bytes[kBits], 8);
  const auto back = Bitmap::FromBmp(bytes);
  ASSERT_TRUE(back);
  ASSERT_EQ(back->Width(), 3);
  ASSERT_EQ(back->Height(), 2);
  // What returns is the table's colour, not the one that was set: (250, 10, 10) was stored as
  // index 2 and reads back as pure red.
  EXPECT_EQ(back->Pixel(0, 0), Rgb(255, 0, 0));
  EXPECT_EQ(back->Pixel(1, 0), Rgb(0, 0, 128));
  EXPECT_EQ(back->Pixel(2, 0), kWhite);
  EXPECT_EQ(back->Pixel(2, 1), kBlack);
}

TEST(BmpRoundTrip, EightBitRejectsAnUnusableTable) {
  const Bitmap picture = Sample();
  EXPECT_THROW(picture.ToBmp8({}), std::invalid_argument);
  // A one-byte index reaches entries 0 to 255, so 257 is the first size too many and 256 the last
  // that passes. An empty table has no entry to map a pixel to. Repeated colours are no reason to
  // refuse.
  EXPECT_THROW(picture.ToBmp8(std::vector<Color>(257, kBlack)), std::invalid_argument);
  EXPECT_NO_THROW(picture.ToBmp8(std::vector<Color>(256, kBlack)));
}

TEST(BmpRead, TopDownRowsLoadTheRightWayUp) {
  const Bitmap picture = Sample();
  std::vector<uint8_t> bytes = picture.ToBmp();
  const size_t stride = 16, offset = U32At(bytes, kPixelOffset);
  // Copies everything ahead of the pixels unchanged; only the row order and the sign of the height
  // will differ from the bottom-up file.
  std::vector<uint8_t> flipped(bytes.begin(), bytes.begin() + offset);
  // The last stored row is the picture's top one, so it is copied first. With a stride of 16, row
  // 2 starts 32 bytes into the pixel block.
  for (int row = 2; row >= 0; --row) {
    flipped.insert(flipped.end(), bytes.begin() + offset + row * stride,
                   bytes.begin() + offset + (row + 1) * stride);
  }
  // Without the negative height the reversed rows would be taken as bottom-up and the picture
  // would load upside down.
  PutU32At(flipped, kHeight, uint32_t(-3));
  const auto back = Bitmap::FromBmp(flipped);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, picture);
}

TEST(BmpRead, LongerInformationHeadersLoad) {
  const Bitmap picture = Sample();
  // The pixels begin at 14 + 108 = 122 and 14 + 124 = 138, so a reader that assumed 54 would take
  // header zeros for colours.
  for (uint32_t infoSize : {108u, 124u}) {
    const auto bytes = WithInfoSize(picture.ToBmp(), infoSize);
    const auto back = Bitmap::FromBmp(bytes);
    ASSERT_TRUE(back) << infoSize;
    EXPECT_EQ(*back, picture) << infoSize;
  }
}

TEST(BmpRead, OneAndFourBitImagesUseTheirTables) {
  // 1 bit: 3 x 2, rows "101" and "010" (top row first in the picture).
  const auto mono = HandBuilt(3, 2, 1, 0, {0x000000, 0xFF0000}, {0x40, 0, 0, 0, 0xA0, 0, 0, 0});
  // The leftmost pixel is the highest bit: 0x40 is 0100 0000, the bottom row "010", and 0xA0 is
  // 1010 0000, the top row "101". Each row takes one byte and three of padding.
  auto back = Bitmap::FromBmp(mono);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->Pixel(0, 0), Rgb(255, 0, 0));
  EXPECT_EQ(back->Pixel(1, 0), kBlack);
  EXPECT_EQ(back->Pixel(0, 1), kBlack);
  EXPECT_EQ(back->Pixel(1, 1), Rgb(255, 0, 0));
  // 4 bit with a colours-used count of 0: the full 16-entry table.
  std::vector<uint32_t> table(16, 0);
  // The pixel byte 0x50 holds two indices, high half first: 5 for the left pixel and 0 for the
  // right. Entry 5 is the only coloured one, so swapped halves would show.
  table[5] = 0x3366FF;
  const auto nibble = HandBuilt(2, 1, 4, 0, table, {0x50, 0, 0, 0});
  back = Bitmap::FromBmp(nibble);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->Pixel(0, 0), 0x3366FFu);
  EXPECT_EQ(back->Pixel(1, 0), kBlack);
}

TEST(BmpRead, ThirtyTwoBitBitfieldsLoad) {
  // Masks behind the 40-byte header: red, green, blue in the usual places.
  const auto bytes = HandBuilt(2, 1, 32, 3, {0x00FF0000, 0x0000FF00, 0x000000FF},
                               {0x56, 0x34, 0x12, 0, 1, 2, 3, 0});
  // The masks are passed as the table, which puts the pixels at 54 + 12 = 66. The bytes 56 34 12
  // 00 read as 0x00123456, and the red mask then picks out 0x12.
  const auto back = Bitmap::FromBmp(bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->Pixel(0, 0), 0x123456u);
  EXPECT_EQ(back->Pixel(1, 0), 0x030201u);
}

TEST(BmpRead, ThirtyTwoBitColoursAreKeptWhateverTheirAlpha) {
  // BI_RGB with the fourth byte set on some pixels: the decoder takes it for
  // alpha, but the picture must keep the colours as stored, not blended.
  const auto bytes =
      HandBuilt(3, 1, 32, 0, {}, {0x56, 0x34, 0x12, 0x80, 1, 2, 3, 0x00, 0xFF, 0xEE, 0xDD, 0xFF});
  // The fourth bytes are 0x80, 0x00 and 0xFF, standing for half, no and full opacity. Blending
  // would darken or lose the first two colours, and only the third would come through unchanged.
  const auto back = Bitmap::FromBmp(bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->Pixel(0, 0), 0x123456u);
  EXPECT_EQ(back->Pixel(1, 0), 0x030201u);
  EXPECT_EQ(back->Pixel(2, 0), 0xDDEEFFu);
}

TEST(BmpRead, ReadingIntoAPictureReplacesAllOfIt) {
  Bitmap picture(40, 30, Rgb(1, 2, 3));
  // Palette, pen and current point are all given unusual values first, so that anything left over
  // after the read can be noticed.
  picture.SetPalette(std::make_shared<Palette>(Palette{{kBlack, kWhite}}));
  picture.SetPen(Rgb(255, 0, 0), PenMode::Merge);
  picture.MoveTo(2, 2);
  // Smaller than the storage it lands in, then larger than that.
  for (const Bitmap& image : {Sample(), Bitmap(50, 40, Rgb(4, 5, 6))}) {
    // The target starts at 40 x 30, then takes a 5 x 3 picture and a 50 x 40 one, so both
    // shrinking and growing reads are covered.
    ASSERT_TRUE(picture.ReadBmp(image.ToBmp()));
    EXPECT_EQ(picture, image);
    EXPECT_EQ(picture.GetPalette(), nullptr);
  }
  // A fresh picture's pen: black, copying, from the top-left corner.
  picture.SetPixel(0, 0, kWhite);
  // No SetPen or MoveTo comes before this on purpose. The end point is left out, so just (0, 0) is
  // drawn. The old red merging pen would have left the white pixel white, and the old start at (2,
  // 2) would have missed it.
  picture.LineTo(1, 0);
  EXPECT_EQ(picture.Pixel(0, 0), kBlack);

  // Four bytes cannot hold a header. A failed read leaves the picture empty instead of keeping the
  // image loaded before it.
  EXPECT_FALSE(picture.ReadBmp(std::vector<uint8_t>{'B', 'M', 0, 0}));
  EXPECT_TRUE(picture.Empty());
}

// The name becomes part of the generated test's name, so it has to be unique and made of letters,
// digits or underscores. `spoil` changes the file's bytes in place and may also resize them.
struct Malformed {
  std::string name;
  std::function<void(std::vector<uint8_t>&)> spoil;
};

class MalformedBmp : public testing::TestWithParam<Malformed> {};

TEST_P(MalformedBmp, IsRejectedBeforeDecoding) {
  // A valid 8-bit image of 3 x 2 with a four-colour table, then spoilt.
  std::vector<uint8_t> bytes = Bitmap(3, 2, kWhite).ToBmp8(kTable4);
  // The unspoilt file has to pass first; otherwise the rejections below would prove nothing about
  // the one change each case makes.
  ASSERT_TRUE(IsAcceptableBmp(bytes));
  GetParam().spoil(bytes);
  EXPECT_FALSE(IsAcceptableBmp(bytes));
  EXPECT_FALSE(Bitmap::FromBmp(bytes));
}

auto SetU32(size_t at, uint32_t v) {
  // Captures by value, because the function object is kept in a Malformed and runs long after this
  // call has returned.
  return [=](std::vector<uint8_t>& b) { PutU32At(b, at, v); };
}
auto SetU16(size_t at, uint16_t v) {
  return [=](std::vector<uint8_t>& b) { PutU16At(b, at, v); };
}
auto Resize(size_t size) {
  // Used for cutting: the valid file has 54 + 16 + 2 * 4 = 78 bytes, so 40 ends inside the
  // information header.
  return [=](std::vector<uint8_t>& b) { b.resize(size); };
}

// Each case breaks the 78-byte file in one respect. A header size of 64 ends at 14 + 64 = 78,
// leaving no bytes for the table. A colour count of 200 asks for 800 table bytes, and a count of 0
// means 256 entries, or 1024 bytes. A pixel offset of 54 points at the table, which runs to 70.
INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedBmp,
    testing::Values(Malformed{"Empty", Resize(0)}, Malformed{"FileHeaderOnly", Resize(14)},
                    Malformed{"HeaderCutShort", Resize(40)},
                    Malformed{"NotBM", [](std::vector<uint8_t>& b) { b[1] = 'A'; }},
                    Malformed{"UnknownHeaderSize", SetU32(kInfoSize, 44)},
                    Malformed{"TableBeyondALongerHeader", SetU32(kInfoSize, 64)},
                    Malformed{"HugeHeader", SetU32(kInfoSize, 0xFFFFFFF0)},
                    Malformed{"WidthZero", SetU32(kWidth, 0)},
                    Malformed{"WidthNegative", SetU32(kWidth, uint32_t(-3))},
                    Malformed{"WidthTooLarge", SetU32(kWidth, 16385)},
                    Malformed{"HeightZero", SetU32(kHeight, 0)},
                    Malformed{"HeightMostNegative", SetU32(kHeight, uint32_t(INT32_MIN))},
                    Malformed{"HeightTooLarge", SetU32(kHeight, 16385)},
                    Malformed{"TopDownTooLarge", SetU32(kHeight, uint32_t(-16385))},
                    Malformed{"LargestPictureWithoutItsPixels",
                              [](std::vector<uint8_t>& b) {
                                // At one byte a pixel these sizes call for 16384 * 16384 =
                                // 268,435,456 bytes, while the file carries 8. The check has to
                                // compare the pixel block's size with the bytes present, not just
                                // look at each side's limit.
                                PutU32At(b, kWidth, 16384);
                                PutU32At(b, kHeight, 16384);
                              }},
                    Malformed{"TwoPlanes", SetU16(kPlanes, 2)},
                    Malformed{"ThreeBits", SetU16(kBits, 3)},
                    Malformed{"ZeroBits", SetU16(kBits, 0)},
                    Malformed{"SixtyFourBits", SetU16(kBits, 64)},
                    Malformed{"RunLengthWithoutAnEndMark", SetU32(kCompression, 1)},
                    Malformed{"FourBitRunLengthOnEightBits", SetU32(kCompression, 2)},
                    Malformed{"BitfieldsOnEightBit", SetU32(kCompression, 3)},
                    Malformed{"Jpeg", SetU32(kCompression, 4)},
                    Malformed{"MoreColoursThanBitsAllow", SetU32(kColorsUsed, 257)},
                    Malformed{"HugeColourCount", SetU32(kColorsUsed, 0xFFFFFFFF)},
                    Malformed{"TableBeyondTheBytes", SetU32(kColorsUsed, 200)},
                    Malformed{"FullTableBeyondTheBytes", SetU32(kColorsUsed, 0)},
                    Malformed{"PixelsInsideTheTable", SetU32(kPixelOffset, kTable)},
                    Malformed{"PixelsBeyondTheBytes", SetU32(kPixelOffset, 0xFFFFFFF0)},
                    Malformed{"PixelBlockCutShort", [](std::vector<uint8_t>& b) { b.pop_back(); }}),
    [](const testing::TestParamInfo<Malformed>& info) { return info.param.name; });

// What ImageMagick and the like write for palette pictures: run-length
// rows, bottom row first. 4 x 3 pixels, top row first: 0 0 0 2 / 0 1 2 0 /
// 3 3 1 1, where the zeros of the upper rows are skipped by the stream.
const std::vector<uint8_t> kRle8Stream = {
    0x02, 0x03, 0x02, 0x01, 0x00, 0x00,  // bottom row: two 3s, two 1s, end of row
    0x00, 0x03, 0x00, 0x01, 0x02, 0x00,  // three literal pixels and a pad byte
    0x00, 0x02, 0x00, 0x01,              // move no further right, one row up
    0x01, 0x02, 0x00, 0x01};             // one pixel, end of picture
// Four pixels a row need no padding here. In the stream, the literal leaves the position at column
// 3 of the middle row; the move goes straight up, and the last run puts its 2 at column 3 of the
// top row. The pixels passed over must come out as index 0.
const std::vector<uint8_t> kRle8Rows = {3, 3, 1, 1, 0, 1, 2, 0, 0, 0, 0, 2};  // bottom-up

TEST(BmpRead, RunLengthPicturesDecodeAsTheirRowsWouldUncompressed) {
  const std::vector<uint32_t> table = {0x000000, 0xFFFFFF, 0xFF0000, 0x000080};
  // The uncompressed file is the reference, so the test depends on the two decodings agreeing and
  // not on a list of expected colours.
  const auto plain = Bitmap::FromBmp(HandBuilt(4, 3, 8, 0, table, kRle8Rows, 4));
  ASSERT_TRUE(plain);
  const auto rle8 = Bitmap::FromBmp(HandBuilt(4, 3, 8, 1, table, kRle8Stream, 4));
  ASSERT_TRUE(rle8);
  EXPECT_EQ(*rle8, *plain);
  // Four bits: 4 x 2, top row 1 2 1 2, bottom row 3 3 3 0.
  const auto plain4 =
      Bitmap::FromBmp(HandBuilt(4, 2, 4, 0, table, {0x33, 0x30, 0, 0, 0x12, 0x12, 0, 0}, 4));
  // Two indices share a byte, so 33 30 is 3 3 3 0 and 12 12 is 1 2 1 2, each row padded from two
  // bytes to four.
  ASSERT_TRUE(plain4);
  const auto rle4 = Bitmap::FromBmp(
      HandBuilt(4, 2, 4, 2, table,
                {0x03, 0x33, 0x01, 0x00, 0x00, 0x00, 0x00, 0x04, 0x12, 0x12, 0x00, 0x01}, 4));
  // The stream reads: three 3s, one 0, end of row, then four literal pixels packed in two bytes,
  // then end of picture. Two literal bytes are already an even number, so no pad byte follows
  // them.
  ASSERT_TRUE(rle4);
  EXPECT_EQ(*rle4, *plain4);
}

TEST(BmpRead, BrokenRunLengthStreamsAreRejectedBeforeDecoding) {
  const std::vector<uint32_t> table = {0x000000, 0xFFFFFF, 0xFF0000, 0x000080};
  auto stream = [](std::vector<uint8_t> s) { return s; };
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  std::vector<uint8_t> cut = kRle8Stream;
  // Drops the final 00 01, the end-of-picture mark, and leaves all the pixel data in place.
  cut.resize(cut.size() - 2);
  std::vector<uint8_t> rows(14, 0);  // fourteen ends of row: above the top
  // A row end takes two bytes, so the 14 zeros are seven of them in a picture three rows high. The
  // end mark is added so that the stream's length is not what is wrong with it.
  rows.insert(rows.end(), {0x00, 0x01});
  std::vector<uint8_t> longRuns;  // 255 pixels a run, 20 times: 5100 for 12
  for (int i = 0; i < 20; ++i) longRuns.insert(longRuns.end(), {0xFF, 0x01});
  longRuns.insert(longRuns.end(), {0x00, 0x01});
  std::vector<uint8_t> topDown = HandBuilt(4, 3, 8, 1, table, kRle8Stream, 4);
  // The stream itself is the valid one; the negative height alone makes the file unacceptable, as
  // run-length rows must be stored bottom-up.
  PutU32At(topDown, kHeight, uint32_t(-3));
  // The two short streams break off inside a command: the literal announces five pixels and brings
  // two, and the move has its step to the right but not its step up.
  const Case cases[] = {
      {"EndMarkCutOff", HandBuilt(4, 3, 8, 1, table, cut, 4)},
      {"LiteralCutShort", HandBuilt(4, 3, 8, 1, table, stream({0x00, 0x05, 1, 2}), 4)},
      {"MoveCutShort", HandBuilt(4, 3, 8, 1, table, stream({0x00, 0x02, 0x01}), 4)},
      {"RowsAboveTheTop", HandBuilt(4, 3, 8, 1, table, rows, 4)},
      {"RunsFarPastThePicture", HandBuilt(4, 3, 8, 1, table, longRuns, 4)},
      {"TopDownRows", topDown},
      {"EightBitRunsOnTwentyFourBits", HandBuilt(4, 3, 24, 1, {}, kRle8Stream)},
      {"NoStreamAtAll", HandBuilt(4, 3, 8, 1, table, {}, 4)},
  };
  for (const Case& c : cases) {
    // The loop continues after a failure, so the case name is printed to tell which stream was let
    // through.
    EXPECT_FALSE(IsAcceptableBmp(c.bytes)) << c.name;
    EXPECT_FALSE(Bitmap::FromBmp(c.bytes)) << c.name;
  }
}

// The oldest header: 16-bit sizes, no compression or colour count, and a
// full colour table of three-byte entries.
std::vector<uint8_t> CoreHeaderBmp(uint16_t width, uint16_t height, uint16_t bits,
                                   const std::vector<uint8_t>& table,
                                   const std::vector<uint8_t>& pixels) {
  // 14 bytes of file header and 12 of information header make 26. Width, height, planes and bits
  // are 16-bit fields at 18 to 24, so the offsets named for the 40-byte header do not fit them.
  std::vector<uint8_t> b(26, 0);
  b[0] = 'B';
  b[1] = 'M';
  PutU32At(b, kInfoSize, 12);
  PutU16At(b, 18, width);
  PutU16At(b, 20, height);
  PutU16At(b, 22, 1);
  PutU16At(b, 24, bits);
  b.insert(b.end(), table.begin(), table.end());
  // Taken between the two inserts, when the size equals the start of the pixels: 26 + 768 = 794
  // for a full 8-bit table.
  PutU32At(b, kPixelOffset, uint32_t(b.size()));
  b.insert(b.end(), pixels.begin(), pixels.end());
  PutU32At(b, kFileSize, uint32_t(b.size()));
  return b;
}

TEST(BmpRead, CoreHeaderPicturesLoad) {
  std::vector<uint8_t> table(3 * 256, 0);
  table[3] = 0x30;  // entry 1: blue 0x30, green 0x20, red 0x10
  table[4] = 0x20;
  table[5] = 0x10;
  // The row is index 1, index 0 and two pad bytes. Entries are three bytes wide, so reading them
  // as four would give entry 1 the wrong colour.
  const auto paletted = Bitmap::FromBmp(CoreHeaderBmp(2, 1, 8, table, {1, 0, 0, 0}));
  ASSERT_TRUE(paletted);
  EXPECT_EQ(paletted->Pixel(0, 0), Rgb(0x10, 0x20, 0x30));
  EXPECT_EQ(paletted->Pixel(1, 0), kBlack);
  // Rows are bottom-up and each pixel is blue, green, red, so the first group 3 2 1 is the lower
  // pixel (1, 2, 3). One pad byte fills each row to four.
  const auto direct = Bitmap::FromBmp(CoreHeaderBmp(1, 2, 24, {}, {3, 2, 1, 0, 6, 5, 4, 0}));
  ASSERT_TRUE(direct);
  EXPECT_EQ(direct->Pixel(0, 0), Rgb(4, 5, 6));
  EXPECT_EQ(direct->Pixel(0, 1), Rgb(1, 2, 3));
  // The table must be there whole.
  table.resize(3 * 255);
  EXPECT_FALSE(Bitmap::FromBmp(CoreHeaderBmp(2, 1, 8, table, {1, 0, 0, 0})));
}

TEST(BmpColorTableAt, FollowsTheHeaderWhateverItsSize) {
  const std::vector<uint8_t> v40 = Bitmap(2, 2).ToBmp8(kTable4);
  struct Case {
    std::vector<uint8_t> bytes;
    size_t offset, entrySize;
    // The number of entries the header stands for: the stored count of 4 in the 8-bit files, 16
    // implied by four bits in the old header, and 0 where pixels hold their colours directly.
    int64_t declared;
  };
  std::vector<uint8_t> core = CoreHeaderBmp(2, 1, 4, std::vector<uint8_t>(48, 0), {0, 0, 0, 0});
  // In the last case the three masks take 12 bytes between header and table position, hence 54 +
  // 12. The old header is the one with three-byte entries.
  const Case cases[] = {
      {v40, 54, 4, 4},
      {WithInfoSize(v40, 108), 14 + 108, 4, 4},
      {WithInfoSize(v40, 124), 14 + 124, 4, 4},
      {core, 26, 3, 16},
      {HandBuilt(2, 1, 32, 3, {0xFF0000, 0xFF00, 0xFF}, {0, 0, 0, 0, 0, 0, 0, 0}), 54 + 12, 4, 0},
  };
  for (const Case& c : cases) {
    const auto t = FindBmpColorTable(c.bytes);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->Offset, c.offset);
    EXPECT_EQ(t->EntrySize, c.entrySize);
    EXPECT_EQ(t->Declared, c.declared);
    EXPECT_TRUE(IsAcceptableBmp(c.bytes)) << c.offset;
  }
  // Too few bytes to hold even the header's size field, so the result is empty.
  EXPECT_FALSE(FindBmpColorTable(std::vector<uint8_t>{'B', 'M', 0}));
}

TEST(BmpWrite, EightBitKeepsIndicesTableAndDeclaredCount) {
  const std::vector<Color> table = {kBlack, Rgb(1, 2, 3), kWhite};
  // The indices run from the top row down, without padding: the second is pixel (1, 0) and the
  // fourth is pixel (0, 1).
  const std::vector<uint8_t> indices = {0, 1, 2, 2, 1, 0};
  // A count of 0 declares 256 colours: the table is written whole.
  const auto bytes = EncodeBmp8(3, 2, indices, table, 0);
  // The 0 is stored as given, yet the table takes 1024 bytes although only three colours were
  // passed, which puts the pixels at 1078.
  EXPECT_EQ(U32At(bytes, kColorsUsed), 0u);
  EXPECT_EQ(U32At(bytes, kPixelOffset), kTable + 4 * 256);
  const auto back = Bitmap::FromBmp(bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->Pixel(1, 0), Rgb(1, 2, 3));
  EXPECT_EQ(back->Pixel(0, 1), kWhite);
  // Nine pixels need nine indices and there are six, so the call throws.
  EXPECT_THROW(EncodeBmp8(3, 3, indices, table, 3), std::invalid_argument);
}

TEST(BmpRead, SixteenBitImagesAreAccepted) {
  // 5-5-5 BI_RGB: pure red and pure blue.
  const auto rgb = HandBuilt(2, 1, 16, 0, {}, {0x00, 0x7C, 0x1F, 0x00});
  const auto back = Bitmap::FromBmp(rgb);
  ASSERT_TRUE(back);
  // Five bits can be widened to eight as 248 or, by repeating the high bits, as 255. Masking each
  // channel with 0xF8 accepts either and still checks all five stored bits.
  EXPECT_EQ(back->Pixel(0, 0) & 0xF8F8F8, Rgb(248, 0, 0));
  EXPECT_EQ(back->Pixel(1, 0) & 0xF8F8F8, Rgb(0, 0, 248));
}

}  // namespace
}  // namespace plat
