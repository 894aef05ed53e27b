#include "platform/ProgramArguments.h"

#include <windows.h>

#include <shellapi.h>

#include "platform/windows/WideText.h"

namespace plat {

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  int count = 0;
  wchar_t** words = CommandLineToArgvW(GetCommandLineW(), &count);
  // Without the system's split, the C library's is the best there is.
  if (words == nullptr) return {argv, argv + argc};
  std::vector<std::string> out;
  out.reserve(size_t(count));
  for (int i = 0; i < count; ++i) out.push_back(Narrow(words[i]));
  LocalFree(words);
  return out;
}

}  // namespace plat
