/*
 * Takes the running executable's folder from its /proc link, ending in a slash: /opt/g/run gives
 * /opt/g/.
 */
#include "platform/ProgramFolder.h"

#include <filesystem>
#include <system_error>

namespace plat {

std::string ProgramFolder() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || !exe.has_parent_path()) return "./";
  return exe.parent_path().string() + "/";
}

}  // namespace plat
