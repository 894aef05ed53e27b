/*
 * Turns kana into speech samples and a list of mouth changes timed against them. Read splits the
 * text into morae grouped in phrases, MakePlan turns these into stretches of steady sound with
 * pitch and length, and Render runs a source and noise through filters that glide from one stretch
 * to the next. Speak joins the three and, when a duration is asked for, plans ahead to find the
 * tempo that meets it. Text that can't be read ends in std::invalid_argument before any sound is
 * made.
 */
#include "Voice.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

namespace demogen {

namespace {

enum class Cons : uint8_t { None, K, G, S, Sh, Z, J, T, D, Ch, Ts, N, H, F, B, P, M, Y, R, W, V };

// Hiragana U+3041 to U+3094 in romaji; "x" marks the small kana.
constexpr std::array<const char*, 84> kKana = {
    "xa",  "a",  "xi", "i",  "xu",  "u",  "xe",   "e",   "xo",  "o",  "ka",  "ga", "ki",  "gi",
    "ku",  "gu", "ke", "ge", "ko",  "go", "sa",   "za",  "shi", "ji", "su",  "zu", "se",  "ze",
    "so",  "zo", "ta", "da", "chi", "ji", "xtsu", "tsu", "zu",  "te", "de",  "to", "do",  "na",
    "ni",  "nu", "ne", "no", "ha",  "ba", "pa",   "hi",  "bi",  "pi", "fu",  "bu", "pu",  "he",
    "be",  "pe", "ho", "bo", "po",  "ma", "mi",   "mu",  "me",  "mo", "xya", "ya", "xyu", "yu",
    "xyo", "yo", "ra", "ri", "ru",  "re", "ro",   "xwa", "wa",  "wi", "we",  "o",  "n",   "vu"};

enum class Tune { Plain, Exclaim, Question, Trail, Sing, Wavy };

struct Mora {
  Cons c = Cons::None;
  char v = 'a';  // a i u e o; N the syllabic n; Q a held stop; _ a pause
  // Set by a small ya, yu or yo; it adds a short i-like glide between consonant and vowel.
  bool palatal = false;
  // In multiples of the mora length that MakePlan is given, not in seconds.
  double length = 1;
  int phrase = 0;
};

struct Reading {
  std::vector<Mora> morae;
  // The last entry belongs to the phrase still open, so the list is never empty and may end with a
  // phrase that no mora uses.
  std::vector<Tune> tunes;  // per phrase
};

std::vector<char32_t> CodePoints(const std::string& s) {
  std::vector<char32_t> out;
  for (size_t i = 0; i < s.size();) {
    const auto b = uint8_t(s[i]);
    // The lead byte gives the sequence length; 0 marks a byte that can't start a character.
    const int n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + size_t(n) > s.size()) throw std::invalid_argument("text is not UTF-8");
    // The shift leaves the lead byte's payload bits: for three bytes 0x7F >> 3 is 0x0F, so E3 81
    // 82 becomes U+3042.
    char32_t c = n == 1 ? b : b & (0x7F >> n);
    for (int k = 1; k < n; ++k) c = (c << 6) | (uint8_t(s[i + size_t(k)]) & 0x3F);
    out.push_back(c);
    i += size_t(n);
  }
  return out;
}

Mora FromRomaji(const std::string& r) {
  static const std::pair<const char*, Cons> kCons[] = {
      {"sh", Cons::Sh}, {"ch", Cons::Ch}, {"ts", Cons::Ts}, {"k", Cons::K}, {"g", Cons::G},
      {"s", Cons::S},   {"z", Cons::Z},   {"j", Cons::J},   {"t", Cons::T}, {"d", Cons::D},
      {"n", Cons::N},   {"h", Cons::H},   {"f", Cons::F},   {"b", Cons::B}, {"p", Cons::P},
      {"m", Cons::M},   {"y", Cons::Y},   {"r", Cons::R},   {"w", Cons::W}, {"v", Cons::V}};
  Mora m;
  // The syllabic n has to be caught here, because below the last letter is taken as the vowel and
  // the rest as the consonant: "shi" gives "sh" and 'i'. A lone vowel leaves an empty head that
  // matches no entry, so the consonant stays None.
  if (r == "n") {
    m.v = 'N';
    return m;
  }
  m.v = r.back();
  const std::string head = r.substr(0, r.size() - 1);
  for (const auto& [name, c] : kCons) {
    if (head == name) m.c = c;
  }
  return m;
}

std::string Describe(char32_t c) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "U+%04X", unsigned(c));
  return buf;
}

