/*
 * Turns a member's action into one mixed sound and a timeline of keyframes that fit each other.
 * MakeAction builds a Director and hands it to the function for that action, which speaks and
 * plays through it, hangs its later keyframes on the end times that Say and Tune return, and
 * closes with Finish. Spoken length is known only after the speech is made, so the voice comes
 * before the pictures that follow it. The shared sounds use their own mix and have no timeline.
 */
#include "Actions.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "Music.h"
#include "Voice.h"

namespace demogen {

namespace {

// Writes one action: its sound in a mix, its picture on a timeline.
class Director {
 public:
  // The seed depends only on member, action and tempo, so building the same action again starts
  // from the same random state. The pair is held by reference and must outlive the Director.
  Director(const PairSource& pair, int member, int action)
      : pair_(pair),
        m_(pair.Members[size_t(member)]),
        member_(member),
        action_(action),
        rng_(0xAC7u + 131u * uint64_t(member) + 7u * uint64_t(action) + uint64_t(pair.Tempo)) {}

  Timeline& Tl() { return plan_.timeline; }
  Rng& Random() { return rng_; }
  const MemberSource& Member() const { return m_; }
  const PairSource& Pair() const { return pair_; }
  // Four steps make a beat, so the eight-step roll in Opening lasts two beats and the sixteen
  // steps of PairChant last four.
  double Beat() const { return StepSeconds(pair_) * 4; }

  // The member says its line for this action; returns when it ends.
  double Say(double at, const Delivery& how = {}) {
    // Sayings are indexed by action number, so the list needs an entry for each action that speaks
    // through here.
    const Saying& line = m_.Says[size_t(action_)];
    return SayText(at, line.Reading, how, line.Line);
  }

  // Speaks or sings `kana`, which the description gives at `line`.
  double SayText(double at, const std::string& kana, const Delivery& how, int line) {
    Speech s;
    // The voice code reports unreadable text without knowing where it came from; rethrowing here
    // adds the description's file and line.
    try {
      s = Speak(kana, m_.voice, how, rng_);
    } catch (const std::invalid_argument& e) {
      throw SourceError(pair_.File + ":" + std::to_string(line) + ": " + e.what());
    }
    mix_.Add(at, s.samples);
    Tl().Speak(at, s.mouth);
    return at + s.Seconds();
  }

  void Sound(double at, const Samples& s, double gain) { mix_.Add(at, s, gain); }

  // A short tune in the member's own instrument, an octave up for the left member.
  double Tune(double at, const std::vector<int>& degrees, double step, double hold,
              double gain = 0.45) {
    // Plucked strings stay in the middle: up high they die at once.
    const int octave = member_ == 0 && m_.lead != Instrument::Pluck ? 1 : 0;
    const Samples s = Phrase(pair_, m_.lead, degrees, step, octave, hold, rng_);
    mix_.Add(at, s, gain);
    // The end is the last note's start plus its hold: four notes 0.08 apart, held 0.3, end 0.54
    // after the start. The list must not be empty, because its unsigned size would wrap at minus
    // one.
    return at + step * double(degrees.size() - 1) + hold;
  }

  // Eyes shut for a moment, when they are open.
  void Blink(double at) {
    // Reads the timeline as built so far, so the Smile keyframe has to be set before this call.
    // With another expression showing, the blink is dropped, since it would end by putting a Smile
    // in its place.
    if (Tl().At(at).face.expr != Expr::Smile) return;
    Tl().SetExpr(at, Expr::Blink);
    Tl().SetExpr(at + 0.1, Expr::Smile);
  }

  // Two pictures of one track taking turns every `period` from `from` to `to`.
  template <typename Set, typename T>
  void Alternate(Set set, T a, T b, double from, double to, double period) {
    int i = 0;
    // The margin of 0.02 keeps a last switch from landing on or just before the end, where callers
    // usually set the next picture. From 0 to 0.6 with a period of 0.2 the switches fall at 0, 0.2
    // and 0.4.
    for (double t = from; t < to - 0.02; t += period, ++i) set(t, i % 2 ? b : a);
  }

  void Swing(double from, double to, demogen::Arms a, demogen::Arms b, double period) {
    Alternate([this](double t, demogen::Arms v) { Tl().SetArms(t, v); }, a, b, from, to, period);
  }
  void Flicker(double from, double to, Effect a, Effect b, double period) {
    Alternate([this](double t, Effect v) { Tl().SetEffect(t, v); }, a, b, from, to, period);
  }

