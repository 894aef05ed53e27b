// In-memory pictures and the GDI-style drawing the game needs.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// 0x00RRGGBB. Raster operations work bitwise on this value.
using Color = uint32_t;

constexpr Color Rgb(uint8_t r, uint8_t g, uint8_t b) {
  return (Color(r) << 16) | (Color(g) << 8) | Color(b);
}
constexpr uint8_t RedOf(Color c) {
  return uint8_t(c >> 16);
}
constexpr uint8_t GreenOf(Color c) {
  return uint8_t(c >> 8);
}
constexpr uint8_t BlueOf(Color c) {
  return uint8_t(c);
}

constexpr Color kWhite = 0xFFFFFF;
constexpr Color kBlack = 0x000000;

// Left and top inclusive, right and bottom exclusive, as in GDI.
struct Rect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
  bool Empty() const { return Right <= Left || Bottom <= Top; }
  bool Contains(int x, int y) const { return x >= Left && x < Right && y >= Top && y < Bottom; }
  Rect Intersect(const Rect& o) const;
  Rect Union(const Rect& o) const;  // an empty side is ignored
  Rect Offset(int dx, int dy) const { return {Left + dx, Top + dy, Right + dx, Bottom + dy}; }
  bool operator==(const Rect&) const = default;
};

// A logical palette (up to 256 entries) that a picture can be given on a
// palette display.
struct Palette {
  std::vector<Color> Entries;
  // Nearest entry by squared RGB distance; the colour itself when empty.
  Color Nearest(Color c) const;
};
using PalettePtr = std::shared_ptr<const Palette>;

// GDI raster operations used by the game (S source, D destination).
enum class Rop {
  SrcCopy,     // D = S
  SrcAnd,      // D = D & S
  SrcPaint,    // D = D | S
  NotSrcErase  // D = ~(D | S)
};

enum class PenMode { Copy, Merge };  // Merge: D = D | pen

struct FontSpec {
  int Height = 12;  // character height in pixels (the em size)
  bool Bold = false;
  Color Ink = kBlack;
};

// A 32-bit picture. Every operation is clipped to both bitmaps, so no
// coordinates can read or write outside them.
class Bitmap {
 public:
  Bitmap() = default;
  Bitmap(int width, int height, Color fill = kWhite);

  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Empty() const { return width_ <= 0 || height_ <= 0; }
  Rect Bounds() const { return {0, 0, width_, height_}; }

  // Keeps the overlapping top-left part; new pixels are white.
  void SetSize(int width, int height);

  Color Pixel(int x, int y) const;  // 0 outside
  void SetPixel(int x, int y, Color c);
  const std::vector<Color>& Pixels() const { return pixels_; }
  std::vector<Color>& Pixels() { return pixels_; }

  // Block transfer of w x h from src (sx, sy) to (dx, dy).
  void Blt(int dx, int dy, int w, int h, const Bitmap& src, int sx, int sy, Rop rop = Rop::SrcCopy);
  // The whole of src at (dx, dy).
  void Draw(int dx, int dy, const Bitmap& src, Rop rop = Rop::SrcCopy);
  // Shrinking or stretching transfer of src (sx, sy, sw, sh) onto (dx, dy,
  // dw, dh). Enlarging repeats the nearest pixel; shrinking ANDs together the
  // source pixels that fall on one destination pixel (GDI's default
  // BLACKONWHITE mode), so thin black ink on white survives. Sizes that are
  // not positive draw nothing.
  void StretchBlt(int dx, int dy, int dw, int dh, const Bitmap& src, int sx, int sy, int sw, int sh,
                  Rop rop = Rop::SrcCopy);

  void FillRect(const Rect& r, Color c);
  void InvertRect(const Rect& r);  // DSTINVERT: D = ~D (on the 24 colour bits)

  // Pen drawing. LineTo draws from the current point up to, not including,
  // the end point, which becomes the current point. Width 1.
  void SetPen(Color c, PenMode mode = PenMode::Copy);
  void MoveTo(int x, int y);
  void LineTo(int x, int y);
  // GDI Rectangle: outline with the pen on the border of r (right and bottom
  // exclusive), inside filled with brush unless brush is empty (hollow). The
  // pen mode applies to the fill too, as GDI's mix mode does.
  void Rectangle(const Rect& r, std::optional<Color> brush);