Reading Read(const std::string& text) {
  Reading r;
  r.tunes.push_back(Tune::Plain);
  bool phraseHasMorae = false;
  bool pauseNext = false;
  auto endPhrase = [&](Tune t) {
    if (!phraseHasMorae) {
      // A second mark ("！？") or a mark after a pause colours the phrase before.
      Tune& before = r.tunes[r.tunes.size() >= 2 ? r.tunes.size() - 2 : 0];
      // Only a Plain phrase is recoloured, so in "！？" the exclamation wins. A mark before the
      // first kana has no phrase to colour and is dropped.
      if (r.tunes.size() >= 2 && before == Tune::Plain) before = t;
      return;
    }
    r.tunes.back() = t;
    r.tunes.push_back(Tune::Plain);
    phraseHasMorae = false;
    // The pause after a marked phrase is only noted here and added when another kana follows, so
    // text never ends with it. An explicit pause clears the note, which keeps the two from adding
    // up.
    pauseNext = t != Tune::Plain;
  };
  auto pause = [&](double length) {
    endPhrase(Tune::Plain);
    Mora p;
    p.v = '_';
    p.length = length;
    p.phrase = int(r.tunes.size()) - 1;
    r.morae.push_back(p);
    pauseNext = false;
  };
  // Null at the start of a phrase, so a small kana or a length mark can't change a mora on the far
  // side of a pause. The pointer holds only until the next push_back.
  auto previous = [&]() -> Mora* {
    return phraseHasMorae && !r.morae.empty() ? &r.morae.back() : nullptr;
  };
  for (char32_t c : CodePoints(text)) {
    if (c >= 0x30A1 && c <= 0x30F4) c -= 0x60;  // katakana read as hiragana
    if (c >= 0x3041 && c <= 0x3094) {
      // The table is indexed by distance from U+3041: か is U+304B, entry 10, "ka".
      const std::string rom = kKana[c - 0x3041];
      Mora* prev = previous();
      if (rom[0] == 'x' && rom != "xtsu" && prev && prev->v != 'Q' && prev->v != 'N') {
        const char v = rom.back();
        // A small kana changes the mora before it instead of adding one. き + ゃ becomes a palatal k
        // with vowel a; し + ゃ only swaps its vowel, since sh needs no extra glide; ふ + ぁ gives
        // "fa" and う + ぃ gives "wi". With no mora to join, the small kana is read at full size
        // further down.
        if (rom.size() == 3 && rom[1] == 'y') {
          if (prev->c != Cons::Sh && prev->c != Cons::J && prev->c != Cons::Ch) {
            prev->palatal = true;
          }
        } else if (prev->c == Cons::None && prev->v == 'u') {
          prev->c = Cons::W;
        }
        prev->v = v;
        continue;
      }
      if (pauseNext) pause(0.6);
      Mora m = rom == "xtsu" ? Mora{Cons::None, 'Q', false, 0.7, 0}
                             : FromRomaji(rom[0] == 'x' ? rom.substr(1) : rom);
      m.phrase = int(r.tunes.size()) - 1;
      r.morae.push_back(m);
      phraseHasMorae = true;
    } else if (c == 0x30FC) {  // ー
      if (Mora* p = previous()) p->length += 0.8;
    } else if (c == 0xFF5E || c == 0x301C) {  // ～
      if (Mora* p = previous()) p->length += 1.0;
      endPhrase(Tune::Wavy);
    } else if (c == 0xFF01 || c == '!') {
      endPhrase(Tune::Exclaim);
    } else if (c == 0xFF1F || c == '?') {
      endPhrase(Tune::Question);
    } else if (c == 0x2026) {
      endPhrase(Tune::Trail);
    } else if (c == 0x266A) {
      endPhrase(Tune::Sing);
    } else if (c == 0x3001) {
      pause(0.8);
    } else if (c == 0x3002) {
      pause(1.0);
    } else if (c == 0x30FB || c == ' ' || c == 0x3000) {
      pause(0.4);
    } else {
      throw std::invalid_argument("cannot read " + Describe(c) + " aloud; give a kana reading");
    }
  }
  while (!r.morae.empty() && r.morae.back().v == '_') r.morae.pop_back();
  // Text of marks and pauses alone gets this far without a mora. Speak divides by the planned
  // length, so at least one must remain.
  if (r.morae.empty()) throw std::invalid_argument("nothing to read");
  return r;
}

