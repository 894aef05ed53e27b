// pmdtool: makes member files from a manifest and reads them back.
#include <cstring>
#include <iostream>

#include "Commands.h"

namespace {

int Usage() {
  std::cerr << "usage: pmdtool pack MANIFEST OUT.PMD   write a member file from a manifest\n"
               "       pmdtool info FILE.PMD           show a member file; fails if the game "
               "rejects it\n"
               "       pmdtool unpack FILE.PMD DIR     write its blocks and a manifest to DIR\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string command = argv[1];
  if (command == "pack" && argc == 4) return pmd::PackCommand(argv[2], argv[3], std::cerr);
  if (command == "info" && argc == 3) return pmd::InfoCommand(argv[2], std::cout, std::cerr);
  if (command == "unpack" && argc == 4) return pmd::UnpackCommand(argv[2], argv[3], std::cerr);
  return Usage();
}
