/*
 * Exercises a settings store kept as one text file of keys and values. What one Registry writes
 * must be found by a new one on the same path, and a damaged, oversized or unwritable store must
 * neither stop the program nor lose what could not be replaced. Many checks therefore write with
 * one object and read with a second, which has only the file to go by. Resource limits, signal
 * handlers and environment variables belong to the whole process, so tests that change them put
 * the old ones back before they end.
 */
#include "platform/Registry.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "support/ChildProcess.h"
#include "support/Fixtures.h"

namespace plat {
namespace {

namespace fs = std::filesystem;

const std::string kKey = "Software\\Lanternix\\PelmoraGame";

// Reads in binary so that line ends and odd bytes arrive unchanged. A file that cannot be opened
// gives an empty string.
std::string ReadText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteText(const fs::path& p, const std::string& text) {
  fixtures::WriteFile(p, std::vector<uint8_t>(text.begin(), text.end()));
}

// Gives a test its own temporary folder. The member dir must stay declared before file, which is
// built from it. The pelmora folder is only named here, so a test that places a store by hand has
// to create it first.
struct RegistryTest : ::testing::Test {
  fs::path dir = fixtures::TempFolder("registry");
  fs::path file = dir / "pelmora" / "registry.txt";
  void TearDown() override { fs::remove_all(dir); }
};

TEST_F(RegistryTest, MissingStoreReadsEmptyAndReadingCreatesNothing) {
  Registry reg(file);
  EXPECT_FALSE(reg.KeyExists("Software\\Lanternix"));
  // nullopt means there is no such value, which is different from a value that is an empty string.
  EXPECT_EQ(reg.ReadString(kKey, "IsFukidashi"), std::nullopt);
  // Not even the folder may appear, since nothing was written.
  EXPECT_FALSE(fs::exists(dir / "pelmora"));
}

TEST_F(RegistryTest, WrittenValuesAreReadBackByTheNextRun) {
  // Quotes, backslashes and line breaks would end a value or its line early if they were written
  // as they are, so they must be escaped and restored. The space after \x01 ends the hex escape.
  const std::string odd = "quote\" back\\slash\nnew line\ttab\x01 ぺるもら";
  {
    Registry reg(file);
    ASSERT_TRUE(reg.WriteString(kKey, "IsFukidashi", "1"));
    ASSERT_TRUE(reg.WriteString(kKey, "Odd \"name\"", odd));
    // An empty name is a valid value name of its own, not an error.
    ASSERT_TRUE(reg.WriteString(kKey, "", "default value"));
  }
  Registry next(file);
  EXPECT_EQ(next.ReadString(kKey, "IsFukidashi"), "1");
  EXPECT_EQ(next.ReadString(kKey, "Odd \"name\""), odd);
  EXPECT_EQ(next.ReadString(kKey, ""), "default value");
  // The parents of a written key exist too.
  EXPECT_TRUE(next.KeyExists("Software"));
  EXPECT_TRUE(next.KeyExists("Software\\Lanternix"));
  // Readable by a person: one section per key, one line per value.
  const std::string text = ReadText(file);
  EXPECT_NE(text.find("\n[Software\\Lanternix\\PelmoraGame]\n"), std::string::npos);
  EXPECT_NE(text.find("\n\"IsFukidashi\"=\"1\"\n"), std::string::npos);
}

TEST_F(RegistryTest, KeysAndValueNamesIgnoreCase) {
  Registry reg(file);
  ASSERT_TRUE(reg.WriteString(kKey, "IsFukidashi", "0"));
  EXPECT_EQ(reg.ReadString("SOFTWARE\\lanternix\\pelmoragame", "isfukidashi"), "0");
  // Both the key and the name are spelled differently here, yet this must change the value above
  // instead of adding a second.
  ASSERT_TRUE(reg.WriteString("software\\LANTERNIX\\PelmoraGame", "ISFUKIDASHI", "1"));
  Registry next(file);
  EXPECT_EQ(next.ReadString(kKey, "IsFukidashi"), "1");
  // One value, under the spelling first written.
  const std::string text = ReadText(file);
  EXPECT_NE(text.find("[Software\\Lanternix\\PelmoraGame]"), std::string::npos);
  EXPECT_EQ(text.find("LANTERNIX"), std::string::npos);
  // The first and last place where "1" is found are the same, so the value is stored once.
  EXPECT_EQ(text.find("\"1\""), text.rfind("\"1\""));
}

TEST_F(RegistryTest, CreateKeyMakesTheKeyAndItsParents) {
  Registry reg(file);
  ASSERT_TRUE(reg.CreateKey("Software\\Lanternix"));
  // Creating a key makes the levels above it, not those below.
  EXPECT_FALSE(reg.KeyExists(kKey));
  Registry next(file);
  EXPECT_TRUE(next.KeyExists("software\\lanternix"));
  EXPECT_TRUE(next.KeyExists("Software"));
  EXPECT_EQ(next.ReadString(kKey, "IsFukidashi"), std::nullopt);

  // Under a key that is already there, the missing levels between are made.
  ASSERT_TRUE(next.CreateKey("SOFTWARE\\a\\b\\c"));
  Registry third(file);
  for (const char* key : {"Software\\a", "Software\\a\\b", "Software\\a\\b\\c"}) {
    EXPECT_TRUE(third.KeyExists(key)) << key;
  }
}

TEST_F(RegistryTest, InvalidKeyPathsAreRefused) {
  Registry reg(file);
  // The shapes are an empty path, a leading, a trailing and a doubled separator, and a line break,
  // which would split the key's line in the file.
  for (const std::string key : {"", "\\Software", "Software\\", "Soft\\\\ware", "Line\nbreak"}) {
    SCOPED_TRACE(key);
    EXPECT_FALSE(reg.CreateKey(key));
    EXPECT_FALSE(reg.WriteString(key, "v", "1"));
    EXPECT_FALSE(reg.KeyExists(key));
  }
  // Refused calls must not create the store as a side effect.
  EXPECT_FALSE(fs::exists(file));
}

TEST_F(RegistryTest, KeyPathsHoldAtMost255Characters) {
  Registry reg(file);
  // "Software\" is 9 characters long, so 246 more make exactly 255. One more k gives 256, which
  // must be refused.
  const std::string longest = "Software\\" + std::string(255 - 9, 'k');
  EXPECT_TRUE(reg.WriteString(longest, "v", "1"));
  EXPECT_FALSE(reg.WriteString(longest + "k", "v", "1"));
  EXPECT_FALSE(reg.CreateKey(longest + "k"));
  EXPECT_EQ(Registry(file).ReadString(longest, "v"), "1");
}

TEST_F(RegistryTest, DeeplyNestedKeyInTheStoreReadsEmptyAtOnce) {
  // 100000 levels in 200 KB: keeping every parent of such a key used to take
  // minutes and gigabytes.
  std::string text = "[a";
  // The text starts with one level and the loop adds 99999 more, two characters each.
  for (int i = 1; i < 100000; ++i) text += "\\a";
  text += "]\n\"v\"=\"1\"\n";
  fs::create_directories(file.parent_path());
  WriteText(file, text);
  Registry reg(file);
  // Not even the top level of the overlong key is kept, and the store can still be written
  // afterwards.
  EXPECT_FALSE(reg.KeyExists("a"));
  ASSERT_TRUE(reg.WriteString(kKey, "IsFukidashi", "1"));
  EXPECT_EQ(Registry(file).ReadString(kKey, "IsFukidashi"), "1");
}

TEST_F(RegistryTest, MalformedStoreReadsEmptyAndIsReplacedByTheNextWrite) {
  // The last case gives its length, 6, because it begins with a NUL byte, where the constructor
  // without a length would stop.
  const std::string cases[] = {
      "\"IsFukidashi\"=\"1\"\n",                                         // value before any key
      "[Software\\Lanternix\\PelmoraGame]\n\"IsFukidashi\"=\"1\n",       // unterminated
      "[Software\\Lanternix\\PelmoraGame]\n\"IsFukidashi\"=\"\\q\"\n",   // bad escape
      "[Software\\Lanternix\\PelmoraGame]\n\"IsFukidashi\"=\"\\x4\"\n",  // short hex
      "[Software\\Lanternix\\PelmoraGame]\n\"IsFukidashi\"=\"1\" junk\n",
      "[Software\\Lanternix\\PelmoraGame\n\"IsFukidashi\"=\"1\"\n",
      "[]\n",
      "[\\\\]\n",
      "IsFukidashi=1\n",
      std::string("\0\x01\xff\xfe[\"", 6),
  };
  for (const std::string& text : cases) {
    SCOPED_TRACE(text);
    WriteText(fs::path(dir) / "bad.txt", text);
    Registry reg(dir / "bad.txt");
    // Several cases have a correct key line before the bad one. The key must still be missing: one
    // bad line empties the whole store instead of leaving the part before it.
    EXPECT_FALSE(reg.KeyExists("Software"));
    EXPECT_EQ(reg.ReadString(kKey, "IsFukidashi"), std::nullopt);
    // The write must succeed over the damaged file, and a new Registry must be able to read the
    // result.
    ASSERT_TRUE(reg.WriteString(kKey, "IsFukidashi", "0"));
    EXPECT_EQ(Registry(dir / "bad.txt").ReadString(kKey, "IsFukidashi"), "0");
  }
}

TEST_F(RegistryTest, HandEditedStoreWithCommentsAndCrLfReads) {
  fs::create_directories(file.parent_path());
  WriteText(file,
            "; edited\r\n\r\n[software\\lanternix\\pelmoragame]\r\n\"IsFukidashi\"=\"0x1\"\r\n");
  Registry reg(file);
  // The value comes back as the text that stands in the file; 0x1 is not turned into a number.
  EXPECT_EQ(reg.ReadString(kKey, "IsFukidashi"), "0x1");
  EXPECT_TRUE(reg.KeyExists("Software\\Lanternix"));
}

TEST_F(RegistryTest, OversizedStoreReadsEmpty) {
  fs::create_directories(file.parent_path());
  std::string text = "[" + kKey + "]\n\"IsFukidashi\"=\"1\"\n";
  // The setting itself is correct and comes first, and what follows is only a comment of 2 MiB.
  // Size alone makes the store read as empty.
  text += "; " + std::string(2 << 20, 'x') + "\n";
  WriteText(file, text);
  EXPECT_EQ(Registry(file).ReadString(kKey, "IsFukidashi"), std::nullopt);
}

TEST_F(RegistryTest, FolderWhereTheStoreShouldBeReadsEmptyAndIsNotReplaced) {
  // This makes a folder at the store's own path, with another inside it so that it is not empty.
  fs::create_directories(file / "inside");
  Registry reg(file);
  EXPECT_FALSE(reg.KeyExists("Software"));
  EXPECT_FALSE(reg.WriteString(kKey, "IsFukidashi", "1"));
  // A refused value must not linger in memory either, or the program would see a setting that the
  // next run does not have.
  EXPECT_EQ(reg.ReadString(kKey, "IsFukidashi"), std::nullopt);
  EXPECT_TRUE(fs::is_directory(file / "inside"));
}

TEST_F(RegistryTest, StoreInAFolderThatCannotBeMadeFailsTheWrite) {
  // A file where the folder should be: no user, root included, can write there.
  WriteText(dir / "pelmora", "not a folder");
  Registry reg(file);
  EXPECT_FALSE(reg.CreateKey("Software\\Lanternix"));
  EXPECT_FALSE(reg.WriteString(kKey, "IsFukidashi", "1"));
  EXPECT_FALSE(reg.KeyExists("Software\\Lanternix"));
  EXPECT_EQ(reg.ReadString(kKey, "IsFukidashi"), std::nullopt);
  EXPECT_EQ(ReadText(dir / "pelmora"), "not a folder");
}

TEST_F(RegistryTest, FailedWriteLeavesTheOldStoreIntact) {
  Registry reg(file);
  ASSERT_TRUE(reg.WriteString(kKey, "IsFukidashi", "1"));
  const std::string before = ReadText(file);

  // Let the disk "fill up": no file may grow beyond a few bytes.
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  // By default, writing past the file size limit raises SIGXFSZ and ends the process. With the
  // signal ignored the write fails with an error, as on a full disk.
  const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  // Only the soft limit is lowered. The hard one stays as it was, so the old limit can be set
  // again without special rights.
  small.rlim_cur = 16;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool written = reg.WriteString(kKey, "IsFukidashi", "0");
  // The limit goes back before any expectation, so that it cannot cut off what the test itself
  // writes.
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, oldHandler);

