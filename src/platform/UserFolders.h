// The player's own folders, as the desktop's base-directory convention names
// them.
#pragma once

#include <filesystem>

namespace plat {

// The folder an XDG variable names ("XDG_CONFIG_HOME", "XDG_DATA_HOME"), or,
// when it is unset or not absolute, `underHome` in the user's home folder.
// Without any home folder: the temporary folder.
std::filesystem::path XdgBaseFolder(const char* variable, const char* underHome);

}  // namespace plat
