// What the program says to whoever started it: --help, --version, a wrong
// option, why it cannot start, a warning.
#pragma once

#include <string>

namespace plat {

// On the standard output, or the error output when `trouble`. On Windows a
// program with a window of its own has no console unless started from
// one: the text goes to that console, or else into a message box.
void SayToUser(const std::string& utf8, bool trouble);

// From here on std::cout and std::cerr take UTF-8 text, whatever they lead
// to, as on POSIX systems. A Windows console reads bytes in its own code
// page, so what goes to one is written to it as UTF-16.
void StandardStreamsInUtf8();

}  // namespace plat
