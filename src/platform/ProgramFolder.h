// Where the running program lies.
#pragma once

#include <string>

namespace plat {

// The running program's folder, ending in the system's separator; "./"
// when the system cannot say.
std::string ProgramFolder();

}  // namespace plat
