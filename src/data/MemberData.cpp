// TMemberData's life, the list of member files and the block helpers.
#include "data/MemberData.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <iterator>
#include <new>

#include "data/uPack.h"
#include "platform/PathText.h"

namespace {

// In an entry's Size the top bit marks a packed block and the low 31 bits give its stored length:
// 0x80000064 is a packed form of 100 bytes, 0x00000064 a raw block of 100.
constexpr uint32_t kPackedBit = 0x80000000u;
constexpr uint32_t kStoredSizeMask = 0x7FFFFFFFu;
// L (4 bytes) and the end byte.
constexpr uint32_t kMinPackedSize = 5;

bool SizeAllowed(int64_t size) {
  return size >= 0 && size <= kMaxAllocSize;
}

// Only ASCII letters fold, so the bytes of other characters in a name compare as they are and the
// order does not depend on the locale.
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
  // Without this check the subtraction below would wrap for a name shorter than the extension, and
  // substr would throw.
  if (name.size() < ext.size()) return false;
  const std::string tail = name.substr(name.size() - ext.size());
  return CompareIgnoringCase(tail, ext) == 0;
}

}  // namespace

// The old contents go first, so they are lost even when the new size is refused. Size 0 counts as
// success, yet the block still reads as absent.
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
  // Swapping with an empty temporary gives the memory back; clear() would keep the capacity.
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

// The field is taken as unsigned, so a packed entry's top bit does not turn the size negative. A
// packed form under 5 bytes gives 0 before the file is touched.
int64_t DeclaredBlockSize(const plat::RegularFile& file, const TBlockEntry& e) {
  const uint32_t size = uint32_t(e.Size);
  if ((size & kPackedBit) == 0) return size;
  if ((size & kStoredSizeMask) < kMinPackedSize) return 0;
  std::array<uint8_t, 4> length{};
  file.ReadAt(e.Offset, length);
  return UnpackedSize(length);
}

int64_t PackedFormSize(const TBlockEntry& e) {
  const uint32_t size = uint32_t(e.Size);
  return (size & kPackedBit) ? int64_t(size & kStoredSizeMask) : 0;
}

void ReadStoredBlock(const plat::RegularFile& file, const TBlockEntry& e, TDataBlock& b,
                     int64_t limit) {
  FreeBlock(b);
  const int64_t declared = DeclaredBlockSize(file, e);
  // The declared size is checked before anything is allocated, so a huge length in a damaged file
  // costs only the four-byte read.
  if (declared == 0 || declared > limit) return;
  const uint32_t size = uint32_t(e.Size);
  if ((size & kPackedBit) == 0) {
    if (!AllocBlock(b, declared)) file.ReadAt(e.Offset, b.Data);
    return;
  }
  // The stored length is checked apart from the declared one, since a small block can claim a very
  // long packed form. With 1000 bytes stored at offset 900 of a 950-byte file, only 50 are read;
  // an offset at or past the end gives 0, where the subtraction would wrap.
  const int64_t stored = PackedFormSize(e);
  if (stored > kMaxPackedSize) return;
  // Only what the file holds is read: past its end the stream reads as
  // zero, and a zero where a run would begin ends it.
  const uint64_t held =
      e.Offset >= file.Size() ? 0 : std::min<uint64_t>(uint64_t(stored), file.Size() - e.Offset);
  std::vector<uint8_t> packed;
  try {
    packed.resize(size_t(held));
  } catch (const std::bad_alloc&) {
    return;
  }
  file.ReadAt(e.Offset, packed);
  if (!AllocBlock(b, declared)) Unpack(b.Data, packed);
}

