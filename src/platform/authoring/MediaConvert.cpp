/*
 * Converts pictures to BMP or PNG and sounds to 8-bit mono, with SDL doing the decoding. A
 * picture's kind and pixel count are checked from its header before it is decoded; it is then kept
 * byte for byte, rewritten with its own palette, or given a palette counted from its pixels if 256
 * colours are enough. A sound is converted in one pass in a single buffer. Failures are thrown as
 * MediaError, so SDL's objects are mostly held by owners that free them on the way out. EnsureSdl
 * comes before the first SDL call of each conversion.
 */
#include "platform/authoring/MediaConvert.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <unordered_map>

#include "platform/Sanitizer.h"

namespace plat {

namespace {

using Surface = std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)>;

// Reads the low byte first, as BMP headers store numbers. Bytes past the end count as zero, so a
// short file can be asked for any field.
uint32_t U32At(std::span<const uint8_t> b, size_t at) {
  uint32_t v = 0;
  for (size_t i = 0; i < 4 && at + i < b.size(); ++i) v |= uint32_t(b[at + i]) << (8 * i);
  return v;
}

std::string SdlReason() {
  const std::string why = SDL_GetError();
  return why.empty() ? std::string("no reason given") : why;
}

// The system's decoders need their subsystem set up; nothing is shown.
// SDL's start reaches for the desktop's message bus, whose library keeps
// what it allocated when there is no bus to reach (an X display without a
// session); that is no leak of the tool's.
void EnsureSdl() {
  // Runs once, at the first call. A failure is remembered, so later calls throw too instead of
  // trying again.
  static const bool ready = [] {
    LeaksIgnored ignored;
    return SDL_Init(0) == 0;
  }();
  if (!ready) throw MediaError("SDL cannot start: " + SdlReason());
}

// The reader only borrows the bytes, which must outlive it. Whoever receives it has to close it,
// or hand it to a call that does.
SDL_RWops* ReaderOf(std::span<const uint8_t> bytes) {
  if (bytes.size() > size_t(INT32_MAX)) throw MediaError("too large to read");
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), int(bytes.size()));
  if (!rw) throw MediaError(SdlReason());
  return rw;
}

constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

bool IsPng(std::span<const uint8_t> b) {
  return b.size() >= 8 && std::equal(kPngSignature, kPngSignature + 8, b.begin());
}

// The high byte comes first here, as PNG stores its numbers.
uint32_t U32BigAt(std::span<const uint8_t> b, size_t at) {
  uint32_t v = 0;
  for (size_t i = 0; i < 4 && at + i < b.size(); ++i) v = v << 8 | b[at + i];
  return v;
}

std::string BmpKind(std::span<const uint8_t> b) {
  const uint32_t info = U32At(b, 14);
  // This header has no compression field, so it must be told apart before offset 30 is read as
  // one.
  if (info == 12) return "BMP with the oldest (12-byte) header";
  const uint32_t compression = U32At(b, 30);
  if (compression == 1) return "RLE8 BMP";
  if (compression == 2) return "RLE4 BMP";
  // The depth is at offsets 28 and 29, low byte first: 18 00 gives 24. This runs before the file
  // is checked, hence the test of its size.
  const std::string bits = std::to_string(b.size() > 29 ? b[28] | b[29] << 8 : 0);
  if (info != 40) return bits + "-bit BMP with a " + std::to_string(info) + "-byte header";
  return bits + "-bit BMP";
}

// The pixels as 0x00RRGGBB, whatever the surface's format; alpha is dropped.
std::vector<Color> RgbPixels(SDL_Surface* s) {
  const Surface rgb(SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_XRGB8888, 0), SDL_FreeSurface);
  if (!rgb) throw MediaError(SdlReason());
  std::vector<Color> out(size_t(rgb->w) * size_t(rgb->h));
  for (int y = 0; y < rgb->h; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(rgb->pixels) +
                                                        size_t(y) * size_t(rgb->pitch));
    for (int x = 0; x < rgb->w; ++x)
      out[size_t(y) * size_t(rgb->w) + size_t(x)] = row[x] & 0xFFFFFF;
  }
  return out;
}

// A paletted surface keeps its table (the `entries` the file holds) and
// its indices.
std::vector<uint8_t> PalettedBmp(SDL_Surface* s, int64_t entries, uint32_t declared) {
  const SDL_Palette* p = s->format->palette;
  std::vector<Color> table;
  // The surface's palette can hold more colours than the file does, so the table also stops at
  // `entries`.
  for (int i = 0; i < p->ncolors && i < 256 && i < entries; ++i) {
    table.push_back(Rgb(p->colors[i].r, p->colors[i].g, p->colors[i].b));
  }
  std::vector<uint8_t> indices(size_t(s->w) * size_t(s->h));
  for (int y = 0; y < s->h; ++y) {
    const uint8_t* row = static_cast<const uint8_t*>(s->pixels) + size_t(y) * size_t(s->pitch);
    std::copy_n(row, s->w, indices.begin() + std::ptrdiff_t(size_t(y) * size_t(s->w)));
  }
  // An index past the table would read a colour the file does not hold.
  if (table.empty()) table.push_back(kBlack);
  // The table has at least one colour by now, so the subtraction cannot wrap. With 16 colours last
  // is 15, and an index of 200 becomes 15.
  const uint8_t last = uint8_t(table.size() - 1);
  for (uint8_t& i : indices) i = std::min(i, last);
  return EncodeBmp8(s->w, s->h, indices, table, declared);
}

