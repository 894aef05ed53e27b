#include "platform/ScratchFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <system_error>

namespace plat {

namespace {

namespace fs = std::filesystem;

// mkdtemp's six letters and digits.
constexpr size_t kSuffixLength = 6;
// A folder removed meanwhile by another process's sweep is made anew, this
// many times at most.
constexpr int kMakeAttempts = 20;
// Subfolders deeper than this are left (and so is everything above them).
constexpr int kMaxDepth = 32;
// Signals whose default action ends the process.
constexpr std::array kEndingSignals = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM, SIGPIPE, SIGALRM,
                                       SIGUSR1, SIGUSR2, SIGABRT, SIGXCPU, SIGXFSZ};

bool IsDots(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

void RemoveContents(int folder, int depth);

// One entry of a folder, a subfolder with what it holds. Links are removed,
// never followed.
bool RemoveEntry(int folder, const char* name, int depth) {
  if (::unlinkat(folder, name, 0) == 0) return true;
  if (errno != EISDIR || depth >= kMaxDepth) return false;
  const int sub = ::openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (sub < 0) return false;
  RemoveContents(sub, depth + 1);
  ::close(sub);
  return ::unlinkat(folder, name, AT_REMOVEDIR) == 0;
}

// Empties a folder with plain system calls and no memory from the heap, so
// that a signal handler may do it.
void RemoveContents(int folder, int depth) {
  alignas(struct dirent64) char buffer[4096];
  // Passes until one removes nothing: a pass may miss entries that moved
  // while it read.
  for (bool removed = true; removed;) {
    removed = false;
    if (::lseek(folder, 0, SEEK_SET) < 0) return;
    for (;;) {
      const ssize_t n = ::getdents64(folder, buffer, sizeof buffer);
      if (n <= 0) break;
      for (ssize_t at = 0; at < n;) {
        const auto* entry = reinterpret_cast<const struct dirent64*>(buffer + at);
        at += entry->d_reclen;
        if (!IsDots(entry->d_name) && RemoveEntry(folder, entry->d_name, depth)) removed = true;
      }
    }
  }
}

void RemoveFolder(int fd, const char* path) {
  RemoveContents(fd, 0);
  ::rmdir(path);
}

bool IsScratchName(const std::string& name, const std::string& prefix) {
  if (name.size() != prefix.size() + 1 + kSuffixLength ||
      name.compare(0, prefix.size(), prefix) != 0 || name[prefix.size()] != '.') {
    return false;
  }
  return std::all_of(name.end() - kSuffixLength, name.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
}

// The folders of the prefix whose process is gone: the lock on a folder
// lasts as long as its process, however it ended.
void RemoveStale(const fs::path& base, const std::string& prefix) {
  std::error_code ec;
  for (fs::directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec)) {
    if (!IsScratchName(it->path().filename().string(), prefix)) continue;
    const int fd = ::open(it->path().c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st {};
    // Only our own: another user's folder is not ours to judge.
    if (::fstat(fd, &st) == 0 && st.st_uid == ::geteuid() && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      RemoveFolder(fd, it->path().c_str());
    }
    ::close(fd);
  }
}

// The folder removed when a signal ends the process; what a handler reads
// is set before the handler is installed.
struct SignalCleanup {
  std::atomic<int> Fd{-1};
  pid_t Owner = 0;
  char Path[PATH_MAX] = {};
  std::array<struct sigaction, kEndingSignals.size()> Previous{};
};
SignalCleanup gSignalCleanup;
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void RemoveScratchAndEnd(int signal) {
  const int saved = errno;
  const int fd = gSignalCleanup.Fd.load();
  if (fd >= 0 && ::getpid() == gSignalCleanup.Owner) RemoveFolder(fd, gSignalCleanup.Path);
  // The action is the default again (SA_RESETHAND): raised once more, the
  // signal ends the process when this handler returns.
  ::raise(signal);
  errno = saved;
}

}  // namespace

ScratchFolder::ScratchFolder(const std::string& prefix) : owner_(::getpid()) {
  const fs::path base = fs::temp_directory_path();
  RemoveStale(base, prefix);
  for (int attempt = 0; attempt < kMakeAttempts; ++attempt) {
    std::string name = (base / (prefix + ".XXXXXX")).string();
    if (::mkdtemp(name.data()) == nullptr) {
      throw std::system_error(errno, std::generic_category(),
                              "cannot make a folder in " + base.string());
    }
    const int fd = ::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    // Another process's sweep may take the new folder before it is locked
    // here, and remove it: then another is made.
    struct stat st {};
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &st) == 0 && st.st_nlink > 0) {
      path_ = name;
      fd_ = fd;
      return;
    }
    ::close(fd);
  }
  throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                          "cannot keep a folder in " + base.string());
}

ScratchFolder::~ScratchFolder() {
  if (::getpid() == owner_) RemoveFolder(fd_, path_.c_str());
  // A signal during the removal above still ends in a removal.
  if (gSignalCleanup.Fd.load() == fd_) {
    gSignalCleanup.Fd.store(-1);
    for (size_t k = 0; k < kEndingSignals.size(); ++k) {
      ::sigaction(kEndingSignals[k], &gSignalCleanup.Previous[k], nullptr);
    }
  }
  ::close(fd_);
}

void ScratchFolder::RemoveOnSignals() {
  const std::string& path = path_.native();
  if (path.size() >= sizeof gSignalCleanup.Path) return;
  // Another folder's turn ends; this one's begins.
  gSignalCleanup.Fd.store(-1);
  std::memcpy(gSignalCleanup.Path, path.c_str(), path.size() + 1);
  gSignalCleanup.Owner = owner_;
  gSignalCleanup.Fd.store(fd_);
  struct sigaction action {};
  action.sa_handler = RemoveScratchAndEnd;
  action.sa_flags = SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  for (size_t k = 0; k < kEndingSignals.size(); ++k) {
    struct sigaction& previous = gSignalCleanup.Previous[k];
    ::sigaction(kEndingSignals[k], nullptr, &previous);
    // An ignored signal stays ignored (nohup), and another handler stays.
    if (previous.sa_handler == SIG_DFL) ::sigaction(kEndingSignals[k], &action, nullptr);
  }
}

}  // namespace plat
