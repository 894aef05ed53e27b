// Reading outside files without waiting on them or taking them whole, and
// saving without ever leaving half a file, a bypassed protection or a
// stray temporary behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <random>
#include <thread>

#include "platform/Files.h"
#include "support/ChildProcess.h"
#include "support/Fixtures.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using fixtures::kNobody;
using fixtures::ReadFile;
using fixtures::RunInChild;
using fixtures::WriteFile;

// Every name in a folder, sorted.
std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
  // A directory iterator yields names in no set order, so they are sorted to compare with a
  // written list. Hidden names are included, which is how a leftover temporary starting with a dot
  // would show up.
  std::sort(names.begin(), names.end());
  return names;
}

// Owner and permission bits compared as one value, so a test can check that a save changed
// neither.
struct Owner {
  uid_t uid;
  mode_t mode;
  bool operator==(const Owner&) const = default;
};

Owner OwnerOf(const fs::path& p) {
  struct stat st {};
  ::stat(p.c_str(), &st);
  // The mask drops the file type bits of st_mode, so a regular file with mode 0644 compares equal
  // to plain 0644; the setuid, setgid and sticky bits stay in.
  return {st.st_uid, mode_t(st.st_mode & 07777)};
}

// Who saves in the permission tests: root's child becomes nobody, so that
// permissions are really checked; anyone else saves as themselves.
uid_t Saver() {
  return ::getuid() == 0 ? kNobody : ::getuid();
}

// A folder the saver may enter; `writable` also lets nobody make files.
fs::path FolderForSaver(const std::string& name, bool writable) {
  const fs::path folder = fixtures::TempFolder(name);
  ::chmod(folder.c_str(), 0755);
  if (writable && ::getuid() == 0) ::chown(folder.c_str(), kNobody, kNobody);
  return folder;
}

// A file of the saver's in a folder from FolderForSaver(..., false), which
// then takes no new file from the saver: root's folder does not let nobody
// make one, and the user's own is closed to its owner.
fs::path SaversFileInAClosedFolder(const fs::path& folder, const Bytes& bytes) {
  const fs::path file = folder / "PELMORA.BTS";
  WriteFile(file, bytes);
  if (::getuid() == 0) {
    ::chown(file.c_str(), kNobody, kNobody);
  } else {
    ::chmod(folder.c_str(), 0555);
  }
  return file;
}

// --- reading ---

TEST(ReadingFiles, AFifoOrAFolderIsRefusedWithoutWaiting) {
  const fs::path folder = fixtures::TempFolder("fifo");
  ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);
  // A reader that opened the pipe for real would wait for a writer for ever.
  EXPECT_EQ(RunInChild(
                [&] {
                  std::error_code why;
                  // The verdict leaves the child as its exit code, 0 for refused. All three ways
                  // of opening are tried, and the first one that accepts the pipe ends the chain
                  // with 1.
                  const bool refused = !plat::ReadRegularFile(folder / "pipe", 1000, &why) &&
                                       why == plat::FileError::NotRegular &&
                                       !plat::ReadFileHead(folder / "pipe", 10) &&
                                       !plat::RegularFile::Open(folder / "pipe");
                  return refused ? 0 : 1;
                },
                false, 10),
            0);
  std::error_code why;
  EXPECT_FALSE(plat::ReadRegularFile(folder, 1000, &why));
  // A folder is reported with the system's own error, unlike the pipe above, which gets
  // FileError::NotRegular.
  EXPECT_EQ(why, std::errc::is_a_directory);
  EXPECT_FALSE(plat::ReadRegularFile(folder / "missing", 1000, &why));
  EXPECT_EQ(why, std::errc::no_such_file_or_directory);
}

