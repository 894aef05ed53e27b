// The player's own folders, as each system names them.
#pragma once

#include <filesystem>

namespace plat {

// Where programs keep this user's own files: $XDG_DATA_HOME (by default
// ~/.local/share); on Windows the roaming application data (%APPDATA%).
std::filesystem::path DataHome();

// The desktop's base-directory convention (POSIX systems): the folder an
// XDG variable names ("XDG_CONFIG_HOME", "XDG_DATA_HOME"), or,
// when it is unset or not absolute, `underHome` in the user's home folder.
// Without any home folder: the temporary folder.
std::filesystem::path XdgBaseFolder(const char* variable, const char* underHome);

}  // namespace plat
