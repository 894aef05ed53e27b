// The words the program was started with, as UTF-8 text.
#pragma once

#include <string>
#include <vector>

namespace plat {

// argv[0] to argv[argc - 1] as the system gave them. POSIX systems hand
// over argv itself; on Windows a narrow argv is the command line in the
// ANSI code page, which loses every letter it lacks (Japanese on a Western
// system), so the words come from the UTF-16 command line instead.
std::vector<std::string> ProgramArguments(int argc, char** argv);

}  // namespace plat