using Formants = std::array<double, 3>;

Formants VowelFormants(char v) {
  switch (v) {
    // The first three resonances in Hz for an adult voice; Render scales them by the voice's
    // Formant.
    case 'a':
      return {800, 1250, 2800};
    case 'i':
      return {300, 2300, 3000};
    case 'u':
      return {350, 1350, 2400};
    case 'e':
      return {500, 1950, 2700};
    case 'o':
      return {480, 850, 2700};
    default:
      return {260, 1400, 2600};  // the nasal hum
  }
}

Mouth VowelMouth(char v) {
  switch (v) {
    case 'a':
    case 'e':
      return Mouth::Wide;
    case 'o':
    case 'u':
      return Mouth::Round;
    case 'i':
      return Mouth::Small;
    default:
      return Mouth::Closed;
  }
}

// One stretch of steady sound; the renderer glides between stretches.
struct Seg {
  double dur = 0;
  // Levels of the voiced source, of breath noise sent through the resonators, and of friction
  // noise that bypasses them. All three at 0 make a silence.
  double voice = 0, asp = 0, fric = 0;
  double fricHz = 4000, fricQ = 1.5;
  Formants f{};
  // Pitch in Hz at the start and the end. Left at 0, as in pauses, it makes Render hold the pitch
  // it had.
  double p0 = 0, p1 = 0;
  double vib = 0;
  Mouth mouth = Mouth::Closed;
};

