// What the program says to whoever started it: --help, --version, a wrong
// option, why it cannot start.
#pragma once

#include <string>

namespace plat {

// On the standard output, or the error output when `trouble`. On Windows a
// program with a window of its own has no console unless started from
// one: the text goes to that console, or else into a message box.
void SayToUser(const std::string& utf8, bool trouble);

}  // namespace plat
