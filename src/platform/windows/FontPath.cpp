// The Japanese font travels with the game: IPA P Gothic beside the program.
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/PathText.h"
#include "platform/ProgramFolder.h"
#include "platform/Text.h"

namespace plat {

namespace {

constexpr const char* kBundledFont = "ipagp.ttf";

}  // namespace

const std::string& JapaneseFontPath() {
  static std::string path;
  if (!path.empty()) return path;
  const std::string beside = ProgramFolder() + kBundledFont;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(PathOf(beside), ec)) {
    throw FontError("The Japanese font " + std::string(kBundledFont) +
                    " is missing beside the program (" + beside +
                    "). Unpack the whole zip, or install the game again.");
  }
  path = beside;
  return path;
}

}  // namespace plat
