// Where the player's files are kept beyond the program's own file system.
#pragma once

#include <system_error>

namespace plat {

// Makes what was just saved last: nothing to do where files are on a disk;
// in the browser the page's storage is written out and its refusal (full,
// or a private window's) is the save's failure.
std::error_code KeepSaved();

}  // namespace plat
