#include "platform/Storage.h"

#include "platform/web/Page.h"

namespace plat {

std::error_code KeepSaved() {
  if (pelmora_persist() != 0) return std::make_error_code(std::errc::no_space_on_device);
  return {};
}

}  // namespace plat