  // One line of UTF-8 text centred in r, not clipped to r, no prefix
  // processing ("&" is drawn as it is). Only ink pixels are written.
  void DrawCentredText(const Rect& r, std::string_view utf8, const FontSpec& font);
  // One line of UTF-8 text with its top-left at (x, y); only ink is written.
  void DrawText(int x, int y, std::string_view utf8, const FontSpec& font);

  // The palette this picture was given (palette displays only).
  void SetPalette(PalettePtr p) { palette_ = std::move(p); }
  const PalettePtr& GetPalette() const { return palette_; }

  // Decodes a BMP image held in memory. The header is checked before the
  // system decoder sees it; nullopt when it is not a readable BMP.
  static std::optional<Bitmap> FromBmp(std::span<const uint8_t> bytes);
  // The same into this picture, which becomes a new one but keeps its
  // storage, so a picture of about the same size needs no fresh memory.
  // False, leaving an empty picture, when it is not a readable BMP.
  bool ReadBmp(std::span<const uint8_t> bytes);
  // 24-bit BMP image of this picture (tools and golden images).
  std::vector<uint8_t> ToBmp() const;
  // 8-bit BMP with the given colour table (at most 256 entries); each pixel
  // is written as the index of its nearest table entry. Throws
  // std::invalid_argument for an empty table or one of more than 256.
  std::vector<uint8_t> ToBmp8(const std::vector<Color>& table) const;

  bool operator==(const Bitmap& o) const {
    return width_ == o.width_ && height_ == o.height_ && pixels_ == o.pixels_;
  }

 private:
  int width_ = 0, height_ = 0;
  std::vector<Color> pixels_;
  Color pen_ = kBlack;
  PenMode penMode_ = PenMode::Copy;
  int penX_ = 0, penY_ = 0;
  PalettePtr palette_;
};

// Checks that a BMP image is one the decoder may be given: the file and
// information headers (any the system decoder reads: the 12-byte core
// header, 40 bytes and its later versions), sizes, dimensions, bit depth,
// compression (none, bit fields, or run-length for 4- and 8-bit rows),
// colour count, that the pixel block fits the bytes and that a run-length
// stream ends inside them without writing past the picture. Exposed for
// tests and the fuzzer.
bool IsAcceptableBmp(std::span<const uint8_t> bytes);
// Width times height as a BMP image's header gives them, before anything is
// decoded; 0 when there is no such header.
int64_t BmpPixelCount(std::span<const uint8_t> bytes);

// Where a BMP image keeps its colour table: right after its information
// header, whatever that header's size (after the three colour masks that
// follow a 40-byte header with bit fields).
struct BmpColorTable {
  size_t Offset = 0;
  size_t EntrySize = 4;  // blue, green, red, reserved; 3 behind the core header
  int64_t Entries = 0;   // what the decoder reads
  // The colours-used count (byte 46); the core header has none, and its
  // paletted images always carry the full table, which counts as declared.
  int64_t Declared = 0;
};
// Nullopt when there is no BMP header of a known size.
std::optional<BmpColorTable> FindBmpColorTable(std::span<const uint8_t> bytes);

// An uncompressed bottom-up 8-bit BMP with a 40-byte header: `indices` are
// width x height colour indices, top row first; the whole table (1 to 256
// colours, made 256 with black when `colorsUsed` is 0, which declares a
// full table) is written and its colours-used count is `colorsUsed`. Throws
// std::invalid_argument when the sizes do not fit together.
std::vector<uint8_t> EncodeBmp8(int width, int height, std::span<const uint8_t> indices,
                                const std::vector<Color>& table, uint32_t colorsUsed);

// Clips a w x h transfer from (sx, sy) of a picture with bounds srcBounds to
// (dx, dy) of one with bounds destBounds, moving all six values in step.
// False when nothing is left to transfer.
bool ClipTransfer(int& dx, int& dy, int& w, int& h, const Rect& destBounds, int& sx, int& sy,
                  const Rect& srcBounds);

}  // namespace plat
