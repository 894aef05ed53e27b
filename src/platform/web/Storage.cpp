#include "platform/Storage.h"

#include <sys/stat.h>

#include "platform/web/Page.h"

namespace plat {

namespace {

// Emscripten starts the program with a umask of 0777, which would save every
// file without any permission, unreadable at the next start: the usual 022,
// set before main.
[[maybe_unused]] const mode_t kStartMask = ::umask(022);

}  // namespace

std::error_code KeepSaved() {
  if (pelmora_persist() != 0) return std::make_error_code(std::errc::no_space_on_device);
  return {};
}

}  // namespace plat
