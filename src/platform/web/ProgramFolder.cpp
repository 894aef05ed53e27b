// The page's files lie in its preloaded folder, laid out as an install:
// the program under bin/, its data under share/pelmora/.
#include "platform/ProgramFolder.h"

namespace plat {

std::string ProgramFolder() {
  return "/pelmora/bin/";
}

}  // namespace plat
