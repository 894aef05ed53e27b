// One sound channel: play a WAVE image from memory, asynchronously, one at a
// time; a new sound cuts the old one; an empty image stops it.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/Clock.h"

namespace plat {

class SoundOut {
 public:
  virtual ~SoundOut() = default;
  // The image is converted and copied before Play returns, so the caller may
  // free or change its block at once. An image that is not a playable WAVE
  // stops the current sound and plays nothing.
  virtual void Play(std::span<const uint8_t> wave) = 0;
  virtual void Stop() = 0;
  // Whether the output can play 44.1 kHz 8-bit sound as it is.
  virtual bool Supports44kHz8Bit() const = 0;
};

// The real output: one SDL audio device, stereo, small buffer. A device
// that goes away (unplugged, its sound server ended) is closed, and one is
// opened again as soon as there is one, on a thread of its own; meanwhile
// nothing plays.
class SdlSoundOut final : public SoundOut {
 public:
  // Opens the default device; when no device opens, plays nothing (a game
  // without sound is still a game) and Available() is false until one does.
  explicit SdlSoundOut(int bufferFrames = 256);
  ~SdlSoundOut() override;
  void Play(std::span<const uint8_t> wave) override;
  void Stop() override;
  bool Supports44kHz8Bit() const override;

  bool Available() const;
  int DeviceRate() const;
  int DeviceBufferFrames() const;  // what the device negotiated
  std::string DriverName() const;  // SDL's audio driver, "" without one
  // Time (clock of Now()) of the first sample of the latest Play reaching
  // the device callback, or -1 when it has not yet. For benchmarks.
  TimeUs LastStartInCallback() const;
  uint64_t Underruns() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Records every call, for tests and the simulator.
class RecordingSoundOut final : public SoundOut {
 public:
  struct Call {
    TimeUs At;                  // clock time of the call
    bool IsStop;                // Stop(), or Play() of an empty image
    std::vector<uint8_t> Wave;  // the image as given
  };
  explicit RecordingSoundOut(const Clock& clock, bool supports44k = true)
      : clock_(clock), supports44k_(supports44k) {}
  void Play(std::span<const uint8_t> wave) override;
  void Stop() override;
  bool Supports44kHz8Bit() const override { return supports44k_; }
  void SetSupports44kHz8Bit(bool v) { supports44k_ = v; }

  const std::vector<Call>& Calls() const { return calls_; }
  void Clear() { calls_.clear(); }

 private:
  const Clock& clock_;
  bool supports44k_;
  std::vector<Call> calls_;
};

}  // namespace plat
