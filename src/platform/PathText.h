// Paths as the game hands them around: UTF-8 text. On Windows a narrow
// std::filesystem::path is read in the C library's code page, not UTF-8,
// so text becomes a path and back only through these.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace plat {

inline std::filesystem::path PathOf(std::string_view utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

inline std::string TextOf(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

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
