/*
 * Turns manifest text into a Manifest and back again. ParseManifest hands each line to a
 * LineParser, which eats it from the front, while the current member and the last action carry
 * over from line to line; this is why a member line must precede its layers and actions, and an
 * action its keys. Any mistake ends the parse with a ManifestError that names file and line.
 * WriteManifest quotes names and captions by the same rules the parser undoes, so a change to one
 * side needs the matching change on the other.
 */
#include "Manifest.h"

#include <charconv>
#include <sstream>

#include "Messages.h"
#include "platform/PathText.h"

namespace pmd {

// Indexed by action number, so the order is part of the meaning. WriteManifest puts each text in a
// "#" comment: a line break inside one would make its remainder a statement.
const char* const kActionRoles[kActionCount] = {
    "greeting on the title and selection screens",
    "first introduction, each level",
    "second introduction in level 1",
    "second introduction in level 2",
    "second introduction in level 3",
    "third introduction, just before the beat",
    "the pair action, both members at once after each introduction",
    "left call",
    "right call",
    "reaction: the player let a bar pass",
    "reaction: the player pressed in a member's bar",
    "reaction: the player pressed after the right member's call",
    "reaction: the player pressed right where left was due",
    "reaction: the player pressed left where right was due",
    "farewell after a game lost in level 1",
    "farewell after a game lost in level 2",
    "farewell after a game lost in level 3",
    "closing bow, the last step of a game",
};

const char* const kSharedRoles[kSharedSoundCount] = {"backing mixed into the pair action",
                                                     "left press", "right press", "game over"};

namespace {

bool IsSpace(char c) {
  return c == ' ' || c == '\t';
}

// Reads one line, with `rest_` as what is still unread. It holds a view of the line and a
// reference to the file name, so both must outlive it.
class LineParser {
 public:
  LineParser(std::string_view line, const std::string& file, int number)
      : rest_(line), file_(file), number_(number) {}

  // It always throws, so callers go on without a return, as if the failed test had passed.
  [[noreturn]] void Fail(const std::string& whatAndWhy) const {
    throw ManifestError(file_ + ":" + std::to_string(number_) + ": " + whatAndWhy);
  }

  // A "#" opens a comment only where a word could start; in "a#b" it is part of the word.
  bool AtEnd() {
    SkipSpace();
    return rest_.empty() || rest_[0] == '#';
  }

  // The next word; a word in double quotes may hold spaces, with a
  // backslash before a quote or a backslash inside it.
  std::string Word(const char* what) {
    SkipSpace();
    if (rest_.empty()) Fail(std::string("missing ") + what + "; see the line's form in the guide");
    if (rest_[0] == '"') return Quoted(what);
    size_t j = 0;
    while (j < rest_.size() && !IsSpace(rest_[j])) ++j;
    std::string w(rest_.substr(0, j));
    rest_.remove_prefix(j);
    return w;
  }

  int64_t Number(const char* what, int64_t lo, int64_t hi) {
    const std::string w = Word(what);
    return ToNumber(w, what, lo, hi);
  }

  int64_t ToNumber(const std::string& w, const char* what, int64_t lo, int64_t hi) {
    int64_t v = 0;
    const auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), v);
    // from_chars stops at the first character it cannot use, so the end test is what turns away
    // "12x" and "12.5". A number too large for 64 bits also lands here and is called bad, not out
    // of range.
    if (ec != std::errc() || end != w.data() + w.size()) {
      Fail(std::string("bad ") + what + " \"" + w + "\"; write a whole number");
    }
    // Both bounds are allowed. Callers rely on this test when they narrow the result or use it as
    // an array index.
    if (v < lo || v > hi) {
      Fail(std::string(what) + " " + w + " outside " + std::to_string(lo) + ".." +
           std::to_string(hi) + "; use a number in that range");
    }
    return v;
  }

  // A file name, or empty for "-".
  std::string FileName(const char* what) {
    std::string w = Word(what);
    return w == "-" ? std::string() : w;
  }

  // A sound file and its optional "rate=HZ".
  ManifestSound Sound(const char* what) {
    ManifestSound s{FileName(what), 0};
    // Looked at, not taken: a caption keeps the spaces it begins with.
    size_t i = 0;
    while (i < rest_.size() && IsSpace(rest_[i])) ++i;
    // Only a match takes anything from the line: "rate=22050" is read as one word and its text
    // from position 5 is the number.
    if (rest_.substr(i, 5) == "rate=") {
      const std::string w = Word("rate");
      s.Rate = uint32_t(ToNumber(w.substr(5), "rate", kMinRate, kMaxRate));
    }
    return s;
  }

  // The caption: the rest of the line as it stands after one separator, or
  // a quoted string (for one that begins or ends with spaces).
  std::string Caption() {
    // Just one separator goes, so a second space belongs to the caption. In the plain form a "#"
    // is caption text too; only the quoted form can be followed by a comment.
    if (!rest_.empty() && IsSpace(rest_[0])) rest_.remove_prefix(1);
    if (!rest_.empty() && rest_[0] == '"') {
      std::string text = Quoted("caption");
      End();
      return text;
    }
    std::string text(rest_);
    rest_ = {};
    return text;
  }

