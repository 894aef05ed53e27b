// The Windows desktop layer against the real system: UTF-16 paths, files
// replaced whole, the registry, the program's and the player's folders,
// sleeping, scratch folders, the system's modal loops beside the game's.
#include <gtest/gtest.h>

#include "platform/ui/Application.h"
#include "platform/ui/Form.h"
// After the layer's headers: its command constants share the system's names.
#include <SDL.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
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

TEST(WindowsFiles, TheBestScoreLockKeepsASecondTakerOutUntilItGoes) {
  const fs::path file = fixtures::TempFolder("lock") / "PELMORA.BTS";
  std::optional<plat::FileLock> first = plat::FileLock::Take(file, std::chrono::milliseconds(0));
  ASSERT_TRUE(first);
  std::error_code why;
  EXPECT_FALSE(plat::FileLock::Take(file, std::chrono::milliseconds(30), &why));
  EXPECT_EQ(why, std::errc::resource_unavailable_try_again);
  // The lock file stays beside the file, and saving goes on under the lock.
  EXPECT_FALSE(plat::SaveFile(file, Bytes("scores")));
  first.reset();
  EXPECT_TRUE(plat::FileLock::Take(file, std::chrono::milliseconds(0)));
  EXPECT_EQ(fixtures::ReadFile(file), Bytes("scores"));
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

// --- the system's modal loops ---

// The system's loop that runs on the game's thread, as the system says.
DWORD LoopFlags() {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  if (!GetGUIThreadInfo(GetCurrentThreadId(), &info)) return 0;
  return info.flags & (GUI_INMENUMODE | GUI_POPUPMENUMODE | GUI_INMOVESIZE);
}

// A window of the real desktop with its system menu, a tick every 20 ms
// that notes the system's loops around it, and a box that opens from a
// tick, as GAME OVER does.
class WindowsSystemLoops : public ::testing::Test {
 protected:
  static constexpr plat::TimeUs kTickUs = 20000;

  void SetUp() override {
    // The tests' environment asks for SDL's stand-in desktop.
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "windows", SDL_HINT_OVERRIDE);
    app = std::make_unique<plat::Application>(clock, plat::AppOptions{});
    form = std::make_unique<plat::Form>(*app);
    form->Caption = "loops";
    form->SetClientSize(320, 200);
    form->SetScreenPos(40, 40);
    plat::MenuItem separator;
    separator.Separator = true;
    form->SystemMenu() = {{SC_MOVE, "Move", false, false, true, ""},
                          separator,
                          {SC_CLOSE, "Close", false, false, true, ""}};
    form->Show();
    // This thread's own: another test's window may bear the same name.
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND w, LPARAM found) {
          wchar_t title[16] = {};
          GetWindowTextW(w, title, 16);
          if (std::wstring(title) != L"loops") return TRUE;
          *reinterpret_cast<HWND*>(found) = w;
          return FALSE;
        },
        reinterpret_cast<LPARAM>(&hwnd));
    ASSERT_NE(hwnd, nullptr);
    box = std::make_unique<plat::Form>(*app);
    box->Border = plat::BorderStyle::Dialog;
    box->SetClientSize(120, 60);
    box->OnKeyDown = [this](int& key, plat::ShiftState, bool) {
      if (key != plat::vk::Return) return;
      flagsAtTheKey = LoopFlags();
      box->SetModalResult(1);
    };
    Tick();
    // Whatever happens, the system's loop ends within seconds: one that
    // would keep the thread for ever fails the test instead.
    watchdog = std::thread([this] {
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(8);
      while (!done && std::chrono::steady_clock::now() < until) Sleep(10);
      if (done) return;
      PostMessageW(hwnd, WM_CANCELMODE, 0, 0);
      PostMessageW(hwnd, WM_LBUTTONUP, 0, 0);
    });
  }
  void TearDown() override {
    done = true;
    if (watchdog.joinable()) watchdog.join();
  }

  void Tick() {
    app->Loop().AddDeadline(
        app->Loop().Now() + kTickUs,
        [this] {
          ticks.push_back(LoopFlags());
          Tick();
          // It may replace itself.
          if (const std::function<void()> now = onTick) now();
        },
        plat::EventLoop::Timing::Punctual);
  }
  int TicksIn(DWORD flag) const {
    return int(std::count_if(ticks.begin(), ticks.end(), [&](DWORD f) { return (f & flag) != 0; }));
  }

  struct Answered {
    bool LoopAtTheBox = false;  // the system's loop ran as the box opened
    int Result = 0;             // 1: Enter reached the box; 2: it never did
  };
  // Half a second of ticks inside the system's loop (`flag`), then the box
  // from a tick, as GAME OVER comes; once the box's loop sees the system's
  // loop gone, Enter comes from the keyboard.
  Answered BoxAfterTicksIn(DWORD flag) {
    Answered answered;
    onTick = [&, flag] {
      if (TicksIn(flag) < 25) return;
      answered.LoopAtTheBox = (LoopFlags() & flag) != 0;
      const plat::TimeUs opened = clock.Now();
      bool pressed = false;
      onTick = [&, opened, pressed]() mutable {
        if (clock.Now() - opened > 3000000) box->SetModalResult(2);
        if (pressed || LoopFlags() != 0) return;
        pressed = true;
        PostMessageW(hwnd, WM_KEYDOWN, VK_RETURN, 1 | (0x1C << 16));
        PostMessageW(hwnd, WM_KEYUP, VK_RETURN, 1 | (0x1C << 16) | (3u << 30));
      };
      answered.Result = box->ShowModal();
      onTick = nullptr;
    };
    app->Loop().RunUntil([&] { return answered.Result != 0; }, clock.Now() + 10000000);
    return answered;
  }

  plat::RealClock clock;
  std::unique_ptr<plat::Application> app;
  std::unique_ptr<plat::Form> form, box;
  HWND hwnd = nullptr;
  std::vector<DWORD> ticks;  // the loop flags at each tick
  std::function<void()> onTick;
  DWORD flagsAtTheKey = ~0u;
  std::thread watchdog;
  std::atomic<bool> done = false;
};

