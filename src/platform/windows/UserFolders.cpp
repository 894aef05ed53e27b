/*
 * Gives the user's roaming application data folder, or the temporary folder when the shell
 * supplies none.
 */
#include "platform/UserFolders.h"

#include <shlobj.h>
#include <windows.h>

#include <system_error>

namespace plat {

std::filesystem::path DataHome() {
  PWSTR path = nullptr;
  std::filesystem::path folder;
  if (SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_CREATE, nullptr, &path) == S_OK) {
    folder = path;
  }
  // The shell's string must be freed even after a failure.
  CoTaskMemFree(path);
  if (!folder.empty()) return folder;
  std::error_code ec;
  return std::filesystem::temp_directory_path(ec);
}

}  // namespace plat
