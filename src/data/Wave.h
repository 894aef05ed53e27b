// A WAVE image as the game keeps its sounds: "RIFF" and its size, "WAVE",
// a 16-byte "fmt " chunk, then the "data" chunk with its samples from byte
// 44. Fields the image is too short to hold read as zero and setters past
// its end change nothing, so a malformed sound never takes a reader or a
// rewrite outside its block.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "data/ByteOrder.h"

namespace wave {

constexpr size_t kHeaderSize = 44;
constexpr uint16_t kFormatPcm = 1;

class View {
 public:
  explicit View(std::span<const uint8_t> image) : image_(image) {}

  uint32_t RiffSize() const { return le::U32(image_, 4); }
  uint32_t FormatChunkSize() const { return le::U32(image_, 16); }
  uint16_t FormatTag() const { return le::U16(image_, 20); }
  uint16_t Channels() const { return le::U16(image_, 22); }
  uint32_t SampleRate() const { return le::U32(image_, 24); }
  uint32_t BytesPerSecond() const { return le::U32(image_, 28); }
  uint16_t BlockAlign() const { return le::U16(image_, 32); }
  uint16_t BitsPerSample() const { return le::U16(image_, 34); }
  // The size the data chunk declares, which may claim more than the image
  // holds.
  uint32_t DataSize() const { return le::U32(image_, 40); }

  // The samples the image really holds: the declared data, cut at its end.
  std::span<const uint8_t> Samples() const {
    if (image_.size() <= kHeaderSize) return {};
    return image_.subspan(kHeaderSize, std::min<size_t>(DataSize(), image_.size() - kHeaderSize));
  }
  // The header is there and the declared data lies inside the image: what
  // a rewrite at fixed places needs.
  bool DataFits() const {
    return image_.size() >= kHeaderSize && DataSize() <= image_.size() - kHeaderSize;
  }
  // The four tags, a 16-byte PCM format chunk, and data that runs exactly
  // to the image's end.
  bool IsCanonical() const {
    return Tag(0, "RIFF") && Tag(8, "WAVE") && Tag(12, "fmt ") && FormatChunkSize() == 16 &&
           Tag(36, "data") && FormatTag() == kFormatPcm && image_.size() >= kHeaderSize &&
           DataSize() == image_.size() - kHeaderSize;
  }
  // PCM, one channel of 8-bit samples (128 is silence).
  bool Is8BitMono() const {
    return FormatTag() == kFormatPcm && Channels() == 1 && BitsPerSample() == 8;
  }

 private:
  bool Tag(size_t at, const char (&tag)[5]) const {
    return image_.size() >= at + 4 && std::equal(tag, tag + 4, image_.begin() + std::ptrdiff_t(at));
  }
  std::span<const uint8_t> image_;
};

// The rewrites' side: the same fields, settable.
class Editor : public View {
 public:
  explicit Editor(std::span<uint8_t> image) : View(image), image_(image) {}

  void SetChannels(uint16_t n) { le::PutU16(image_, 22, n); }
  void SetSampleRate(uint32_t hz) { le::PutU32(image_, 24, hz); }
  void SetBytesPerSecond(uint32_t n) { le::PutU32(image_, 28, n); }
  void SetBlockAlign(uint16_t n) { le::PutU16(image_, 32, n); }
  // The data chunk's size, and the RIFF size that follows from it.
  void SetDataSize(uint32_t n) {
    le::PutU32(image_, 40, n);
    le::PutU32(image_, 4, n + uint32_t(kHeaderSize - 8));
  }
  // Everything from byte 44 to the end of the image.
  std::span<uint8_t> SampleBytes() {
    return image_.size() <= kHeaderSize ? std::span<uint8_t>() : image_.subspan(kHeaderSize);
  }

 private:
  std::span<uint8_t> image_;
};

// A canonical image of PCM samples (the writer's side: pmdtool, the demo
// pairs, fixtures).
std::vector<uint8_t> MakeImage(std::span<const uint8_t> samples, uint32_t rate,
                               uint16_t channels = 1, uint16_t bitsPerSample = 8);

}  // namespace wave
