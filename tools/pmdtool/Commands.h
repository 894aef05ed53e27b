// The commands of pmdtool. Each returns the program's exit status and
// reports to the given streams.
#pragma once

#include <ostream>
#include <string>

namespace pmd {

int PackCommand(const std::string& manifestPath, const std::string& outPath, std::ostream& err);
int InfoCommand(const std::string& path, std::ostream& out, std::ostream& err);
int CheckCommand(const std::string& path, std::ostream& out, std::ostream& err);
int UnpackCommand(const std::string& path, const std::string& dir, std::ostream& err);
int NewCommand(const std::string& dir, std::ostream& out, std::ostream& err);
int PreviewCommand(const std::string& path, const std::string& outPath, std::ostream& err);

}  // namespace pmd
