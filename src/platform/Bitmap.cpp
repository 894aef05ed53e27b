#include "platform/Bitmap.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <memory>
#include <stdexcept>
#include <unordered_map>

namespace plat {

namespace {

constexpr Color kColorBits = 0xFFFFFF;

Color ApplyRop(Color d, Color s, Rop rop) {
  switch (rop) {
    case Rop::SrcCopy:
      return s & kColorBits;
    case Rop::SrcAnd:
      return (d & s) & kColorBits;
    case Rop::SrcPaint:
      return (d | s) & kColorBits;
    case Rop::NotSrcErase:
      return ~(d | s) & kColorBits;
  }
  return d;
}

// Most of a frame's cost is copying layer cells: rows are combined with the
// widest vectors the processor has, the operation chosen once per row. The
// clones are picked at load time through ifunc, which only ELF systems have.
#if defined(__x86_64__) && defined(__GNUC__) && defined(__ELF__)
#define PELMORA_WIDEST_VECTORS __attribute__((target_clones("avx2", "default")))
#else
#define PELMORA_WIDEST_VECTORS
#endif

// One row with the operation fixed at compile time; always inlined, so it
// is built with the vectors of each clone of TransferRow.
template <Rop R>
[[gnu::always_inline]] inline void CombineRow(Color* __restrict d, const Color* __restrict s,
                                              int w) {
  for (int i = 0; i < w; ++i) d[i] = ApplyRop(d[i], s[i], R);
}

PELMORA_WIDEST_VECTORS void TransferRow(Color* __restrict d, const Color* __restrict s, int w,
                                        Rop rop) {
  switch (rop) {
    case Rop::SrcCopy:
      return CombineRow<Rop::SrcCopy>(d, s, w);
    case Rop::SrcAnd:
      return CombineRow<Rop::SrcAnd>(d, s, w);
    case Rop::SrcPaint:
      return CombineRow<Rop::SrcPaint>(d, s, w);
    case Rop::NotSrcErase:
      return CombineRow<Rop::NotSrcErase>(d, s, w);
  }
}

// Clips the span [start, start + length) to [lo, hi); returns how far start
// moved, or -1 when nothing is left.
int64_t ClipSpan(int64_t& start, int64_t& length, int64_t lo, int64_t hi) {
  int64_t moved = 0;
  if (start < lo) {
    moved = lo - start;
    length -= moved;
    start = lo;
  }
  if (start + length > hi) length = hi - start;
  return length > 0 ? moved : -1;
}

// Index of the entry of `entries` nearest to c by squared RGB distance; the
// first such entry on a tie. `entries` is not empty.
size_t NearestIndex(const std::vector<Color>& entries, Color c) {
  size_t best = 0;
  int64_t bestDistance = std::numeric_limits<int64_t>::max();
  for (size_t i = 0; i < entries.size(); ++i) {
    const int64_t dr = int64_t(RedOf(c)) - RedOf(entries[i]);
    const int64_t dg = int64_t(GreenOf(c)) - GreenOf(entries[i]);
    const int64_t db = int64_t(BlueOf(c)) - BlueOf(entries[i]);
    const int64_t distance = dr * dr + dg * dg + db * db;
    if (distance < bestDistance) {
      bestDistance = distance;
      best = i;
    }
  }
  return best;
}

// The source range [first, last) of destination index i when `srcLength`
// pixels from `srcStart` map onto `destLength`: one pixel when enlarging,
// every pixel that falls on i when shrinking; clipped to [0, srcLimit).
// False when nothing of it exists.
bool SourceRange(int64_t i, int64_t srcStart, int64_t srcLength, int64_t destLength,
                 int64_t srcLimit, int64_t& first, int64_t& last) {
  const int64_t from = i * srcLength / destLength;
  const int64_t to = std::max(from + 1, (i + 1) * srcLength / destLength);
  first = std::max<int64_t>(srcStart + from, 0);
  last = std::min<int64_t>(srcStart + to, srcLimit);
  return first < last;
}

// Little-endian readers and writers of the BMP headers.
uint32_t ReadU32(std::span<const uint8_t> b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
         uint32_t(b[at + 3]) << 24;
}
uint16_t ReadU16(std::span<const uint8_t> b, size_t at) {
  return uint16_t(b[at] | b[at + 1] << 8);
}
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
void PutU16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}
void PutU32At(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + size_t(i)] = uint8_t(v >> (8 * i));
}

