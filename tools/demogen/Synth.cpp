/*
 * Makes each sound by evaluating a formula once per sample, in time order, into a float buffer.
 * The formulas keep their phases, filters and delay lines in captured variables, so they depend on
 * being called in exactly that order. Noisy voices also advance the caller's generator, which
 * makes the order of calls part of the result. Levels are free to exceed 1 while sounds are summed
 * in a Mix; Pcm8 scales the finished buffer to bytes.
 */
#include "Synth.h"

#include <algorithm>
#include <cmath>

namespace demogen {

// Rounds to the nearest sample, so 0.006 s is 132; negative times become 0.
int SampleCount(double seconds) {
  return std::max(0, int(std::lround(seconds * kRate)));
}

// Note 69 is 440 Hz and twelve steps double the pitch, so 57 is 220 Hz. Fractions give pitches in
// between.
double Hz(double midiNote) {
  return 440.0 * std::pow(2.0, (midiNote - 69) / 12);
}

// Overlapping sounds are added without limiting, and any gap before the start is filled with
// silence.
void Mix::Add(double atSeconds, const Samples& s, double gain) {
  const size_t at = size_t(SampleCount(atSeconds));
  if (s_.size() < at + s.size()) s_.resize(at + s.size(), 0.0f);
  for (size_t i = 0; i < s.size(); ++i) s_[at + i] += float(gain * s[i]);
}

void Mix::Extend(double seconds) {
  const size_t n = size_t(SampleCount(seconds));
  if (s_.size() < n) s_.resize(n, 0.0f);
}

// Smooths the jump of a sawtooth over one sample on each side, to reduce aliasing. The phase t
// must lie in [0, 1) and dt is its step per sample. The correction runs from -1 at t = 0 up to 0
// at t = dt, and rises from 0 to 1 over the last dt of the cycle.
double PolyBlep(double t, double dt) {
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1;
  }
  if (t > 1 - dt) {
    t = (t - 1) / dt;
    return t * t + t + t + 1;
  }
  return 0;
}

double Saw(double phase, double dt) {
  return 2 * phase - 1 - PolyBlep(phase, dt);
}

// Subtracting a shifted sawtooth cancels the ramps and leaves two levels. With a duty of 0.25 the
// result is -1.5 for the first quarter and 0.5 for the rest, which averages to zero, so no duty
// adds a steady offset.
double Pulse(double phase, double dt, double duty) {
  double shifted = phase + (1 - duty);
  shifted -= std::floor(shifted);
  return Saw(phase, dt) - Saw(shifted, dt);
}

// Changes only the coefficient and keeps the filter's state, so the cutoff can be moved in the
// middle of a sound, as Bass does.
void OnePole::LowPass(double hz) {
  a_ = 1 - std::exp(-2 * M_PI * hz / kRate);
}

void BandPass::Set(double hz, double q) {
  // The clamp keeps the centre below half the sample rate. The value q divides in the next line
  // and must not be zero; a larger one narrows the band.
  const double w = 2 * M_PI * std::clamp(hz, 20.0, kRate * 0.45) / kRate;
  const double alpha = std::sin(w) / (2 * q), a0 = 1 + alpha;
  b0_ = alpha / a0;
  b2_ = -alpha / a0;
  a1_ = -2 * std::cos(w) / a0;
  a2_ = (1 - alpha) / a0;
}

double BandPass::Run(double x) {
  const double y = b0_ * x + b2_ * x2_ - a1_ * y1_ - a2_ * y2_;
  // The older value must be saved before the newer one overwrites it.
  x2_ = x1_;
  x1_ = x;
  y2_ = y1_;
  y1_ = y;
  return y;
}

