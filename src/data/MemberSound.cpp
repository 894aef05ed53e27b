// Preparing loaded sounds for an output that cannot play 44.1 kHz 8-bit.
#include "data/ByteOrder.h"
#include "data/MemberData.h"
#include "platform/SoundOut.h"

namespace {

// Positions in the canonical 44-byte WAVE header.
constexpr size_t kRiffSizeAt = 4;
constexpr size_t kFormatTagAt = 20;
constexpr size_t kChannelsAt = 22;
constexpr size_t kRateAt = 24;
constexpr size_t kByteRateAt = 28;
constexpr size_t kBitsAt = 34;
constexpr size_t kDataSizeAt = 40;
constexpr size_t kSamplesAt = 44;

// The rewrites read and write at fixed places; a sound too short for its
// header or claiming more samples than it holds is left as it is.
bool HasCanonicalLayout(const TDataBlock& b) {
  if (b.Data.size() < kSamplesAt) return false;
  return le::U32(b.Data, kDataSizeAt) <= b.Data.size() - kSamplesAt;
}

}  // namespace

void TMemberData::AdaptSoundRate(TDataBlock& b) {
  if (b.Absent() || sound_.Supports44kHz8Bit()) return;
  if (!HasCanonicalLayout(b) || le::U32(b.Data, kRateAt) != 44100) return;
  // Averaging byte pairs only makes sense for 8-bit mono PCM; any other
  // sound would turn to noise, so it is left for the output to convert.
  if (le::U16(b.Data, kFormatTagAt) != 1 || le::U16(b.Data, kChannelsAt) != 1 ||
      le::U16(b.Data, kBitsAt) != 8) {
    return;
  }
  le::PutU32(b.Data, kRateAt, 22050);
  le::PutU32(b.Data, kByteRateAt, 22050);
  HalveSampleRate(b);
}

void TMemberData::HalveSampleRate(TDataBlock& b) {
  if (!HasCanonicalLayout(b)) return;
  const uint32_t n = le::U32(b.Data, kDataSizeAt) / 2;
  le::PutU32(b.Data, kDataSizeAt, n);
  le::PutU32(b.Data, kRiffSizeAt, n + 36);
  uint8_t* s = b.Data.data() + kSamplesAt;
  for (uint32_t i = 0; i < n; ++i) {
    const int p = s[2 * i] - 128;
    const int q = s[2 * i + 1] - 128;
    s[i] = uint8_t(128 + (p + q) / 2);  // truncates toward zero
  }
  ResizeBlock(b, int64_t(n) + int64_t(kSamplesAt));  // an odd last sample is dropped
}