constexpr size_t kFileHeaderSize = 14;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr int64_t kMaxBmpSide = 16384;
constexpr uint32_t kBiRgb = 0;
constexpr uint32_t kBiBitfields = 3;

// Row size in bytes of a BMP image: rows are padded to four bytes.
int64_t BmpStride(int64_t width, int64_t bits) {
  return (width * bits + 31) / 32 * 4;
}

// File header, 40-byte information header and colour table of a bottom-up
// BMP image of the given size; the pixel rows follow.
std::vector<uint8_t> BmpHeaders(int width, int height, uint16_t bits,
                                const std::vector<Color>& table) {
  const uint32_t tableBytes = uint32_t(table.size() * 4);
  const uint32_t offset = uint32_t(kFileHeaderSize) + kInfoHeaderSize + tableBytes;
  const uint32_t imageBytes = uint32_t(BmpStride(width, bits) * height);
  std::vector<uint8_t> out;
  out.reserve(offset + imageBytes);
  out.push_back('B');
  out.push_back('M');
  PutU32(out, offset + imageBytes);
  PutU32(out, 0);
  PutU32(out, offset);
  PutU32(out, kInfoHeaderSize);
  PutU32(out, uint32_t(width));
  PutU32(out, uint32_t(height));
  PutU16(out, 1);
  PutU16(out, bits);
  PutU32(out, kBiRgb);
  PutU32(out, imageBytes);
  PutU32(out, 2835);  // 72 dpi
  PutU32(out, 2835);
  PutU32(out, uint32_t(table.size()));
  PutU32(out, 0);
  for (Color c : table) {
    out.push_back(BlueOf(c));
    out.push_back(GreenOf(c));
    out.push_back(RedOf(c));
    out.push_back(0);
  }
  return out;
}

}  // namespace

Rect Rect::Intersect(const Rect& o) const {
  Rect r{std::max(Left, o.Left), std::max(Top, o.Top), std::min(Right, o.Right),
         std::min(Bottom, o.Bottom)};
  return r.Empty() ? Rect{} : r;
}

Rect Rect::Union(const Rect& o) const {
  if (o.Empty()) return *this;
  if (Empty()) return o;
  return {std::min(Left, o.Left), std::min(Top, o.Top), std::max(Right, o.Right),
          std::max(Bottom, o.Bottom)};
}

Color Palette::Nearest(Color c) const {
  return Entries.empty() ? c : Entries[NearestIndex(Entries, c)];
}

bool ClipTransfer(int& dx, int& dy, int& w, int& h, const Rect& destBounds, int& sx, int& sy,
                  const Rect& srcBounds) {
  if (w <= 0 || h <= 0) return false;
  int64_t x = dx, y = dy, sxx = sx, syy = sy, ww = w, hh = h;
  // Each clip moves the other picture's start by the same amount.
  int64_t moved = ClipSpan(x, ww, destBounds.Left, destBounds.Right);
  if (moved < 0) return false;
  sxx += moved;
  moved = ClipSpan(sxx, ww, srcBounds.Left, srcBounds.Right);
  if (moved < 0) return false;
  x += moved;
  moved = ClipSpan(y, hh, destBounds.Top, destBounds.Bottom);
  if (moved < 0) return false;
  syy += moved;
  moved = ClipSpan(syy, hh, srcBounds.Top, srcBounds.Bottom);
  if (moved < 0) return false;
  y += moved;
  dx = int(x);
  dy = int(y);
  sx = int(sxx);
  sy = int(syy);
  w = int(ww);
  h = int(hh);
  return true;
}