namespace {

// Fills `seconds` of sound from f(t).
template <typename F>
Samples Render(double seconds, F f) {
  Samples s(size_t(SampleCount(seconds)));
  for (size_t i = 0; i < s.size(); ++i) s[i] = float(f(double(i) / kRate));
  return s;
}

// Attack, hold at 1, then a decay to `sustain`, and a release after `length`.
double Envelope(double t, double length, double attack, double decay, double sustain,
                double release) {
  if (t < attack) return t / attack;
  double level = sustain + (1 - sustain) * std::exp(-(t - attack) / decay);
  // The release falls in a straight line to zero at length + release, which is why voices using it
  // render that much beyond their nominal length.
  if (t > length) level *= std::max(0.0, 1 - (t - length) / release);
  return level;
}

}  // namespace

Samples Kick() {
  double phase = 0;
  return Render(0.3, [&](double t) {
    // The pitch drops from 168 Hz towards 48 Hz, so the phase is summed step by step; multiplying
    // the current frequency by t would bend the pitch wrongly.
    phase += (48 + 120 * std::exp(-t / 0.028)) / kRate;
    return std::sin(2 * M_PI * phase) * std::exp(-t / 0.1) * std::min(1.0, t / 0.002);
  });
}

Samples Snare(Rng& rng) {
  OnePole hp;
  hp.LowPass(1400);
  return Render(0.22, [&](double t) {
    const double noise = hp.High(rng.Signed()) * std::exp(-t / 0.055);
    const double body = std::sin(2 * M_PI * 190 * t) * std::exp(-t / 0.035);
    return 0.85 * noise + 0.55 * body;
  });
}

Samples Hat(Rng& rng, bool open) {
  BandPass bp;
  bp.Set(8500, 0.8);
  // Opening the hat changes only its decay and length; either way the sound has faded to about 5
  // percent or less when it is cut.
  const double decay = open ? 0.1 : 0.025;
  return Render(open ? 0.3 : 0.08,
                [&](double t) { return 1.6 * bp.Run(rng.Signed()) * std::exp(-t / decay); });
}

Samples Clap(Rng& rng) {
  BandPass bp;
  bp.Set(1300, 1.1);
  return Render(0.2, [&](double t) {
    double env = std::exp(-(t > 0.024 ? t - 0.024 : 0) / 0.05);
    for (double burst : {0.0, 0.009, 0.018}) {
      if (t >= burst && t < burst + 0.009) env = std::max(env, std::exp(-(t - burst) / 0.004));
    }
    return 2.2 * bp.Run(rng.Signed()) * env;
  });
}

Samples Woodblock(double hz) {
  return Render(0.11, [&](double t) {
    // The upper partial is not a whole multiple of the lower and dies away faster, giving a knock
    // rather than a clear tone.
    return std::sin(2 * M_PI * hz * t) * std::exp(-t / 0.03) +
           0.45 * std::sin(2 * M_PI * hz * 2.76 * t) * std::exp(-t / 0.012);
  });
}

Samples Tom(double hz) {
  double phase = 0;
  return Render(0.3, [&](double t) {
    // Starts half as high again as hz and settles towards it.
    phase += hz * (1 + 0.5 * std::exp(-t / 0.04)) / kRate;
    return std::sin(2 * M_PI * phase) * std::exp(-t / 0.12);
  });
}

