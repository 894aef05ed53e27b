// Files through POSIX descriptors: pread, a temporary renamed over the
// file, fsync of the file and its folder, flock for the lock every copy
// takes.
#include "platform/Files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <random>
#include <string>
#include <thread>

namespace plat {

namespace {

namespace fs = std::filesystem;

// Links are followed this many times at most, as the kernel does.
constexpr int kMaxLinkHops = 40;
// A tail kept behind new bytes is copied into the replacement only up to
// this size; the files we keep are small, and a huge one is written in place
// rather than copied.
constexpr uint64_t kMaxTailCopy = 1 << 20;
constexpr char kTempAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr size_t kTempSuffixLength = 6;
// How often a lock another copy holds is tried again: it is held for one
// small read and write.
constexpr std::chrono::milliseconds kLockRetry{5};

std::error_code LastError() {
  return {errno, std::generic_category()};
}

// Closes a descriptor when its scope ends.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() { Reset(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int Get() const { return fd_; }
  void Reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }
  int Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  // Closes now; false when the close itself failed (a delayed write error).
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return fd < 0 || ::close(fd) == 0;
  }

 private:
  int fd_;
};

bool PreadFully(int fd, uint64_t offset, std::span<uint8_t> dest, size_t& done) {
  done = 0;
  while (done < dest.size()) {
    const ssize_t n = ::pread(fd, dest.data() + done, dest.size() - done, off_t(offset + done));
    if (n == 0) return true;
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += size_t(n);
  }
  return true;
}

bool PwriteFully(int fd, uint64_t offset, std::span<const uint8_t> bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, off_t(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += size_t(n);
  }
  return true;
}

// The file a chain of symbolic links ends at (the path itself when it is
// no link, or names nothing yet).
std::error_code FollowLinks(const fs::path& file, fs::path& target) {
  target = file;
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    struct stat st {};
    if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return {};
    std::string text(size_t(std::max<off_t>(st.st_size, 0)) + 256, '\0');
    const ssize_t n = ::readlink(target.c_str(), text.data(), text.size());
    if (n < 0) return LastError();
    text.resize(size_t(n));
    const fs::path link(text);
    target = link.is_absolute() ? link : target.parent_path() / link;
  }
  return std::make_error_code(std::errc::too_many_symbolic_link_levels);
}

fs::path FolderOf(const fs::path& file) {
  const fs::path folder = file.parent_path();
  return folder.empty() ? fs::path(".") : folder;
}

std::string TemporaryPrefix(const fs::path& file) {
  // Built in steps: GCC 12 at -O3 sees a false overlap in "." + s + ".".
  std::string prefix = ".";
  prefix += file.filename().string();
  prefix += '.';
  return prefix;
}

bool IsTemporaryName(const std::string& name, const std::string& prefix) {
  if (name.size() != prefix.size() + kTempSuffixLength || name.compare(0, prefix.size(), prefix)) {
    return false;
  }
  const std::string_view alphabet(kTempAlphabet);
  return std::all_of(name.begin() + std::ptrdiff_t(prefix.size()), name.end(),
                     [&](char c) { return alphabet.find(c) != std::string_view::npos; });
}

std::string RandomSuffix() {
  static std::mt19937 random{std::random_device{}()};
  std::uniform_int_distribution<size_t> pick(0, sizeof kTempAlphabet - 2);
  std::string s;
  for (size_t i = 0; i < kTempSuffixLength; ++i) s += kTempAlphabet[pick(random)];
  return s;
}

// Waits for the exclusive lock on an open file; `wait` false: only takes it
// when it is free.
bool LockWhole(int fd, bool wait) {
  for (;;) {
    if (::flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB)) == 0) return true;
    if (errno != EINTR) return false;
  }
}

// An unnamed file in the folder, given a name only once it is complete
// (so a kill while writing leaves nothing); a named one where the file
// system has no unnamed files. `name` is empty for an unnamed one. Either
// is locked before it has a name, so another copy's clean-up never takes
// it for a leftover.
int MakeTemporary(const fs::path& folder, const fs::path& file, std::string& name) {
  name.clear();
  Fd fd(::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
  if (fd.Get() >= 0) return LockWhole(fd.Get(), true) ? fd.Release() : -1;
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return -1;
  for (;;) {
    name = (folder / (TemporaryPrefix(file) + "XXXXXX")).string();
    fd.Reset(::mkostemp(name.data(), O_CLOEXEC));
    if (fd.Get() < 0) return -1;
    struct stat st {};
    if (!LockWhole(fd.Get(), true) || ::fstat(fd.Get(), &st) != 0) {
      const int error = errno;
      ::unlink(name.c_str());
      fd.Reset();
      errno = error;
      return -1;
    }
    // Another copy's clean-up may have removed it in the moment before the
    // lock: then it has no name any more, and another is made.
    if (st.st_nlink > 0) return fd.Release();
  }
}

// Gives an unnamed temporary a hidden name beside the file.
std::error_code NameTemporary(int fd, const fs::path& folder, const fs::path& file,
                              std::string& name) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  for (;;) {
    name = (folder / (TemporaryPrefix(file) + RandomSuffix())).string();
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      return {};
    }
    if (errno == EEXIST) continue;
    // Without /proc: the direct form, which needs more rights.
    if (errno == ENOENT && ::linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0) return {};
    return LastError();
  }
}

