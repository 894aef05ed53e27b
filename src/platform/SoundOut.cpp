#include "platform/SoundOut.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/Sanitizer.h"

namespace plat {

namespace {

constexpr int kDeviceRate = 44100;
constexpr int kDeviceChannels = 2;
// How often a sound device that went is looked for again: soon enough for
// the next sounds, rarely enough to cost nothing.
constexpr std::chrono::milliseconds kKeepEvery{500};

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
  int wantFrames = 0;

  // The device, opened and reopened by the keeper's thread (and once by the
  // constructor): an open can take a sound server's round trips, which the
  // loop's thread must not wait for.
  std::atomic<SDL_AudioDeviceID> device{0};
  bool subsystem = false;  // the keeper's (the constructor's before it starts)
  std::thread keeper;
  std::mutex keeperLock;
  std::condition_variable wake;
  bool stopping = false;  // under keeperLock

  // Shared by the loop's thread, the keeper and the device's callback.
  std::mutex soundLock;
  std::vector<int16_t> sound;
  size_t pos = 0;
  int rate = 0;  // of the open device; 0 while none is open
  int bufferFrames = 0;
  TimeUs periodUs = 0;
  std::string driver;

  std::atomic<TimeUs> startedAt{-1};
  std::atomic<uint64_t> underruns{0};
  TimeUs lastCallback = -1;  // audio thread only

  static void Callback(void* userdata, Uint8* stream, int len) {
    static_cast<Impl*>(userdata)->Fill(reinterpret_cast<int16_t*>(stream),
                                       static_cast<size_t>(len) / sizeof(int16_t));
  }

  void Fill(int16_t* out, size_t samples) {
    const TimeUs now = RealClock{}.Now();
    std::lock_guard<std::mutex> hold(soundLock);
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

  // Replaces whatever plays, when it was converted for the device open now;
  // the old samples are freed outside the lock.
  void Swap(std::vector<int16_t>& next, int convertedFor) {
    std::lock_guard<std::mutex> hold(soundLock);
    if (convertedFor != rate) next.clear();
    sound.swap(next);
    pos = 0;
    startedAt = -1;
  }

  // Opens the default device, starting SDL's sound first when it is not
  // running. False when none opens: SDL's sound is then stopped again, as a
  // driver whose server has gone cannot open anything until it starts anew.
  bool Open() {
    // SDL's sound drivers keep a few bytes of each start until the process
    // ends (PulseAudio's more, each time it is started anew).
    LeaksIgnored ignored;
    if (!subsystem) {
      if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
      subsystem = true;
    }
    SDL_AudioSpec want{};
    want.freq = kDeviceRate;
    want.format = AUDIO_S16SYS;
    want.channels = kDeviceChannels;
    want.samples = static_cast<Uint16>(std::clamp(wantFrames, 16, 8192));
    want.callback = &Impl::Callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    // The rate and buffer may differ; SDL converts the format and channels
    // for us if the hardware wants others. The device's thread raises its
    // own priority to SDL's time-critical as it starts.
    const SDL_AudioDeviceID id =
        SDL_OpenAudioDevice(nullptr, 0, &want, &have,
                            SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
    if (id == 0) {
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      subsystem = false;
      return false;
    }
    const char* name = SDL_GetCurrentAudioDriver();
    {
      std::lock_guard<std::mutex> hold(soundLock);
      rate = have.freq;
      bufferFrames = have.samples;
      periodUs = static_cast<TimeUs>(have.samples) * 1000000 / std::max(have.freq, 1);
      driver = name != nullptr ? name : "";
      sound.clear();
      pos = 0;
    }
    device = id;
    SDL_PauseAudioDevice(id, 0);
    return true;
  }

  void Close() {
    LeaksIgnored ignored;
    const SDL_AudioDeviceID id = device.exchange(0);
    if (id != 0) SDL_CloseAudioDevice(id);
    if (subsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    subsystem = false;
    std::vector<int16_t> none;
    {
      std::lock_guard<std::mutex> hold(soundLock);
      rate = 0;
      driver.clear();
      sound.swap(none);
      pos = 0;
    }
  }

  // Now and then: a device that has gone (a headset unplugged, the sound
  // server ended) is closed, and while none is open one is tried again.
  void Keep() {
    std::unique_lock<std::mutex> lock(keeperLock);
    while (!stopping) {
      wake.wait_for(lock, kKeepEvery);
      if (stopping) break;
      lock.unlock();
      const SDL_AudioDeviceID id = device;
      if (id != 0 && SDL_GetAudioDeviceStatus(id) == SDL_AUDIO_STOPPED) Close();
      if (device == 0) Open();
      lock.lock();
    }
  }
};

SdlSoundOut::SdlSoundOut(int bufferFrames) : impl_(std::make_unique<Impl>()) {
  impl_->wantFrames = bufferFrames;
  impl_->Open();
  impl_->keeper = std::thread([impl = impl_.get()] { impl->Keep(); });
}

SdlSoundOut::~SdlSoundOut() {
  {
    std::lock_guard<std::mutex> hold(impl_->keeperLock);
    impl_->stopping = true;
  }
  impl_->wake.notify_all();
  impl_->keeper.join();
  impl_->Close();
}

void SdlSoundOut::Play(std::span<const uint8_t> wave) {
  int rate = 0;
  {
    std::lock_guard<std::mutex> hold(impl_->soundLock);
    rate = impl_->rate;
  }
  std::vector<int16_t> pcm;
  // An empty or unreadable image stops the sound, as a null one does; with
  // no device open nothing is converted, and nothing plays.
  if (rate != 0 && !wave.empty() && !ConvertWave(wave, rate, pcm)) pcm.clear();
  impl_->Swap(pcm, rate);
}

void SdlSoundOut::Stop() {
  std::vector<int16_t> none;
  impl_->Swap(none, 0);
}

// Every image is converted to the device's rate and format on the way in,
// so 44.1 kHz 8-bit plays as it is on whatever device is open, or opens
// later.
bool SdlSoundOut::Supports44kHz8Bit() const {
  return true;
}

bool SdlSoundOut::Available() const {
  return impl_->device != 0;
}
int SdlSoundOut::DeviceRate() const {
  std::lock_guard<std::mutex> hold(impl_->soundLock);
  return impl_->rate;
}
int SdlSoundOut::DeviceBufferFrames() const {
  std::lock_guard<std::mutex> hold(impl_->soundLock);
  return impl_->bufferFrames;
}
std::string SdlSoundOut::DriverName() const {
  std::lock_guard<std::mutex> hold(impl_->soundLock);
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
