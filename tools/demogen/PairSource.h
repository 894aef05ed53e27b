// The text description of one demo pair (assets/pairs/*.pair): who the two
// members are, how they look and sound, what they say, and the pair's scene
// and music. See assets/pairs/README.md for the format.
#pragma once

#include <array>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/MemberFile.h"
#include "platform/Bitmap.h"

namespace demogen {

// A mistake in a description; what() is "FILE:LINE: reason".
class SourceError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class Ears { None, Bunny, Cat, Bear, Fins };
enum class Extra { None, Ribbon, Antenna, Sprout, Horns, Tuft, Star };
enum class BodyShape { Bean, Bell, Round };
enum class Timbre { Soft, Bright, Robot, Squeak };
enum class Instrument { Square, Triangle, Bell, Pluck };
enum class SceneStyle { Meadow, Night, Beach };
enum class Motif { None, Sun, Moon, Planet, Rainbow, Island };

struct Look {
  Ears ears = Ears::None;
  Extra extra = Extra::None;
  BodyShape body = BodyShape::Bean;
  plat::Color Fur = 0, Belly = 0, Accent = 0, Line = 0, Eyes = 0, Cheek = 0;
};

struct Voice {
  double Pitch = 300;    // speaking pitch in Hz
  double Formant = 1.2;  // vowel resonances relative to an adult voice
  double Speed = 1.0;    // speaking rate relative to the usual
  double Vibrato = 0.02;
  Timbre timbre = Timbre::Bright;
};

// A musical key: the root as a MIDI note and the scale's seven steps.
struct Key {
  int Root = 60;
  std::array<int, 7> Steps{0, 2, 4, 5, 7, 9, 11};
  // Scale degree to MIDI note: 1 is the root, 8 the octave above, 0 the
  // seventh below.
  int Note(int degree) const;
};

// One sung syllable of the pair chant: lyric (kana), sixteenth step, degree.
struct SungNote {
  std::string Lyric;
  int Step = 0;
  int Degree = 1;
};

// One note of a melody or bass line: degree, or rest; length in sixteenths.
struct MelodyNote {
  bool Rest = false;
  int Degree = 1;
  int Steps = 1;
};

// A caption as the balloon shows it, and the kana the voice reads.
struct Saying {
  std::string Caption;
  std::string Reading;
  int Line = 0;
};

struct MemberSource {
  std::string Name;
  Look look;
  Voice voice;
  Instrument lead = Instrument::Square;
  std::vector<plat::Color> Sky;  // backdrop bands, top to bottom
  Motif motif = Motif::None;
  std::vector<SungNote> Chant;
  int ChantLine = 0;
  std::array<Saying, kActionCount> Says;
};

struct PairSource {
  std::string File;  // the description's path, for messages
  SceneStyle scene = SceneStyle::Meadow;
  std::vector<plat::Color> Land;   // ground colours
  std::vector<plat::Color> Decor;  // the scene's accents
  Key key;
  int Tempo = 120;                 // beats per minute of the backing bar
  std::string Kick, Snare, Hat;    // sixteen steps each: x hit, o accent, . rest
  std::vector<MelodyNote> Bass;    // one bar
  std::vector<MelodyNote> Jingle;  // the game-over tune
  std::vector<MelodyNote> JingleBass;
  Instrument JingleLead = Instrument::Square;
  std::array<MemberSource, 2> Members;
};

PairSource ParsePairSource(const std::string& text, const std::string& fileName);

}  // namespace demogen