Bitmap::Bitmap(int width, int height, Color fill)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      pixels_(size_t(width_) * size_t(height_), fill & kColorBits) {}

void Bitmap::SetSize(int width, int height) {
  Bitmap resized(width, height);
  resized.Blt(0, 0, width_, height_, *this, 0, 0);
  width_ = resized.width_;
  height_ = resized.height_;
  pixels_ = std::move(resized.pixels_);
}

Color Bitmap::Pixel(int x, int y) const {
  return Bounds().Contains(x, y) ? pixels_[size_t(y) * width_ + x] : 0;
}

void Bitmap::SetPixel(int x, int y, Color c) {
  if (Bounds().Contains(x, y)) pixels_[size_t(y) * width_ + x] = c & kColorBits;
}

void Bitmap::Blt(int dx, int dy, int w, int h, const Bitmap& src, int sx, int sy, Rop rop) {
  if (&src == this) {
    // Overlapping copies within one picture read the picture as it was.
    const Bitmap copy = src;
    Blt(dx, dy, w, h, copy, sx, sy, rop);
    return;
  }
  if (!ClipTransfer(dx, dy, w, h, Bounds(), sx, sy, src.Bounds())) return;
  Color* d = &pixels_[size_t(dy) * width_ + dx];
  const Color* s = &src.pixels_[size_t(sy) * src.width_ + sx];
  for (int row = 0; row < h; ++row, d += width_, s += src.width_) TransferRow(d, s, w, rop);
}

void Bitmap::Draw(int dx, int dy, const Bitmap& src, Rop rop) {
  Blt(dx, dy, src.width_, src.height_, src, 0, 0, rop);
}

void Bitmap::StretchBlt(int dx, int dy, int dw, int dh, const Bitmap& src, int sx, int sy, int sw,
                        int sh, Rop rop) {
  if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return;
  if (dw == sw && dh == sh) {
    // One source pixel for each: a plain block transfer.
    Blt(dx, dy, dw, dh, src, sx, sy, rop);
    return;
  }
  if (&src == this) {
    const Bitmap copy = src;
    StretchBlt(dx, dy, dw, dh, copy, sx, sy, sw, sh, rop);
    return;
  }
  // Only destination pixels inside this picture are visited.
  const int64_t colFirst = std::max<int64_t>(0, -int64_t(dx));
  const int64_t colLast = std::min<int64_t>(dw, int64_t(width_) - dx);
  const int64_t rowFirst = std::max<int64_t>(0, -int64_t(dy));
  const int64_t rowLast = std::min<int64_t>(dh, int64_t(height_) - dy);
  // The columns' source ranges, worked out once rather than on every row;
  // an empty one has nothing of the source.
  struct Span {
    int64_t First = 0, Last = 0;
  };
  std::vector<Span> columns(size_t(std::max<int64_t>(colLast - colFirst, 0)));
  for (int64_t col = colFirst; col < colLast; ++col) {
    Span& c = columns[size_t(col - colFirst)];
    SourceRange(col, sx, sw, dw, src.width_, c.First, c.Last);
  }
  for (int64_t row = rowFirst; row < rowLast; ++row) {
    int64_t y0, y1;
    if (!SourceRange(row, sy, sh, dh, src.height_, y0, y1)) continue;
    for (int64_t col = colFirst; col < colLast; ++col) {
      const int64_t x0 = columns[size_t(col - colFirst)].First;
      const int64_t x1 = columns[size_t(col - colFirst)].Last;
      if (x0 >= x1) continue;
      Color s = kColorBits;
      for (int64_t y = y0; y < y1; ++y) {
        for (int64_t x = x0; x < x1; ++x) s &= src.pixels_[size_t(y) * src.width_ + size_t(x)];
      }
      Color& d = pixels_[size_t(dy + row) * width_ + size_t(dx + col)];
      d = ApplyRop(d, s, rop);
    }
  }
}