// Other pictures: 8-bit where 256 colours hold them, most used first so
// that a palette display, which takes the first 128, keeps the most.
std::vector<uint8_t> DirectBmp(SDL_Surface* s) {
  const std::vector<Color> pixels = RgbPixels(s);
  std::unordered_map<Color, size_t> uses;
  for (Color c : pixels) {
    // Stops at the 257th different colour. The counts are then incomplete, but only the number of
    // colours is used in that case.
    if (++uses[c] == 1 && uses.size() > 256) break;
  }
  if (uses.size() > 256) {
    Bitmap b(s->w, s->h);
    b.Pixels() = pixels;
    return b.ToBmp();
  }
  std::vector<std::pair<size_t, Color>> order;
  for (const auto& [colour, count] : uses) order.push_back({count, colour});
  // Equal counts are ordered by colour value, because the map's own order is unspecified; without
  // this the same picture could give different files.
  std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
    return a.first != b.first ? a.first > b.first : a.second < b.second;
  });
  std::vector<Color> table;
  std::unordered_map<Color, uint8_t> indexOf;
  for (const auto& [count, colour] : order) {
    // At most 256 colours reach this point, so the largest index is 255 and fits a byte.
    indexOf[colour] = uint8_t(table.size());
    table.push_back(colour);
  }
  std::vector<uint8_t> indices(pixels.size());
  for (size_t i = 0; i < pixels.size(); ++i) indices[i] = indexOf[pixels[i]];
  return EncodeBmp8(s->w, s->h, indices, table, uint32_t(table.size()));
}

Surface DecodePicture(std::span<const uint8_t> bytes, int64_t maxPixels, std::string& kind) {
  EnsureSdl();
  int64_t pixels = 0;
  if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M') {
    kind = BmpKind(bytes);
    if (!IsAcceptableBmp(bytes)) {
      throw MediaError(
          "not a BMP file the game can read (cut short, damaged, or of a kind the game does "
          "not take)");
    }
    pixels = BmpPixelCount(bytes);
  } else if (IsPng(bytes)) {
    kind = "PNG";
    // The size, from the header chunk, before anything is decoded.
    if (bytes.size() < 24) throw MediaError("a PNG file cut short");
    // The 8-byte signature and the chunk's length and type come first, which puts the width at 16
    // and the height at 20. A picture of 640 by 480 gives 307200.
    pixels = int64_t(U32BigAt(bytes, 16)) * int64_t(U32BigAt(bytes, 20));
  } else {
    throw MediaError("neither a BMP nor a PNG file");
  }
  if (pixels > maxPixels) {
    throw MediaError(std::to_string(pixels) + " pixels, over the " + std::to_string(maxPixels) +
                     "-pixel limit of a picture");
  }
  SDL_RWops* rw = ReaderOf(bytes);
  // Neither loader closes the reader (the 0 says so to SDL_LoadBMP_RW), so the one close below
  // serves both, after a failure as well.
  Surface s(kind == "PNG" ? IMG_LoadPNG_RW(rw) : SDL_LoadBMP_RW(rw, 0), SDL_FreeSurface);
  SDL_RWclose(rw);
  if (!s) throw MediaError("cannot be decoded: " + SdlReason());
  return s;
}

}  // namespace

uint32_t DefaultSoundRate(uint32_t sourceRate) {
  // A rate of 44100 stays as it is, while 48000 or 8000 becomes 22050.
  return sourceRate == 22050 || sourceRate == 44100 ? sourceRate : 22050;
}