TEST_F(WindowsSystemLoops, TicksGoOnWhileTheMenuIsOpenAndABoxFromATickClosesIt) {
  // The game's own right click, where nothing takes the pointer.
  plat::InputEvent click;
  click.WindowId = form->WindowId();
  click.X = 100;
  click.Y = 80;
  click.Button = plat::MouseButton::Right;
  click.Type = plat::InputEvent::Kind::MouseDown;
  app->Loop().Post(click);
  click.Type = plat::InputEvent::Kind::MouseUp;
  app->Loop().Post(click);
  const Answered answered = BoxAfterTicksIn(GUI_INMENUMODE | GUI_POPUPMENUMODE);
  EXPECT_TRUE(answered.LoopAtTheBox);
  // The menu closed, and the keyboard's Enter reached the box.
  EXPECT_EQ(answered.Result, 1);
  EXPECT_EQ(flagsAtTheKey, 0u);
  // And the loop goes on.
  const size_t before = ticks.size();
  app->Loop().RunUntilTime(clock.Now() + 5 * kTickUs);
  EXPECT_GE(ticks.size(), before + 3);
}

TEST_F(WindowsSystemLoops, TicksGoOnWhileTheWindowIsMovedAndABoxFromATickEndsTheMove) {
  // The caption taken with the mouse.
  PostMessageW(hwnd, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, MAKELPARAM(100, 50));
  const Answered answered = BoxAfterTicksIn(GUI_INMOVESIZE);
  EXPECT_TRUE(answered.LoopAtTheBox);
  EXPECT_EQ(answered.Result, 1);
  EXPECT_EQ(flagsAtTheKey, 0u);
}

}  // namespace
