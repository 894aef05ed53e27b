// Preparing loaded sounds for an output that cannot play 44.1 kHz 8-bit.
#include "data/MemberData.h"
#include "data/Wave.h"
#include "platform/SoundOut.h"

void TMemberData::AdaptSoundRate(TDataBlock& b) {
  if (b.Absent() || sound_.Supports44kHz8Bit()) return;
  wave::Editor w(b.Data);
  // Averaging byte pairs only makes sense for 8-bit mono PCM; any other
  // sound would turn to noise, so it is left for the output to convert. A
  // sound claiming more samples than it holds is left as it is.
  if (!w.DataFits() || w.SampleRate() != 44100 || !w.Is8BitMono()) return;
  w.SetSampleRate(22050);
  w.SetBytesPerSecond(22050);
  HalveSampleRate(b);
}

void TMemberData::HalveSampleRate(TDataBlock& b) {
  wave::Editor w(b.Data);
  if (!w.DataFits()) return;
  const uint32_t n = w.DataSize() / 2;
  w.SetDataSize(n);
  uint8_t* s = w.SampleBytes().data();
  for (uint32_t i = 0; i < n; ++i) {
    const int p = s[2 * i] - 128;
    const int q = s[2 * i + 1] - 128;
    s[i] = uint8_t(128 + (p + q) / 2);  // truncates toward zero
  }
  ResizeBlock(b, int64_t(n) + int64_t(wave::kHeaderSize));  // an odd last sample is dropped
}
