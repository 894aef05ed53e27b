// Reading and saving the files the game keeps or is given: member files,
// the best scores, the settings store, the help text, what pmdtool writes.
// Outside files may be anything: a pipe, a device, a link, a file of many
// gigabytes. Readers take regular files only and never wait on one; saving
// never leaves half a file behind.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <system_error>
#include <vector>

namespace plat {

// Why a file was refused, beside the system's own reasons (std::errc).
enum class FileError {
  NotRegular = 1,  // a folder, a pipe or a device
  TooLarge,        // over the size its reader takes
  WriteProtected,  // exists without write permission
};
std::error_code make_error_code(FileError e);

}  // namespace plat

template <>
struct std::is_error_code_enum<plat::FileError> : std::true_type {};

namespace plat {

// A regular file open for reading at any offset. Its size is taken when it
// opens; bytes past that size read as zero.
class RegularFile {
 public:
  // A folder, a pipe or a device in the file's place does not open, and the
  // opening never waits on one.
  static std::optional<RegularFile> Open(const std::filesystem::path& file,
                                         std::error_code* why = nullptr);
  RegularFile(RegularFile&& other) noexcept;
  RegularFile& operator=(RegularFile&& other) noexcept;
  RegularFile(const RegularFile&) = delete;
  RegularFile& operator=(const RegularFile&) = delete;
  ~RegularFile();

  uint64_t Size() const { return size_; }
  // Fills dest from `offset` on; what the file does not hold reads as zero.
  // False on a read error (dest is zero from where reading stopped).
  bool ReadAt(uint64_t offset, std::span<uint8_t> dest) const;

 private:
  RegularFile(int fd, uint64_t size) : fd_(fd), size_(size) {}
  int fd_ = -1;
  uint64_t size_ = 0;
};

// The whole file, when it is a regular file of at most `limit` bytes.
std::optional<std::vector<uint8_t>> ReadRegularFile(const std::filesystem::path& file,
                                                    uint64_t limit, std::error_code* why = nullptr);
// Up to `count` bytes from the start of a regular file of any size.
std::optional<std::vector<uint8_t>> ReadFileHead(const std::filesystem::path& file, size_t count);

// What SaveFile does with the part of a longer existing file past the new
// bytes.
enum class OldTail { Drop, Keep };

// Writes `bytes` as the file's contents (OldTail::Keep: as its first bytes,
// a longer file keeping the rest). A symbolic link is followed and the file
// it names is written. An existing file must be a regular file that may be
// written: one without any write permission is refused, as a read-only file
// is, even for the superuser. The new contents are made in a temporary file
// in the same folder, synced, and renamed over the old file with its mode
// (and, where allowed, its owner), so an interruption leaves the old file or
// the new one, whole. Where the folder takes no new file, or a kept tail is
// too long to copy, an existing file is written in place. A new file gets
// `newFileMode` less the umask. Returns why it could not, or no error.
std::error_code SaveFile(const std::filesystem::path& file, std::span<const uint8_t> bytes,
                         OldTail tail = OldTail::Drop, uint32_t newFileMode = 0666);

// Removes the temporary files that saving `file` left behind when the
// program was killed between making one and renaming it (.NAME.XXXXXX
// beside the file a link names), so none outlives the next run. A temporary
// that another copy of the program is still writing is left alone: each is
// locked by its writer until it has been renamed.
void RemoveStaleTemporaries(const std::filesystem::path& file);

// An advisory lock that every copy of the program takes on `file` before it
// reads the file to write it back, so that no copy writes over what another
// wrote in between. It lies on a hidden lock file beside the file a link
// names (.NAME.lock, made once and kept: the file itself is replaced by
// every save), or, where the folder takes no new file, on the file itself,
// which is then written in place. The system drops it with the process: a
// copy killed while holding it keeps nobody out.
class FileLock {
 public:
  // Waits up to `patience` while another copy holds the lock; none, with
  // why, when it cannot be had.
  static std::optional<FileLock> Take(const std::filesystem::path& file,
                                      std::chrono::milliseconds patience,
                                      std::error_code* why = nullptr);
  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&& other) noexcept;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock();

 private:
  explicit FileLock(int fd) : fd_(fd) {}
  int fd_ = -1;
};

// Whether the real user may make files in `folder`.
bool FolderWritable(const std::filesystem::path& folder);

}  // namespace plat
