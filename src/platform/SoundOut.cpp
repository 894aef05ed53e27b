#include "platform/SoundOut.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>

#include "platform/Sanitizer.h"

namespace plat {

namespace {

constexpr int kDeviceRate = 44100;
constexpr int kDeviceChannels = 2;

// Decodes a WAVE image and converts it to the device's format: signed
// 16-bit stereo at `rate`. Mono is copied to both channels; stereo keeps its
// channels, so a sound panned to one side stays there. False when the image
// is not a WAVE SDL can read.
bool ConvertWave(std::span<const uint8_t> wave, int rate, std::vector<int16_t>& out) {
  if (wave.size() > static_cast<size_t>(INT_MAX)) return false;
  SDL_RWops* rw = SDL_RWFromConstMem(wave.data(), static_cast<int>(wave.size()));
  if (rw == nullptr) return false;
  SDL_AudioSpec spec{};
  Uint8* buf = nullptr;
  Uint32 len = 0;
  if (SDL_LoadWAV_RW(rw, 1, &spec, &buf, &len) == nullptr) return false;
  // SDL_AudioCVT rather than SDL_AudioStream: this SDL's stream loses the
  // last few hundred frames of a resampled sound when flushed.
  SDL_AudioCVT cvt{};
  const Uint32 frameBytes = SDL_AUDIO_BITSIZE(spec.format) / 8 * spec.channels;
  bool ok = frameBytes > 0 && SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq,
                                                AUDIO_S16SYS, kDeviceChannels, rate) >= 0;
  if (ok) len -= len % frameBytes;  // whole sample frames only
  const uint64_t workBytes = uint64_t{len} * static_cast<uint64_t>(ok ? cvt.len_mult : 1);
  ok = ok && workBytes <= static_cast<uint64_t>(INT_MAX);
  std::vector<Uint8> work;
  if (ok) {
    work.assign(buf, buf + len);
    work.resize(static_cast<size_t>(workBytes));
    cvt.buf = work.data();
    cvt.len = static_cast<int>(len);
    ok = cvt.needed == 0 || SDL_ConvertAudio(&cvt) == 0;
  }
  SDL_FreeWAV(buf);
  if (!ok) return false;
  const size_t bytes = cvt.needed != 0 ? static_cast<size_t>(cvt.len_cvt) : len;
  out.resize(bytes / (sizeof(int16_t) * kDeviceChannels) * kDeviceChannels);
  if (!out.empty()) std::memcpy(out.data(), work.data(), out.size() * sizeof(int16_t));
  return true;
}

}  // namespace

struct SdlSoundOut::Impl {
  bool subsystem = false;
  SDL_AudioDeviceID device = 0;
  int rate = 0;
  int bufferFrames = 0;
  TimeUs periodUs = 0;
  std::string driver;

  // Shared with the audio thread, under SDL_LockAudioDevice.
  std::vector<int16_t> sound;
  size_t pos = 0;

  std::atomic<TimeUs> startedAt{-1};
  std::atomic<uint64_t> underruns{0};
  TimeUs lastCallback = -1;  // audio thread only

  static void Callback(void* userdata, Uint8* stream, int len) {
    static_cast<Impl*>(userdata)->Fill(reinterpret_cast<int16_t*>(stream),
                                       static_cast<size_t>(len) / sizeof(int16_t));
  }

  void Fill(int16_t* out, size_t samples) {
    const TimeUs now = RealClock{}.Now();
    const size_t left = sound.size() - pos;
    // SDL does not report underruns; a callback later than the two buffers
    // the device can hold while a sound plays is the best sign of one.
    if (left > 0 && lastCallback >= 0 && now - lastCallback > 2 * periodUs) ++underruns;
    lastCallback = now;
    const size_t n = std::min(samples, left);
    if (n > 0) {
      if (pos == 0) startedAt = now;
      std::memcpy(out, sound.data() + pos, n * sizeof(int16_t));
      pos += n;
    }
    std::fill(out + n, out + samples, int16_t{0});
  }

  // Replaces whatever plays; the old samples are freed outside the lock.
  void Swap(std::vector<int16_t>& next) {
    SDL_LockAudioDevice(device);
    sound.swap(next);
    pos = 0;
    startedAt = -1;
    SDL_UnlockAudioDevice(device);
  }
};

SdlSoundOut::SdlSoundOut(int bufferFrames) : impl_(std::make_unique<Impl>()) {
  {
    // SDL's start reaches for the desktop's message bus, whose library
    // keeps what it allocated when there is no bus (an X display without a
    // session).
    LeaksIgnored ignored;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
  }
  impl_->subsystem = true;
  SDL_AudioSpec want{};
  want.freq = kDeviceRate;
  want.format = AUDIO_S16SYS;
  want.channels = kDeviceChannels;
  want.samples = static_cast<Uint16>(std::clamp(bufferFrames, 16, 8192));
  want.callback = &Impl::Callback;
  want.userdata = impl_.get();
  SDL_AudioSpec have{};
  // The rate and buffer may differ; SDL converts the format and channels
  // for us if the hardware wants others. The device's thread raises its own
  // priority to SDL's time-critical as it starts.
  impl_->device = SDL_OpenAudioDevice(
      nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
  if (impl_->device == 0) return;
  impl_->rate = have.freq;
  impl_->bufferFrames = have.samples;
  impl_->periodUs = static_cast<TimeUs>(have.samples) * 1000000 / std::max(have.freq, 1);
  const char* driver = SDL_GetCurrentAudioDriver();
  impl_->driver = driver != nullptr ? driver : "";
  SDL_PauseAudioDevice(impl_->device, 0);
}

SdlSoundOut::~SdlSoundOut() {
  if (impl_->device != 0) SDL_CloseAudioDevice(impl_->device);
  if (impl_->subsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlSoundOut::Play(std::span<const uint8_t> wave) {
  if (!Available()) return;
  std::vector<int16_t> pcm;
  // An empty or unreadable image stops the sound, as a null one does.
  if (!wave.empty() && !ConvertWave(wave, impl_->rate, pcm)) pcm.clear();
  impl_->Swap(pcm);
}

void SdlSoundOut::Stop() {
  if (!Available()) return;
  std::vector<int16_t> none;
  impl_->Swap(none);
}

// Every image is converted to the device's rate and format on the way in,
// so 44.1 kHz 8-bit plays as it is whenever there is a device at all.
bool SdlSoundOut::Supports44kHz8Bit() const {
  return Available();
}

bool SdlSoundOut::Available() const {
  return impl_->device != 0;
}
int SdlSoundOut::DeviceRate() const {
  return impl_->rate;
}
int SdlSoundOut::DeviceBufferFrames() const {
  return impl_->bufferFrames;
}
const std::string& SdlSoundOut::DriverName() const {
  return impl_->driver;
}

TimeUs SdlSoundOut::LastStartInCallback() const {
  return impl_->startedAt;
}
uint64_t SdlSoundOut::Underruns() const {
  return impl_->underruns;
}

void RecordingSoundOut::Play(std::span<const uint8_t> wave) {
  calls_.push_back(
      Call{clock_.Now(), wave.empty(), std::vector<uint8_t>(wave.begin(), wave.end())});
}

void RecordingSoundOut::Stop() {
  calls_.push_back(Call{clock_.Now(), true, {}});
}

}  // namespace plat
