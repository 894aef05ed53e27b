// Writes the fixtures' valid pair, the one the whole-window goldens are
// drawn with, for the browser's tests to drop on the page.
// Usage: write_fixture_pair FILE
#include <cstdio>

#include "support/Fixtures.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: write_fixture_pair FILE\n");
    return 2;
  }
  fixtures::WriteFile(argv[1], fixtures::MemberFileBytes(fixtures::ValidPair()));
  return 0;
}
