/*
 * Picks a base folder from the variable, else under the home folder, else the temporary one.
 */
#include "platform/UserFolders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>

namespace plat {

std::filesystem::path XdgBaseFolder(const char* variable, const char* underHome) {
  const char* xdg = std::getenv(variable);
  // A relative path in the variable is invalid and ignored.
  if (xdg != nullptr && xdg[0] == '/') return xdg;
  const char* home = std::getenv("HOME");
  // HOME unset or empty: the password database names the home.
  if (home == nullptr || home[0] == '\0') {
    const passwd* pw = getpwuid(getuid());
    home = pw != nullptr ? pw->pw_dir : nullptr;
  }
  if (home != nullptr && home[0] != '\0') return std::filesystem::path(home) / underHome;
  // With an error code, failure gives an empty path and does not throw.
  std::error_code ec;
  return std::filesystem::temp_directory_path(ec);
}

}  // namespace plat