Samples Note(Instrument inst, double hz, double seconds, Rng& rng) {
  // The result is longer than the requested seconds by this tail, so notes laid end to end overlap
  // a little.
  const double tail = inst == Instrument::Bell || inst == Instrument::Pluck ? 0.35 : 0.06;
  double phase = 0;
  switch (inst) {
    case Instrument::Square:
      return Render(seconds + tail, [&](double t) {
        // The vibrato fades in over the first quarter second, so short notes stay nearly steady.
        // The step dt includes it, keeping the smoothing in Pulse matched to the real phase step.
        const double vib = 1 + 0.006 * std::sin(2 * M_PI * 5.5 * t) * std::min(1.0, t / 0.25);
        const double dt = hz * vib / kRate;
        phase += dt;
        phase -= std::floor(phase);
        return 0.5 * Pulse(phase, dt, 0.25) * Envelope(t, seconds, 0.004, 0.08, 0.6, tail);
      });
    case Instrument::Triangle:
      return Render(seconds + tail, [&](double t) {
        phase += hz / kRate;
        phase -= std::floor(phase);
        // Runs from 1 at phase 0 to -1 at 0.5 and back. It has no jump, so it needs no PolyBlep.
        return (4 * std::abs(phase - 0.5) - 1) * Envelope(t, seconds, 0.006, 0.1, 0.75, tail);
      });
    case Instrument::Bell:
      return Render(seconds + tail, [&](double t) {
        // A glockenspiel-like bar: a strong, quickly fading overtone over
        // the fundamental; the brightness falls with height so high notes
        // stay below the top of the band.
        const double index = std::min(1.6, 1000 / hz) * std::exp(-t / 0.2);
        // The modulator runs at twice the note, so the overtones stay whole multiples of it. The
        // starting index is 1.6 up to 625 Hz and falls to 0.5 at 2000 Hz.
        const double mod = std::sin(2 * M_PI * hz * 2 * t) * index;
        const double env = std::min(1.0, t / 0.002) * std::exp(-t / (0.35 + seconds * 0.5));
        return std::sin(2 * M_PI * hz * t + mod) * env;
      });
    case Instrument::Pluck: {
      // A plucked string: a burst of noise circulating through a damped
      // delay. The two-tap filter adds `rho` of a sample to the loop and an
      // all-pass makes up the rest of the fraction, so the pitch is true;
      // high strings get a lighter filter so they ring a little longer.
      const double period = kRate / hz;
      const double rho = std::clamp(250 / hz, 0.12, 0.5);
      // At 441 Hz the period is 50 samples: rho is 0.5, n is 49, and the all-pass supplies the
      // remaining 0.5 with c = 1/3. Holding back 0.1 here keeps that fraction from getting close
      // to zero.
      const size_t n = std::max<size_t>(2, size_t(period - rho - 0.1));
      const double frac = std::max(0.1, period - rho - double(n));
      const double c = (1 - frac) / (1 + frac);
      std::vector<double> line(n);
      double mean = 0;
      for (double& v : line) mean += (v = rng.Signed()) / double(n);
      for (double& v : line) v -= mean;  // a steady offset would never die away
      size_t at = 0;
      double previous = 0, apIn = 0, apOut = 0, tone = 0;
      return Render(seconds + tail, [&](double t) {
        // This slot holds the value written n samples ago; its damped successor goes back into the
        // same slot below.
        const double out = line[at];
        const double average = (1 - rho) * out + rho * previous;
        previous = out;
        // Uses the all-pass input and output of the previous sample, so apIn may be replaced only
        // afterwards.
        apOut = c * average + apIn - c * apOut;
        apIn = average;
        line[at] = apOut * 0.996;
        at = (at + 1) % n;
        // Softens only what is heard; the circulating signal is left alone, so the decay does not
        // change.
        tone += 0.5 * (out - tone);
        const double release = t > seconds ? std::max(0.0, 1 - (t - seconds) / tail) : 1;
        return tone * release;
      });
    }
  }
  return {};
}

Samples Bass(double hz, double seconds) {
  double phase = 0;
  OnePole lp1, lp2;
  return Render(seconds + 0.03, [&](double t) {
    const double dt = hz / kRate;
    phase += dt;
    phase -= std::floor(phase);
    // The cutoff falls from 1360 Hz towards 260 Hz, a bright attack that soon darkens. Two filters
    // in series make the slope twice as steep.
    const double cutoff = 260 + 1100 * std::exp(-t / 0.06);
    lp1.LowPass(cutoff);
    lp2.LowPass(cutoff);
    const double x = 0.6 * Saw(phase, dt) + 0.4 * std::sin(2 * M_PI * phase);
    return lp2.Low(lp1.Low(x)) * 1.6 * Envelope(t, seconds, 0.003, 0.12, 0.7, 0.03);
  });
}

