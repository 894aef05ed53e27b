// The Windows desktop layer against the real system: UTF-16 paths, files
// replaced whole, the registry, the program's and the player's folders,
// sleeping, scratch folders.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/PathText.h"
#include "platform/PreciseSleep.h"
#include "platform/ProgramFolder.h"
#include "platform/Registry.h"
#include "platform/ScratchFolder.h"
#include "platform/TemporaryNames.h"
#include "platform/UserFolders.h"
#include "support/Fixtures.h"

namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> Bytes(const std::string& s) {
  return {s.begin(), s.end()};
}

std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

// --- files ---

TEST(WindowsFiles, AFolderWithJapaneseAndSpacesInItsNameWorks) {
  const fs::path folder = fixtures::TempFolder("utf16") / plat::PathOf("ダウンロード フォルダ");
  ASSERT_TRUE(fs::create_directory(folder));
  const fs::path file = folder / "PELMORA.BTS";
  ASSERT_FALSE(plat::SaveFile(file, Bytes("first")));
  ASSERT_FALSE(plat::SaveFile(file, Bytes("second")));
  EXPECT_EQ(plat::ReadRegularFile(file, 100), Bytes("second"));
  // Through UTF-8 text, as the game hands names around.
  EXPECT_NE(plat::TextOf(file).find("ダウンロード フォルダ"), std::string::npos);
  EXPECT_EQ(plat::ReadRegularFile(plat::PathOf(plat::TextOf(file)), 100), Bytes("second"));
  EXPECT_EQ(Names(folder), std::vector<std::string>{"PELMORA.BTS"});
}

TEST(WindowsFiles, SavingReplacesTheWholeFileAndLeavesNoTemporary) {
  const fs::path folder = fixtures::TempFolder("replace");
  const fs::path file = folder / "scores";
  fixtures::WriteFile(file, Bytes("a much longer old content"));
  ASSERT_FALSE(plat::SaveFile(file, Bytes("new")));
  EXPECT_EQ(fixtures::ReadFile(file), Bytes("new"));
  // A kept tail stays behind shorter new bytes.
  ASSERT_FALSE(plat::SaveFile(file, Bytes("NE"), plat::OldTail::Keep));
  EXPECT_EQ(fixtures::ReadFile(file), Bytes("NEw"));
  EXPECT_EQ(Names(folder), std::vector<std::string>{"scores"});
}

TEST(WindowsFiles, AReadOnlyFileIsRefusedAndKept) {
  const fs::path file = fixtures::TempFolder("readonly") / "PELMORA.BTS";
  fixtures::WriteFile(file, Bytes("old"));
  ASSERT_TRUE(SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(plat::SaveFile(file, Bytes("new")), plat::FileError::WriteProtected);
  SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(fixtures::ReadFile(file), Bytes("old"));
}

TEST(WindowsFiles, FoldersAndDevicesAreNoRegularFiles) {
  const fs::path folder = fixtures::TempFolder("kinds");
  fs::create_directory(folder / "PELMORA.BTS");
  EXPECT_EQ(plat::SaveFile(folder / "PELMORA.BTS", Bytes("x")), plat::FileError::NotRegular);
  std::error_code why;
  EXPECT_FALSE(plat::ReadRegularFile(folder / "PELMORA.BTS", 100, &why));
  EXPECT_EQ(why, std::errc::is_a_directory);
  EXPECT_FALSE(plat::ReadRegularFile("NUL", 100, &why));
  EXPECT_EQ(why, plat::FileError::NotRegular);
  EXPECT_FALSE(plat::ReadRegularFile(folder / "missing", 100, &why));
  EXPECT_EQ(why, std::errc::no_such_file_or_directory);
}

TEST(WindowsFiles, ReadingPastTheEndGivesZeros) {
  const fs::path file = fixtures::TempFolder("read") / "f";
  fixtures::WriteFile(file, Bytes("abc"));
  const std::optional<plat::RegularFile> f = plat::RegularFile::Open(file);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->Size(), 3u);
  std::vector<uint8_t> got(4, 0xFF);
  EXPECT_TRUE(f->ReadAt(1, got));
  EXPECT_EQ(got, (std::vector<uint8_t>{'b', 'c', 0, 0}));
}

TEST(WindowsFiles, ALeftoverTemporaryGoesUnlessAnotherRunIsWritingIt) {
  const fs::path folder = fixtures::TempFolder("stale");
  const fs::path file = folder / "PELMORA.BTS";
  const fs::path stale = folder / (plat::TemporaryPrefix(file) + "Ab12Cd");
  const fs::path busy = folder / (plat::TemporaryPrefix(file) + "Zz99Yy");
  fixtures::WriteFile(stale, Bytes("killed halfway"));
  fixtures::WriteFile(busy, Bytes("being written"));
  const HANDLE held = CreateFileW(busy.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  ASSERT_FALSE(plat::SaveFile(file, Bytes("scores")));
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_TRUE(fs::exists(busy));
  CloseHandle(held);
}

TEST(WindowsFiles, ProgramFilesIsNoFolderForThePlayersFiles) {
  EXPECT_TRUE(plat::FolderWritable(fixtures::TempFolder("mine")));
  wchar_t programs[MAX_PATH] = {};
  ASSERT_NE(GetEnvironmentVariableW(L"ProgramFiles", programs, MAX_PATH), 0u);
  EXPECT_FALSE(plat::FolderWritable(fs::path(programs) / "Pelmora"));
  EXPECT_FALSE(plat::FolderWritable(fixtures::TempFolder("gone") / "missing"));
}

// --- folders ---

TEST(WindowsFolders, TheProgramFolderEndsInABackslashAndHoldsTheProgram) {
  const std::string folder = plat::ProgramFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.back(), '\\');
  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  EXPECT_TRUE(fs::exists(fs::path(folder) / fs::path(self).filename()));
}

