/*
 * Builds a complete PCM WAVE image in a buffer sized up front, writing the header in place before
 * copying the samples in.
 */
#include "data/Wave.h"

namespace wave {

std::vector<uint8_t> MakeImage(std::span<const uint8_t> samples, uint32_t rate, uint16_t channels,
                               uint16_t bitsPerSample) {
  std::vector<uint8_t> w(kHeaderSize + samples.size());
  auto tag = [&w](size_t at, const char* t) { std::copy_n(t, 4, w.begin() + std::ptrdiff_t(at)); };
  // Bytes per sample frame: two channels of 16 bits give 4.
  const uint16_t align = uint16_t(channels * bitsPerSample / 8);
  tag(0, "RIFF");
  tag(8, "WAVE");
  tag(12, "fmt ");
  le::PutU32(w, 16, 16);
  le::PutU16(w, 20, kFormatPcm);
  le::PutU16(w, 34, bitsPerSample);
  tag(36, "data");
  // Edits w's own storage, so w must not be resized from here on.
  Editor e(w);
  e.SetChannels(channels);
  e.SetSampleRate(rate);
  e.SetBytesPerSecond(rate * align);
  e.SetBlockAlign(align);
  e.SetDataSize(uint32_t(samples.size()));
  std::copy(samples.begin(), samples.end(), w.begin() + std::ptrdiff_t(kHeaderSize));
  return w;
}

}  // namespace wave
