// pmdtool: makes member files from a manifest, checks them, shows them and
// reads them back.
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

#include "Commands.h"
#include "ToolMain.h"
#include "platform/PathText.h"
#include "platform/ProgramArguments.h"
#include "platform/ProgramFolder.h"
#include "platform/ProgramOutput.h"

#ifndef PELMORA_GUIDE_FROM_BIN
// Taken relative to the folder that holds the program, and a build may define its own value. With
// pmdtool in /usr/bin the default leads to /usr/share/doc/pelmora/MAKING-PAIRS.md.
#define PELMORA_GUIDE_FROM_BIN "../share/doc/pelmora/MAKING-PAIRS.md"
#endif

namespace {

// The guide where the install put it beside pmdtool; a pmdtool run from its
// build folder has the source's copy.
std::string GuidePlace() {
  namespace fs = std::filesystem;
  // Normalising folds the ".." as text, without touching the disk, so the usage text shows a plain
  // path.
  const fs::path installed =
      (plat::PathOf(plat::ProgramFolder()) / PELMORA_GUIDE_FROM_BIN).lexically_normal();
  std::error_code ec;
  // With the error_code overload, a failed lookup doesn't throw but counts as no guide, and the
  // text below is used instead.
  if (fs::is_regular_file(installed, ec)) return plat::TextOf(installed);
  return "docs/MAKING-PAIRS.md in the game's source";
}

// Hands status straight back so that main can print and return in one statement: 0 on std::cout
// for requested help, 2 on std::cerr for a call it can't match.
int Usage(std::ostream& out, int status) {
  out << "usage: pmdtool new DIR                   write a starter pair to DIR\n"
         "       pmdtool pack MANIFEST OUT.PMD     write a member file from a manifest\n"
         "       pmdtool check FILE.PMD            say what an author should fix; fails "
         "on any finding\n"
         "       pmdtool info FILE.PMD             show a member file and the findings; "
         "fails if the game rejects it\n"
         "       pmdtool preview FILE.PMD OUT.png  draw every action as the game draws it "
         "(.png or .bmp)\n"
         "       pmdtool unpack FILE.PMD DIR       write its pictures, sounds and a "
         "manifest to DIR\n"
         "       pmdtool --help                    show this and exit\n"
         "The guide is "
      << GuidePlace() << "; see also pmdtool(1).\n";
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  plat::StandardStreamsInUtf8();
  const std::vector<std::string> args = plat::ProgramArguments(argc, argv);
  return RunTool("pmdtool", [&] {
    const size_t n = args.size();
    // Must precede the read of args[1], which needs at least two entries.
    if (n < 2) return Usage(std::cerr, 2);
    const std::string& command = args[1];
    // Counts include the program's own name and must match exactly: "pmdtool check a b" has n ==
    // 4, so it passes every test and ends at the final Usage with status 2.
    if ((command == "--help" || command == "-h") && n == 2) return Usage(std::cout, 0);
    if (command == "new" && n == 3) return pmd::NewCommand(args[2], std::cout, std::cerr);
    if (command == "pack" && n == 4) return pmd::PackCommand(args[2], args[3], std::cerr);
    if (command == "check" && n == 3) return pmd::CheckCommand(args[2], std::cout, std::cerr);
    if (command == "info" && n == 3) return pmd::InfoCommand(args[2], std::cout, std::cerr);
    if (command == "preview" && n == 4) return pmd::PreviewCommand(args[2], args[3], std::cerr);
    if (command == "unpack" && n == 4) return pmd::UnpackCommand(args[2], args[3], std::cerr);
    return Usage(std::cerr, 2);
  });
}
