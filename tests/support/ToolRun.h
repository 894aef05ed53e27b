// Runs pmdtool as its users do, for the suites that test it (header only:
// each suite knows where the built programs are).
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

namespace fixtures {

struct ToolRun {
  int status = -1;
  std::string out, err;
};

inline std::string ReadText(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::filesystem::path BuiltPmdtool() {
  return std::filesystem::path(PELMORA_BIN_DIR) / "pmdtool";
}

// Runs the program (the built one unless told) directly (no shell),
// collecting its output. `limitFileSize`, when not 0, caps what the program
// may write to a file, as a full disk would; `env` adds variables to the
// program's environment.
inline ToolRun Pmdtool(const std::filesystem::path& work, std::vector<std::string> args,
                       rlim_t limitFileSize = 0,
                       const std::vector<std::pair<std::string, std::string>>& env = {},
                       const std::filesystem::path& program = BuiltPmdtool()) {
  if (!std::filesystem::exists(program)) {
    ADD_FAILURE() << program << " is missing: build the pmdtool target";
    return {};
  }
  args.insert(args.begin(), program.string());
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::string outPath = (work / "stdout.txt").string(),
                    errPath = (work / "stderr.txt").string();
  ToolRun r;
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(126);
    if (limitFileSize != 0) {
      // A write past the limit then fails with EFBIG instead of ending the
      // program, as a write to a full disk fails.
      signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{limitFileSize, limitFileSize};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
    }
    // The sanitizers' closing report of suppressed leaks (the font
    // library's) is not the program's output.
    const char* lsan = getenv("LSAN_OPTIONS");
    const std::string options =
        std::string(lsan ? lsan : "") + (lsan ? ":" : "") + "print_suppressions=0";
    setenv("LSAN_OPTIONS", options.c_str(), 1);
    for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
    execve(program.c_str(), argv.data(), environ);
    _exit(127);
  }
  int status = 0;
  if (pid > 0 && waitpid(pid, &status, 0) == pid) {
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  r.out = ReadText(outPath);
  r.err = ReadText(errPath);
  return r;
}

// Every line a command writes to its error stream has one form: "FILE:LINE:
// text" or "FILE: text", and says what to do after a semicolon unless it
// is a note.
inline void ExpectOneForm(const std::string& err) {
  static const std::regex form(R"(^[^:\n]+(:[0-9]+)?: .+$)");
  std::istringstream lines(err);
  for (std::string line; std::getline(lines, line);) {
    EXPECT_TRUE(std::regex_match(line, form)) << line;
    if (line.find(": note: ") == std::string::npos) {
      EXPECT_NE(line.find("; "), std::string::npos) << "says nothing to do: " << line;
    }
  }
}

}  // namespace fixtures
