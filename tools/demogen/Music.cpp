/*
 * Turns a pair's drum patterns and note lists into samples by placing synthesised sounds on a time
 * line. The backing bar and the game-over tune take their step from the pair's tempo, while a
 * phrase is told its spacing. Degrees become pitches through the pair's key, shifted by whole
 * octaves.
 */
#include "Music.h"

namespace demogen {

// At tempo 120 a beat lasts 0.5 s, so a step is 0.125 s.
double StepSeconds(const PairSource& pair) {
  return 60.0 / pair.Tempo / 4;
}

namespace {

void AddLine(Mix& mix, const PairSource& pair, const std::vector<MelodyNote>& line, int octave,
             bool bass, double gain, Instrument lead, Rng& rng) {
  const double step = StepSeconds(pair);
  double t = 0;
  for (const MelodyNote& n : line) {
    if (!n.Rest) {
      const double hz = Hz(pair.key.Note(n.Degree) + 12 * octave);
      // The note is asked for 92 percent of its slot, which leaves a small gap before the next
      // one.
      const double len = n.Steps * step * 0.92;
      mix.Add(t, bass ? Bass(hz, len) : Note(lead, hz, len, rng), gain);
    }
    // Rests move the time on too, so later notes keep their place.
    t += n.Steps * step;
  }
}

}  // namespace

Samples Backing(const PairSource& pair) {
  Rng rng(0xD2u + uint64_t(pair.Tempo));
  Mix mix;
  const double step = StepSeconds(pair);
  const Samples kick = Kick();
  for (int i = 0; i < 16; ++i) {
    const double t = i * step;
    if (pair.Kick[size_t(i)] != '.') mix.Add(t, kick, pair.Kick[size_t(i)] == 'o' ? 1.0 : 0.85);
    if (pair.Snare[size_t(i)] != '.') {
      mix.Add(t, pair.Snare[size_t(i)] == 'o' ? Clap(rng) : Snare(rng), 0.55);
    }
    if (pair.Hat[size_t(i)] != '.') {
      mix.Add(t, Hat(rng, pair.Hat[size_t(i)] == 'o'), i % 4 == 0 ? 0.3 : 0.22);
    }
  }
  AddLine(mix, pair, pair.Bass, -2, true, 0.5, Instrument::Square, rng);
  mix.Extend(16 * step);
  return mix.Data();
}

Samples GameOverJingle(const PairSource& pair) {
  Rng rng(0x90u + uint64_t(pair.Tempo));
  Mix mix;
  AddLine(mix, pair, pair.Jingle, 0, false, 0.55, pair.JingleLead, rng);
  AddLine(mix, pair, pair.JingleBass, -2, true, 0.45, Instrument::Square, rng);
  return mix.Data();
}

Samples Phrase(const PairSource& pair, Instrument inst, const std::vector<int>& degrees,
               double step, int octave, double hold, Rng& rng) {
  Mix mix;
  for (size_t i = 0; i < degrees.size(); ++i) {
    // Only the last note takes its length from `hold`; the others fill 90 percent of a step.
    const double len = i + 1 == degrees.size() ? hold : step * 0.9;
    mix.Add(i * step, Note(inst, Hz(pair.key.Note(degrees[i]) + 12 * octave), len, rng));
  }
  return mix.Data();
}

}  // namespace demogen
