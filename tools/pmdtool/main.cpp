// pmdtool: makes member files from a manifest, checks them, shows them and
// reads them back.
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>

#include "Commands.h"
#include "ToolMain.h"
#include "platform/ProgramFolder.h"

#ifndef PELMORA_GUIDE_FROM_BIN
#define PELMORA_GUIDE_FROM_BIN "../share/doc/pelmora/MAKING-PAIRS.md"
#endif

namespace {

// The guide where the install put it beside pmdtool; a pmdtool run from its
// build folder has the source's copy.
std::string GuidePlace() {
  namespace fs = std::filesystem;
  const fs::path installed =
      (fs::path(plat::ProgramFolder()) / PELMORA_GUIDE_FROM_BIN).lexically_normal();
  std::error_code ec;
  if (fs::is_regular_file(installed, ec)) return installed.string();
  return "docs/MAKING-PAIRS.md in the game's source";
}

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
  return RunTool("pmdtool", [&] {
    if (argc < 2) return Usage(std::cerr, 2);
    const std::string command = argv[1];
    if ((command == "--help" || command == "-h") && argc == 2) return Usage(std::cout, 0);
    if (command == "new" && argc == 3) return pmd::NewCommand(argv[2], std::cout, std::cerr);
    if (command == "pack" && argc == 4) return pmd::PackCommand(argv[2], argv[3], std::cerr);
    if (command == "check" && argc == 3) return pmd::CheckCommand(argv[2], std::cout, std::cerr);
    if (command == "info" && argc == 3) return pmd::InfoCommand(argv[2], std::cout, std::cerr);
    if (command == "preview" && argc == 4) return pmd::PreviewCommand(argv[2], argv[3], std::cerr);
    if (command == "unpack" && argc == 4) return pmd::UnpackCommand(argv[2], argv[3], std::cerr);
    return Usage(std::cerr, 2);
  });
}
