/*
 * Loads a whole file, or just its beginning, into memory through RegularFile, and turns FileError
 * values into std::error_code. Both readers size their buffer from the size taken at opening and
 * fill it with one ReadAt from offset 0; an empty optional means failure, not an empty file.
 */
#include "platform/Files.h"

#include <algorithm>
#include <cerrno>
#include <string>

namespace plat {

namespace {

namespace fs = std::filesystem;

class FileErrorCategory final : public std::error_category {
 public:
  const char* name() const noexcept override { return "pelmora file"; }
  std::string message(int e) const override {
    switch (FileError(e)) {
      case FileError::NotRegular:
        return "not a regular file";
      case FileError::TooLarge:
        return "too large";
      case FileError::WriteProtected:
        return "write-protected";
    }
    return "unknown error";
  }
};

}  // namespace

std::error_code make_error_code(FileError e) {
  // Error codes hold a pointer to their category and compare it by address, so every call must
  // share this one instance.
  static const FileErrorCategory category;
  return {int(e), category};
}

std::optional<std::vector<uint8_t>> ReadRegularFile(const fs::path& file, uint64_t limit,
                                                    std::error_code* why) {
  std::optional<RegularFile> f = RegularFile::Open(file, why);
  if (!f) return std::nullopt;
  // Checked before the buffer is made, so a huge file costs no memory; a size equal to the limit
  // passes.
  if (f->Size() > limit) {
    if (why) *why = make_error_code(FileError::TooLarge);
    return std::nullopt;
  }
  std::vector<uint8_t> bytes(size_t(f->Size()));
  if (!f->ReadAt(0, bytes)) {
    // errno must be read straight after the failed ReadAt, before another call can change it.
    if (why) *why = std::error_code(errno, std::generic_category());
    return std::nullopt;
  }
  return bytes;
}

std::optional<std::vector<uint8_t>> ReadFileHead(const fs::path& file, size_t count) {
  std::optional<RegularFile> f = RegularFile::Open(file);
  if (!f) return std::nullopt;
  // Compared as 64-bit values before narrowing to size_t: count 16 on a 10-byte file gives 10
  // bytes, without zero padding.
  std::vector<uint8_t> bytes(size_t(std::min<uint64_t>(count, f->Size())));
  if (!f->ReadAt(0, bytes)) return std::nullopt;
  return bytes;
}

}  // namespace plat