  // Nothing more may follow but a comment.
  void End() {
    if (!AtEnd()) {
      const std::string extra = Word("word");
      Fail("unexpected \"" + extra + "\"; remove it, or quote a name that holds spaces");
    }
  }

 private:
  void SkipSpace() {
    while (!rest_.empty() && IsSpace(rest_[0])) rest_.remove_prefix(1);
  }

  std::string Quoted(const char* what) {
    std::string w;
    size_t i = 1;
    for (; i < rest_.size() && rest_[i] != '"'; ++i) {
      // A backslash gives the next character as it is, so a\"b inside the quotes yields a"b. One
      // that ends the line has nothing to escape, and the line then fails for its missing quote.
      if (rest_[i] == '\\' && i + 1 < rest_.size()) ++i;
      w += rest_[i];
    }
    if (i >= rest_.size()) {
      Fail(std::string("the ") + what + " opens a quote that the line does not close; add the " +
           "closing \"");
    }
    rest_.remove_prefix(i + 1);
    return w;
  }

  std::string_view rest_;
  const std::string& file_;
  int number_;
};

std::string Quote(const std::string& w) {
  std::string q = "\"";
  for (char c : w) {
    if (c == '"' || c == '\\') q += '\\';
    q += c;
  }
  return q + "\"";
}

// A word as ParseManifest reads it back: quoted when it holds spaces,
// quotes or a leading "#"; "-" for none.
std::string QuoteIfNeeded(const std::string& w) {
  if (w.empty()) return "-";
  const bool plain = w.find_first_of(" \t\"\\") == std::string::npos && w[0] != '#';
  return plain ? w : Quote(w);
}

std::string SoundText(const ManifestSound& s) {
  std::string t = QuoteIfNeeded(s.File);
  // A rate of 0 is left out because the parser would refuse "rate=0" as below kMinRate.
  if (!s.File.empty() && s.Rate != 0) t += " rate=" + std::to_string(s.Rate);
  return t;
}

// A caption that the plain form would not give back as it is is quoted.
std::string CaptionText(const std::string& c) {
  // `c` must not be empty, for front() and back() need a character; WriteManifest tests this
  // first. A caption starting with "rate=" is quoted because Sound would otherwise take it as the
  // sound's rate.
  const bool quote =
      IsSpace(c.front()) || IsSpace(c.back()) || c.front() == '"' || c.rfind("rate=", 0) == 0;
  return quote ? Quote(c) : c;
}

}  // namespace

