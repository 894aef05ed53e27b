/*
 * Reads a pair description line by line into a PairSource and stops at the first mistake by
 * throwing a SourceError. The reading loop strips blanks and comments, splits off the keyword and
 * hands it to a parser, which sends it to the pair or to the member chosen last. Small helpers
 * check each word's form and range before it is stored. Once the text is used up, a last step
 * checks that the required statements were given and hands the result over.
 */
#include "PairSource.h"

#include <charconv>
#include <map>
#include <set>

namespace demogen {

// Splits the degree into an octave and a place in the scale. Plain division rounds towards zero,
// so negative indexes need their own formula to round down and keep the place within 0..6. With
// root 60 in major, degree 0 gives index -1, octave -1 and place 6, so 60 - 12 + 11 = 59.
int Key::Note(int degree) const {
  const int index = degree - 1;
  const int octave = index >= 0 ? index / 7 : -((6 - index) / 7);
  return Root + 12 * octave + Steps[size_t(index - 7 * octave)];
}

namespace {

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    size_t j = i;
    while (j < text.size() && text[j] != ' ' && text[j] != '\t') ++j;
    // Trailing blanks leave i and j both at the end, and this test keeps them from adding an empty
    // word.
    if (j > i) out.push_back(text.substr(i, j - i));
    i = j;
  }
  return out;
}

std::string Trim(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t");
  // Text of nothing but blanks has no first character to cut from; substr would throw on npos.
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(" \t") - a + 1);
}

// Looks a word up in a table of allowed names. `fail` must not return, because the iterator is
// dereferenced right after it; the callers pass a lambda that ends in Parser::Fail, which throws.
// The message lists the known names in the map's sorted order.
template <typename E>
E Choose(const std::map<std::string, E>& names, const std::string& word, const auto& fail) {
  const auto it = names.find(word);
  if (it == names.end()) {
    std::string known;
    for (const auto& [n, v] : names) known += (known.empty() ? "" : ", ") + n;
    fail("unknown \"" + word + "\" (one of " + known + ")");
  }
  return it->second;
}

// Holds the state that runs from line to line: the current line number for messages, the current
// member and the statements already seen. Call Line for the statements in file order, then Finish
// once.
class Parser {
 public:
  Parser(const std::string& file) : file_(file) {}

  // Names the line, or only the file for what is missing from it.
  [[noreturn]] void Fail(const std::string& why) const {
    throw SourceError(file_ + (line_ ? ":" + std::to_string(line_) : std::string()) + ": " + why);
  }

  // A "member" line only switches the target; the statements after it belong to that member until
  // the next switch. Pair statements must therefore come before the first "member" line.
  void Line(int number, const std::string& keyword, const std::string& rest) {
    line_ = number;
    if (keyword == "member") {
      member_ = int(Number(One(rest), 0, 1));
      if (seenMember_[size_t(member_)]) Fail("member " + std::to_string(member_) + " given twice");
      seenMember_[size_t(member_)] = true;
      return;
    }
    // The key joins the section, the keyword and, for "say", its first word: "-1tempo" for the
    // pair, "0say3" for member 0's fourth saying. Finish looks up the same spelling, so both must
    // change together.
    if (!seen_.insert(std::to_string(member_) + keyword + SayIndexKey(keyword, rest)).second) {
      Fail("\"" + keyword + "\" given twice");
    }
    if (member_ < 0) {
      PairLine(keyword, rest);
    } else {
      MemberLine(pair_.Members[size_t(member_)], keyword, rest);
    }
  }