void Bitmap::FillRect(const Rect& r, Color c) {
  const Rect clipped = r.Intersect(Bounds());
  for (int y = clipped.Top; y < clipped.Bottom; ++y) {
    std::fill_n(&pixels_[size_t(y) * width_ + clipped.Left], clipped.Width(), c & kColorBits);
  }
}

void Bitmap::InvertRect(const Rect& r) {
  const Rect clipped = r.Intersect(Bounds());
  for (int y = clipped.Top; y < clipped.Bottom; ++y) {
    Color* row = &pixels_[size_t(y) * width_];
    for (int x = clipped.Left; x < clipped.Right; ++x) row[x] = ~row[x] & kColorBits;
  }
}

void Bitmap::SetPen(Color c, PenMode mode) {
  pen_ = c & kColorBits;
  penMode_ = mode;
}

void Bitmap::MoveTo(int x, int y) {
  penX_ = x;
  penY_ = y;
}

namespace {

// Writes `c` over the pixels of r with the pen mode: copy or OR.
void PaintSpan(Bitmap& bitmap, const Rect& r, Color c, PenMode mode) {
  if (mode == PenMode::Copy) {
    bitmap.FillRect(r, c);
    return;
  }
  const Rect clipped = r.Intersect(bitmap.Bounds());
  for (int y = clipped.Top; y < clipped.Bottom; ++y) {
    for (int x = clipped.Left; x < clipped.Right; ++x)
      bitmap.SetPixel(x, y, bitmap.Pixel(x, y) | c);
  }
}

}  // namespace

void Bitmap::LineTo(int x, int y) {
  const int64_t x0 = penX_, y0 = penY_;
  penX_ = x;
  penY_ = y;
  const int64_t dx = int64_t(x) - x0, dy = int64_t(y) - y0;
  const bool xMajor = std::llabs(dx) >= std::llabs(dy);
  const int64_t major = xMajor ? dx : dy, minor = xMajor ? dy : dx;
  const int64_t steps = std::llabs(major);  // the end point is not drawn
  if (steps == 0) return;
  const int64_t majorStep = major > 0 ? 1 : -1, minorStep = minor > 0 ? 1 : -1;
  const int64_t majorStart = xMajor ? x0 : y0, minorStart = xMajor ? y0 : x0;
  // Only the steps whose major coordinate lies inside the picture are
  // visited, so far-away end points cost nothing.
  const int64_t limit = xMajor ? width_ : height_;
  int64_t first = 0, last = steps;
  if (majorStep > 0) {
    first = std::max<int64_t>(first, -majorStart);
    last = std::min<int64_t>(last, limit - majorStart);
  } else {
    first = std::max<int64_t>(first, majorStart - (limit - 1));
    last = std::min<int64_t>(last, majorStart + 1);
  }
  const int64_t absMinor = std::llabs(minor);
  for (int64_t k = first; k < last; ++k) {
    // The minor offset of step k, rounded half away from the start: the
    // pixels plain Bresenham stepping would give.
    const auto offset =
        int64_t((__int128(2) * k * absMinor + steps) / (__int128(2) * steps)) * minorStep;
    const int64_t a = majorStart + k * majorStep, b = minorStart + offset;
    const int64_t px = xMajor ? a : b, py = xMajor ? b : a;
    if (px < 0 || py < 0 || px >= width_ || py >= height_) continue;
    PaintSpan(*this, {int(px), int(py), int(px) + 1, int(py) + 1}, pen_, penMode_);
  }
}