  // The action ends at `end` or, when a note still rings then, with its sound.
  ActionPlan Finish(double end, double peak = 0.88) {
    // The sound runs 0.02 past the last keyframe. If the mix is 0.54 long and the caller asks for
    // 0.4, the end moves to 0.52, so no ringing note is cut off.
    end = std::max(end, mix_.Seconds() - 0.02);
    mix_.Extend(end + 0.02);
    plan_.sound = mix_.Data();
    plan_.end = end;
    plan_.peak = peak;
    // The plan is moved out, so this has to be the last call on the Director.
    return std::move(plan_);
  }

 private:
  const PairSource& pair_;
  const MemberSource& m_;
  int member_, action_;
  Rng rng_;
  Mix mix_;
  ActionPlan plan_;
};

// A sung note of the chant, in the member's own range.
double SungHz(const PairSource& pair, const MemberSource& m, int degree) {
  // Shifting by octaves keeps the note's name. The window from 0.8 to 1.6 times the voice's pitch
  // is one octave wide, so a note can be brought into it: for a pitch of 200 it is 160 to 320, and
  // both 110 and 440 become 220.
  double hz = Hz(pair.key.Note(degree));
  while (hz < m.voice.Pitch * 0.8) hz *= 2;
  while (hz > m.voice.Pitch * 1.6) hz /= 2;
  return hz;
}

ActionPlan Greeting(Director& d) {
  auto& tl = d.Tl();
  tl.SetArms(0, Arms::WaveUp);
  tl.SetExpr(0, Expr::Happy);
  tl.SetEffect(0, Effect::NoteHigh);
  // The tune lasts until 0.54 while the line starts at 0.3, so the two overlap on purpose of the
  // timing and its returned end is not needed.
  d.Tune(0, {1, 3, 5, 8}, 0.08, 0.3);
  const double e = d.Say(0.3);
  tl.SetExpr(0.3, Expr::Smile);
  d.Swing(0.3, e, Arms::WaveOut, Arms::WaveUp, 0.2);
  d.Flicker(0.3, e, Effect::NoteLow, Effect::NoteHigh, 0.3);
  // Halfway through the line; this relies on the Smile set at 0.3 above.
  d.Blink((0.3 + e) / 2);
  tl.SetPose(e + 0.05, Pose::Hop);
  d.Sound(e + 0.05, Boing(Hz(d.Pair().key.Note(5) + 12), 0.25), 0.3);
  tl.SetPose(e + 0.27, Pose::Stand);
  tl.SetArms(e + 0.27, Arms::Down);
  tl.SetExpr(e + 0.27, Expr::Happy);
  tl.SetEffect(e + 0.27, Effect::SparkleSmall);
  return d.Finish(e + 0.55);
}

ActionPlan Opening(Director& d) {
  auto& tl = d.Tl();
  const double step = StepSeconds(d.Pair());
  // A roll of eight snares that swells from a gain of 0.12 to 0.47 and leads into the hit on step
  // 8.
  for (int i = 0; i < 8; ++i) d.Sound(i * step, Snare(d.Random()), 0.12 + 0.05 * i);
  const double hit = 8 * step;
  d.Sound(hit, Kick(), 0.7);
  d.Sound(hit, Hat(d.Random(), true), 0.4);
  d.Sound(hit, Clap(d.Random()), 0.4);
  tl.SetArms(0, Arms::FistUp);
  tl.SetEffect(0, Effect::Exclaim);
  const double e = d.Say(0.02, Spoken(1.05));
  // The line is spoken over the roll, so the jump waits for whichever ends later, the roll or the
  // voice.
  const double jump = std::max(hit, e);
  tl.SetPose(jump, Pose::Hop);
  tl.SetEffect(jump, Effect::SparkleBig);
  tl.SetPose(jump + 0.22, Pose::Stand);
  tl.SetArms(jump + 0.22, Arms::Cheer);
  tl.SetExpr(jump + 0.22, Expr::Happy);
  tl.SetEffect(jump + 0.22, Effect::SparkleSmall);
  return d.Finish(jump + 0.5);
}

// Actions 2 to 4: the level's announcement and a fanfare, longer for
// higher levels.
ActionPlan LevelCall(Director& d, int level) {
  auto& tl = d.Tl();
  tl.SetArms(0, Arms::Hips);
  tl.SetEffect(0, Effect::NoteHigh);
  const double e = d.Say(0);
  d.Blink(e * 0.5);
  static const std::vector<int> kFanfares[] = {{1, 3, 5}, {1, 3, 5, 8}, {1, 3, 5, 8, 10}};
  // Level runs from 1 to 3 and picks three, four or five notes; any other value would index
  // outside the table.
  const auto& notes = kFanfares[level - 1];
  // Longer fanfares go faster: the notes are 0.09, 0.08 and 0.07 apart for levels 1 to 3.
  const double step = 0.1 - 0.01 * level;
  const double f = e + 0.04;
  const double done = d.Tune(f, notes, step, 0.35, 0.5);
  tl.SetArms(f, Arms::Cheer);
  tl.SetExpr(f, Expr::Happy);
  d.Flicker(f, done, Effect::SparkleBig, Effect::SparkleSmall, step * 2);
  if (level == 3) {
    // Four steps after the start is where the fifth and last note sounds, 0.28 in, so the hop
    // lands on the top of the fanfare.
    tl.SetPose(f + step * 4, Pose::Hop);
    tl.SetPose(f + step * 4 + 0.22, Pose::Stand);
  }
  return d.Finish(done);
}

ActionPlan CountIn(Director& d) {
  auto& tl = d.Tl();
  const double beat = d.Beat();
  tl.SetArms(0, Arms::Hips);
  const double e = d.Say(0);
  // Rounds the line up to whole beats so that the count starts on a beat. A line of 1.3 with beats
  // of 0.5 takes 3 beats, the four clicks fall at 1.5, 2, 2.5 and 3, and the action ends at 3.5.
  const int talkBeats = int(std::ceil(e / beat));
  const double hz = Hz(d.Pair().key.Note(5) + 24);
  for (int i = 0; i < talkBeats + 4; ++i) {
    const double t = i * beat;
    tl.SetPose(t, i % 2 ? Pose::TapRight : Pose::TapLeft);
    tl.SetPose(t + beat * 0.5, Pose::Stand);
    tl.SetEffect(t, i % 2 ? Effect::NoteLow : Effect::NoteHigh);
    // The first of the four clicks is higher by half its frequency again, which marks where the
    // count begins.
    if (i >= talkBeats) d.Sound(t, Woodblock(i == talkBeats ? hz * 1.5 : hz), 0.45);
  }
  tl.SetArms(talkBeats * beat, Arms::Cheer);
  tl.SetExpr(talkBeats * beat, Expr::Happy);
  return d.Finish((talkBeats + 4) * beat);
}

ActionPlan PairChant(Director& d) {
  auto& tl = d.Tl();
  const PairSource& pair = d.Pair();
  const MemberSource& m = d.Member();
  const double step = StepSeconds(pair);
  // The chant must have at least one note. Its highest degree is found first because the loop
  // below raises both arms on that note.
  int top = m.Chant.front().Degree;
  for (const SungNote& n : m.Chant) top = std::max(top, n.Degree);
  tl.SetExpr(0, Expr::Happy);
  for (int beat = 0; beat < 4; ++beat) {
    tl.SetPose(beat * 4 * step, beat % 2 ? Pose::TapRight : Pose::TapLeft);
    tl.SetPose((beat * 4 + 2) * step, Pose::Stand);
    tl.SetEffect(beat * 4 * step, beat % 2 ? Effect::NoteLow : Effect::NoteHigh);
  }
  for (size_t i = 0; i < m.Chant.size(); ++i) {
    const SungNote& n = m.Chant[i];
    // A note lasts until the next one starts, or until step 16 for the last, but at most four
    // steps, and 0.85 of that is sung to leave a gap. Notes at steps 0 and 2 make the first one
    // 1.7 steps long. The notes must be in step order, or the length would turn negative.
    const int next = i + 1 < m.Chant.size() ? m.Chant[i + 1].Step : 16;
    const double at = n.Step * step, length = std::min(next - n.Step, 4) * step * 0.85;
    tl.SetArms(at, n.Degree == top ? Arms::Cheer : i % 2 ? Arms::WaveOut : Arms::WaveUp);
    d.SayText(at, n.Lyric, Sung({SungHz(pair, m, n.Degree)}, length), m.ChantLine);
  }
  // A bounce on the last beat.
  tl.SetPose(12 * step, Pose::Bounce);
  tl.SetPose(14 * step, Pose::Stand);
  const double end = 16 * step;
  tl.SetPose(end - 0.05, Pose::Stand);
  tl.SetArms(end - 0.05, Arms::Cheer);
  tl.SetEffect(end - 0.05, Effect::SparkleSmall);
  // Uses the lower peak because both members' voices sound together with the backing.
  return d.Finish(end, kPairVoicePeak);
}

// Actions 7 and 8: short, sung calls, rising for left and falling for right.
ActionPlan Call(Director& d, bool left) {
  auto& tl = d.Tl();
  const PairSource& pair = d.Pair();
  const MemberSource& m = d.Member();
  tl.SetArms(0, left ? Arms::PointLeft : Arms::PointRight);
  tl.SetEffect(0, left ? Effect::ArrowLeft : Effect::ArrowRight);
  tl.SetEffect(0.09, left ? Effect::ArrowLeftFar : Effect::ArrowRightFar);
  const std::vector<int> degrees = left ? std::vector<int>{3, 5, 8} : std::vector<int>{8, 5};
  Delivery how;
  how.seconds = 0.18;
  for (int deg : degrees) how.notes.push_back(SungHz(pair, m, deg) * 1.15);
  // The index repeats the action number, 7 for left and 8 for right, that MakeAction translated
  // into the flag.
  const Saying& line = m.Says[left ? 7 : 8];
  const double e = d.SayText(0, line.Reading, how, line.Line);
  d.Sound(0, Woodblock(Hz(pair.key.Note(left ? 1 : 5) + 24)), 0.18);
  // Keeps the picture short, but Finish still moves the end out when the sound lasts longer.
  return d.Finish(std::min(e, 0.24));
}

// Actions 9 to 13: a start, then the complaint.
ActionPlan Reaction(Director& d, int action) {
  auto& tl = d.Tl();
  const PairSource& pair = d.Pair();
  const double root = Hz(pair.key.Note(1));
  switch (action) {
    case 9:  // the player let a bar pass
      tl.SetPose(0, Pose::Jolt);
      tl.SetEffect(0, Effect::Exclaim);
      d.Sound(0, Boing(root * 2, 0.3), 0.4);
      break;
    case 11:  // pressed just before the player's own bar
      tl.SetPose(0, Pose::Jolt);
      tl.SetEffect(0, Effect::Exclaim);
      d.Sound(0, Slide(root * 1.5, root * 4, 0.25), 0.35);
      break;
    // Also reached by action 10. These cases show anger from the first moment, whereas 9 and 11
    // start with a jolt.
    default:  // pressed in a member's bar, or the wrong button
      tl.SetExpr(0, Expr::Angry);
      tl.SetArms(0, action == 12 ? Arms::PointLeft : action == 13 ? Arms::PointRight : Arms::Hips);
      tl.SetEffect(0, Effect::AngerBig);
      d.Sound(0, Buzz(root / 2, 0.12), 0.35);
      d.Sound(0.17, Buzz(root / 2, 0.16), 0.35);
      break;
  }
  const double start = 0.32;
  tl.SetPose(start, Pose::Stand);
  double e = 0;
  if (action == 9) {
    tl.SetExpr(start, Expr::Surprised);
    tl.SetArms(start, Arms::Open);
    tl.SetEffect(start, Effect::Question);
    e = d.Say(start);
    tl.SetExpr(e, Expr::Sad);
    tl.SetArms(e, Arms::Down);
    tl.SetEffect(e, Effect::Sleepy);
    d.Sound(e, Slide(root * 2, root, 0.3), 0.3);
  } else {
    // Actions 10, 12 and 13 keep the face and arms they set at 0, so a pointing arm stays up
    // through the complaint; only 11 still has to change from its jolt.
    if (action == 11) {
      tl.SetExpr(start, Expr::Angry);
      tl.SetArms(start, Arms::Hips);
    }
    e = d.Say(start, Spoken(1.08));
    d.Flicker(start, e + 0.2, Effect::AngerSmall, Effect::AngerBig, 0.16);
  }
  return d.Finish(e + 0.35);
}

// Actions 14 to 16: the level's farewell, from sorry to proud.
ActionPlan GameOver(Director& d, int level) {
  auto& tl = d.Tl();
  static const std::vector<int> kTunes[] = {{5, 4, 3, 1}, {3, 5, 4, 2, 1}, {1, 3, 5, 8, 5, 8}};
  // Level 3 speaks first and plays its tune afterwards; the lower levels play theirs underneath
  // the line.
  if (level == 3) {
    tl.SetArms(0, Arms::Cheer);
    tl.SetExpr(0, Expr::Happy);
    tl.SetEffect(0, Effect::SparkleBig);
    const double e = d.Say(0.05, Spoken(1.05));
    d.Flicker(0.05, e, Effect::SparkleSmall, Effect::SparkleBig, 0.25);
    const double done = d.Tune(e, kTunes[2], 0.11, 0.45, 0.5);
    // Three steps of 0.11 after the tune starts, on its fourth note, which is the first 8.
    tl.SetPose(e + 0.33, Pose::Hop);
    tl.SetPose(e + 0.55, Pose::Stand);
    tl.SetEffect(e + 0.55, Effect::Heart);
    return d.Finish(done);
  }
  tl.SetExpr(0, Expr::Sad);
  tl.SetArms(0, Arms::Together);
  const double tune = d.Tune(0, kTunes[level - 1], 0.24, 0.5, 0.35);
  const double e = d.Say(0.15, Spoken(0.95));
  if (level == 1) {
    tl.SetEffect(0, Effect::Gloom);
  } else {
    d.Flicker(0, e, Effect::SweatHigh, Effect::SweatLow, 0.2);
  }
  // Voice and tune run side by side here, so the end follows the longer one. The level 1 tune ends
  // at 1.22 and the level 2 tune at 1.46.
  const double end = std::max(tune, e) + 0.2;
  if (level == 1) {
    tl.SetPose(e + 0.05, Pose::Slump);
  } else {
    tl.SetExpr(e + 0.05, Expr::Smile);
    tl.SetArms(e + 0.05, Arms::FistUp);
    tl.SetEffect(e + 0.05, Effect::SparkleSmall);
  }
  return d.Finish(end);
}

ActionPlan Farewell(Director& d) {
  auto& tl = d.Tl();
  tl.SetArms(0, Arms::WaveUp);
  tl.SetExpr(0, Expr::Happy);
  tl.SetEffect(0, Effect::NoteHigh);
  const double e = d.Say(0.05);
  tl.SetExpr(0.05, Expr::Smile);
  d.Swing(0.05, e, Arms::WaveOut, Arms::WaveUp, 0.2);
  tl.SetPose(e + 0.1, Pose::Bow);
  tl.SetEffect(e + 0.1, Effect::None);
  const double done = d.Tune(e + 0.1, {5, 8}, 0.22, 0.4, 0.4);
  // The bow is held until the second note has rung out, 0.72 after the line ends.
  tl.SetPose(done, Pose::Stand);
  tl.SetArms(done, Arms::Down);
  tl.SetExpr(done, Expr::Happy);
  tl.SetEffect(done, Effect::Heart);
  return d.Finish(done + 0.3);
}

}  // namespace

ActionPlan MakeAction(const PairSource& pair, int member, int action) {
  Director d(pair, member, action);
  switch (action) {
    case 0:
      return Greeting(d);
    case 1:
      return Opening(d);
    case 2:
    case 3:
    case 4:
      return LevelCall(d, action - 1);
    case 5:
      return CountIn(d);
    case 6:
      return PairChant(d);
    case 7:
    case 8:
      return Call(d, action == 7);
    case 14:
    case 15:
    case 16:
      return GameOver(d, action - 13);
    case 17:
      return Farewell(d);
    // Takes actions 9 to 13, and would take any number not listed above as well.
    default:
      return Reaction(d, action);
  }
}

Samples SharedSound(const PairSource& pair, int k) {
  // Seeded by the sound's number alone, so the noise in a press sound does not depend on the pair.
  Rng rng(0x5Eu + uint64_t(k));
  const double root = Hz(pair.key.Note(1));
  Mix mix;
  switch (k) {
    case 0:
      return Backing(pair);
    case 1:  // left press: a low wooden knock
      mix.Add(0, Woodblock(root * 2));
      mix.Add(0, Tom(root), 0.5);
      mix.Extend(0.1);
      break;
    case 2:  // right press: a bright clap
      mix.Add(0, Clap(rng));
      mix.Add(0, Woodblock(root * 6), 0.35);
      break;
    default:
      return GameOverJingle(pair);
  }
  Samples s = mix.Data();
  // Cuts the two press sounds to 0.12 seconds at most. The backing and the game over jingle have
  // returned earlier and keep their full length.
  s.resize(std::min(s.size(), size_t(SampleCount(0.12))));
  return s;
}

double SharedPeak(int k) {
  return k == 0 ? kBackingPeak : 0.85;
}

}  // namespace demogen