TEST(ReadingFiles, AFileOverTheLimitIsRefusedAndAHeadIsReadFromAnySize) {
  const fs::path folder = fixtures::TempFolder("limit");
  const Bytes bytes = {1, 2, 3, 4, 5};
  WriteFile(folder / "small", bytes);
  // The limit is inclusive: five bytes pass a limit of 5 and fail a limit of 4.
  EXPECT_EQ(plat::ReadRegularFile(folder / "small", 5), bytes);
  std::error_code why;
  EXPECT_FALSE(plat::ReadRegularFile(folder / "small", 4, &why));
  EXPECT_EQ(why, plat::FileError::TooLarge);
  EXPECT_EQ(plat::ReadFileHead(folder / "small", 3), (Bytes{1, 2, 3}));
  // Asking for a longer head than the file holds is no error; 9 wanted from five bytes gives the
  // five.
  EXPECT_EQ(plat::ReadFileHead(folder / "small", 9), bytes);

  // Forty gigabytes that take no disk: only the head is ever read.
  const fs::path huge = folder / "huge";
  WriteFile(huge, bytes);
  // Growing the file this way leaves a hole instead of written data. The shift is done in 64 bits
  // because 40 << 30 does not fit in an int.
  fs::resize_file(huge, uint64_t(40) << 30);
  EXPECT_EQ(plat::ReadFileHead(huge, 2), (Bytes{1, 2}));
  EXPECT_FALSE(plat::ReadRegularFile(huge, 1 << 20, &why));
  EXPECT_EQ(why, plat::FileError::TooLarge);
  const auto opened = plat::RegularFile::Open(huge);
  ASSERT_TRUE(opened);
  // The size must come through in 64 bits; cut to 32 it would no longer be 40 << 30.
  EXPECT_EQ(opened->Size(), uint64_t(40) << 30);
}

TEST(ReadingFiles, BytesPastTheEndReadAsZero) {
  const fs::path folder = fixtures::TempFolder("pastend");
  WriteFile(folder / "f", {7, 8, 9});
  const auto f = plat::RegularFile::Open(folder / "f");
  ASSERT_TRUE(f);
  // The 0xEE filling tells bytes set to zero apart from bytes never touched. Reading five bytes
  // from offset 1 of a three-byte file gives 8, 9 and then three zeros.
  Bytes dest(5, 0xEE);
  EXPECT_TRUE(f->ReadAt(1, dest));
  EXPECT_EQ(dest, (Bytes{8, 9, 0, 0, 0}));
  dest.assign(4, 0xEE);
  // An offset far past the end still succeeds and clears the whole buffer. 1 << 62 still fits a
  // signed 64-bit file offset.
  EXPECT_TRUE(f->ReadAt(uint64_t(1) << 62, dest));
  EXPECT_EQ(dest, Bytes(4, 0));
}

// --- saving ---

TEST(SavingFiles, NewAndReplacedFilesHoldExactlyTheBytesWithTheirModes) {
  const fs::path folder = fixtures::TempFolder("save");
  // The mask is fixed so that the modes checked below don't depend on the shell that runs the
  // tests: 0644 with 022 masked out is still 0644. It belongs to the whole process, so the old one
  // is put back afterwards.
  const mode_t mask = ::umask(022);
  // SaveFile returns an error code, which is false on success, so EXPECT_FALSE here means the save
  // worked.
  EXPECT_FALSE(plat::SaveFile(folder / "new", Bytes{1, 2, 3}, plat::OldTail::Drop, 0644));
  EXPECT_EQ(ReadFile(folder / "new"), (Bytes{1, 2, 3}));
  EXPECT_EQ(OwnerOf(folder / "new").mode, 0644u);
  EXPECT_FALSE(plat::SaveFile(folder / "private", Bytes{1}, plat::OldTail::Drop, 0600));
  EXPECT_EQ(OwnerOf(folder / "private").mode, 0600u);
  ::umask(mask);

  // A replaced file keeps its mode; a longer one keeps its tail only when
  // asked to.
  WriteFile(folder / "old", {9, 9, 9, 9, 9});
  ::chmod((folder / "old").c_str(), 0640);
  // Two new bytes over five old ones give 1, 2, 9, 9, 9. No mode is passed, and the file's own
  // 0640 must survive.
  EXPECT_FALSE(plat::SaveFile(folder / "old", Bytes{1, 2}, plat::OldTail::Keep));
  EXPECT_EQ(ReadFile(folder / "old"), (Bytes{1, 2, 9, 9, 9}));
  EXPECT_EQ(OwnerOf(folder / "old").mode, 0640u);
  EXPECT_FALSE(plat::SaveFile(folder / "old", Bytes{3}, plat::OldTail::Drop));
  EXPECT_EQ(ReadFile(folder / "old"), (Bytes{3}));
  // The full list of names also proves that none of the four saves left a temporary in the folder.
  EXPECT_EQ(Names(folder), (std::vector<std::string>{"new", "old", "private"}));
}

