// The scratch folder of a process: made in $TMPDIR, gone with everything in
// it however the process ends, and a killed process's folder swept by the
// next one. The tests' own folders, which lie in one, go also when a test
// fails.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/ScratchFolder.h"
#include "support/ChildProcess.h"
#include "support/Fixtures.h"

namespace {

namespace fs = std::filesystem;

// $TMPDIR names a folder of the test's own while it lives.
class OwnTemporaryFolder {
 public:
  OwnTemporaryFolder() : folder_(fixtures::TempFolder("tmpdir")) {
    if (const char* old = std::getenv("TMPDIR")) old_ = old;
    ::setenv("TMPDIR", folder_.c_str(), 1);
  }
  ~OwnTemporaryFolder() {
    if (old_.empty()) {
      ::unsetenv("TMPDIR");
    } else {
      ::setenv("TMPDIR", old_.c_str(), 1);
    }
  }
  const fs::path& Path() const { return folder_; }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder_)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  fs::path folder_;
  std::string old_;
};

// A folder with files, a subfolder, a link out of it and a read-only file.
void Fill(const fs::path& folder, const fs::path& outside) {
  fixtures::WriteFile(folder / "a.txt", {1, 2, 3});
  fs::create_directories(folder / "sub" / "deeper");
  fixtures::WriteFile(folder / "sub" / "deeper" / "b.bin", {4});
  fixtures::WriteFile(folder / "sub" / "locked", {5});
  fs::permissions(folder / "sub" / "locked", fs::perms::owner_read);
  fs::create_directory_symlink(outside, folder / "sub" / "link");
}

TEST(ScratchFolder, IsMadeInTheTemporaryFolderAndGoesWithAllItHolds) {
  OwnTemporaryFolder tmp;
  const fs::path outside = fixtures::TempFolder("outside");
  fixtures::WriteFile(outside / "kept", {9});
  fs::path made;
  {
    plat::ScratchFolder scratch("pelmora-unit");
    made = scratch.Path();
    EXPECT_EQ(made.parent_path(), tmp.Path());
    EXPECT_EQ(made.filename().string().rfind("pelmora-unit.", 0), 0u) << made;
    EXPECT_EQ((fs::status(made).permissions() & fs::perms::all), fs::perms::owner_all);
    Fill(made, outside);
  }
  EXPECT_FALSE(fs::exists(made));
  EXPECT_TRUE(tmp.Names().empty());
  // A link is removed, not followed.
  EXPECT_TRUE(fs::exists(outside / "kept"));
}

TEST(ScratchFolder, FoldersOfEndedProcessesAreSweptAndLiveOnesKept) {
  OwnTemporaryFolder tmp;
  const fs::path outside = fixtures::TempFolder("outside");
  plat::ScratchFolder live("pelmora-unit");
  // What a killed process left: a folder of the pattern that nobody locks.
  const fs::path stale = tmp.Path() / "pelmora-unit.Ab3xY9";
  fs::create_directory(stale);
  Fill(stale, outside);
  // Names that are not the pattern's, and a file of it, are left alone.
  for (const char* name : {"pelmora-unit.short", "pelmora-unit.toolong1", "pelmora-other.Ab3xY9"}) {
    fs::create_directory(tmp.Path() / name);
  }
  fixtures::WriteFile(tmp.Path() / "pelmora-unit.file01", {1});

  plat::ScratchFolder next("pelmora-unit");
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_TRUE(fs::exists(live.Path()));
  std::vector<std::string> expected = {"pelmora-other.Ab3xY9", "pelmora-unit.file01",
                                       "pelmora-unit.short",   "pelmora-unit.toolong1",
                                       live.Path().filename(), next.Path().filename()};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(tmp.Names(), expected);
}

TEST(ScratchFolder, AForkedChildLeavesItsParentsFolderAlone) {
  OwnTemporaryFolder tmp;
  auto scratch = std::make_unique<plat::ScratchFolder>("pelmora-unit");
  const fs::path made = scratch->Path();
  EXPECT_EQ(fixtures::RunInChild([&] {
              scratch.reset();
              return 0;
            }),
            0);
  EXPECT_TRUE(fs::exists(made));
  // While the parent lives its folder stays locked: a sweep keeps it.
  plat::ScratchFolder other("pelmora-unit");
  EXPECT_TRUE(fs::exists(made));
}

