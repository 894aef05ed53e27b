// pmdtool: makes member files from a manifest, checks them, shows them and
// reads them back.
#include <iostream>

#include "Commands.h"
#include "ToolMain.h"

namespace {

int Usage() {
  std::cerr << "usage: pmdtool new DIR                   write a starter pair to DIR\n"
               "       pmdtool pack MANIFEST OUT.PMD     write a member file from a manifest\n"
               "       pmdtool check FILE.PMD            say what an author should fix; fails "
               "on any finding\n"
               "       pmdtool info FILE.PMD             show a member file and the findings; "
               "fails if the game rejects it\n"
               "       pmdtool preview FILE.PMD OUT.png  draw every action as the game draws it "
               "(.png or .bmp)\n"
               "       pmdtool unpack FILE.PMD DIR       write its pictures, sounds and a "
               "manifest to DIR\n"
               "The guide is docs/MAKING-PAIRS.md.\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  return RunTool("pmdtool", [&] {
    if (argc < 2) return Usage();
    const std::string command = argv[1];
    if (command == "new" && argc == 3) return pmd::NewCommand(argv[2], std::cout, std::cerr);
    if (command == "pack" && argc == 4) return pmd::PackCommand(argv[2], argv[3], std::cerr);
    if (command == "check" && argc == 3) return pmd::CheckCommand(argv[2], std::cout, std::cerr);
    if (command == "info" && argc == 3) return pmd::InfoCommand(argv[2], std::cout, std::cerr);
    if (command == "preview" && argc == 4) return pmd::PreviewCommand(argv[2], argv[3], std::cerr);
    if (command == "unpack" && argc == 4) return pmd::UnpackCommand(argv[2], argv[3], std::cerr);
    return Usage();
  });
}