MonoSound8 ConvertToMono8(std::span<const uint8_t> wave, uint32_t rate) {
  EnsureSdl();
  SDL_AudioSpec spec{};
  Uint8* buffer = nullptr;
  Uint32 length = 0;
  // The 1 hands the reader to SDL, which closes it even when loading fails.
  if (!SDL_LoadWAV_RW(ReaderOf(wave), 1, &spec, &buffer, &length)) {
    throw MediaError("not a WAVE file SDL reads: " + SdlReason());
  }
  // Owns SDL's buffer from here on, so the throws below still free it.
  const std::unique_ptr<Uint8, decltype(&SDL_FreeWAV)> samples(buffer, SDL_FreeWAV);
  MonoSound8 out;
  out.Source = {spec.channels, int(SDL_AUDIO_BITSIZE(spec.format)),
                SDL_AUDIO_ISFLOAT(spec.format) != 0, uint32_t(spec.freq)};
  out.Rate = rate != 0 ? rate : DefaultSoundRate(out.Source.Rate);
  // One conversion of the whole sound: channels mixed down, samples to
  // 8 bits, the rate changed, in a buffer of the size SDL asks for.
  SDL_AudioCVT cvt;
  if (SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, AUDIO_U8, 1, int(out.Rate)) <
      0) {
    throw MediaError("cannot be converted: " + SdlReason());
  }
  // SDL converts in place and may need len_mult times the input as room. Dividing the limit tests
  // the product without overflowing: with len_mult 4, the longest input is 536870911 bytes.
  if (length > uint32_t(INT32_MAX) / uint32_t(std::max(cvt.len_mult, 1))) {
    throw MediaError("too long to convert");
  }
  std::vector<uint8_t> work(size_t(length) * size_t(std::max(cvt.len_mult, 1)));
  std::copy_n(buffer, length, work.begin());
  cvt.buf = work.data();
  cvt.len = int(length);
  if (SDL_ConvertAudio(&cvt) != 0) throw MediaError("cannot be converted: " + SdlReason());
  // Only the first len_cvt bytes are sound; the rest was working room.
  work.resize(size_t(cvt.len_cvt));
  out.Samples = std::move(work);
  return out;
}

bool IsStoredFormBmp(std::span<const uint8_t> bytes) {
  // The acceptance check has to come first, as the depth below is read by plain indexing, without
  // U32At's guard against a short file.
  if (!IsAcceptableBmp(bytes) || U32At(bytes, 14) != 40 || U32At(bytes, 30) != 0) return false;
  const int bits = bytes[28] | bytes[29] << 8;
  return bits == 1 || bits == 4 || bits == 8 || bits == 24;
}

StoredPicture ConvertToStoredBmp(std::span<const uint8_t> bytes, int64_t maxPixels) {
  StoredPicture out;
  // Even a file that will be kept unchanged is decoded first. That applies the pixel limit,
  // supplies the size, and refuses what SDL cannot decode.
  const Surface s = DecodePicture(bytes, maxPixels, out.Source);
  out.Width = s->w;
  out.Height = s->h;
  if (IsStoredFormBmp(bytes)) {
    out.Bmp.assign(bytes.begin(), bytes.end());
  } else if (s->format->palette != nullptr && s->format->BitsPerPixel == 8) {
    // A BMP's own table and count; a PNG's palette, all of it declared.
    const std::optional<BmpColorTable> t = FindBmpColorTable(bytes);
    const int64_t entries = t ? t->Entries : s->format->palette->ncolors;
    const int64_t declared = t ? t->Declared : s->format->palette->ncolors;
    // A declared count outside 0 to 256 is brought to the nearer end, so 1000 is passed on as 256.
    out.Bmp = PalettedBmp(s.get(), entries, uint32_t(std::clamp<int64_t>(declared, 0, 256)));
  } else {
    out.Bmp = DirectBmp(s.get());
  }
  return out;
}

std::vector<uint8_t> EncodePng(const Bitmap& picture) {
  EnsureSdl();
  // The surface uses this memory without copying it, so the copy must outlive the surface;
  // declared first, it is destroyed last. It also gives SDL the writable pointer it asks for.
  std::vector<Color> pixels = picture.Pixels();
  const Surface s(
      SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), picture.Width(), picture.Height(), 32,
                                         picture.Width() * 4, SDL_PIXELFORMAT_XRGB8888),
      SDL_FreeSurface);
  if (!s) throw MediaError(SdlReason());
  // A writer that grows a vector; SDL has none of its own.
  std::vector<uint8_t> png;
  SDL_RWops* rw = SDL_AllocRW();
  if (!rw) throw MediaError(SdlReason());
  rw->hidden.unknown.data1 = &png;
  // SDL counts in items, not bytes: size * count bytes are appended, and returning count reports
  // them all as written.
  rw->write = [](SDL_RWops* self, const void* data, size_t size, size_t count) -> size_t {
    auto* out = static_cast<std::vector<uint8_t>*>(self->hidden.unknown.data1);
    const auto* bytes = static_cast<const uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size * count);
    return count;
  };
  // Called through the 1 given to IMG_SavePNG_RW below. It frees only the stream; the vector
  // belongs to this function and is returned afterwards.
  rw->close = [](SDL_RWops* self) {
    SDL_FreeRW(self);
    return 0;
  };
  if (IMG_SavePNG_RW(s.get(), rw, 1) != 0) throw MediaError("cannot write PNG: " + SdlReason());
  return png;
}

}  // namespace plat
