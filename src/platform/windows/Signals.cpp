// Windows has neither hangups nor broken-pipe signals: a closed console or
// session reaches the program as the window system's quit request, and a
// write to a closed pipe fails with an error the caller sees.
#include "platform/Signals.h"

namespace plat {

void HangUpAsTermination() {}

void IgnoreBrokenPipes() {}

}  // namespace plat