  EXPECT_FALSE(written);
  EXPECT_EQ(ReadText(file), before);
  // The object must fall back to the stored value too, not keep the "0" it failed to save.
  EXPECT_EQ(reg.ReadString(kKey, "IsFukidashi"), "1");
  // No temporary file is left behind.
  int entries = 0;
  for (const auto& e : fs::directory_iterator(file.parent_path())) {
    (void)e;
    ++entries;
  }
  // The one entry is the store itself.
  EXPECT_EQ(entries, 1);
}

// A choice the store cannot keep is said on standard error: one line that
// names the store and the reason, not repeated at every later save.
TEST_F(RegistryTest, AStoreThatCannotBeWrittenSaysWhereAndWhyOnce) {
  // Each case sets up one obstacle with Make and names the reason that must end the message.
  const struct {
    const char* Label;
    std::function<void()> Make;
    bool DiskFull;  // no file may grow beyond a few bytes
    std::string Reason;
  } cases[] = {
      {"a file where its folder should be", [&] { WriteText(dir / "pelmora", "not a folder"); },
       false, "Not a directory"},
      {"a folder in its place", [&] { fs::create_directories(file / "inside"); }, false,
       "not a regular file"},
      // A store larger than the limit, and the line shorter.
      {"the disk full",
       [&] {
         fs::create_directories(file.parent_path());
         WriteText(file, "[Software\\Other]\n\"Big\"=\"" + std::string(4000, 'x') + "\"\n");
       },
       true, "File too large"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Label);
    // Clears the obstacle of the case before, which may be a file or a folder.
    fs::remove_all(dir / "pelmora");
    c.Make();
    Registry reg(file);
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    if (c.DiskFull) {
      rlimit small = old;
      // The limit also applies to the temporary file in which the captured error output is
      // collected. 1024 bytes hold the message, but not the store of over 4000.
      small.rlim_cur = 1024;
      ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    }
    ::testing::internal::CaptureStderr();
    const bool first = reg.WriteString(kKey, "IsFukidashi", "1");
    // The second failure must add nothing: the text compared below holds the message once.
    const bool second = reg.WriteString(kKey, "IsFukidashi", "0");
    const std::string said = ::testing::internal::GetCapturedStderr();
    // Restored only after the captured text has been fetched, and before the first expectation.
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(first);
    EXPECT_FALSE(second);
    EXPECT_EQ(said,
              "pelmora: the settings cannot be kept in " + file.string() + ": " + c.Reason + "\n");
  }
  // A store that can be written says nothing.
  fs::remove_all(dir / "pelmora");
  // This is a new object in a clean folder, so its silence does not come from a message already
  // given.
  Registry reg(file);
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(reg.WriteString(kKey, "IsFukidashi", "1"));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST_F(RegistryTest, APipeInTheStoresPlaceIsNeitherWaitedOnNorReplaced) {
  fs::create_directories(file.parent_path());
  // Opening a pipe for reading normally waits until someone opens it for writing, and nobody does
  // here.
  ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
  // Opened for real, the pipe would keep the game waiting before any window.
  EXPECT_EQ(fixtures::RunInChild(
                [&] {
                  Registry reg(file);
                  const bool empty = !reg.KeyExists("Software");
                  const bool refused = !reg.WriteString(kKey, "IsFukidashi", "0");
                  // The exit code carries the result out of the child: 0 only if the store read as
                  // empty and the write was refused.
                  return empty && refused ? 0 : 1;
                },
                false, 10),
            0);
  EXPECT_TRUE(fs::is_fifo(file));
}

// A store crafted with thousands of deep keys: what the game writes back is
// no larger than what it read, so the next run reads it and keeps the
// setting.
TEST_F(RegistryTest, ManyDeepKeysAreWrittenBackAtTheirOwnSize) {
  fs::create_directories(file.parent_path());
  std::string text;
  // Stops 1000 bytes short of 1 MiB. An entry takes at most 254 bytes, so even the last one leaves
  // room under 1 MiB for the setting added below.
  for (int k = 0; text.size() < (1 << 20) - 1000; ++k) {
    std::string key = "K";
    key += std::to_string(k);
    while (key.size() < 250) key += "\\n";
    text += '[';
    text += key;
    text += "]\n";
  }
  WriteText(file, text);
  {
    Registry reg(file);
    // The file has no line for this key. It exists only as a parent of the longer K7 key.
    EXPECT_TRUE(reg.KeyExists("K7\\n\\n"));
    ASSERT_TRUE(reg.WriteString(kKey, "IsFukidashi", "0"));
  }
  // The new key and value take about 50 bytes. Writing out the parents as well would add over a
  // hundred lines for each deep key.
  EXPECT_LE(fs::file_size(file), text.size() + 100);
  Registry next(file);
  EXPECT_EQ(next.ReadString(kKey, "IsFukidashi"), "0");
  EXPECT_TRUE(next.KeyExists("K3"));
}

TEST_F(RegistryTest, AStoreGrownPastWhatIsReadBackKeepsTheValueJustWritten) {
  Registry reg(file);
  const std::string big(200000, 'v');
  // Five values of 200000 bytes still fit in 1 MiB (1048576 bytes); the sixth brings the total to
  // 1200000. Every write must report success all the same.
  for (char k = '0'; k < '6'; ++k) {
    ASSERT_TRUE(reg.WriteString(std::string("Other\\") + k, "big", big));
  }
  ASSERT_TRUE(reg.WriteString(kKey, "IsFukidashi", "0"));
  // The file is kept to a size that can be read back, so older values have to give way, but not
  // the one just written.
  EXPECT_LE(fs::file_size(file), size_t(1) << 20);
  Registry next(file);
  EXPECT_EQ(next.ReadString(kKey, "IsFukidashi"), "0");
}

TEST_F(RegistryTest, AStoreTheUserMayNotWriteIsLeftAsItWas) {
  fs::create_directories(file.parent_path());
  ::chmod(dir.c_str(), 0755);
  ::chmod(file.parent_path().c_str(), 0777);
  WriteText(file, "[" + kKey + "]\n\"IsFukidashi\"=\"1\"\n");
  // In a folder anyone may write: root's file, which nobody may only read,
  // or the user's own, which they may only read.
  const bool root = ::getuid() == 0;
  ::chmod(file.c_str(), root ? 0644 : 0444);
  // Permission bits do not stop root, so the check runs in a child without privileges. The folder
  // lets anyone replace files in it, so the refusal has to come from respecting the file's own
  // mode.
  EXPECT_EQ(fixtures::RunInChild(
                [&] {
                  Registry reg(file);
                  const bool read = reg.ReadString(kKey, "IsFukidashi") == "1";
                  const bool refused = !reg.WriteString(kKey, "IsFukidashi", "0");
                  return read && refused ? 0 : 1;
                },
                /*unprivileged=*/true),
            0);
  EXPECT_EQ(ReadText(file), "[" + kKey + "]\n\"IsFukidashi\"=\"1\"\n");
  // The mode must be unchanged as well: 0644 when run as root, 0444 otherwise. A replaced file
  // could have the right text but a new mode.
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
            fs::perms::owner_read | (root ? fs::perms::owner_write : fs::perms::none) |
                fs::perms::group_read | fs::perms::others_read);
}

TEST_F(RegistryTest, AStoreBehindALinkIsUpdatedThroughIt) {
  fs::create_directories(file.parent_path());
  fs::create_directories(dir / "dotfiles");
  // An empty file is a valid store with no keys.
  WriteText(dir / "dotfiles" / "pelmora.txt", "");
  fs::create_symlink(dir / "dotfiles" / "pelmora.txt", file);
  ASSERT_TRUE(Registry(file).WriteString(kKey, "IsFukidashi", "0"));
  // Replacing the file at the link's own path would leave a plain file here and the real store
  // without the new value.
  EXPECT_TRUE(fs::is_symlink(file));
  EXPECT_EQ(Registry(dir / "dotfiles" / "pelmora.txt").ReadString(kKey, "IsFukidashi"), "0");
}

TEST(RegistryPath, DefaultPathFollowsXdgConfigHome) {
  const char* oldXdg = getenv("XDG_CONFIG_HOME");
  // Copied because the text getenv points to may change or vanish with the next setenv.
  const std::string saved = oldXdg != nullptr ? oldXdg : "";
  setenv("XDG_CONFIG_HOME", "/some/where", 1);
  EXPECT_EQ(Registry::DefaultPath(), fs::path("/some/where/pelmora/registry.txt"));
  // The XDG rules allow only absolute paths here, so a relative one is ignored and the default
  // under .config is used.
  setenv("XDG_CONFIG_HOME", "relative/ignored", 1);
  const fs::path fallback = Registry::DefaultPath();
  EXPECT_TRUE(fallback.is_absolute());
  // Going up from registry.txt passes the pelmora folder first, then .config.
  EXPECT_EQ(fallback.parent_path().parent_path().filename(), ".config");
  // A variable that was not set is removed again, not left behind as an empty one.
  if (oldXdg != nullptr) {
    setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  } else {
    unsetenv("XDG_CONFIG_HOME");
  }
}

}  // namespace
}  // namespace plat
