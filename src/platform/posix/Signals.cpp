#include "platform/Signals.h"

#include <signal.h>

#include <cerrno>

namespace plat {

void HangUpAsTermination() {
  struct sigaction old {};
  if (sigaction(SIGHUP, nullptr, &old) != 0 || old.sa_handler != SIG_DFL) return;
  struct sigaction hangUp {};
  // Raised again as the signal SDL hears, so its wait wakes as for that one.
  hangUp.sa_handler = [](int) {
    const int saved = errno;
    raise(SIGTERM);
    errno = saved;
  };
  sigemptyset(&hangUp.sa_mask);
  sigaction(SIGHUP, &hangUp, nullptr);
}

void IgnoreBrokenPipes() {
  signal(SIGPIPE, SIG_IGN);
}

}  // namespace plat
