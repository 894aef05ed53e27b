// Where the running program lies, and folder names as the system ends them.
#pragma once

#include <filesystem>
#include <string>

namespace plat {

// The running program's folder, ending in the system's separator; "./"
// when the system cannot say.
std::string ProgramFolder();

// `folder` ending in the system's separator ("/"; on Windows "\", where a
// "/" at the end counts as well); empty stays empty.
inline std::string EndWithSeparator(std::string folder) {
  constexpr char kSeparator = char(std::filesystem::path::preferred_separator);
  if (!folder.empty() && folder.back() != kSeparator && folder.back() != '/') {
    folder += kSeparator;
  }
  return folder;
}

}  // namespace plat
