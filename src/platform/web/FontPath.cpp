// The Japanese font travels with the page, preloaded beside its data.
#include "platform/Text.h"

namespace plat {

const std::string& JapaneseFontPath() {
  static const std::string path = "/pelmora/share/pelmora/fonts/ipagp.ttf";
  return path;
}

}  // namespace plat
