// The scratch folder on Windows: its lock is a file inside it held open
// without sharing, which the system lets go when the process ends however
// it ended; the console's ending events stand in for signals.
#include "platform/ScratchFolder.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <mutex>
#include <system_error>

#include "platform/TemporaryNames.h"
#include "platform/windows/WideText.h"

namespace plat {

namespace {

namespace fs = std::filesystem;

constexpr const wchar_t* kLockName = L".lock";
constexpr int kMakeAttempts = 20;

bool IsScratchName(const std::string& name, const std::string& prefix) {
  // PREFIX.XXXXXX: the temporary files' form with the prefix as the name.
  return name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0 &&
         IsTemporaryName("." + name, TemporaryPrefix(prefix));
}

HANDLE OpenLock(const fs::path& folder, DWORD disposition) {
  return CreateFileW((folder / kLockName).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                     disposition, FILE_ATTRIBUTE_HIDDEN, nullptr);
}

void RemoveStale(const fs::path& base, const std::string& prefix) {
  std::error_code ec;
  for (fs::directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec)) {
    if (!IsScratchName(it->path().filename().string(), prefix)) continue;
    const HANDLE lock = OpenLock(it->path(), OPEN_EXISTING);
    // Held open by a living process: not stale.
    if (lock == INVALID_HANDLE_VALUE && GetLastError() == ERROR_SHARING_VIOLATION) continue;
    if (lock != INVALID_HANDLE_VALUE) CloseHandle(lock);
    std::error_code ignored;
    fs::remove_all(it->path(), ignored);
  }
}

// The folder removed when the console's window closes or Ctrl+C ends the
// process.
std::mutex gEndingMutex;
fs::path gEndingFolder;

BOOL WINAPI RemoveScratchOnEnd(DWORD) {
  std::lock_guard lock(gEndingMutex);
  std::error_code ignored;
  if (!gEndingFolder.empty()) fs::remove_all(gEndingFolder, ignored);
  return FALSE;  // and the process ends as it would have
}

}  // namespace

ScratchFolder::ScratchFolder(const std::string& prefix) : owner_(int(GetCurrentProcessId())) {
  const fs::path base = fs::temp_directory_path();
  RemoveStale(base, prefix);
  for (int attempt = 0; attempt < kMakeAttempts; ++attempt) {
    const fs::path name = base / (prefix + "." + RandomSuffix());
    if (!CreateDirectoryW(name.c_str(), nullptr)) {
      if (GetLastError() == ERROR_ALREADY_EXISTS) continue;
      throw std::system_error(LastSystemError(), "cannot make a folder in " + base.string());
    }
    // Another process's sweep may take the new folder before it is locked.
    const HANDLE lock = OpenLock(name, CREATE_NEW);
    if (lock == INVALID_HANDLE_VALUE) continue;
    fd_ = _open_osfhandle(reinterpret_cast<intptr_t>(lock), _O_RDWR);
    if (fd_ < 0) {
      CloseHandle(lock);
      break;
    }
    path_ = name;
    return;
  }
  throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                          "cannot keep a folder in " + base.string());
}

ScratchFolder::~ScratchFolder() {
  {
    std::lock_guard lock(gEndingMutex);
    if (gEndingFolder == path_) gEndingFolder.clear();
  }
  _close(fd_);
  std::error_code ignored;
  if (int(GetCurrentProcessId()) == owner_) fs::remove_all(path_, ignored);
}

void ScratchFolder::RemoveOnSignals() {
  static const bool installed = SetConsoleCtrlHandler(RemoveScratchOnEnd, TRUE) != 0;
  if (!installed) return;
  std::lock_guard lock(gEndingMutex);
  gEndingFolder = path_;
}

}  // namespace plat
