// Replays every file of a corpus folder through a fuzz harness, so the seeds
// and every input that ever crashed are checked by the ordinary tests.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/Files.h"

// Supplied by whichever harness this program is linked with, so the same replay code serves each
// of them.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

namespace fs = std::filesystem;

// Far above any input the fuzzers make; a larger file is no corpus entry.
constexpr uint64_t kMaxInputBytes = 64u << 20;

// The caller picks the stream: standard output for a --help that succeeds, standard error when
// Usage reports a wrong call.
void PrintUsage(std::FILE* to, const char* program) {
  std::fprintf(to,
               "Usage: %s CORPUS_FOLDER\n"
               "\n"
               "Runs the harness once on every file in CORPUS_FOLDER and its subfolders.\n"
               "Fails when the folder cannot be read or holds no input.\n",
               program);
}

// Returns 2 for main to pass on as the exit code, which keeps a wrong call apart from the 1 of an
// unreadable or empty corpus.
int Usage(const char* program, const std::string& problem) {
  std::fprintf(stderr, "%s: %s\n\n", program, problem.c_str());
  PrintUsage(stderr, program);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const char* program = argc > 0 ? argv[0] : "replay";
  if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
    PrintUsage(stdout, program);
    return 0;
  }
  if (argc != 2) return Usage(program, "one corpus folder is needed");
  const fs::path corpus = argv[1];
  if (corpus.string().starts_with("-")) return Usage(program, "unknown option " + corpus.string());
  std::error_code ec;
  if (!fs::is_directory(corpus, ec)) return Usage(program, "not a folder: " + corpus.string());

  int count = 0;
  fs::recursive_directory_iterator it(corpus, ec);
  // A failed step sets ec and ends the loop like a finished walk, so ec has to be tested again
  // after it. Entries that are not regular files, folders among them, are passed over without
  // being counted.
  for (const fs::recursive_directory_iterator end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    // The read has its own error code, so its reason stays apart from the state of the walk in ec.
    std::error_code why;
    const auto bytes = plat::ReadRegularFile(it->path(), kMaxInputBytes, &why);
    if (!bytes) {
      std::fprintf(stderr, "%s: cannot read %s: %s\n", program, it->path().string().c_str(),
                   why.message().c_str());
      return 1;
    }
    // The harnesses report a broken check by aborting the process, so the returned value is not
    // looked at.
    LLVMFuzzerTestOneInput(bytes->data(), bytes->size());
    ++count;
  }
  if (ec) {
    std::fprintf(stderr, "%s: cannot read %s: %s\n", program, corpus.string().c_str(),
                 ec.message().c_str());
    return 1;
  }
  std::printf("replayed %d inputs from %s\n", count, corpus.string().c_str());
  // An empty corpus fails, so a wrong folder cannot pass as a successful test.
  return count > 0 ? 0 : 1;
}
