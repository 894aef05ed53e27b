// Sound making: a mixing buffer, oscillators and the instruments of the
// demo pairs, and the step to 8-bit samples.
#pragma once

#include <cstdint>
#include <vector>

#include "PairSource.h"
#include "Random.h"

namespace demogen {

constexpr int kRate = 22050;
using Samples = std::vector<float>;

int SampleCount(double seconds);
double Hz(double midiNote);

// A buffer that grows as sounds are laid into it.
class Mix {
 public:
  void Add(double atSeconds, const Samples& s, double gain = 1);
  // At least this long.
  void Extend(double seconds);
  double Seconds() const { return double(s_.size()) / kRate; }
  const Samples& Data() const { return s_; }

 private:
  Samples s_;
};

// Drums.
Samples Kick();
Samples Snare(Rng& rng);
Samples Hat(Rng& rng, bool open);
Samples Clap(Rng& rng);
Samples Woodblock(double hz);
Samples Tom(double hz);

// Pitched voices.
Samples Note(Instrument i, double hz, double seconds, Rng& rng);
Samples Bass(double hz, double seconds);
// Comic effects: a sliding whistle, a low buzz, a spring.
Samples Slide(double fromHz, double toHz, double seconds);
Samples Buzz(double hz, double seconds);
Samples Boing(double hz, double seconds);

// 8-bit unsigned samples (128 silence) that never go beyond `peak` of full
// scale and are not much fainter than that; a short fade at the end keeps
// the cut silent.
std::vector<uint8_t> Pcm8(const Samples& s, double peak);

// Oscillator and filter pieces shared with the voice.
double PolyBlep(double t, double dt);
double Saw(double phase, double dt);
double Pulse(double phase, double dt, double duty);

class OnePole {
 public:
  void LowPass(double hz);
  double Low(double x) { return y_ += a_ * (x - y_); }
  double High(double x) { return x - Low(x); }

 private:
  double a_ = 1, y_ = 0;
};

// A two-pole band-pass (constant peak gain).
class BandPass {
 public:
  void Set(double hz, double q);
  double Run(double x);

 private:
  double b0_ = 0, b2_ = 0, a1_ = 0, a2_ = 0, x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

}  // namespace demogen
