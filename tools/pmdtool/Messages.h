// Every message of pmdtool has one form: "FILE:LINE: what is wrong; what to
// do", or "FILE: ..." where there is no line to name.
#pragma once

#include <string>

namespace pmd {

inline std::string At(const std::string& file, int line = 0) {
  return line > 0 ? file + ":" + std::to_string(line) + ": " : file + ": ";
}

}  // namespace pmd
