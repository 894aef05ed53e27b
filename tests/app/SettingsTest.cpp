// The speech-balloon setting in the settings store.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/Settings.h"
#include "platform/Registry.h"
#include "support/Fixtures.h"

namespace {

// Checks how the on/off settings are kept as text in a registry file, and what the loading
// functions make of missing, odd or unreadable values. Where a test must show what reached the
// disk, it opens a second plat::Registry on the same file, so that the answer cannot come from the
// memory of the first.
const std::string kSubkey = "Software\\Lanternix\\PelmoraGame";

// Gives only a path. A test that opens the store twice must keep that path and not call this
// again.
std::filesystem::path StoreFile() {
  return fixtures::TempFolder("settings") / "registry.txt";
}

TEST(Settings, FirstRunReadsOffCreatesTheKeyAndClosingStoresZero) {
  const std::filesystem::path file = StoreFile();
  plat::Registry registry(file);
  EXPECT_FALSE(LoadShowBalloons(registry));
  // Loading has a side effect: it creates the parent key, while the game's own key appears only
  // with the first save.
  EXPECT_TRUE(registry.KeyExists("Software\\Lanternix"));
  EXPECT_FALSE(registry.KeyExists(kSubkey));
  SaveShowBalloons(registry, false);
  EXPECT_EQ(plat::Registry(file).ReadString(kSubkey, "IsFukidashi"), "0");
}

TEST(Settings, StoredTextsReadAsIntegers) {
  // The whole text must be a decimal or 0x number, and anything but zero is on. So "0xFF" is 255
  // and on, "1a" is off for its trailing letter, and "99999999999" is off because it exceeds a
  // 32-bit integer.
  const std::pair<const char*, bool> cases[] = {
      {"1", true},    {"0", false},   {"0x1", true},          {"0X10", true}, {"0x0", false},
      {"abc", false}, {"", false},    {"12", true},           {"-1", true},   {"1a", false},
      {"0x", false},  {"0xFF", true}, {"99999999999", false},
  };
  for (const auto& [text, on] : cases) {
    plat::Registry registry(StoreFile());
    // Must succeed, or the rows that expect off would pass on an empty store.
    ASSERT_TRUE(registry.WriteString(kSubkey, "IsFukidashi", text));
    EXPECT_EQ(LoadShowBalloons(registry), on) << '"' << text << '"';
  }
}

TEST(Settings, MissingValueUnderAnExistingSubkeyReadsOff) {
  plat::Registry registry(StoreFile());
  // Another value brings the subkey into being, so that only the setting itself is missing.
  ASSERT_TRUE(registry.WriteString(kSubkey, "Other", "1"));
  EXPECT_FALSE(LoadShowBalloons(registry));
}

TEST(Settings, SwitchedOnIsStoredAsOneAndReadBackNextRun) {
  const std::filesystem::path file = StoreFile();
  {
    plat::Registry registry(file);
    SaveShowBalloons(registry, true);
  }
  plat::Registry next(file);
  EXPECT_EQ(next.ReadString(kSubkey, "IsFukidashi"), "1");
  EXPECT_TRUE(LoadShowBalloons(next));
}

// The fullscreen choice sits beside the balloons, under the same key, and
// neither disturbs the other.
TEST(Settings, FullScreenIsAValueOfItsOwnBesideTheBalloons) {
  const std::filesystem::path file = StoreFile();
  {
    plat::Registry registry(file);
    EXPECT_FALSE(LoadFullScreen(registry));
    SaveShowBalloons(registry, true);
    SaveFullScreen(registry, true);
  }
  plat::Registry registry(file);
  EXPECT_EQ(registry.ReadString(kSubkey, "IsFullScreen"), "1");
  EXPECT_TRUE(LoadFullScreen(registry));
  EXPECT_TRUE(LoadShowBalloons(registry));
  // Saved while the balloons are on, to show that rewriting one value keeps the other.
  SaveFullScreen(registry, false);
  plat::Registry again(file);
  EXPECT_FALSE(LoadFullScreen(again));
  EXPECT_TRUE(LoadShowBalloons(again));
}

TEST(Settings, AStoreThatCannotBeWrittenReadsOffAndSavingDoesNoHarm) {
  // The store's place is a folder: nothing can be read from or written to it.
  const std::filesystem::path place = fixtures::TempFolder("unwritable");
  plat::Registry registry(place);
  EXPECT_FALSE(LoadShowBalloons(registry));
  SaveShowBalloons(registry, true);
  // The failed save must not have put a file in the folder's place.
  EXPECT_TRUE(std::filesystem::is_directory(place));
}

}  // namespace