void Bitmap::Rectangle(const Rect& r, std::optional<Color> brush) {
  if (r.Empty()) return;
  if (brush && r.Width() > 2 && r.Height() > 2) {
    PaintSpan(*this, {r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1}, *brush & kColorBits,
              penMode_);
  }
  // Four outline sides; corners are painted once each.
  PaintSpan(*this, {r.Left, r.Top, r.Right, r.Top + 1}, pen_, penMode_);
  if (r.Height() > 1) PaintSpan(*this, {r.Left, r.Bottom - 1, r.Right, r.Bottom}, pen_, penMode_);
  if (r.Height() > 2) {
    PaintSpan(*this, {r.Left, r.Top + 1, r.Left + 1, r.Bottom - 1}, pen_, penMode_);
    if (r.Width() > 1) {
      PaintSpan(*this, {r.Right - 1, r.Top + 1, r.Right, r.Bottom - 1}, pen_, penMode_);
    }
  }
}

namespace {

constexpr uint32_t kCoreHeaderSize = 12;
constexpr uint32_t kOs2HeaderSize = 64;
constexpr uint32_t kBiRle8 = 1;
constexpr uint32_t kBiRle4 = 2;

// What the checks need of a BMP image's headers. The oldest (12-byte)
// header has 16-bit sizes, no compression and no colour count, and its
// colour table has three bytes an entry.
struct BmpHeader {
  uint32_t InfoSize = 0;
  int64_t Width = 0, Height = 0;  // height as stored: negative for top-down rows
  int64_t Planes = 0, Bits = 0;
  uint32_t Compression = kBiRgb;
  int64_t ColorsUsed = 0;
  int64_t PixelOffset = 0;
};

std::optional<BmpHeader> ReadBmpHeader(std::span<const uint8_t> bytes) {
  if (bytes.size() < kFileHeaderSize + 4 || bytes[0] != 'B' || bytes[1] != 'M') return std::nullopt;
  BmpHeader h;
  h.InfoSize = ReadU32(bytes, 14);
  h.PixelOffset = ReadU32(bytes, 10);
  const bool known = h.InfoSize == kCoreHeaderSize || h.InfoSize == 40 || h.InfoSize == 52 ||
                     h.InfoSize == 56 || h.InfoSize == kOs2HeaderSize || h.InfoSize == 108 ||
                     h.InfoSize == 124;
  if (!known || kFileHeaderSize + h.InfoSize > bytes.size()) return std::nullopt;
  if (h.InfoSize == kCoreHeaderSize) {
    h.Width = ReadU16(bytes, 18);
    h.Height = ReadU16(bytes, 20);
    h.Planes = ReadU16(bytes, 22);
    h.Bits = ReadU16(bytes, 24);
    return h;
  }
  h.Width = int32_t(ReadU32(bytes, 18));
  h.Height = int32_t(ReadU32(bytes, 22));
  h.Planes = ReadU16(bytes, 26);
  h.Bits = ReadU16(bytes, 28);
  h.Compression = ReadU32(bytes, 30);
  h.ColorsUsed = ReadU32(bytes, 46);
  return h;
}

// The colour table's place and size as the decoder reads it: behind a
// 40-byte header with bit fields, the three colour masks come first.
BmpColorTable TableOf(const BmpHeader& h) {
  BmpColorTable t;
  t.Offset =
      kFileHeaderSize + h.InfoSize + (h.Compression == kBiBitfields && h.InfoSize == 40 ? 12 : 0);
  t.EntrySize = h.InfoSize == kCoreHeaderSize ? 3 : 4;
  if (h.InfoSize == kCoreHeaderSize) {
    t.Entries = h.Bits <= 8 ? int64_t(1) << h.Bits : 0;
    t.Declared = t.Entries;
  } else {
    t.Declared = int32_t(uint32_t(h.ColorsUsed));  // a count above 2^31 is malformed: negative
    t.Entries = h.Bits <= 8 && h.ColorsUsed == 0 ? int64_t(1) << h.Bits : h.ColorsUsed;
  }
  return t;
}

// Walks a run-length stream without decoding it. It must end with its
// end-of-picture mark inside the bytes, and may write no more pixels than
// the decoded picture holds nor move above its top row: the decoder drops
// such writes one by one, so a short stream of long runs would otherwise
// cost far more time than its picture is worth.
bool IsBoundedRleStream(std::span<const uint8_t> s, int64_t width, int64_t height, bool rle8) {
  const int64_t budget = (width + 3) / 4 * 4 * height;  // the decoded rows, padded
  int64_t written = 0, rows = 0;
  size_t i = 0;
  auto take = [&](int64_t pixels) { return (written += pixels) <= budget; };
  while (i + 1 < s.size()) {
    const uint8_t count = s[i], value = s[i + 1];
    i += 2;
    if (count != 0) {
      if (!take(count)) return false;
      continue;
    }
    switch (value) {
      case 0:  // end of row
        if (++rows > height) return false;
        break;
      case 1:  // end of picture
        return true;
      case 2:  // move right and up
        if (i + 1 >= s.size()) return false;
        if (!take(s[i]) || (rows += s[i + 1]) > height) return false;
        i += 2;
        break;
      default: {  // literal pixels, padded to an even count of bytes
        const size_t bytes = rle8 ? value : (size_t(value) + 1) / 2;
        if (!take(value)) return false;
        i += bytes + (bytes & 1);
        break;
      }
    }
  }
  return false;
}

}  // namespace