TEST(SavingFiles, WhatCannotBeReplacedIsRefusedAndLeftAsItWas) {
  const fs::path folder = fixtures::TempFolder("refuse");
  // Only the file itself may be made by a save; a missing parent folder is an error and is not
  // created.
  EXPECT_EQ(plat::SaveFile(folder / "missing" / "file", Bytes{1}),
            std::errc::no_such_file_or_directory);
  fs::create_directory(folder / "dir");
  EXPECT_EQ(plat::SaveFile(folder / "dir", Bytes{1}), plat::FileError::NotRegular);
  ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);
  EXPECT_EQ(plat::SaveFile(folder / "pipe", Bytes{1}), plat::FileError::NotRegular);
  // Without any write permission the file is read-only, even to root.
  WriteFile(folder / "locked", {5, 5});
  ::chmod((folder / "locked").c_str(), 0444);
  EXPECT_EQ(plat::SaveFile(folder / "locked", Bytes{1}), plat::FileError::WriteProtected);
  EXPECT_EQ(ReadFile(folder / "locked"), (Bytes{5, 5}));
  EXPECT_EQ(OwnerOf(folder / "locked").mode, 0444u);
  // None of the refused saves may leave a new name behind, nor the folder called "missing".
  EXPECT_EQ(Names(folder), (std::vector<std::string>{"dir", "locked", "pipe"}));
}

TEST(SavingFiles, AnotherUsersFileIsNotReplacedThroughAWritableFolder) {
  if (::getuid() != 0) GTEST_SKIP() << "needs root to put another user's file in a folder";
  // The folder lets nobody make files, but the file is root's and not
  // writable by others: replacing it would bypass its protection and take
  // it over.
  const fs::path folder = FolderForSaver("others", /*writable=*/true);
  WriteFile(folder / "PELMORA.BTS", {1, 1, 1});
  ::chmod((folder / "PELMORA.BTS").c_str(), 0644);
  const Owner before = OwnerOf(folder / "PELMORA.BTS");
  EXPECT_EQ(RunInChild(
                [&] {
                  const std::error_code why = plat::SaveFile(folder / "PELMORA.BTS", Bytes{2});
                  return why == std::errc::permission_denied ? 0 : 1;
                },
                /*unprivileged=*/true),
            0);
  EXPECT_EQ(ReadFile(folder / "PELMORA.BTS"), (Bytes{1, 1, 1}));
  EXPECT_EQ(OwnerOf(folder / "PELMORA.BTS"), before);
  EXPECT_EQ(Names(folder), std::vector<std::string>{"PELMORA.BTS"});
}

TEST(SavingFiles, AWritableFileInAFolderThatTakesNoNewFileIsWrittenInPlace) {
  const fs::path folder = FolderForSaver("inplace", /*writable=*/false);
  SaversFileInAClosedFolder(folder, {1, 1, 1, 1, 7, 7});
  ::chmod((folder / "PELMORA.BTS").c_str(), 0640);
  EXPECT_EQ(RunInChild(
                [&] {
                  return plat::SaveFile(folder / "PELMORA.BTS", Bytes{2, 2, 2, 2},
                                        plat::OldTail::Keep)
                             ? 1
                             : 0;
                },
                /*unprivileged=*/true),
            0);
  EXPECT_EQ(ReadFile(folder / "PELMORA.BTS"), (Bytes{2, 2, 2, 2, 7, 7}));
  EXPECT_EQ(OwnerOf(folder / "PELMORA.BTS"), (Owner{Saver(), 0640}));
  // Without keeping the tail the file is cut to the new bytes.
  EXPECT_EQ(
      RunInChild([&] { return plat::SaveFile(folder / "PELMORA.BTS", Bytes{3}) ? 1 : 0; }, true),
      0);
  EXPECT_EQ(ReadFile(folder / "PELMORA.BTS"), (Bytes{3}));
}

TEST(SavingFiles, ALinkIsFollowedAndItsTargetUpdated) {
  const fs::path folder = fixtures::TempFolder("link");
  fs::create_directory(folder / "real");
  WriteFile(folder / "real" / "scores", {1, 2, 3});
  // The target is relative, so it must be resolved from the folder that holds the link, not from
  // the current directory.
  fs::create_symlink("real/scores", folder / "PELMORA.BTS");
  EXPECT_FALSE(plat::SaveFile(folder / "PELMORA.BTS", Bytes{4, 5}, plat::OldTail::Keep));
  // A rename onto the link's own name would turn it into a regular file and leave the real one
  // stale, so both the link and its target are checked.
  EXPECT_TRUE(fs::is_symlink(folder / "PELMORA.BTS"));
  EXPECT_EQ(ReadFile(folder / "real" / "scores"), (Bytes{4, 5, 3}));
  // The target's folder is checked for strays too, since it is not the folder named in the call.
  EXPECT_EQ(Names(folder / "real"), std::vector<std::string>{"scores"});

  // A link to a file not made yet makes it.
  fs::create_symlink(folder / "real" / "later", folder / "dangling");
  EXPECT_FALSE(plat::SaveFile(folder / "dangling", Bytes{6}));
  EXPECT_EQ(ReadFile(folder / "real" / "later"), (Bytes{6}));
  EXPECT_TRUE(fs::is_symlink(folder / "dangling"));

  // A loop of links is refused.
  fs::create_symlink("b", folder / "a");
  fs::create_symlink("a", folder / "b");
  // a points to b and b back to a, so following them never reaches a file; the save must give up
  // with the system's error for this.
  EXPECT_EQ(plat::SaveFile(folder / "a", Bytes{1}), std::errc::too_many_symbolic_link_levels);
}