TEST(WindowsFolders, ThePlayersFilesGoUnderTheRoamingApplicationData) {
  wchar_t appdata[MAX_PATH] = {};
  ASSERT_NE(GetEnvironmentVariableW(L"APPDATA", appdata, MAX_PATH), 0u);
  EXPECT_TRUE(fs::equivalent(plat::DataHome(), fs::path(appdata)));
}

// --- the registry ---

class WindowsRegistry : public ::testing::Test {
 protected:
  // A key of the test's own under the user's root.
  std::wstring under = L"Software\\PelmoraTests\\" + std::to_wstring(GetCurrentProcessId());
  plat::Registry registry{fs::path(L"HKEY_CURRENT_USER\\" + under)};
  ~WindowsRegistry() override { RegDeleteTreeW(HKEY_CURRENT_USER, under.c_str()); }
};

TEST_F(WindowsRegistry, StringsAreWrittenAndReadBackUnderTheKey) {
  EXPECT_FALSE(registry.KeyExists("Software\\Lanternix"));
  EXPECT_EQ(registry.ReadString("Software\\Lanternix\\PelmoraGame", "IsFukidashi"), std::nullopt);
  ASSERT_TRUE(registry.CreateKey("Software\\Lanternix"));
  EXPECT_TRUE(registry.KeyExists("Software\\Lanternix"));
  EXPECT_FALSE(registry.KeyExists("Software\\Lanternix\\PelmoraGame"));
  ASSERT_TRUE(registry.WriteString("Software\\Lanternix\\PelmoraGame", "IsFukidashi", "1"));
  ASSERT_TRUE(registry.WriteString("Software\\Lanternix\\PelmoraGame", "Name", "ぺるもら"));
  // Key paths and names ignore case, as the registry does.
  EXPECT_EQ(registry.ReadString("software\\LANTERNIX\\pelmoragame", "isfukidashi"), "1");
  EXPECT_EQ(registry.ReadString("Software\\Lanternix\\PelmoraGame", "Name"), "ぺるもら");
  // The real registry holds it, as a string value.
  wchar_t text[16] = {};
  DWORD bytes = sizeof text;
  const std::wstring key = under + L"\\Software\\Lanternix\\PelmoraGame";
  ASSERT_EQ(RegGetValueW(HKEY_CURRENT_USER, key.c_str(), L"IsFukidashi", RRF_RT_REG_SZ, nullptr,
                         text, &bytes),
            ERROR_SUCCESS);
  EXPECT_STREQ(text, L"1");
}

TEST_F(WindowsRegistry, AValueOfAnotherTypeReadsAsNothing) {
  const std::wstring key = under + L"\\Software\\Lanternix\\PelmoraGame";
  const DWORD one = 1;
  ASSERT_EQ(
      RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(), L"IsFukidashi", REG_DWORD, &one, sizeof one),
      ERROR_SUCCESS);
  EXPECT_EQ(registry.ReadString("Software\\Lanternix\\PelmoraGame", "IsFukidashi"), std::nullopt);
  EXPECT_FALSE(registry.WriteString("", "IsFukidashi", "1"));
}

TEST(WindowsRegistryPlace, TheGameUsesTheUsersRoot) {
  EXPECT_EQ(plat::Registry::DefaultPath(), fs::path(L"HKEY_CURRENT_USER"));
}

// --- sleeping ---

// The system's sleeping must really wait: an absolute clock_nanosleep of
// winpthreads returned at once, and the loop would spin a core.
TEST(WindowsSleep, SleepsLastAtLeastTheirTime) {
  plat::RealClock clock;
  const plat::TimeUs start = clock.Now();
  plat::SleepFor(30000);
  EXPECT_GE(clock.Now() - start, 30000);
  const plat::TimeUs until = clock.Now() + 20000;
  plat::SleepUntil(until);
  EXPECT_GE(clock.Now(), until);
}

// --- scratch folders ---

TEST(WindowsScratch, AFolderGoesWithItsObjectAndALeftoverWithTheNext) {
  fs::path made;
  {
    plat::ScratchFolder scratch("pelmora-wintest");
    made = scratch.Path();
    fixtures::WriteFile(made / "work", Bytes("x"));
    EXPECT_TRUE(fs::is_directory(made));
  }
  EXPECT_FALSE(fs::exists(made));
  // One left by a process that was killed: nothing holds its lock.
  const fs::path left = fs::temp_directory_path() / ("pelmora-wintest." + plat::RandomSuffix());
  fs::create_directory(left);
  fixtures::WriteFile(left / ".lock", Bytes(""));
  plat::ScratchFolder alive("pelmora-wintest");
  EXPECT_FALSE(fs::exists(left));
  // A living one stays.
  plat::ScratchFolder another("pelmora-wintest");
  EXPECT_TRUE(fs::exists(alive.Path()));
}

}  // namespace