  PairSource Finish() {
    // From here on a failure is about something absent, so Fail must name the file without a line.
    line_ = 0;
    // "jinglelead" is left out here, and "motif" in the member list below, because both have
    // defaults and may be omitted.
    for (const char* k : {"scene", "land", "decor", "key", "tempo", "kick", "snare", "hat", "bass",
                          "jingle", "jinglebass"}) {
      if (!seen_.count(std::string("-1") + k)) Fail(std::string("the pair has no \"") + k + "\"");
    }
    for (int m = 0; m < 2; ++m) {
      const std::string p = std::to_string(m);
      if (!seenMember_[size_t(m)]) Fail("member " + p + " is missing");
      for (const char* k :
           {"name", "ears", "extra", "body", "colors", "voice", "lead", "sky", "chant"}) {
        if (!seen_.count(p + k)) Fail("member " + p + " has no \"" + k + "\"");
      }
      for (int a = 0; a < kActionCount; ++a) {
        if (!seen_.count(p + "say" + std::to_string(a))) {
          Fail("member " + p + " has no \"say " + std::to_string(a) + "\"");
        }
      }
    }
    pair_.File = file_;
    // A data member is not moved by a plain return, so the move is spelled out. It leaves the
    // parser's own copy emptied.
    return std::move(pair_);
  }

 private:
  // "say" may appear once per action, every other keyword once.
  static std::string SayIndexKey(const std::string& keyword, const std::string& rest) {
    if (keyword != "say") return {};
    const auto w = Words(rest);
    // A bare "say" gets an empty index here, so that MemberLine can report the expected form.
    return w.empty() ? std::string() : w[0];
  }

  std::string One(const std::string& rest) {
    const auto w = Words(rest);
    if (w.size() != 1) Fail("expected one value, found " + std::to_string(w.size()));
    return w[0];
  }

