// Files through the system's own calls and UTF-16 paths (a narrow path
// cannot name every folder): a temporary moved over the file, written
// through to the disk.
#include "platform/Files.h"

#include <fcntl.h>
#include <io.h>
#include <shlobj.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "platform/TemporaryNames.h"
#include "platform/windows/WideText.h"

namespace plat {

namespace {

namespace fs = std::filesystem;

// A tail kept behind new bytes is copied into the replacement only up to
// this size, as on other systems.
constexpr uint64_t kMaxTailCopy = 1 << 20;
// Read and write in steps a DWORD can count.
constexpr DWORD kMaxStep = 1 << 30;
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Closes a handle when its scope ends.
class Handle {
 public:
  explicit Handle(HANDLE h = INVALID_HANDLE_VALUE) : h_(h) {}
  ~Handle() { Reset(); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE Get() const { return h_; }
  bool Valid() const { return h_ != INVALID_HANDLE_VALUE; }
  void Reset(HANDLE h = INVALID_HANDLE_VALUE) {
    if (Valid()) CloseHandle(h_);
    h_ = h;
  }
  HANDLE Release() {
    const HANDLE h = h_;
    h_ = INVALID_HANDLE_VALUE;
    return h;
  }
  // Closes now; false when the close itself failed.
  bool Close() { return !Valid() || CloseHandle(Release()) != 0; }

 private:
  HANDLE h_;
};

HANDLE HandleOf(int fd) {
  return reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

// An offset as the system's calls take it.
OVERLAPPED At(uint64_t offset) {
  OVERLAPPED at{};
  at.Offset = DWORD(offset);
  at.OffsetHigh = DWORD(offset >> 32);
  return at;
}

bool ReadFully(HANDLE h, uint64_t offset, std::span<uint8_t> dest, size_t& done) {
  done = 0;
  while (done < dest.size()) {
    OVERLAPPED at = At(offset + done);
    DWORD got = 0;
    const DWORD want = DWORD(std::min<size_t>(dest.size() - done, kMaxStep));
    if (!ReadFile(h, dest.data() + done, want, &got, &at)) {
      return GetLastError() == ERROR_HANDLE_EOF;
    }
    if (got == 0) return true;
    done += got;
  }
  return true;
}

bool WriteFully(HANDLE h, uint64_t offset, std::span<const uint8_t> bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    OVERLAPPED at = At(offset + done);
    DWORD put = 0;
    const DWORD want = DWORD(std::min<size_t>(bytes.size() - done, kMaxStep));
    if (!WriteFile(h, bytes.data() + done, want, &put, &at) || put == 0) return false;
    done += put;
  }
  return true;
}

fs::path FolderOf(const fs::path& file) {
  const fs::path folder = file.parent_path();
  return folder.empty() ? fs::path(".") : folder;
}

// The replacement's contents: the new bytes, then the old file's tail.
bool WriteContents(HANDLE h, std::span<const uint8_t> bytes, HANDLE old, uint64_t oldSize) {
  if (!WriteFully(h, 0, bytes)) return false;
  std::vector<uint8_t> buffer(64 * 1024);
  for (uint64_t at = bytes.size(); at < oldSize;) {
    const size_t want = size_t(std::min<uint64_t>(buffer.size(), oldSize - at));
    size_t got = 0;
    if (!ReadFully(old, at, std::span(buffer.data(), want), got)) return false;
    if (got == 0) return true;  // the old file shrank meanwhile
    if (!WriteFully(h, at, std::span(buffer.data(), got))) return false;
    at += got;
  }
  return true;
}

// The new file beside the old one, moved over it. `old` is open for
// reading when a tail is to be kept.
std::error_code ReplaceThroughTemporary(const fs::path& target, std::span<const uint8_t> bytes,
                                        HANDLE old, uint64_t oldSize) {
  const fs::path folder = FolderOf(target);
  fs::path name;
  Handle temp;
  for (;;) {
    name = folder / (TemporaryPrefix(target) + RandomSuffix());
    temp.Reset(CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr));
    if (temp.Valid()) break;
    if (GetLastError() != ERROR_FILE_EXISTS) return LastSystemError();
  }
  const auto fail = [&](std::error_code why) {
    temp.Close();
    DeleteFileW(name.c_str());
    return why;
  };
  if (!WriteContents(temp.Get(), bytes, old, oldSize) || !FlushFileBuffers(temp.Get())) {
    return fail(LastSystemError());
  }
  if (!temp.Close()) return fail(LastSystemError());
  if (!MoveFileExW(name.c_str(), target.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return fail(LastSystemError());
  }
  return {};
}

std::error_code WriteInPlace(HANDLE h, std::span<const uint8_t> bytes, OldTail tail) {
  if (!WriteFully(h, 0, bytes)) return LastSystemError();
  if (tail == OldTail::Drop) {
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile.QuadPart = LONGLONG(bytes.size());
    if (!SetFileInformationByHandle(h, FileEndOfFileInfo, &end, sizeof end)) {
      return LastSystemError();
    }
  }
  if (!FlushFileBuffers(h)) return LastSystemError();
  return {};
}

// Whether `inner` is `outer` or lies inside it, as the system compares
// names (ignoring case).
bool IsWithin(const fs::path& inner, const fs::path& outer) {
  const std::wstring a = inner.lexically_normal().native();
  std::wstring b = outer.lexically_normal().native();
  while (!b.empty() && (b.back() == L'\\' || b.back() == L'/')) b.pop_back();
  if (b.empty() || a.size() < b.size()) return false;
  if (CompareStringOrdinal(a.c_str(), int(b.size()), b.c_str(), int(b.size()), TRUE) !=
      CSTR_EQUAL) {
    return false;
  }
  return a.size() == b.size() || a[b.size()] == L'\\' || a[b.size()] == L'/';
}

// The folders only installers write.
std::vector<fs::path> SystemProgramFolders() {
  std::vector<fs::path> folders;
  for (const KNOWNFOLDERID& id : {FOLDERID_ProgramFiles, FOLDERID_ProgramFilesX86}) {
    PWSTR path = nullptr;
    if (SHGetKnownFolderPath(id, 0, nullptr, &path) == S_OK) folders.emplace_back(path);
    CoTaskMemFree(path);
  }
  return folders;
}

}  // namespace

// --- reading ---

std::optional<RegularFile> RegularFile::Open(const fs::path& file, std::error_code* why) {
  std::error_code ignored;
  std::error_code& reason = why ? *why : ignored;
  const DWORD attributes = GetFileAttributesW(file.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    reason = std::make_error_code(std::errc::is_a_directory);
    return std::nullopt;
  }
  Handle h(CreateFileW(file.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h.Valid()) {
    reason = LastSystemError();
    return std::nullopt;
  }
  // A pipe, a console or another device in the file's place.
  LARGE_INTEGER size{};
  if (GetFileType(h.Get()) != FILE_TYPE_DISK || !GetFileSizeEx(h.Get(), &size)) {
    reason = make_error_code(FileError::NotRegular);
    return std::nullopt;
  }
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h.Get()), _O_RDONLY | _O_BINARY);
  if (fd < 0) {
    reason = std::make_error_code(std::errc::too_many_files_open);
    return std::nullopt;
  }
  h.Release();
  reason.clear();
  return RegularFile(fd, uint64_t(size.QuadPart));
}

RegularFile::RegularFile(RegularFile&& other) noexcept : fd_(other.fd_), size_(other.size_) {
  other.fd_ = -1;
}

RegularFile& RegularFile::operator=(RegularFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) _close(fd_);
    fd_ = other.fd_;
    size_ = other.size_;
    other.fd_ = -1;
  }
  return *this;
}