TMemberData::TMemberData(TMemberDataHost& host, plat::SoundOut& sound, std::string folder,
                         uint32_t randomSeed, std::string playerFolder)
    : host_(host),
      sound_(sound),
      folder_(std::move(folder)),
      playerFolder_(std::move(playerFolder)),
      random_(randomSeed) {
  // Both folders must end in a separator before FindMemberFiles compares them and
  // GetMemberFilePath joins names to them.
  for (std::string* f : {&folder_, &playerFolder_}) {
    *f = plat::EndWithSeparator(std::move(*f));
  }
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

// Pictures are moved out before the members are reset, which would destroy them. They are gathered
// in member order, each member's layers before its backdrop, then reversed, so taking from the
// back yields the first one gathered.
void TMemberData::ClearLoadedData() {
  sparePictures_.clear();
  RefusedBlocks.clear();
  loadedBytes_ = 0;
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

namespace {

// The member files of one folder, sorted ignoring case; of names equal but
// for case the first in byte order is kept, so the list does not depend on
// the directory's order.
std::vector<std::string> MemberFilesIn(const std::string& folder) {
  std::error_code ec;
  // With the error code a missing or unreadable folder gives an empty list instead of an
  // exception.
  std::filesystem::directory_iterator it(plat::PathOf(folder.empty() ? "." : folder), ec);
  std::vector<std::string> found;
  for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    std::error_code typeError;
    if (!it->is_regular_file(typeError)) continue;
    std::string name = plat::TextOf(it->path().filename());
    if (IsMemberFileName(name)) found.push_back(std::move(name));
  }
  std::sort(found.begin(), found.end(), [](const std::string& a, const std::string& b) {
    const int c = CompareIgnoringCase(a, b);
    // Names equal but for case need this second test for a fixed order: "A.pmd" sorts before
    // "a.pmd" (65 against 97), so the loop below keeps "A.pmd".
    return c != 0 ? c < 0 : a < b;
  });
  std::vector<std::string> list;
  for (auto& name : found) {
    if (list.empty() || CompareIgnoringCase(list.back(), name) != 0)
      list.push_back(std::move(name));
  }
  return list;
}

// The binary search needs a list sorted by the same case-blind comparison, as MemberFilesIn
// returns it.
bool ListHolds(const std::vector<std::string>& sorted, const std::string& name) {
  const auto at = std::lower_bound(
      sorted.begin(), sorted.end(), name,
      [](const std::string& a, const std::string& b) { return CompareIgnoringCase(a, b) < 0; });
  return at != sorted.end() && CompareIgnoringCase(*at, name) == 0;
}

}  // namespace

void TMemberData::FindMemberFiles() {
  MemberFiles = MemberFilesIn(folder_);
  playerFiles_.clear();
  if (playerFolder_.empty() || playerFolder_ == folder_) return;
  // The player's files take the place of the same names in the game's folder.
  playerFiles_ = MemberFilesIn(playerFolder_);
  // Erasing keeps the order, so both lists are still sorted as the merge requires, and no name can
  // come from both.
  std::erase_if(MemberFiles,
                [this](const std::string& name) { return ListHolds(playerFiles_, name); });
  std::vector<std::string> merged;
  std::merge(MemberFiles.begin(), MemberFiles.end(), playerFiles_.begin(), playerFiles_.end(),
             std::back_inserter(merged), [](const std::string& a, const std::string& b) {
               return CompareIgnoringCase(a, b) < 0;
             });
  MemberFiles = std::move(merged);
}

std::string TMemberData::GetMemberFilePath() {
  if (MemberFiles.empty()) return {};
  // An index outside the list is set back to 0 in the field itself, so later callers see the
  // change too.
  if (MemberFileIndex < 0 || size_t(MemberFileIndex) >= MemberFiles.size()) MemberFileIndex = 0;
  const std::string& name = MemberFiles[size_t(MemberFileIndex)];
  return (ListHolds(playerFiles_, name) ? playerFolder_ : folder_) + name;
}

bool TMemberData::OpenFile(const std::string& path) {
  // Only the header and the blocks a load needs are read, each at its
  // offset: a file's size costs nothing.
  file_ = plat::RegularFile::Open(plat::PathOf(path));
  return file_.has_value();
}

void TMemberData::CloseFile() {
  file_.reset();
}

// A file must be open here: file_ is dereferenced without a check.
void TMemberData::ReadAt(uint64_t offset, std::span<uint8_t> dest) const {
  file_->ReadAt(offset, dest);
}

// The request is compared with what remains. With 30 MiB taken, a 3 MiB block is refused and noted
// with a limit of 2 MiB; the total stays put, so a later 2 MiB block still fits. The note keeps
// the entry's address, so the entry must outlive it.
bool TMemberData::TakeFromBudget(const TBlockEntry& e, TRefusedBlock::Reason why, int64_t bytes) {
  if (bytes > kPairBudget - loadedBytes_) {
    RefusedBlocks.push_back({&e, why, bytes, kPairBudget - loadedBytes_});
    return false;
  }
  loadedBytes_ += bytes;
  return true;
}