// The replacement's contents: the new bytes, then the old file's tail.
bool WriteContents(int fd, std::span<const uint8_t> bytes, int old, uint64_t oldSize) {
  if (!PwriteFully(fd, 0, bytes)) return false;
  std::vector<uint8_t> buffer(64 * 1024);
  for (uint64_t at = bytes.size(); at < oldSize;) {
    const size_t want = size_t(std::min<uint64_t>(buffer.size(), oldSize - at));
    size_t got = 0;
    if (!PreadFully(old, at, std::span(buffer.data(), want), got)) return false;
    if (got == 0) return true;  // the old file shrank meanwhile
    if (!PwriteFully(fd, at, std::span(buffer.data(), got))) return false;
    at += got;
  }
  return true;
}

// The new file beside the old one, renamed over it. `old` is open for
// reading when a tail is to be kept; `st` describes the old file, if any.
std::error_code ReplaceThroughTemporary(const fs::path& target, std::span<const uint8_t> bytes,
                                        int old, const struct stat* st, mode_t newFileMode) {
  const fs::path folder = FolderOf(target);
  std::string name;
  Fd temp(MakeTemporary(folder, target, name));
  if (temp.Get() < 0) return LastError();
  const auto fail = [&name](std::error_code why) {
    if (!name.empty()) ::unlink(name.c_str());
    return why;
  };
  if (!WriteContents(temp.Get(), bytes, old, old >= 0 && st ? uint64_t(st->st_size) : 0)) {
    return fail(LastError());
  }
  if (st) {
    // The owner first: a change of owner clears set-id bits of the mode.
    [[maybe_unused]] const int owned = ::fchown(temp.Get(), st->st_uid, st->st_gid);
    if (::fchmod(temp.Get(), st->st_mode & 07777) != 0) return fail(LastError());
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    if (::fchmod(temp.Get(), newFileMode & ~mask & 0777) != 0) return fail(LastError());
  }
  if (::fsync(temp.Get()) != 0) return fail(LastError());
  if (name.empty()) {
    if (const std::error_code why = NameTemporary(temp.Get(), folder, target, name)) return why;
  }
  // The lock stays until the temporary is renamed, on a second descriptor
  // of the same open file: the first is closed to learn of a late write
  // error.
  const Fd lock(::fcntl(temp.Get(), F_DUPFD_CLOEXEC, 0));
  if (lock.Get() < 0) return fail(LastError());
  if (!temp.Close() || ::rename(name.c_str(), target.c_str()) != 0) return fail(LastError());
  // The new name lasts once the folder itself is on the disk.
  Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.Get() >= 0) ::fsync(dir.Get());
  return {};
}

std::error_code WriteInPlace(int fd, std::span<const uint8_t> bytes, OldTail tail) {
  if (!PwriteFully(fd, 0, bytes)) return LastError();
  if (tail == OldTail::Drop && ::ftruncate(fd, off_t(bytes.size())) != 0) return LastError();
  if (::fsync(fd) != 0) return LastError();
  return {};
}

}  // namespace

// --- reading ---

std::optional<RegularFile> RegularFile::Open(const fs::path& file, std::error_code* why) {
  std::error_code ignored;
  std::error_code& reason = why ? *why : ignored;
  // Non-blocking, so a pipe in the file's place cannot keep the open waiting.
  Fd fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (fd.Get() < 0) {
    reason = LastError();
    return std::nullopt;
  }
  struct stat st {};
  if (::fstat(fd.Get(), &st) != 0) {
    reason = LastError();
    return std::nullopt;
  }
  if (!S_ISREG(st.st_mode)) {
    reason = S_ISDIR(st.st_mode) ? std::make_error_code(std::errc::is_a_directory)
                                 : make_error_code(FileError::NotRegular);
    return std::nullopt;
  }
  reason.clear();
  return RegularFile(fd.Release(), uint64_t(st.st_size));
}

RegularFile::RegularFile(RegularFile&& other) noexcept : fd_(other.fd_), size_(other.size_) {
  other.fd_ = -1;
}

RegularFile& RegularFile::operator=(RegularFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    size_ = other.size_;
    other.fd_ = -1;
  }
  return *this;
}

RegularFile::~RegularFile() {
  if (fd_ >= 0) ::close(fd_);
}

