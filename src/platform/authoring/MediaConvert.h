// Sounds and pictures as common tools write them, turned into the forms a
// member file keeps: sounds as 8-bit mono PCM, pictures as uncompressed BMP
// with a 40-byte header. For the authoring tools only: PNG comes through
// SDL2_image, which the game itself never links.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/Bitmap.h"

namespace plat {

// A file that cannot be read as what it should be; what() says why.
class MediaError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What a sound file held, as the system decoder read it.
struct SoundSource {
  int Channels = 0;
  int BitsPerSample = 0;
  bool FloatSamples = false;
  uint32_t Rate = 0;
};

struct MonoSound8 {
  SoundSource Source;
  uint32_t Rate = 0;             // of Samples
  std::vector<uint8_t> Samples;  // unsigned 8-bit mono, 128 is silence
};

// The rate a sound is kept at unless asked otherwise: its own when the
// game's output plays it as it is (22050 or 44100 Hz), else 22050 Hz.
uint32_t DefaultSoundRate(uint32_t sourceRate);

// Decodes any WAVE file the system decoder reads (extra chunks, pad bytes,
// 8 to 32 bits, float, any channel count and rate) and converts it to
// 8-bit mono at `rate` (0: DefaultSoundRate of the source's). Throws
// MediaError.
MonoSound8 ConvertToMono8(std::span<const uint8_t> wave, uint32_t rate);

// A picture in the form a member file keeps.
struct StoredPicture {
  std::vector<uint8_t> Bmp;
  int Width = 0, Height = 0;
  std::string Source;  // "RLE8 BMP", "PNG", ... as it came
};

// True for what is kept byte for byte: an uncompressed BMP with a 40-byte
// header of 1, 4, 8 or 24 bits a pixel that the game reads.
bool IsStoredFormBmp(std::span<const uint8_t> bytes);

// Any BMP the game reads, or a PNG, as an uncompressed BMP with a 40-byte
// header: 8-bit with a colour table where the picture has at most 256
// colours (a paletted source keeps its table, its indices and its declared
// count; other colours are listed most used first), else 24-bit.
// Transparency is dropped: layers are opaque. Pictures over `maxPixels` are
// refused before they are decoded. Throws MediaError.
StoredPicture ConvertToStoredBmp(std::span<const uint8_t> bytes, int64_t maxPixels);

// A picture as a PNG file's bytes. Throws MediaError.
std::vector<uint8_t> EncodePng(const Bitmap& picture);

}  // namespace plat