Samples Slide(double fromHz, double toHz, double seconds) {
  double phase = 0;
  return Render(seconds, [&](double t) {
    const double x = t / seconds;
    // Equal times cover equal musical intervals: halfway from 400 to 1600 Hz is 800, before the
    // slight vibrato. Both ends must be above zero.
    const double hz = fromHz * std::pow(toHz / fromHz, x) * (1 + 0.02 * std::sin(2 * M_PI * 7 * t));
    phase += hz / kRate;
    const double env = std::min(1.0, t / 0.02) * std::min(1.0, (seconds - t) / 0.05);
    return (std::sin(2 * M_PI * phase) + 0.15 * std::sin(4 * M_PI * phase)) * env;
  });
}

Samples Buzz(double hz, double seconds) {
  double a = 0, b = 0;
  OnePole lp;
  lp.LowPass(1800);
  return Render(seconds, [&](double t) {
    a += hz / kRate;
    // The second pulse is 1.2 percent sharp, so the two drift in and out of step: at 100 Hz they
    // beat about 1.2 times a second.
    b += hz * 1.012 / kRate;
    a -= std::floor(a);
    b -= std::floor(b);
    const double env = std::min(1.0, t / 0.005) * std::min(1.0, (seconds - t) / 0.02);
    return lp.Low(Pulse(a, hz / kRate, 0.5) + Pulse(b, hz / kRate, 0.5)) * 0.5 * env;
  });
}

Samples Boing(double hz, double seconds) {
  double phase = 0;
  return Render(seconds, [&](double t) {
    // A 14 Hz wobble dies away quickly while the pitch climbs to one and a half times hz by the
    // end.
    const double f = hz * (1 + 0.6 * std::exp(-t / 0.08) * std::sin(2 * M_PI * 14 * t)) *
                     (1 + 0.5 * t / seconds);
    phase += f / kRate;
    return std::sin(2 * M_PI * phase) * std::exp(-t / (seconds * 0.45)) * std::min(1.0, t / 0.003);
  });
}

std::vector<uint8_t> Pcm8(const Samples& s, double peak) {
  double most = 0, power = 0;
  for (float v : s) {
    most = std::max(most, double(std::abs(v)));
    power += double(v) * v;
  }
  // Also catches an empty buffer, and so keeps the divisions below from dividing by zero.
  if (most == 0) return std::vector<uint8_t>(s.size(), 128);
  const double rms = std::sqrt(power / double(s.size()));
  // Sounds whose loudest moment is a short click would come out faint:
  // lift them by up to 6 dB and let a soft limiter round off the click.
  const double limit = peak * 127, knee = 0.75 * limit;
  double gain = limit / most;
  // With a limit of 127 and a highest sample of 1, the plain gain is 127. An rms of 0.05 asks for
  // 381 and is held to 254, an rms of 0.1 gives 190.5, and from 0.15 up nothing is added.
  gain = std::max(gain, std::min(2 * gain, 0.15 * limit / rms));
  const size_t fade = std::min(s.size(), size_t(SampleCount(0.006)));
  std::vector<uint8_t> out(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    double v = s[i] * gain;
    const double a = std::abs(v);
    // Below the knee samples pass unchanged; above it they bend smoothly towards the limit without
    // passing it.
    if (a > knee)
      v = std::copysign(knee + (limit - knee) * std::tanh((a - knee) / (limit - knee)), v);
    const size_t left = s.size() - i;
    // The last sample is multiplied by 0, so the sound ends exactly on 128.
    if (left <= fade) v *= double(left - 1) / double(fade);
    out[i] = uint8_t(std::clamp(std::lround(128 + v), 0L, 255L));
  }
  return out;
}

}  // namespace demogen