bool RegularFile::ReadAt(uint64_t offset, std::span<uint8_t> dest) const {
  const uint64_t held = offset >= size_ ? 0 : std::min<uint64_t>(dest.size(), size_ - offset);
  size_t done = 0;
  const bool ok = PreadFully(fd_, offset, dest.first(size_t(held)), done);
  std::fill(dest.begin() + std::ptrdiff_t(done), dest.end(), uint8_t(0));
  return ok;
}

// --- saving ---

std::error_code SaveFile(const fs::path& file, std::span<const uint8_t> bytes, OldTail tail,
                         uint32_t newFileMode) {
  fs::path target;
  if (const std::error_code why = FollowLinks(file, target)) return why;
  RemoveStaleTemporaries(target);

  struct stat st {};
  const bool exists = ::stat(target.c_str(), &st) == 0;
  if (!exists && errno != ENOENT) return LastError();
  Fd old;
  if (exists) {
    if (!S_ISREG(st.st_mode)) return make_error_code(FileError::NotRegular);
    // No write bit at all is a read-only file, whoever asks.
    if ((st.st_mode & 0222) == 0) return make_error_code(FileError::WriteProtected);
    // Opening it for writing asks the system whether this user may.
    old.Reset(::open(target.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (old.Get() < 0) return LastError();
  }
  const bool keepsTail = exists && tail == OldTail::Keep && uint64_t(st.st_size) > bytes.size();
  if (keepsTail && uint64_t(st.st_size) - bytes.size() > kMaxTailCopy) {
    return WriteInPlace(old.Get(), bytes, tail);
  }
  const std::error_code why = ReplaceThroughTemporary(target, bytes, keepsTail ? old.Get() : -1,
                                                      exists ? &st : nullptr, mode_t(newFileMode));
  // A folder that takes no new file: the file itself may still be written.
  if (exists && (why == std::errc::permission_denied || why == std::errc::operation_not_permitted ||
                 why == std::errc::read_only_file_system)) {
    return WriteInPlace(old.Get(), bytes, tail);
  }
  return why;
}

void RemoveStaleTemporaries(const fs::path& file) {
  fs::path target;
  if (FollowLinks(file, target)) return;
  const std::string prefix = TemporaryPrefix(target);
  std::error_code ec;
  for (fs::directory_iterator it(FolderOf(target), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!IsTemporaryName(name, prefix)) continue;
    const Fd fd(
        ::open(it->path().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    struct stat st {};
    // Only our own leftovers: a file of another user is not ours to remove.
    if (fd.Get() < 0 || ::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode) ||
        st.st_uid != ::geteuid()) {
      continue;
    }
    // A copy still writing it holds its lock; once taken, the name must
    // still be that file (a writer done meanwhile has renamed it away).
    struct stat named {};
    if (!LockWhole(fd.Get(), false) || ::lstat(it->path().c_str(), &named) != 0 ||
        named.st_dev != st.st_dev || named.st_ino != st.st_ino) {
      continue;
    }
    ::unlink(it->path().c_str());
  }
}

std::optional<FileLock> FileLock::Take(const fs::path& file, std::chrono::milliseconds patience,
                                       std::error_code* why) {
  std::error_code ignored;
  std::error_code& reason = why ? *why : ignored;
  fs::path target;
  if ((reason = FollowLinks(file, target))) return std::nullopt;
  const fs::path lockFile = FolderOf(target) / (TemporaryPrefix(target) + "lock");
  // Not through a link, and never waiting on a pipe in its place.
  constexpr int kOpen = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
  Fd fd(::open(lockFile.c_str(), kOpen | O_CREAT, 0644));
  if (fd.Get() < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) {
    // A folder that takes no new file: the file is written in place there,
    // so the file itself can hold the lock.
    fd.Reset(::open(target.c_str(), kOpen));
  }
  struct stat st {};
  if (fd.Get() < 0 || ::fstat(fd.Get(), &st) != 0) {
    reason = LastError();
    return std::nullopt;
  }
  if (!S_ISREG(st.st_mode)) {
    reason = make_error_code(FileError::NotRegular);
    return std::nullopt;
  }
  const auto giveUp = std::chrono::steady_clock::now() + patience;
  while (!LockWhole(fd.Get(), false)) {
    if (errno != EWOULDBLOCK || std::chrono::steady_clock::now() >= giveUp) {
      reason = LastError();
      return std::nullopt;
    }
    std::this_thread::sleep_for(kLockRetry);
  }
  reason.clear();
  return FileLock(fd.Release());
}

FileLock::FileLock(FileLock&& other) noexcept : fd_(other.fd_) {
  other.fd_ = -1;
}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

FileLock::~FileLock() {
  if (fd_ >= 0) ::close(fd_);
}

bool FolderWritable(const fs::path& folder) {
  return ::access(folder.c_str(), W_OK) == 0;
}

}  // namespace plat
