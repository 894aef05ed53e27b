#include "platform/ProgramFolder.h"

#include <windows.h>

#include <filesystem>
#include <string>

#include "platform/PathText.h"

namespace plat {

std::string ProgramFolder() {
  // The module's path may be longer than MAX_PATH; grow until it fits.
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
    if (n == 0) return ".\\";
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    path.resize(path.size() * 2);
  }
  const std::filesystem::path exe(path);
  if (!exe.has_parent_path()) return ".\\";
  return TextOf(exe.parent_path()) + "\\";
}

}  // namespace plat