RegularFile::~RegularFile() {
  if (fd_ >= 0) _close(fd_);
}

bool RegularFile::ReadAt(uint64_t offset, std::span<uint8_t> dest) const {
  const uint64_t held = offset >= size_ ? 0 : std::min<uint64_t>(dest.size(), size_ - offset);
  size_t done = 0;
  const bool ok = ReadFully(HandleOf(fd_), offset, dest.first(size_t(held)), done);
  std::fill(dest.begin() + std::ptrdiff_t(done), dest.end(), uint8_t(0));
  if (!ok) errno = EIO;
  return ok;
}

// --- saving ---

std::error_code SaveFile(const fs::path& file, std::span<const uint8_t> bytes, OldTail tail,
                         uint32_t /*newFileMode: the folder's permissions decide*/) {
  RemoveStaleTemporaries(file);
  const DWORD attributes = GetFileAttributesW(file.c_str());
  const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
  if (!exists && GetLastError() != ERROR_FILE_NOT_FOUND) return LastSystemError();
  Handle old;
  uint64_t oldSize = 0;
  if (exists) {
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return make_error_code(FileError::NotRegular);
    if (attributes & FILE_ATTRIBUTE_READONLY) return make_error_code(FileError::WriteProtected);
    // Opening it for writing asks the system whether this user may.
    old.Reset(CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr,
                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!old.Valid()) return LastSystemError();
    LARGE_INTEGER size{};
    if (GetFileType(old.Get()) != FILE_TYPE_DISK || !GetFileSizeEx(old.Get(), &size)) {
      return make_error_code(FileError::NotRegular);
    }
    oldSize = uint64_t(size.QuadPart);
  }
  const bool keepsTail = exists && tail == OldTail::Keep && oldSize > bytes.size();
  if (keepsTail && oldSize - bytes.size() > kMaxTailCopy) {
    return WriteInPlace(old.Get(), bytes, tail);
  }
  const std::error_code why = ReplaceThroughTemporary(
      file, bytes, keepsTail ? old.Get() : INVALID_HANDLE_VALUE, keepsTail ? oldSize : 0);
  // A folder that takes no new file: the file itself may still be written.
  if (exists && why == std::errc::permission_denied) return WriteInPlace(old.Get(), bytes, tail);
  return why;
}

void RemoveStaleTemporaries(const fs::path& file) {
  const std::string prefix = TemporaryPrefix(file);
  std::error_code ec;
  for (fs::directory_iterator it(FolderOf(file), ec), end; !ec && it != end; it.increment(ec)) {
    if (!IsTemporaryName(it->path().filename().string(), prefix)) continue;
    // One still being written by another run is open without sharing, and
    // stays.
    std::error_code kind;
    if (it->is_regular_file(kind)) DeleteFileW(it->path().c_str());
  }
}

bool FolderWritable(const fs::path& folder) {
  // The system's program folders are the installer's: an administrator
  // may write there, but the game keeps the player's files in the
  // player's own folder all the same (and wine writes anywhere).
  std::error_code ec;
  const fs::path whole = fs::absolute(folder, ec);
  for (const fs::path& programs : SystemProgramFolders()) {
    if (IsWithin(ec ? folder : whole, programs)) return false;
  }
  const fs::path probe = folder / (TemporaryPrefix("probe") + RandomSuffix());
  const HANDLE h = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  CloseHandle(h);
  return true;
}

}  // namespace plat
