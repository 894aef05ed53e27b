#include "platform/ProgramOutput.h"

#include <cstdio>

namespace plat {

void SayToUser(const std::string& utf8, bool trouble) {
  std::fputs(utf8.c_str(), trouble ? stderr : stdout);
}

// The streams hand their bytes on as they are: the terminal reads UTF-8.
void StandardStreamsInUtf8() {}

}  // namespace plat