// The consonant part of a mora, in stretches before the vowel.
std::vector<Seg> ConsonantSegs(const Mora& m, const Formants& vowel, double scale) {
  std::vector<Seg> out;
  // Rows with no friction may pass 0 for hz, because Render sets the friction filter only when
  // fric is above 0.
  auto add = [&](double ms, double voice, double asp, double fric, double hz, double q, Formants f,
                 Mouth mouth) {
    Seg s;
    s.dur = ms / 1000 * scale;
    s.voice = voice;
    s.asp = asp;
    s.fric = fric;
    s.fricHz = hz;
    s.fricQ = q;
    s.f = f;
    s.mouth = mouth;
    out.push_back(s);
  };
  // Before i, e or a palatal glide the bursts of k and g are higher: "ki" bursts at 3000 Hz, "ka"
  // at 1800.
  const bool front = m.v == 'i' || m.v == 'e' || m.palatal;
  const Formants nasal{260, 1200, 2500};
  switch (m.c) {
    // An unvoiced stop is a silent closure, a burst of noise and a breath, here 28 + 10 + 14 = 52
    // ms before scaling. The voiced stops hum quietly through the closure instead.
    case Cons::K:
      add(28, 0, 0, 0, 0, 1, vowel, Mouth::Small);
      add(10, 0, 0, 0.7, front ? 3000 : 1800, 2, vowel, Mouth::Small);
      add(14, 0, 0.35, 0, 0, 1, vowel, Mouth::Small);
      break;
    case Cons::G:
      add(18, 0.12, 0, 0, 0, 1, {220, 1200, 2400}, Mouth::Small);
      add(8, 0.2, 0, 0.35, front ? 2800 : 1700, 2, vowel, Mouth::Small);
      break;
    case Cons::T:
      add(26, 0, 0, 0, 0, 1, vowel, Mouth::Small);
      add(8, 0, 0, 0.8, 4200, 1.5, vowel, Mouth::Small);
      add(10, 0, 0.3, 0, 0, 1, vowel, Mouth::Small);
      break;
    case Cons::D:
      add(16, 0.12, 0, 0, 0, 1, {220, 1500, 2500}, Mouth::Small);
      add(6, 0.2, 0, 0.4, 3800, 1.5, vowel, Mouth::Small);
      break;
    case Cons::P:
      add(28, 0, 0, 0, 0, 1, vowel, Mouth::Closed);
      add(8, 0, 0, 0.5, 900, 0.8, vowel, Mouth::Small);
      add(10, 0, 0.3, 0, 0, 1, vowel, Mouth::Small);
      break;
    case Cons::B:
      add(18, 0.15, 0, 0, 0, 1, {220, 900, 2300}, Mouth::Closed);
      add(6, 0.25, 0, 0.25, 800, 0.8, vowel, Mouth::Small);
      break;
    case Cons::S:
      add(70, 0, 0, 0.55, 6000, 2, vowel, Mouth::Small);
      break;
    case Cons::Sh:
      add(72, 0, 0, 0.6, 3200, 2, vowel, Mouth::Small);
      break;
    case Cons::Z:
      add(48, 0.3, 0, 0.35, 5600, 2, {250, 1600, 2600}, Mouth::Small);
      break;
    case Cons::J:
      add(10, 0.1, 0, 0, 0, 1, vowel, Mouth::Small);
      add(46, 0.3, 0, 0.4, 3000, 2, {250, 2000, 2800}, Mouth::Small);
      break;
    case Cons::Ch:
      add(24, 0, 0, 0, 0, 1, vowel, Mouth::Small);
      add(50, 0, 0, 0.6, 3400, 2, vowel, Mouth::Small);
      break;
    case Cons::Ts:
      add(24, 0, 0, 0, 0, 1, vowel, Mouth::Small);
      add(46, 0, 0, 0.55, 5800, 2, vowel, Mouth::Small);
      break;
    case Cons::H:
      add(44, 0, 0.5, front ? 0.3 : 0, 3500, 1.5, vowel, Mouth::Small);
      break;
    case Cons::F:
      add(40, 0, 0.2, 0.35, 1500, 0.7, vowel, Mouth::Small);
      break;
    case Cons::V:
      add(40, 0.35, 0, 0.25, 1500, 0.7, {250, 1200, 2400}, Mouth::Small);
      break;
    case Cons::M:
      add(46, 0.45, 0, 0, 0, 1, nasal, Mouth::Closed);
      break;
    case Cons::N:
      add(40, 0.45, 0, 0, 0, 1, {260, 1600, 2600}, Mouth::Small);
      break;
    case Cons::Y:
      add(36, 0.8, 0, 0, 0, 1, VowelFormants('i'), Mouth::Small);
      break;
    case Cons::W:
      add(36, 0.8, 0, 0, 0, 1, {320, 750, 2300}, Mouth::Round);
      break;
    case Cons::R:
      add(14, 0.45, 0, 0, 0, 1, {330, 1350, 2300}, Mouth::Small);
      break;
    case Cons::None:
      break;
  }
  if (m.palatal && m.c != Cons::Y) add(26, 0.8, 0, 0, 0, 1, VowelFormants('i'), Mouth::Small);
  return out;
}

// Over a phrase, x from 0 to 1, the pitch factor climbs from 1.0 to 1.15 at a quarter of the way
// and then sinks to 0.9. Both halves give 1.15 at 0.25, so there is no jump.
double PhraseContour(double x) {
  return x < 0.25 ? 1.0 + 0.6 * x : 1.15 - 0.25 * (x - 0.25) / 0.75;
}