// A process that a signal ends removes its folder first, then ends by that
// signal; one killed outright leaves it to the next process's sweep.
TEST(ScratchFolder, ASignalThatEndsTheProcessRemovesTheFolderFirst) {
  OwnTemporaryFolder tmp;
  for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGPIPE, SIGABRT}) {
    SCOPED_TRACE(::strsignal(signal));
    // RunInChild answers -1 for a child that a signal ended.
    EXPECT_EQ(fixtures::RunInChild([&] {
                plat::ScratchFolder scratch("pelmora-unit");
                scratch.RemoveOnSignals();
                fixtures::WriteFile(scratch.Path() / "work", {1});
                ::raise(signal);
                return 0;
              }),
              -1);
    EXPECT_TRUE(tmp.Names().empty());
  }
  EXPECT_EQ(fixtures::RunInChild([&] {
              plat::ScratchFolder scratch("pelmora-unit");
              scratch.RemoveOnSignals();
              ::raise(SIGKILL);
              return 0;
            }),
            -1);
  EXPECT_EQ(tmp.Names().size(), 1u);
  plat::ScratchFolder next("pelmora-unit");
  EXPECT_EQ(tmp.Names(), std::vector<std::string>{next.Path().filename()});
}

// Two tests that exist only in the process the test below starts: the
// first makes folders and fails, the second looks for them.
class MakesFoldersAndFails : public ::testing::Test {
  void TestBody() override {
    const fs::path folder = fixtures::TempFolder("failing");
    fs::create_directories(folder / "sub");
    fixtures::WriteFile(folder / "sub" / "file", {1});
    ADD_FAILURE() << "as planned";
  }
};
class FindsNoFolderOfTheTestBefore : public ::testing::Test {
  void TestBody() override {
    const fs::path root = fixtures::TempFolder("probe").parent_path();
    for (const auto& e : fs::directory_iterator(root)) {
      EXPECT_EQ(e.path().filename().string().find("failing"), std::string::npos) << e.path();
    }
  }
};
constexpr const char* kProbeVariable = "PELMORA_TEST_FOLDER_PROBE";
[[maybe_unused]] const bool kProbeRegistered = [] {
  if (std::getenv(kProbeVariable) == nullptr) return false;
  ::testing::RegisterTest("FolderProbe", "MakesFoldersAndFails", nullptr, nullptr, __FILE__,
                          __LINE__, []() -> ::testing::Test* { return new MakesFoldersAndFails; });
  ::testing::RegisterTest("FolderProbe", "FindsNoFolderOfTheTestBefore", nullptr, nullptr, __FILE__,
                          __LINE__,
                          []() -> ::testing::Test* { return new FindsNoFolderOfTheTestBefore; });
  return true;
}();

// The folders a test makes go when it ends, also when it fails, and the
// run's own folder when the run ends.
TEST(TestFolders, AFailingTestLeavesNoFolderBehind) {
  const fs::path output = fixtures::TempFolder("probe-output") / "output.txt";
  OwnTemporaryFolder tmp;
  const int status = fixtures::RunInChild([&] {
    const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(out, STDOUT_FILENO);
    ::dup2(out, STDERR_FILENO);
    ::setenv(kProbeVariable, "1", 1);
    const char* argv[] = {"probe", "--gtest_filter=FolderProbe.*", nullptr};
    ::execv("/proc/self/exe", const_cast<char* const*>(argv));
    return 127;
  });
  const std::vector<uint8_t> bytes = fixtures::ReadFile(output);
  const std::string text(bytes.begin(), bytes.end());
  EXPECT_EQ(status, 1) << text;
  EXPECT_NE(text.find("[  FAILED  ] FolderProbe.MakesFoldersAndFails"), std::string::npos) << text;
  EXPECT_NE(text.find("[       OK ] FolderProbe.FindsNoFolderOfTheTestBefore"), std::string::npos)
      << text;
  EXPECT_TRUE(tmp.Names().empty());
}

TEST(ScratchFolder, NoTemporaryFolderIsAnError) {
  OwnTemporaryFolder tmp;
  ::setenv("TMPDIR", (tmp.Path() / "missing").c_str(), 1);
  EXPECT_THROW(plat::ScratchFolder("pelmora-unit"), std::system_error);
}

}  // namespace