bool IsAcceptableBmp(std::span<const uint8_t> bytes) {
  const int64_t size = int64_t(bytes.size());
  if (size >= INT32_MAX) return false;
  const std::optional<BmpHeader> h = ReadBmpHeader(bytes);
  if (!h) return false;
  const int64_t width = h->Width, height = std::llabs(h->Height);
  if (width < 1 || width > kMaxBmpSide || height < 1 || height > kMaxBmpSide) return false;
  if (h->Planes != 1) return false;
  const int64_t bits = h->Bits;
  if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) {
    return false;
  }
  // Run-length streams hold bottom-up rows of their own depth only; the OS/2
  // header gives bit-field compression another meaning.
  const uint32_t c = h->Compression;
  const bool rle = (c == kBiRle8 && bits == 8) || (c == kBiRle4 && bits == 4);
  const bool bitfields =
      c == kBiBitfields && (bits == 16 || bits == 32) && h->InfoSize != kOs2HeaderSize;
  if (c != kBiRgb && !rle && !bitfields) return false;
  if (rle && h->Height < 0) return false;
  const BmpColorTable table = TableOf(*h);
  if (bits <= 8 && table.Entries > (int64_t(1) << bits)) return false;
  // The table lies inside the bytes, and the pixels after it.
  const int64_t tableEnd = int64_t(table.Offset) + table.Entries * int64_t(table.EntrySize);
  if (tableEnd > size || h->PixelOffset < tableEnd || h->PixelOffset >= size) return false;
  if (rle) {
    return IsBoundedRleStream(bytes.subspan(size_t(h->PixelOffset)), width, height, c == kBiRle8);
  }
  return h->PixelOffset + BmpStride(width, bits) * height <= size;
}

std::optional<BmpColorTable> FindBmpColorTable(std::span<const uint8_t> bytes) {
  const std::optional<BmpHeader> h = ReadBmpHeader(bytes);
  if (!h) return std::nullopt;
  return TableOf(*h);
}

int64_t BmpPixelCount(std::span<const uint8_t> bytes) {
  const std::optional<BmpHeader> h = ReadBmpHeader(bytes);
  return h ? std::llabs(h->Width) * std::llabs(h->Height) : 0;
}

std::optional<Bitmap> Bitmap::FromBmp(std::span<const uint8_t> bytes) {
  Bitmap out;
  if (!out.ReadBmp(bytes)) return std::nullopt;
  return out;
}