TEST(SavingFiles, AKillAtAnyMomentLeavesTheOldOrTheNewFileAndNoTemporary) {
  const fs::path folder = fixtures::TempFolder("kill");
  const fs::path file = folder / "PELMORA.BTS";
  // Large enough that a kill often lands inside a save.
  const Bytes a(256 * 1024, 'a'), b(200 * 1024, 'b');
  WriteFile(file, a);
  // A fixed seed gives the same sequence of delays on each run.
  std::mt19937 random(7);
  for (int round = 0; round < 40; ++round) {
    // Buffered output would otherwise be copied into the child by fork and could be printed twice.
    std::fflush(nullptr);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The child saves until it is killed and so never returns into the test framework. It starts
      // with b, since the file holds a at first.
      for (int i = 0;; ++i) plat::SaveFile(file, i % 2 ? a : b);
    }
    // Waits between 500 and 20499 microseconds, so the kills land at different points of a save.
    std::this_thread::sleep_for(std::chrono::microseconds(500 + random() % 20000));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    // The child has been waited for by now, so nothing can still be writing when the file is read.
    const Bytes now = ReadFile(file);
    ASSERT_TRUE(now == a || now == b) << "round " << round << ": " << now.size() << " bytes";
  }
  // The rare name given in the last instant before a rename is cleared by
  // the next run.
  plat::RemoveStaleTemporaries(file);
  EXPECT_EQ(Names(folder), std::vector<std::string>{"PELMORA.BTS"});
}

TEST(SavingFiles, StaleTemporariesOfOurOwnAreRemovedAndNothingElse) {
  const fs::path folder = fixtures::TempFolder("stale");
  // A temporary is the file's name with a dot before it and a dot and six characters after it.
  // "short" has five and "toolong1" eight, so both stay, as do another file's temporary and the
  // file itself.
  for (const char* name : {".PELMORA.BTS.a1B2c3", ".PELMORA.BTS.zzzzzz", ".PELMORA.BTS.short",
                           ".PELMORA.BTS.toolong1", ".OTHER.BTS.abcdef", "PELMORA.BTS"}) {
    WriteFile(folder / name, {1});
  }
  // "folder" has six letters, so the name fits the pattern; it must survive because it is a
  // directory.
  fs::create_directory(folder / ".PELMORA.BTS.folder");
  plat::RemoveStaleTemporaries(folder / "PELMORA.BTS");
  EXPECT_EQ(Names(folder), (std::vector<std::string>{".OTHER.BTS.abcdef", ".PELMORA.BTS.folder",
                                                     ".PELMORA.BTS.short", ".PELMORA.BTS.toolong1",
                                                     "PELMORA.BTS"}));
}