// Rounds to the nearest semitone, counted from MIDI note 69 at 440 Hz: 450 Hz becomes 440. The
// logarithm needs hz above 0.
double Quantised(double hz) {
  return Hz(std::round(69 + 12 * std::log2(hz / 440)));
}

struct Plan {
  std::vector<Seg> segs;
  double Seconds() const {
    double t = 0;
    for (const Seg& s : segs) t += s.dur;
    return t;
  }
};

Plan MakePlan(const Reading& r, const Voice& voice, const Delivery& how, double moraSeconds,
              Rng& rng) {
  Plan plan;
  // Consonants shrink along with a faster tempo, but not below 0.45 of their length, and a slower
  // tempo doesn't stretch them.
  const double consScale = std::clamp(moraSeconds / (0.118 / voice.Speed), 0.45, 1.0);
  const double base = voice.Pitch * how.pitch;
  // Syllables per phrase, for the intonation.
  std::vector<int> count(r.tunes.size(), 0), index(r.morae.size(), 0);
  for (size_t i = 0; i < r.morae.size(); ++i) {
    if (r.morae[i].v != '_') index[i] = count[size_t(r.morae[i].phrase)]++;
  }
  int sung = 0;
  for (size_t i = 0; i < r.morae.size(); ++i) {
    const Mora& m = r.morae[i];
    const Tune tune = r.tunes[size_t(m.phrase)];
    const int n = count[size_t(m.phrase)];
    // A pause keeps index 0, which would pass for the last syllable of a one-syllable phrase, so
    // it is ruled out by name.
    const bool last = index[i] == n - 1 && m.v != '_';
    double length = m.length;
    if (last && how.notes.empty()) {
      length *= tune == Tune::Trail   ? 1.8
                : tune == Tune::Sing  ? 2.2
                : tune == Tune::Plain ? 1.2
                                      : 1.35;
    }
    const double dur = moraSeconds * length;
    if (m.v == '_' || m.v == 'Q') {
      Seg s;
      s.dur = dur;
      plan.segs.push_back(s);
      continue;
    }
    // Pitch at the start and end of the vowel.
    double p0, p1, vib = voice.Vibrato * 0.3;
    if (!how.notes.empty()) {
      // Each sounding mora takes the next note, the syllabic n included; held stops and pauses
      // take none. Morae beyond the end of the list repeat the last note.
      p0 = p1 = how.notes[std::min(size_t(sung), how.notes.size() - 1)];
      vib = voice.Vibrato;
    } else {
      const double x = n > 1 ? double(index[i]) / (n - 1) : 1.0;
      double c = PhraseContour(x) * (1 + 0.03 * rng.Signed());
      if (tune == Tune::Exclaim) c *= 1.1;
      p0 = p1 = base * c;
      // The last mora carries the tune. With a base of 300 Hz a question glides from 300 to 450,
      // an exclamation from 396 down to 294.
      if (last) {
        switch (tune) {
          case Tune::Exclaim:
            p0 = base * 1.32;
            p1 = base * 0.98;
            break;
          case Tune::Question:
            p0 = base;
            p1 = base * 1.5;
            break;
          case Tune::Trail:
            p1 = p0 * 0.78;
            break;
          case Tune::Sing:
            p0 = p1 = base * 1.26;
            vib = std::max(0.03, voice.Vibrato * 1.5);
            break;
          case Tune::Wavy:
            vib = 0.07;
            break;
          case Tune::Plain:
            p1 = p0 * 0.94;
            break;
        }
      }
    }
    ++sung;
    if (voice.timbre == Timbre::Robot) {
      p0 = Quantised(p0);
      p1 = Quantised(p1);
      vib = 0;
    }
    const Formants vf = VowelFormants(m.v);
    std::vector<Seg> cons = ConsonantSegs(m, vf, consScale);
    double consDur = 0;
    for (const Seg& s : cons) consDur += s.dur;
    // Consonants may fill at most 60% of the mora, so the vowel can still be heard. "kya" in 118
    // ms wants 52 + 26 = 78 ms, is squeezed to 70.8 and leaves 47.2 for the vowel.
    const double squeeze = consDur > dur * 0.6 ? dur * 0.6 / consDur : 1.0;
    for (Seg& s : cons) {
      s.dur *= squeeze;
      s.p0 = s.p1 = p0;
      plan.segs.push_back(s);
    }
    Seg v;
    // The vowel takes whatever the consonant leaves, so the mora lasts exactly `dur`.
    v.dur = dur - consDur * squeeze;
    v.voice = m.v == 'N' ? 0.5 : 1.0;
    v.f = vf;
    v.p0 = p0;
    v.p1 = p1;
    v.vib = vib;
    v.mouth = VowelMouth(m.v);
    plan.segs.push_back(v);
  }
  return plan;
}