bool Bitmap::ReadBmp(std::span<const uint8_t> bytes) {
  std::vector<Color> storage = std::move(pixels_);
  *this = Bitmap();
  if (!IsAcceptableBmp(bytes)) return false;
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), int(bytes.size()));
  if (!rw) return false;
  using Surface = std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)>;
  const Surface decoded(SDL_LoadBMP_RW(rw, 1), SDL_FreeSurface);
  if (!decoded) return false;
  // SDL converts straight into the picture's own pixels, so a large strip is
  // not held twice nor painted white first; only storage the picture did
  // not have yet is zeroed. The blit is a plain copy, as a format conversion
  // is, whatever alpha the image has.
  const int w = decoded->w, h = decoded->h;
  storage.resize(size_t(w) * size_t(h));
  // Storage once taken by a far larger picture is not kept for a small one.
  if (storage.capacity() > 2 * storage.size()) storage.shrink_to_fit();
  const Surface target(
      SDL_CreateRGBSurfaceWithFormatFrom(storage.data(), w, h, 32, w * 4, SDL_PIXELFORMAT_XRGB8888),
      SDL_FreeSurface);
  if (!target || SDL_SetSurfaceBlendMode(decoded.get(), SDL_BLENDMODE_NONE) != 0 ||
      SDL_BlitSurface(decoded.get(), nullptr, target.get(), nullptr) != 0) {
    return false;
  }
  for (Color& c : storage) c &= kColorBits;
  width_ = w;
  height_ = h;
  pixels_ = std::move(storage);
  return true;
}

std::vector<uint8_t> Bitmap::ToBmp() const {
  std::vector<uint8_t> out = BmpHeaders(width_, height_, 24, {});
  const int64_t padding = BmpStride(width_, 24) - int64_t(width_) * 3;
  for (int y = height_ - 1; y >= 0; --y) {
    for (int x = 0; x < width_; ++x) {
      const Color c = pixels_[size_t(y) * width_ + x];
      out.push_back(BlueOf(c));
      out.push_back(GreenOf(c));
      out.push_back(RedOf(c));
    }
    out.insert(out.end(), size_t(padding), 0);
  }
  return out;
}

std::vector<uint8_t> Bitmap::ToBmp8(const std::vector<Color>& table) const {
  if (table.empty() || table.size() > 256) {
    throw std::invalid_argument("an 8-bit BMP needs a colour table of 1 to 256 entries");
  }
  // Pictures hold few distinct colours; remember each one's index.
  std::unordered_map<Color, uint8_t> indexOf;
  std::vector<uint8_t> indices(pixels_.size());
  for (size_t i = 0; i < pixels_.size(); ++i) {
    auto found = indexOf.find(pixels_[i]);
    if (found == indexOf.end()) {
      found = indexOf.emplace(pixels_[i], uint8_t(NearestIndex(table, pixels_[i]))).first;
    }
    indices[i] = found->second;
  }
  return EncodeBmp8(width_, height_, indices, table, uint32_t(table.size()));
}

std::vector<uint8_t> EncodeBmp8(int width, int height, std::span<const uint8_t> indices,
                                const std::vector<Color>& table, uint32_t colorsUsed) {
  if (table.empty() || table.size() > 256 || width < 0 || height < 0 ||
      indices.size() != size_t(width) * size_t(height)) {
    throw std::invalid_argument("an 8-bit BMP needs 1 to 256 colours and one index a pixel");
  }
  // A count of 0 declares the full table of 256 entries: it is written so.
  std::vector<Color> written = table;
  if (colorsUsed == 0) written.resize(256, kBlack);
  std::vector<uint8_t> out = BmpHeaders(width, height, 8, written);
  PutU32At(out, 46, colorsUsed);
  const int64_t padding = BmpStride(width, 8) - width;
  for (int y = height - 1; y >= 0; --y) {
    const auto row = indices.subspan(size_t(y) * size_t(width), size_t(width));
    out.insert(out.end(), row.begin(), row.end());
    out.insert(out.end(), size_t(padding), 0);
  }
  return out;
}

}  // namespace plat
