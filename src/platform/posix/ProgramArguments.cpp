/*
 * Copies all argc entries, argv[0] included, into strings of their own.
 */
#include "platform/ProgramArguments.h"

namespace plat {

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  return {argv, argv + argc};
}

}  // namespace plat
