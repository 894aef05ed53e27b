// Where the game finds its files: beside the program when its folder can be
// written, the installed data folder and the player's folder otherwise.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "app/GameFolders.h"
#include "app/fmain.h"
#include "platform/ProgramFolder.h"
#include "support/Fixtures.h"

namespace {

namespace fs = std::filesystem;

// Checks how the game settles its folders in three stages: GatherFolderFacts reads the environment
// and the program's place, WorkOutFolders turns those facts into paths, and DescribeFolders puts
// the paths into text. The decision is tested from a table of made-up facts, so no row needs a
// real installation. The gathering is tested in the running process, with ScopedEnv changing the
// variables and putting them back. One test joins the first two stages in a child process, where
// the same folder must lead to the installed layout.
struct FolderCase {
  const char* What;
  bool Writable, ProgramHasHelp, DataHasHelp;
  const char* DataHome;
  // Expected:
  bool Installed;
  const char* GameFolder;
  const char* PlayerFolder;
  const char* BestScoreFile;
  const char* BestScoreSeed;
  const char* HelpFile;
};

TEST(WorkOutFolders, ChoosesBesideTheProgramOrTheInstalledLayout) {
  // Being writable is not enough: the help file must lie beside the program too. Root can write
  // /usr/bin, but the help is only in the data folder, so the installed layout wins and the scores
  // go to /root/.local/share/pelmora. In the read-only copy the help is beside the program, so
  // /b/bin stays the game folder while the scores move to /x/data/pelmora.
  const FolderCase cases[] = {
      {"a build folder", true, true, false, "/home/p/.local/share", false, "/b/bin", "",
       "/b/bin/PELMORA.BTS", "", "/b/bin/Pelmora.hlp"},
      {"an unpacked copy beside an unrelated share folder", true, true, true,
       "/home/p/.local/share", false, "/b/bin", "", "/b/bin/PELMORA.BTS", "", "/b/bin/Pelmora.hlp"},
      {"installed, run by a player", false, false, true, "/home/p/.local/share", true,
       "/usr/share/pelmora", "/home/p/.local/share/pelmora",
       "/home/p/.local/share/pelmora/PELMORA.BTS", "/usr/share/pelmora/PELMORA.BTS",
       "/usr/share/pelmora/Pelmora.hlp"},
      {"installed, run by root (the folder is writable)", true, false, true, "/root/.local/share",
       true, "/usr/share/pelmora", "/root/.local/share/pelmora",
       "/root/.local/share/pelmora/PELMORA.BTS", "/usr/share/pelmora/PELMORA.BTS",
       "/usr/share/pelmora/Pelmora.hlp"},
      {"a read-only copy without a data folder", false, true, false, "/x/data", true, "/b/bin",
       "/x/data/pelmora", "/x/data/pelmora/PELMORA.BTS", "/b/bin/PELMORA.BTS",
       "/b/bin/Pelmora.hlp"},
      {"installed, no player's folder at all", false, false, true, "", true, "/usr/share/pelmora",
       "", "/usr/share/pelmora/PELMORA.BTS", "", "/usr/share/pelmora/Pelmora.hlp"},
  };
  for (const FolderCase& c : cases) {
    TFolderFacts facts;
    // The program sits in /usr/bin just when the data folder alone has the help. No expected path
    // lies there, so a result that wrongly falls back on the program's folder fails.
    facts.ProgramFolder = c.DataHasHelp && !c.ProgramHasHelp ? "/usr/bin" : "/b/bin";
    facts.ProgramFolderWritable = c.Writable;
    facts.ProgramFolderHasHelp = c.ProgramHasHelp;
    facts.InstalledData = "/usr/share/pelmora";
    facts.InstalledDataHasHelp = c.DataHasHelp;
    facts.DataHome = c.DataHome;
    // Passed through unchanged in both layouts, as the last expectation of the loop checks.
    facts.SettingsFile = "/home/p/.config/pelmora/registry.txt";
    const TGameFolders f = WorkOutFolders(facts);
    SCOPED_TRACE(c.What);
    EXPECT_EQ(f.Installed, c.Installed);
    EXPECT_EQ(f.GameFolder, fs::path(c.GameFolder));
    EXPECT_EQ(f.PlayerFolder, fs::path(c.PlayerFolder));
    EXPECT_EQ(f.BestScoreFile, fs::path(c.BestScoreFile));
    EXPECT_EQ(f.BestScoreSeed, fs::path(c.BestScoreSeed));
    EXPECT_EQ(f.HelpFile, fs::path(c.HelpFile));
    EXPECT_EQ(f.SettingsFile, facts.SettingsFile);
  }
}

// Sets an environment variable for one scope and puts the old value back.
class ScopedEnv {
 public:
  // The name is kept as a bare pointer and used again by the destructor, so it must outlive the
  // object; string literals do.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // Copied into a string before the change, since setenv or unsetenv may invalidate the text
    // getenv points to.
    if (const char* old = std::getenv(name)) old_ = old;
    // Null removes the variable, while an empty text sets it to nothing; the test below needs
    // both.
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  // Without a value the variable was unset before, so the destructor removes it instead of leaving
  // it set to an empty text.
  std::optional<std::string> old_;
};

TEST(GatherFolderFacts, FollowsTheXdgVariablesAndTheProgramsPlace) {
  {
    // Both guards must stand before the facts are gathered. The block ends their effect before the
    // loop sets its own values.
    ScopedEnv data("XDG_DATA_HOME", "/some/data");
    ScopedEnv config("XDG_CONFIG_HOME", "/some/config");
    const TFolderFacts facts = GatherFolderFacts();
    EXPECT_EQ(facts.DataHome, fs::path("/some/data"));
    EXPECT_EQ(facts.SettingsFile, fs::path("/some/config/pelmora/registry.txt"));
    // The platform's folder ends in a slash and the gathered one does not, so one is added for the
    // comparison.
    EXPECT_EQ(facts.ProgramFolder.string() + "/", plat::ProgramFolder());
    // Worked out from the program's place by text alone: /usr/bin/../share/pelmora becomes
    // /usr/share/pelmora, whether or not that folder exists.
    EXPECT_EQ(facts.InstalledData, (facts.ProgramFolder / "../share/pelmora").lexically_normal());
  }
  // A relative or empty variable is not valid: the home folder's default.
  for (const char* invalid : {"relative/data", "", static_cast<const char*>(nullptr)}) {
    ScopedEnv data("XDG_DATA_HOME", invalid);
    // The default is built from HOME, so it is fixed here to make the result the same on every
    // machine.
    ScopedEnv home("HOME", "/home/player");
    EXPECT_EQ(GatherFolderFacts().DataHome, fs::path("/home/player/.local/share"))
        << (invalid ? invalid : "unset");
  }
}

// The test program's folder, as any build folder, is the program's own for
// its owner; for another user who may not write it, the game counts as
// installed.
TEST(GatherFolderFacts, WritableIsJudgedForTheRealUser) {
  if (::getuid() != 0) GTEST_SKIP() << "needs root to run a child as another user";
  const TFolderFacts mine = GatherFolderFacts();
  // Shows that the folder is writable for this user first, so that the child's different answer
  // comes from the change of user.
  EXPECT_TRUE(mine.ProgramFolderWritable);
  // The child reports through its exit code: 1 if the folder still counts as writable, 2 if it
  // does not but the game is not taken as installed, 0 if both are right.
  const int code = fixtures::RunInChild(
      [] {
        const TFolderFacts facts = GatherFolderFacts();
        return facts.ProgramFolderWritable ? 1 : (WorkOutFolders(facts).Installed ? 0 : 2);
      },
      true, 30);
  EXPECT_EQ(code, 0);
}

TEST(DescribeFolders, NamesEveryFolderAndFileInEffect) {
  TGameFolders f;
  f.GameFolder = "/usr/share/pelmora";
  f.PlayerFolder = "/home/p/.local/share/pelmora";
  f.BestScoreFile = "/home/p/.local/share/pelmora/PELMORA.BTS";
  f.SettingsFile = "/home/p/.config/pelmora/registry.txt";
  f.HelpFile = "/usr/share/pelmora/Pelmora.hlp";
  const std::string text = DescribeFolders(f);
  // The line ends matter: "/usr/share/pelmora/" also begins the help file's path, and only with
  // the newline does it prove that the folder is named by itself.
  for (const char* part :
       {"/usr/share/pelmora/\n", "/home/p/.local/share/pelmora/\n",
        "/home/p/.local/share/pelmora/PELMORA.BTS\n", "/home/p/.config/pelmora/registry.txt\n",
        "/usr/share/pelmora/Pelmora.hlp\n"}) {
    EXPECT_NE(text.find(part), std::string::npos) << part;
  }
  // With no player's folder there is no place for the player's own pairs, so the text must not
  // speak of them.
  f.PlayerFolder.clear();
  EXPECT_EQ(DescribeFolders(f).find("your own pairs"), std::string::npos);
}

}  // namespace
