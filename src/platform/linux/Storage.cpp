#include "platform/Storage.h"

namespace plat {

// The saved file is on the disk already, synced by the save.
std::error_code KeepSaved() {
  return {};
}

}  // namespace plat