  // Both bounds are inclusive. from_chars stops at the first character it can't use, so the end is
  // compared too: "12x" would otherwise pass as 12. An empty word or one too big for 64 bits also
  // counts as a bad number.
  int64_t Number(const std::string& w, int64_t lo, int64_t hi) {
    int64_t v = 0;
    const auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), v);
    if (ec != std::errc() || end != w.data() + w.size()) Fail("bad number \"" + w + "\"");
    if (v < lo || v > hi) {
      Fail(w + " is outside " + std::to_string(lo) + ".." + std::to_string(hi));
    }
    return v;
  }

  double Decimal(const std::string& w, double lo, double hi) {
    double v = 0;
    const auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), v);
    if (ec != std::errc() || end != w.data() + w.size()) Fail("bad number \"" + w + "\"");
    if (v < lo || v > hi) Fail(w + " is outside its range");
    return v;
  }

  // "#FFD23F" becomes 0xFFD23F, the same layout as the colour constants elsewhere. The length test
  // comes first because the parse reads exactly six characters after the '#'.
  plat::Color Colour(const std::string& w) {
    if (w.size() != 7 || w[0] != '#') Fail("a colour is #RRGGBB, not \"" + w + "\"");
    uint32_t v = 0;
    const auto [end, ec] = std::from_chars(w.data() + 1, w.data() + 7, v, 16);
    if (ec != std::errc() || end != w.data() + 7) Fail("bad colour \"" + w + "\"");
    return v;
  }

  std::vector<plat::Color> Colours(const std::string& rest, size_t least) {
    std::vector<plat::Color> out;
    for (const auto& w : Words(rest)) out.push_back(Colour(w));
    // Only a minimum is set; further colours are kept in the order given.
    if (out.size() < least) Fail("needs at least " + std::to_string(least) + " colours");
    return out;
  }

  // name=value words
  std::map<std::string, std::string> Fields(const std::string& rest,
                                            std::initializer_list<const char*> required) {
    std::map<std::string, std::string> f;
    for (const auto& w : Words(rest)) {
      const size_t eq = w.find('=');
      if (eq == std::string::npos || eq == 0) Fail("expected name=value, found \"" + w + "\"");
      // Splits at the first '='. A repeated name keeps its last value, and an empty value is left
      // for the caller's own parsing to reject.
      f[w.substr(0, eq)] = w.substr(eq + 1);
    }
    for (const char* r : required) {
      if (!f.count(r)) Fail(std::string("missing ") + r + "=");
    }
    return f;
  }

  // Backing indexes the pattern from 0 to 15 without checking its length, so exactly sixteen steps
  // are required here. Blanks inside a pattern are refused by One.
  std::string Pattern(const std::string& rest) {
    const std::string p = One(rest);
    if (p.size() != 16 || p.find_first_not_of("xo.") != std::string::npos) {
      Fail("a drum pattern is sixteen steps of x, o or .");
    }
    return p;
  }

  // A `barSteps` of 0 turns the length check off. With 16, "1:4 r:4 5:8" passes, as 4 + 4 + 8 =
  // 16.
  std::vector<MelodyNote> Melody(const std::string& rest, int barSteps) {
    std::vector<MelodyNote> out;
    int total = 0;
    for (const auto& w : Words(rest)) {
      const size_t colon = w.find(':');
      if (colon == std::string::npos) Fail("a note is DEGREE:STEPS or r:STEPS, not \"" + w + "\"");
      MelodyNote n;
      const std::string d = w.substr(0, colon);
      n.Rest = d == "r";
      // The range runs from the root two octaves down (-13) to the root three octaves up (22). A
      // rest keeps the default degree, which AddLine doesn't read.
      if (!n.Rest) n.Degree = int(Number(d, -13, 22));
      n.Steps = int(Number(w.substr(colon + 1), 1, 64));
      total += n.Steps;
      out.push_back(n);
    }
    if (out.empty()) Fail("a melody needs notes");
    if (barSteps > 0 && total != barSteps) {
      Fail("the line lasts " + std::to_string(total) + " steps, a bar is " +
           std::to_string(barSteps));
    }
    return out;
  }

  Instrument Lead(const std::string& rest) {
    return Choose<Instrument>({{"square", Instrument::Square},
                               {"triangle", Instrument::Triangle},
                               {"bell", Instrument::Bell},
                               {"pluck", Instrument::Pluck}},
                              One(rest), [this](const std::string& s) { Fail(s); });
  }

  // The root is placed in the octave that starts at 60, and the accidental moves it by one: "F#"
  // is 60 + 5 + 1 = 66 and "Bb" is 60 + 11 - 1 = 70. Note letters must be upper case.
  void ParseKey(const std::string& rest) {
    const auto w = Words(rest);
    if (w.size() != 2) Fail("key is NOTE MODE, for example \"F major\"");
    static const std::map<char, int> names{{'C', 0}, {'D', 2}, {'E', 4}, {'F', 5},
                                           {'G', 7}, {'A', 9}, {'B', 11}};
    const std::string& n = w[0];
    if (n.empty() || !names.count(n[0]) || n.size() > 2) Fail("bad key note \"" + n + "\"");
    int root = 60 + names.at(n[0]);
    if (n.size() == 2) {
      if (n[1] == '#') {
        ++root;
      } else if (n[1] == 'b') {
        --root;
      } else {
        Fail("bad key note \"" + n + "\"");
      }
    }
    pair_.key.Root = root;
    // Each mode is the distance in semitones of its seven steps above the root, rising from 0, as
    // Key::Note expects.
    pair_.key.Steps = Choose<std::array<int, 7>>({{"major", {0, 2, 4, 5, 7, 9, 11}},
                                                  {"minor", {0, 2, 3, 5, 7, 8, 10}},
                                                  {"dorian", {0, 2, 3, 5, 7, 9, 10}},
                                                  {"mixolydian", {0, 2, 4, 5, 7, 9, 10}}},
                                                 w[1], [this](const std::string& s) { Fail(s); });
  }

  void PairLine(const std::string& k, const std::string& rest) {
    auto fail = [this](const std::string& s) { Fail(s); };
    if (k == "scene") {
      pair_.scene = Choose<SceneStyle>({{"meadow", SceneStyle::Meadow},
                                        {"night", SceneStyle::Night},
                                        {"beach", SceneStyle::Beach}},
                                       One(rest), fail);
    } else if (k == "land") {
      pair_.Land = Colours(rest, 2);
    } else if (k == "decor") {
      pair_.Decor = Colours(rest, 3);
    } else if (k == "key") {
      ParseKey(rest);
    } else if (k == "tempo") {
      // The lower limit also keeps the divisor in StepSeconds away from zero. Steps last from
      // about 0.083 s at 180 to 0.167 s at 90.
      pair_.Tempo = int(Number(One(rest), 90, 180));
    } else if (k == "kick") {
      pair_.Kick = Pattern(rest);
    } else if (k == "snare") {
      pair_.Snare = Pattern(rest);
    } else if (k == "hat") {
      pair_.Hat = Pattern(rest);
    } else if (k == "bass") {
      // The bass must fill one bar of sixteen steps exactly, since Backing lays it under one bar
      // of drums. The two jingle lines below may have any length.
      pair_.Bass = Melody(rest, 16);
    } else if (k == "jingle") {
      pair_.Jingle = Melody(rest, 0);
    } else if (k == "jinglebass") {
      pair_.JingleBass = Melody(rest, 0);
    } else if (k == "jinglelead") {
      pair_.JingleLead = Lead(rest);
    } else {
      Fail("unknown pair statement \"" + k + "\"");
    }
  }

  void MemberLine(MemberSource& m, const std::string& k, const std::string& rest) {
    auto fail = [this](const std::string& s) { Fail(s); };
    if (k == "name") {
      // Trimmed rather than read with One, so that a name may contain blanks.
      m.Name = Trim(rest);
      if (m.Name.empty()) Fail("empty name");
    } else if (k == "ears") {
      m.look.ears = Choose<Ears>({{"none", Ears::None},
                                  {"bunny", Ears::Bunny},
                                  {"cat", Ears::Cat},
                                  {"bear", Ears::Bear},
                                  {"fins", Ears::Fins}},
                                 One(rest), fail);
    } else if (k == "extra") {
      m.look.extra = Choose<Extra>({{"none", Extra::None},
                                    {"ribbon", Extra::Ribbon},
                                    {"antenna", Extra::Antenna},
                                    {"sprout", Extra::Sprout},
                                    {"horns", Extra::Horns},
                                    {"tuft", Extra::Tuft},
                                    {"star", Extra::Star}},
                                   One(rest), fail);
    } else if (k == "body") {
      m.look.body = Choose<BodyShape>(
          {{"bean", BodyShape::Bean}, {"bell", BodyShape::Bell}, {"round", BodyShape::Round}},
          One(rest), fail);
    } else if (k == "colors") {
      auto f = Fields(rest, {"fur", "belly", "accent", "line", "eyes", "cheek"});
      m.look.Fur = Colour(f["fur"]);
      m.look.Belly = Colour(f["belly"]);
      m.look.Accent = Colour(f["accent"]);
      m.look.Line = Colour(f["line"]);
      m.look.Eyes = Colour(f["eyes"]);
      m.look.Cheek = Colour(f["cheek"]);
      // Fields has already made sure that the six names are there, so any other count means an
      // unknown name was added. The voice check below works the same way with five.
      if (f.size() != 6) Fail("colors takes fur, belly, accent, line, eyes and cheek");
    } else if (k == "voice") {
      auto f = Fields(rest, {"pitch", "formant", "speed", "vibrato", "timbre"});
      if (f.size() != 5) Fail("voice takes pitch, formant, speed, vibrato and timbre");
      m.voice.Pitch = Decimal(f["pitch"], 80, 700);
      m.voice.Formant = Decimal(f["formant"], 0.7, 1.6);
      m.voice.Speed = Decimal(f["speed"], 0.5, 2.0);
      m.voice.Vibrato = Decimal(f["vibrato"], 0, 0.1);
      m.voice.timbre = Choose<Timbre>({{"soft", Timbre::Soft},
                                       {"bright", Timbre::Bright},
                                       {"robot", Timbre::Robot},
                                       {"squeak", Timbre::Squeak}},
                                      f["timbre"], fail);
    } else if (k == "lead") {
      m.lead = Lead(rest);
    } else if (k == "sky") {
      m.Sky = Colours(rest, 3);
    } else if (k == "motif") {
      m.motif = Choose<Motif>({{"none", Motif::None},
                               {"sun", Motif::Sun},
                               {"moon", Motif::Moon},
                               {"planet", Motif::Planet},
                               {"rainbow", Motif::Rainbow},
                               {"island", Motif::Island}},
                              One(rest), fail);
    } else if (k == "chant") {
      m.ChantLine = line_;
      for (const auto& w : Words(rest)) {
        // The outer colons bound the step: "ka:4:-2" is lyric "ka", step 4, degree -2. With a
        // single colon both searches find the same place, which is why a == b is refused.
        const size_t a = w.find(':'), b = w.rfind(':');
        if (a == std::string::npos || a == b) Fail("a chant note is LYRIC:STEP:DEGREE");
        SungNote n{w.substr(0, a), int(Number(w.substr(a + 1, b - a - 1), 0, 15)),
                   int(Number(w.substr(b + 1), -6, 15))};
        // Strictly rising steps keep the notes in time order and rule out two on the same step.
        if (!m.Chant.empty() && n.Step <= m.Chant.back().Step) Fail("chant steps must increase");
        m.Chant.push_back(n);
      }
      if (m.Chant.empty()) Fail("an empty chant");
    } else if (k == "say") {
      const auto w = Words(rest);
      if (w.empty()) Fail("say N CAPTION [| READING]");
      const int a = int(Number(w[0], 0, kActionCount - 1));
      // Cuts the text from the raw line instead of joining the words again, which keeps the
      // spacing inside the caption. The first match is the index itself, since it is the first
      // word.
      const std::string text = Trim(rest.substr(rest.find(w[0]) + w[0].size()));
      const size_t bar = text.find('|');
      Saying& s = m.Says[size_t(a)];
      s.Caption = Trim(text.substr(0, bar));
      // "0 Go! | goo" gives caption "Go!" and reading "goo". Without a bar the caption is read as
      // it stands; a bar with nothing after it fails below.
      s.Reading = bar == std::string::npos ? s.Caption : Trim(text.substr(bar + 1));
      s.Line = line_;
      if (s.Caption.empty() || s.Reading.empty()) Fail("say " + w[0] + " has no text");
    } else {
      Fail("unknown member statement \"" + k + "\"");
    }
  }

  std::string file_;
  // Zero means that no line is being read.
  int line_ = 0;
  // -1 stands for the pair's own section, before any "member" line.
  int member_ = -1;
  std::array<bool, 2> seenMember_{};
  std::set<std::string> seen_;
  PairSource pair_;
};

}  // namespace

PairSource ParsePairSource(const std::string& text, const std::string& fileName) {
  Parser p(fileName);
  size_t at = 0;
  int number = 0;
  // The last line may lack a newline, so `at` is set one past the end to stop the loop. Text that
  // ends in a newline gives one more, empty line, which is skipped.
  while (at <= text.size()) {
    const size_t nl = text.find('\n', at);
    std::string line = text.substr(at, nl == std::string::npos ? std::string::npos : nl - at);
    at = nl == std::string::npos ? text.size() + 1 : nl + 1;
    // Blank and comment lines are counted too, so that the number in a message matches the file.
    ++number;
    // Trim removes only spaces and tabs, so the carriage return of a CRLF line end must go first
    // or it would stick to the last word.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string t = Trim(line);
    // '#' starts a comment only at the front of a line; later on it belongs to a colour or a key
    // such as "F#".
    if (t.empty() || t[0] == '#') continue;
    const size_t sp = t.find_first_of(" \t");
    p.Line(number, t.substr(0, sp), sp == std::string::npos ? std::string() : t.substr(sp + 1));
  }
  return p.Finish();
}

}  // namespace demogen
