// The members' voices: kana read aloud by a small formant synthesiser, with
// the mouth shapes that go with each syllable.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "Figure.h"
#include "PairSource.h"
#include "Random.h"
#include "Synth.h"

namespace demogen {

// How a text is delivered. Spoken by default, with the intonation its
// punctuation asks for; with `notes`, sung one note per syllable (the last
// note holds for the rest); with `seconds`, squeezed or stretched to last
// that long.
struct Delivery {
  std::vector<double> notes;  // Hz
  double seconds = 0;
  double pitch = 1;  // relative to the voice's own pitch, for spoken text
};

inline Delivery Spoken(double pitch) {
  Delivery d;
  d.pitch = pitch;
  return d;
}

inline Delivery Sung(std::vector<double> notes, double seconds) {
  Delivery d;
  d.notes = std::move(notes);
  d.seconds = seconds;
  return d;
}

struct Speech {
  Samples samples;
  std::vector<std::pair<double, Mouth>> mouth;  // from the start, in seconds
  double Seconds() const { return double(samples.size()) / kRate; }
};

// Throws std::invalid_argument naming a character it cannot read (only
// kana, the long-vowel mark and ！？、。…♪～・ and spaces are read).
Speech Speak(const std::string& kana, const Voice& voice, const Delivery& how, Rng& rng);

}  // namespace demogen