// A two-pole resonance. Set changes only the coefficients and keeps the last two outputs, so it
// can be retuned in the middle of a sound without a restart.
class Resonator {
 public:
  void Set(double hz, double bandwidth) {
    const double r = std::exp(-M_PI * bandwidth / kRate);
    c_ = -r * r;
    b_ = 2 * r * std::cos(2 * M_PI * std::min(hz, kRate * 0.45) / kRate);
    // Makes the gain at 0 Hz exactly 1, so resonators run in series don't change the level of the
    // lowest frequencies.
    a_ = 1 - b_ - c_;
  }
  double Run(double x) {
    const double y = a_ * x + b_ * y1_ + c_ * y2_;
    y2_ = y1_;
    y1_ = y;
    return y;
  }

 private:
  double a_ = 1, b_ = 0, c_ = 0, y1_ = 0, y2_ = 0;
};

double Source(Timbre t, double phase, double dt) {
  switch (t) {
    case Timbre::Robot:
      return 0.6 * Pulse(phase, dt, 0.5);
    case Timbre::Squeak:
      return 0.7 * Pulse(phase, dt, 0.3);
    default:
      return Saw(phase, dt);
  }
}

Speech Render(const Plan& plan, const Voice& voice, Rng& rng) {
  Speech out;
  std::array<Resonator, 3> res;
  const std::array<double, 3> bandwidth{80, 100, 150};
  BandPass fricFilter;
  fricFilter.Set(4000, 1.5);
  OnePole tilt, dcBlock;
  tilt.LowPass(voice.timbre == Timbre::Soft ? 1200 : voice.timbre == Timbre::Bright ? 3000 : 5000);
  dcBlock.LowPass(70);
  // Shares of the remaining distance covered per sample, for time constants of 4, 12 and 18 ms.
  // Levels move fastest so that bursts stay crisp, while resonances and pitch glide.
  const double smoothAmp = 1 - std::exp(-1.0 / (0.004 * kRate));
  const double smoothFormant = 1 - std::exp(-1.0 / (0.012 * kRate));
  const double smoothPitch = 1 - std::exp(-1.0 / (0.018 * kRate));
  double voiceAmp = 0, aspAmp = 0, fricAmp = 0, pitch = plan.segs.empty() ? 200 : plan.segs[0].p0;
  Formants f = plan.segs.empty() ? Formants{} : plan.segs[0].f;
  double phase = 0, t = 0, lips = 0;
  // Sound leaving the lips: the first difference, which lifts the highs and
  // takes away any steady offset.
  auto radiate = [&lips](double y) {
    const double out = y - lips;
    lips = y;
    return out;
  };
  Mouth shown = Mouth::Closed;
  int sample = 0;
  for (const Seg& s : plan.segs) {
    if (s.mouth != shown) {
      out.mouth.push_back({t, s.mouth});
      shown = s.mouth;
    }
    const int n = SampleCount(s.dur);
    if (s.fric > 0) fricFilter.Set(s.fricHz, s.fricQ);
    const bool silent = s.voice == 0 && s.asp == 0 && s.fric == 0;
    for (int i = 0; i < n; ++i, ++sample) {
      const double x = n > 1 ? double(i) / (n - 1) : 0;
      const double target = s.p0 + (s.p1 - s.p0) * x;
      if (target > 0) pitch += smoothPitch * (target - pitch);
      voiceAmp += smoothAmp * (s.voice - voiceAmp);
      aspAmp += smoothAmp * (s.asp - aspAmp);
      fricAmp += smoothAmp * (s.fric - fricAmp);
      // Silent stretches hold the resonances where they were; a pause has all its formants at 0
      // and would otherwise drag them down.
      if (!silent) {
        for (int k = 0; k < 3; ++k) f[k] += smoothFormant * (s.f[k] - f[k]);
      }
      // Retuning every 16 samples, about 0.7 ms, saves work. The counter runs on across stretches,
      // and sample 0 sets the resonators before their first use.
      if (sample % 16 == 0) {
        for (int k = 0; k < 3; ++k) {
          res[size_t(k)].Set(std::min(f[size_t(k)] * voice.Formant, 4800.0), bandwidth[size_t(k)]);
        }
      }
      const double vibrato = 1 + s.vib * std::sin(2 * M_PI * 5.6 * (t + i / double(kRate)));
      const double dt = pitch * vibrato / kRate;
      phase += dt;
      phase -= std::floor(phase);
      // One draw per sample, used or not, so the generator's progress depends only on the length
      // of the sound.
      const double noise = rng.Signed();
      double x0 = tilt.Low(Source(voice.timbre, phase, dt)) * voiceAmp + noise * aspAmp * 0.5;
      if (voice.timbre == Timbre::Soft) x0 += noise * voiceAmp * 0.06;
      double y = x0;
      for (auto& r : res) y = r.Run(y);
      y = radiate(y) * 2.5 + fricFilter.Run(noise) * fricAmp * 0.6;
      out.samples.push_back(float(dcBlock.High(y)));
    }
    // Counts the samples written rather than adding s.dur, so rounding can't let the mouth drift
    // away from the sound.
    t += n / double(kRate);
  }
  // Let the last sound ring out briefly.
  for (int i = 0; i < SampleCount(0.03); ++i) {
    // The resonators get no more input here and ring out under a 30 ms linear fade.
    const double fade = 1 - i / (0.03 * kRate);
    double y = 0;
    for (auto& r : res) y = r.Run(y);
    out.samples.push_back(float(dcBlock.High(radiate(y) * 2.5) * fade));
  }
  if (shown != Mouth::Closed) out.mouth.push_back({t, Mouth::Closed});
  double most = 0;
  for (float v : out.samples) most = std::max(most, double(std::abs(v)));
  // Scales the loudest sample to 1. Pure silence, such as a lone held stop, is left alone to avoid
  // dividing by 0.
  if (most > 0) {
    for (float& v : out.samples) v = float(v / most);
  }
  return out;
}

}  // namespace

Speech Speak(const std::string& kana, const Voice& voice, const Delivery& how, Rng& rng) {
  const Reading r = Read(kana);
  double mora = 0.118 / voice.Speed;
  if (how.seconds > 0) {
    // Planning draws random numbers for pitch only, never for length, so a throwaway generator
    // measures correctly and the caller's generator isn't advanced by the trial plans.
    Rng probe(0);
    const double natural = MakePlan(r, voice, how, mora, probe).Seconds();
    // Text that would take 1.2 s but is given 0.6 has its mora halved, from 0.118 s to 0.059 at
    // Speed 1.
    mora *= how.seconds / natural;
    // Consonants keep more of their length than vowels when squeezed, so
    // the first estimate runs long; one correction is enough.
    const double second = MakePlan(r, voice, how, mora, probe).Seconds();
    mora *= how.seconds / second;
  }
  return Render(MakePlan(r, voice, how, mora, rng), voice, rng);
}

}  // namespace demogen
