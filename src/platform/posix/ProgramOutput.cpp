#include "platform/ProgramOutput.h"

#include <cstdio>

namespace plat {

void SayToUser(const std::string& utf8, bool trouble) {
  std::fputs(utf8.c_str(), trouble ? stderr : stdout);
}

}  // namespace plat
