// TMemberData's life, the list of member files and the block helpers.
#include "data/MemberData.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <new>

#include "data/uPack.h"

namespace {

constexpr uint32_t kPackedBit = 0x80000000u;
constexpr uint32_t kStoredSizeMask = 0x7FFFFFFFu;
// L (4 bytes) and the end byte.
constexpr uint32_t kMinPackedSize = 5;

bool SizeAllowed(int64_t size) {
  return size >= 0 && size <= kMaxBlockSize;
}

// Copies file bytes from offset on; what the file does not hold stays zero.
// An offset so large that offset + size wraps is simply past the end.
void CopyFrom(std::span<const uint8_t> file, uint64_t offset, std::span<uint8_t> dest) {
  const size_t n =
      offset >= file.size() ? 0 : std::min<uint64_t>(dest.size(), file.size() - offset);
  std::copy_n(file.begin() + ptrdiff_t(n ? offset : 0), n, dest.begin());
  std::fill(dest.begin() + ptrdiff_t(n), dest.end(), uint8_t(0));
}

char FoldCase(char c) {
  return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

int CompareIgnoringCase(const std::string& a, const std::string& b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const auto ca = static_cast<unsigned char>(FoldCase(a[i]));
    const auto cb = static_cast<unsigned char>(FoldCase(b[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool IsMemberFileName(const std::string& name) {
  static const std::string ext = ".pmd";
  if (name.size() < ext.size()) return false;
  const std::string tail = name.substr(name.size() - ext.size());
  return CompareIgnoringCase(tail, ext) == 0;
}

}  // namespace

bool AllocBlock(TDataBlock& b, int64_t size) {
  FreeBlock(b);
  if (!SizeAllowed(size)) return true;
  try {
    b.Data = std::vector<uint8_t>(size_t(size));
  } catch (const std::bad_alloc&) {
    FreeBlock(b);
    return true;
  }
  return false;
}

void FreeBlock(TDataBlock& b) {
  std::vector<uint8_t>().swap(b.Data);
}

bool ResizeBlock(TDataBlock& b, int64_t size) {
  if (!SizeAllowed(size)) {
    FreeBlock(b);
    return true;
  }
  try {
    b.Data.resize(size_t(size));
    b.Data.shrink_to_fit();
  } catch (const std::bad_alloc&) {
    FreeBlock(b);
    return true;
  }
  return false;
}

void ReadStoredBlock(std::span<const uint8_t> file, const TBlockEntry& e, TDataBlock& b) {
  FreeBlock(b);
  const uint32_t size = uint32_t(e.Size);
  if (size == 0) return;
  if ((size & kPackedBit) == 0) {
    if (!AllocBlock(b, size)) CopyFrom(file, e.Offset, b.Data);
    return;
  }
  const uint32_t stored = size & kStoredSizeMask;
  if (stored < kMinPackedSize) return;
  TDataBlock packed;
  if (AllocBlock(packed, stored)) return;
  CopyFrom(file, e.Offset, packed.Data);
  if (!AllocBlock(b, UnpackedSize(packed.Bytes()))) Unpack(b.Data, packed.Bytes());
}

TMemberData::TMemberData(TMemberDataHost& host, plat::SoundOut& sound, std::string folder,
                         uint32_t randomSeed)
    : host_(host), sound_(sound), folder_(std::move(folder)), random_(randomSeed) {
  if (!folder_.empty() && folder_.back() != '/') folder_ += '/';
  ClearLoadedData();
  FindMemberFiles();
  MemberFileIndex = 0;
  Level = 1;
  for (auto& balloon : BalloonBitmaps) {
    balloon = plat::Bitmap(kBalloonWidth, kBalloonHeight, plat::kWhite);
    balloon.SetPen(plat::Rgb(128, 128, 128));
  }
}

TMemberData::~TMemberData() {
  ClearLoadedData();
}

void TMemberData::ClearLoadedData() {
  sparePictures_.clear();
  for (auto& m : Members) {
    for (auto& layer : m.Layers) {
      if (layer.Strip) sparePictures_.push_back(std::move(layer.Strip));
    }
    if (m.Backdrop) sparePictures_.push_back(std::move(m.Backdrop));
  }
  std::reverse(sparePictures_.begin(), sparePictures_.end());
  for (auto& m : Members) m = TMember{};
  for (auto& s : SharedSounds) FreeBlock(s);
  PairAction = TPairAction{};
  PaletteCount = 0;
}

void TMemberData::FindMemberFiles() {
  MemberFiles.clear();
  std::error_code ec;
  std::filesystem::directory_iterator it(folder_.empty() ? "." : folder_, ec);
  std::vector<std::string> found;
  for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    std::error_code typeError;
    if (!it->is_regular_file(typeError)) continue;
    std::string name = it->path().filename().string();
    if (IsMemberFileName(name)) found.push_back(std::move(name));
  }
  // Letter case is ignored; of names equal but for case the first in byte
  // order is kept, so the list does not depend on the directory's order.
  std::sort(found.begin(), found.end(), [](const std::string& a, const std::string& b) {
    const int c = CompareIgnoringCase(a, b);
    return c != 0 ? c < 0 : a < b;
  });
  for (auto& name : found) {
    if (MemberFiles.empty() || CompareIgnoringCase(MemberFiles.back(), name) != 0) {
      MemberFiles.push_back(std::move(name));
    }
  }
}

std::string TMemberData::GetMemberFilePath() {
  if (MemberFiles.empty()) return {};
  if (MemberFileIndex < 0 || size_t(MemberFileIndex) >= MemberFiles.size()) MemberFileIndex = 0;
  return folder_ + MemberFiles[size_t(MemberFileIndex)];
}

bool TMemberData::OpenFile(const std::string& path) {
  CloseFile();
  // Non-blocking, so a FIFO given as a member file cannot stall the game.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (ok) {
    file_.resize(size_t(st.st_size));
    size_t got = 0;
    while (got < file_.size()) {
      const ssize_t n = ::read(fd, file_.data() + got, file_.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += size_t(n);
    }
    // A file that shrank while being read keeps what was there.
    file_.resize(got);
  }
  ::close(fd);
  fileOpen_ = ok;
  if (!ok) CloseFile();
  return ok;
}

void TMemberData::CloseFile() {
  // The buffer is kept: every screen of the title and the selection loads.
  file_.clear();
  fileOpen_ = false;
}

void TMemberData::ReadAt(uint64_t offset, std::span<uint8_t> dest) const {
  CopyFrom(file_, offset, dest);
}
