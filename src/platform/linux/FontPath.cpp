// The Japanese font, found through fontconfig.
#include <fontconfig/fontconfig.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/Sanitizer.h"
#include "platform/Text.h"

namespace plat {

namespace {

struct FcPatternDeleter {
  void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
using PatternPtr = std::unique_ptr<FcPattern, FcPatternDeleter>;

// The best match for `pattern`, or null.
PatternPtr Match(FcPattern* pattern) {
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  return PatternPtr(FcFontMatch(nullptr, pattern, &result));
}

std::optional<std::string> FileOf(const FcPattern* font) {
  FcChar8* file = nullptr;
  if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch || !file) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(file));
}

// The file of the font of exactly this family; fontconfig answers every
// request with some font, so the family of the answer is checked.
std::optional<std::string> FindFamily(const char* family) {
  PatternPtr pattern(FcPatternCreate());
  FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
  PatternPtr font = Match(pattern.get());
  if (!font) return std::nullopt;
  FcChar8* name = nullptr;
  for (int i = 0; FcPatternGetString(font.get(), FC_FAMILY, i, &name) == FcResultMatch; ++i) {
    if (FcStrCmpIgnoreCase(name, reinterpret_cast<const FcChar8*>(family)) == 0) {
      return FileOf(font.get());
    }
  }
  return std::nullopt;
}

// Any font that covers Japanese.
std::optional<std::string> FindJapanese() {
  const auto* ja = reinterpret_cast<const FcChar8*>("ja");
  PatternPtr pattern(FcPatternCreate());
  FcLangSet* langs = FcLangSetCreate();
  FcLangSetAdd(langs, ja);
  FcPatternAddLangSet(pattern.get(), FC_LANG, langs);
  FcLangSetDestroy(langs);
  PatternPtr font = Match(pattern.get());
  if (!font) return std::nullopt;
  FcLangSet* fontLangs = nullptr;
  if (FcPatternGetLangSet(font.get(), FC_LANG, 0, &fontLangs) != FcResultMatch ||
      FcLangSetHasLang(fontLangs, ja) == FcLangDifferentLang) {
    return std::nullopt;
  }
  return FileOf(font.get());
}

}  // namespace

}  // namespace plat

#if defined(PELMORA_ASAN)
// fontconfig keeps its parsed configuration behind offset-encoded pointers,
// which the leak checker cannot follow; it would report every font lookup.
// PulseAudio's client keeps a few bytes of each connection its own threads
// made, which a sound device opened anew after its server came back shows.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:libpulse.so\n";
}
#endif

namespace plat {

const std::string& JapaneseFontPath() {
  static std::string path;
  if (!path.empty()) return path;
  if (!FcInit()) throw FontError("fontconfig could not be initialised");
  std::optional<std::string> found;
  for (const char* family : {"IPAPGothic", "VL PGothic", "Noto Sans CJK JP"}) {
    if ((found = FindFamily(family))) break;
  }
  if (!found) found = FindJapanese();
  if (!found) {
    throw FontError(
        "No Japanese font is installed. Install the Debian package fonts-ipafont-gothic "
        "(IPA P Gothic).");
  }
  path = *found;
  return path;
}

}  // namespace plat