// A copy of the program in the middle of a save holds its temporary locked:
// another copy's clean-up leaves it alone until the writer is gone.
TEST(SavingFiles, ATemporaryAnotherCopyIsStillWritingIsLeftAlone) {
  const fs::path folder = fixtures::TempFolder("live");
  const fs::path file = folder / "PELMORA.BTS";
  const fs::path temporary = folder / ".PELMORA.BTS.Wr1tng";
  WriteFile(temporary, {1, 2});
  const int writer = ::open(temporary.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  ASSERT_EQ(::flock(writer, LOCK_EX), 0);
  plat::RemoveStaleTemporaries(file);
  EXPECT_FALSE(plat::SaveFile(file, Bytes{7}));
  EXPECT_EQ(Names(folder), (std::vector<std::string>{".PELMORA.BTS.Wr1tng", "PELMORA.BTS"}));
  ::close(writer);
  plat::RemoveStaleTemporaries(file);
  EXPECT_EQ(Names(folder), std::vector<std::string>{"PELMORA.BTS"});
}

// --- the lock copies take before they read a file to write it back ---

constexpr std::chrono::milliseconds kNoWait{0};

TEST(FileLocks, OneHolderAtATimeAndTheLockGoesWithItsHolder) {
  const fs::path folder = fixtures::TempFolder("lock");
  const fs::path file = folder / "PELMORA.BTS";
  std::optional<plat::FileLock> held = plat::FileLock::Take(file, kNoWait);
  ASSERT_TRUE(held);
  std::error_code why;
  EXPECT_FALSE(plat::FileLock::Take(file, kNoWait, &why));
  EXPECT_EQ(why, std::errc::resource_unavailable_try_again);
  // Through a link the file's own folder is locked.
  const fs::path elsewhere = fixtures::TempFolder("lock_link");
  fs::create_symlink(file, elsewhere / "PELMORA.BTS");
  EXPECT_FALSE(plat::FileLock::Take(elsewhere / "PELMORA.BTS", kNoWait));
  held.reset();
  EXPECT_TRUE(plat::FileLock::Take(file, kNoWait));
  EXPECT_EQ(Names(folder), std::vector<std::string>{".PELMORA.BTS.lock"})
      << "one lock file, made once and kept";
  // No folder to lock in: why says so.
  EXPECT_FALSE(plat::FileLock::Take(folder / "none" / "PELMORA.BTS", kNoWait, &why));
  EXPECT_EQ(why, std::errc::no_such_file_or_directory);
}

TEST(FileLocks, ALinkOrAPipeInTheLockFilesPlaceIsNotFollowedNorWaitedOn) {
  const fs::path folder = fixtures::TempFolder("lock_odd");
  fs::create_symlink(folder / "made-through-the-link", folder / ".PELMORA.BTS.lock");
  EXPECT_FALSE(plat::FileLock::Take(folder / "PELMORA.BTS", kNoWait));
  EXPECT_FALSE(fs::exists(folder / "made-through-the-link"));
  ASSERT_EQ(::mkfifo((folder / ".OTHER.BTS.lock").c_str(), 0600), 0);
  std::error_code why;
  EXPECT_FALSE(plat::FileLock::Take(folder / "OTHER.BTS", kNoWait, &why));
  EXPECT_EQ(why, plat::FileError::NotRegular);
}

TEST(FileLocks, InAFolderThatTakesNoNewFileTheFileItselfHoldsTheLock) {
  const fs::path folder = FolderForSaver("lock_inplace", /*writable=*/false);
  const fs::path file = SaversFileInAClosedFolder(folder, {1});
  EXPECT_EQ(RunInChild(
                [&] {
                  const std::optional<plat::FileLock> first = plat::FileLock::Take(file, kNoWait);
                  return first && !plat::FileLock::Take(file, kNoWait) ? 0 : 1;
                },
                /*unprivileged=*/true),
            0);
  EXPECT_EQ(Names(folder), std::vector<std::string>{"PELMORA.BTS"});
}

TEST(FileLocks, ACopyKilledWhileHoldingTheLockKeepsNobodyOut) {
  const fs::path file = fixtures::TempFolder("killed_holder") / "PELMORA.BTS";
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  std::fflush(nullptr);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const std::optional<plat::FileLock> lock =
        plat::FileLock::Take(file, std::chrono::milliseconds(10000));
    const char ok = lock ? 'y' : 'n';
    [[maybe_unused]] const ssize_t n = ::write(ready[1], &ok, 1);
    for (;;) ::pause();
  }
  char ok = 0;
  ASSERT_EQ(::read(ready[0], &ok, 1), 1);
  ::close(ready[0]);
  ::close(ready[1]);
  EXPECT_EQ(ok, 'y');
  EXPECT_FALSE(plat::FileLock::Take(file, kNoWait)) << "the other copy holds it";
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  EXPECT_TRUE(plat::FileLock::Take(file, kNoWait));
}

TEST(FileLocks, TakingWaitsForAHolderThatLetsGoInTime) {
  const fs::path file = fixtures::TempFolder("lock_wait") / "PELMORA.BTS";
  std::optional<plat::FileLock> held = plat::FileLock::Take(file, kNoWait);
  ASSERT_TRUE(held);
  std::thread holder([&held] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    held.reset();
  });
  EXPECT_TRUE(plat::FileLock::Take(file, std::chrono::milliseconds(20000)));
  holder.join();
}

}  // namespace
