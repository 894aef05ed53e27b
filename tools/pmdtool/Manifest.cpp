#include "Manifest.h"

#include <charconv>
#include <sstream>

namespace pmd {

namespace {

bool IsSpace(char c) {
  return c == ' ' || c == '\t';
}

// Splits off the next word; `rest` keeps what follows its separator.
std::string_view NextWord(std::string_view& rest) {
  size_t i = 0;
  while (i < rest.size() && IsSpace(rest[i])) ++i;
  size_t j = i;
  while (j < rest.size() && !IsSpace(rest[j])) ++j;
  const std::string_view word = rest.substr(i, j - i);
  // Exactly one separator is taken, so a caption keeps its own spaces.
  rest = rest.substr(j < rest.size() ? j + 1 : j);
  return word;
}

class LineParser {
 public:
  LineParser(std::string_view line, const std::string& file, int number)
      : rest_(line), file_(file), number_(number) {}

  [[noreturn]] void Fail(const std::string& why) const {
    throw ManifestError(file_ + ":" + std::to_string(number_) + ": " + why);
  }

  std::string Word(const char* what) {
    const std::string_view w = NextWord(rest_);
    if (w.empty()) Fail(std::string("missing ") + what);
    return std::string(w);
  }

  int64_t Number(const char* what, int64_t lo, int64_t hi) {
    const std::string w = Word(what);
    int64_t v = 0;
    const auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), v);
    if (ec != std::errc() || end != w.data() + w.size())
      Fail(std::string("bad ") + what + " \"" + w + "\"");
    if (v < lo || v > hi) {
      Fail(std::string(what) + " " + w + " outside " + std::to_string(lo) + ".." +
           std::to_string(hi));
    }
    return v;
  }

  // A file name, or empty for "-".
  std::string FileName(const char* what) {
    std::string w = Word(what);
    return w == "-" ? std::string() : w;
  }

  std::string Rest() const { return std::string(rest_); }

  // Nothing more may follow but a comment.
  void End() {
    const std::string_view extra = NextWord(rest_);
    if (!extra.empty() && extra[0] != '#') Fail("unexpected \"" + std::string(extra) + "\"");
  }

 private:
  std::string_view rest_;
  const std::string& file_;
  int number_;
};

}  // namespace

Manifest ParseManifest(const std::string& text, const std::string& fileName) {
  Manifest m;
  std::array<bool, kSharedSoundCount> sharedSeen{};
  std::array<bool, 2> backdropSeen{};
  bool versionSeen = false;
  int member = -1;
  ManifestAction* lastAction = nullptr;

  std::string_view all = text;
  if (all.substr(0, 3) == "\xEF\xBB\xBF") all.remove_prefix(3);  // a byte-order mark
  int number = 0;
  while (!all.empty()) {
    ++number;
    const size_t nl = all.find('\n');
    std::string_view line = all.substr(0, nl);
    all = nl == std::string_view::npos ? std::string_view() : all.substr(nl + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

    LineParser p(line, fileName, number);
    std::string_view probe = line;
    const std::string_view keyword = NextWord(probe);
    if (keyword.empty() || keyword[0] == '#') continue;
    p.Word("statement");

    auto needMember = [&] {
      if (member < 0) p.Fail(std::string(keyword) + " before any \"member\" line");
      return &m.Members[size_t(member)];
    };

    if (keyword == "pmd") {
      if (versionSeen) p.Fail("version given twice");
      versionSeen = true;
      m.Version = uint16_t(p.Number("version", 0, 65535));
      p.End();
    } else if (keyword == "shared") {
      const auto k = size_t(p.Number("shared sound", 0, kSharedSoundCount - 1));
      if (sharedSeen[k]) p.Fail("shared sound " + std::to_string(k) + " given twice");
      sharedSeen[k] = true;
      m.Shared[k] = p.FileName("sound file");
      p.End();
    } else if (keyword == "member") {
      member = int(p.Number("member", 0, 1));
      lastAction = nullptr;
      p.End();
    } else if (keyword == "layer") {
      ManifestMember* mm = needMember();
      const auto i = size_t(p.Number("layer", 0, kLayerCount - 1));
      ManifestLayer& l = mm->Layers[i];
      if (l.Declared) p.Fail("layer " + std::to_string(i) + " given twice");
      l.Declared = true;
      l.X = int32_t(p.Number("X", INT32_MIN, INT32_MAX));
      l.Y = int32_t(p.Number("Y", INT32_MIN, INT32_MAX));
      l.Width = int32_t(p.Number("width", INT32_MIN, INT32_MAX));
      l.Height = int32_t(p.Number("height", INT32_MIN, INT32_MAX));
      l.Strip = p.FileName("strip file");
      p.End();
    } else if (keyword == "backdrop") {
      ManifestMember* mm = needMember();
      if (backdropSeen[size_t(member)]) p.Fail("backdrop given twice");
      backdropSeen[size_t(member)] = true;
      mm->Backdrop = p.FileName("backdrop file");
      p.End();
    } else if (keyword == "action") {
      ManifestMember* mm = needMember();
      const auto a = size_t(p.Number("action", 0, kActionCount - 1));
      ManifestAction& act = mm->Actions[a];
      if (act.Declared) p.Fail("action " + std::to_string(a) + " given twice");
      act.Declared = true;
      act.Line = number;
      act.Sound = p.FileName("sound file");
      act.CaptionUtf8 = p.Rest();
      lastAction = &act;
    } else if (keyword == "key") {
      needMember();
      if (!lastAction) p.Fail("key before any \"action\" line of this member");
      TKeyframe k;
      k.Time = uint16_t(p.Number("time", 0, 65535));
      for (auto& c : k.Cells) c = int8_t(p.Number("cell", -128, 127));
      p.End();
      if (lastAction->Keys.size() == 65535) p.Fail("more than 65535 keyframes");
      lastAction->Keys.push_back(k);
    } else {
      p.Fail("unknown statement \"" + std::string(keyword) + "\"");
    }
  }
  return m;
}

std::string WriteManifest(const Manifest& m) {
  std::ostringstream out;
  auto name = [](const std::string& f) { return f.empty() ? std::string("-") : f; };
  out << "# member file written by pmdtool unpack\n";
  out << "pmd " << m.Version << "\n";
  for (int k = 0; k < kSharedSoundCount; ++k) {
    if (!m.Shared[k].empty()) out << "shared " << k << " " << m.Shared[k] << "\n";
  }
  for (int mi = 0; mi < 2; ++mi) {
    const ManifestMember& mm = m.Members[mi];
    out << "\nmember " << mi << "\n";
    for (int i = 0; i < kLayerCount; ++i) {
      const ManifestLayer& l = mm.Layers[i];
      out << "layer " << i << " " << l.X << " " << l.Y << " " << l.Width << " " << l.Height << " "
          << name(l.Strip) << "\n";
    }
    if (!mm.Backdrop.empty()) out << "backdrop " << mm.Backdrop << "\n";
    for (int a = 0; a < kActionCount; ++a) {
      const ManifestAction& act = mm.Actions[a];
      out << "action " << a << " " << name(act.Sound);
      if (!act.CaptionUtf8.empty()) out << " " << act.CaptionUtf8;
      out << "\n";
      for (const TKeyframe& k : act.Keys) {
        out << "key " << k.Time;
        for (int8_t c : k.Cells) out << " " << int(c);
        out << "\n";
      }
    }
  }
  return out.str();
}

}  // namespace pmd