Manifest ParseManifest(const std::string& text, const std::string& fileName) {
  Manifest m;
  // Separate flags are needed because "-" stores an empty name, which looks the same as a line
  // never given.
  std::array<bool, kSharedSoundCount> sharedSeen{};
  std::array<bool, 2> backdropSeen{};
  bool rateSeen = false;
  int member = -1;
  // Points into the fixed arrays inside `m`, so it stays valid as other actions are filled in.
  ManifestAction* lastAction = nullptr;

  std::string_view all = text;
  if (all.substr(0, 3) == "\xEF\xBB\xBF") all.remove_prefix(3);  // a byte-order mark
  int number = 0;
  while (!all.empty()) {
    ++number;
    const size_t nl = all.find('\n');
    // Without a newline `nl` is npos and the whole remainder is taken, so the last line needs no
    // line end.
    std::string_view line = all.substr(0, nl);
    all = nl == std::string_view::npos ? std::string_view() : all.substr(nl + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

    LineParser p(line, fileName, number);
    if (p.AtEnd()) continue;
    const std::string keyword = p.Word("statement");

    auto needMember = [&] {
      if (member < 0)
        p.Fail(keyword + " before any \"member\" line; put \"member 0\" or \"member 1\" first");
      return &m.Members[size_t(member)];
    };
    auto twice = [&](const std::string& what) {
      p.Fail(what + " given twice; keep one of the two lines");
    };

    if (keyword == "pmd") {
      // The line number doubles as the "seen" flag: counting starts at 1, so 0 means no version
      // line yet.
      if (m.VersionLine) twice("version");
      m.VersionLine = number;
      m.Version = uint16_t(p.Number("version", 0, 65535));
      p.End();
    } else if (keyword == "rate") {
      if (rateSeen) twice("rate");
      rateSeen = true;
      m.Rate = uint32_t(p.Number("rate", kMinRate, kMaxRate));
      p.End();
    } else if (keyword == "shared") {
      const auto k = size_t(p.Number("shared sound", 0, kSharedSoundCount - 1));
      if (sharedSeen[k]) twice("shared sound " + std::to_string(k));
      sharedSeen[k] = true;
      m.Shared[k] = p.Sound("sound file");
      m.SharedLines[k] = number;
      p.End();
    } else if (keyword == "member") {
      // A member may be named again later to add to it. Clearing `lastAction` keeps a key from
      // joining an action declared before this line.
      member = int(p.Number("member", 0, 1));
      lastAction = nullptr;
      p.End();
    } else if (keyword == "layer") {
      ManifestMember* mm = needMember();
      const auto i = size_t(p.Number("layer", 0, kLayerCount - 1));
      ManifestLayer& l = mm->Layers[i];
      if (l.Declared) twice("layer " + std::to_string(i));
      l.Declared = true;
      l.Line = number;
      // Sizes get the whole 32-bit range, so zero and negative ones pass the parser.
      l.X = int32_t(p.Number("X", INT32_MIN, INT32_MAX));
      l.Y = int32_t(p.Number("Y", INT32_MIN, INT32_MAX));
      l.Width = int32_t(p.Number("width", INT32_MIN, INT32_MAX));
      l.Height = int32_t(p.Number("height", INT32_MIN, INT32_MAX));
      l.Strip = p.FileName("strip file");
      p.End();
    } else if (keyword == "backdrop") {
      ManifestMember* mm = needMember();
      if (backdropSeen[size_t(member)]) twice("backdrop");
      backdropSeen[size_t(member)] = true;
      mm->Backdrop = p.FileName("backdrop file");
      mm->BackdropLine = number;
      p.End();
    } else if (keyword == "action") {
      ManifestMember* mm = needMember();
      const auto a = size_t(p.Number("action", 0, kActionCount - 1));
      ManifestAction& act = mm->Actions[a];
      if (act.Declared) twice("action " + std::to_string(a));
      act.Declared = true;
      act.Line = number;
      // The sound goes first, since Caption takes all that is left; that is also why no End()
      // follows here.
      act.Sound = p.Sound("sound file");
      act.CaptionUtf8 = p.Caption();
      lastAction = &act;
    } else if (keyword == "key") {
      // Called only for its failure, so a key ahead of every member line is told about the member
      // first.
      needMember();
      if (!lastAction)
        p.Fail("key before any \"action\" line of this member; put it under its action");
      TKeyframe k;
      k.Time = uint16_t(p.Number("time", 0, 65535));
      for (auto& c : k.Cells) c = int8_t(p.Number("cell", -128, 127));
      p.End();
      // Tested before the key is added: the 65535th still fits and the next one fails.
      if (lastAction->Keys.size() == 65535) p.Fail("more than 65535 keyframes; use fewer");
      lastAction->Keys.push_back(k);
      // Keys and KeyLines must grow together, as an index into one serves for the other.
      lastAction->KeyLines.push_back(number);
    } else {
      p.Fail("unknown statement \"" + keyword +
             "\"; a line begins with pmd, rate, shared, member, layer, backdrop, action or key");
    }
  }
  return m;
}

std::string WriteManifest(const Manifest& m, const std::string& heading) {
  std::ostringstream out;
  // Only the heading's first line gets its "#" here; further lines must bring their own, as
  // NewCommand's do.
  out << "# " << heading << "\n";
  out << "pmd " << m.Version << "\n";
  if (m.Rate != 0) out << "rate " << m.Rate << "\n";
  for (int k = 0; k < kSharedSoundCount; ++k) {
    out << "shared " << k << " " << SoundText(m.Shared[k]) << "   # " << kSharedRoles[k] << "\n";
  }
  for (int mi = 0; mi < 2; ++mi) {
    const ManifestMember& mm = m.Members[mi];
    out << "\nmember " << mi << (mi == 0 ? "   # the left member" : "   # the right member")
        << "\n";
    for (int i = 0; i < kLayerCount; ++i) {
      const ManifestLayer& l = mm.Layers[i];
      out << "layer " << i << " " << l.X << " " << l.Y << " " << l.Width << " " << l.Height << " "
          << QuoteIfNeeded(l.Strip) << "\n";
    }
    if (!mm.Backdrop.empty()) out << "backdrop " << QuoteIfNeeded(mm.Backdrop) << "\n";
    for (int a = 0; a < kActionCount; ++a) {
      const ManifestAction& act = mm.Actions[a];
      // The role stands on its own line because after a plain caption it would be read as part of
      // the caption.
      out << "# " << a << ": " << kActionRoles[a] << "\n";
      out << "action " << a << " " << SoundText(act.Sound);
      if (!act.CaptionUtf8.empty()) out << " " << CaptionText(act.CaptionUtf8);
      out << "\n";
      // Keys follow their action directly, since the parser gives each key to the last action it
      // read.
      for (const TKeyframe& k : act.Keys) {
        out << "key " << k.Time;
        // Without the cast to int the stream would write the cell as a character, not a number.
        for (int8_t c : k.Cells) out << " " << int(c);
        out << "\n";
      }
    }
  }
  return out.str();
}

// An empty result means go ahead, so callers must ask before they write anything. Anything of that
// name counts, even a folder.
std::string ManifestAlreadyIn(const std::filesystem::path& dir) {
  const std::filesystem::path manifest = dir / kManifestName;
  std::error_code why;
  if (!std::filesystem::exists(manifest, why)) return {};
  return At(plat::TextOf(manifest)) +
         "already there; choose a new folder, so no work of yours is overwritten";
}

}  // namespace pmd
