// The light and the full load of a member file, and its pictures.
#include <exception>

#include "data/ByteOrder.h"
#include "data/MemberData.h"

namespace {

// Runs its action when the scope ends, also when an exception passes.
template <class F>
class ScopeExit {
 public:
  explicit ScopeExit(F f) : f_(std::move(f)) {}
  ~ScopeExit() { f_(); }
  ScopeExit(const ScopeExit&) = delete;
  ScopeExit& operator=(const ScopeExit&) = delete;

 private:
  F f_;
};

constexpr int32_t kMaxPaletteColors = 128;

}  // namespace

bool TMemberData::LightLoad(const std::string& path) {
  bool failed = true;
  {
    host_.SetBusyCursor(true);
    ScopeExit restore([this] {
      CloseFile();
      // Pictures of the pair before that this one did not reuse.
      sparePictures_.clear();
      host_.SetBusyCursor(false);
    });
    if (OpenFile(path)) {
      FileHeader = ReadHeader();
      if (HasMemberFileMagic(FileHeader) && FileHeader.Version == kMemberFileVersion) {
        ClearLoadedData();
        failed = LoadMemberBase(FileHeader.MemberHeaders[0], Members[0]) ||
                 LoadMemberBase(FileHeader.MemberHeaders[1], Members[1]);
      }
    }
  }
  // A file that does not load is dropped from the list; the index then
  // designates the entry that followed it.
  if (failed && MemberFileIndex >= 0 && size_t(MemberFileIndex) < MemberFiles.size()) {
    MemberFiles.erase(MemberFiles.begin() + MemberFileIndex);
  }
  return failed;
}

bool TMemberData::FullLoad(const std::string& path) {
  host_.SetBusyCursor(true);
  ScopeExit restore([this] {
    CloseFile();
    host_.SetBusyCursor(false);
  });
  if (!OpenFile(path)) return true;
  FileHeader = ReadHeader();
  if (!HasMemberFileMagic(FileHeader)) return true;
  if (FileHeader.Version != kMemberFileVersion) {
    host_.ShowDataMessage(kMsgWrongVersion);
    return true;
  }
  for (int k = 0; k < kSharedSoundCount; ++k) {
    LoadBlock(FileHeader.SharedSoundEntries[k], SharedSounds[k]);
    AdaptSoundRate(SharedSounds[k]);
  }
  return LoadMemberActions(FileHeader.MemberHeaders[0], Members[0]) ||
         LoadMemberActions(FileHeader.MemberHeaders[1], Members[1]);
}

bool TMemberData::LoadMemberBase(const TMemberHeader& h, TMember& m) {
  for (int i = 0; i < kLayerCount; ++i) {
    TLayer& layer = m.Layers[i];
    layer.X = h.LayerX[i];
    layer.Y = h.LayerY[i];
    layer.Width = h.LayerWidth[i];
    layer.Height = h.LayerHeight[i];
    LoadPicture(h.StripEntries[i], layer.Strip);
  }
  LoadPicture(h.BackdropEntry, m.Backdrop);
  return LoadAction(h.ActionEntries[0], m.Actions[0]);
}

bool TMemberData::LoadMemberActions(const TMemberHeader& h, TMember& m) {
  for (int a = 1; a < kActionCount; ++a) {
    if (LoadAction(h.ActionEntries[a], m.Actions[a])) return true;
  }
  return false;
}

bool TMemberData::LoadAction(const TActionEntry& e, TAction& a) {
  const size_t length = std::min<size_t>(e.Caption[0], kCaptionCapacity);
  a.Caption.assign(reinterpret_cast<const char*>(e.Caption.data()) + 1, length);
  LoadBlock(e.SoundEntry, a.Sound);
  AdaptSoundRate(a.Sound);
  a.Keyframes.clear();
  const size_t count = e.KeyframeCount;
  if (count == 0) return false;

  std::vector<uint8_t> records;
  try {
    records.resize(count * kKeyframeSize);
    a.Keyframes.resize(count);
  } catch (...) {
    a.Keyframes.clear();
    a.Caption.clear();
    throw;
  }
  ReadAt(e.KeyframeOffset, records);
  for (size_t i = 0; i < count; ++i) {
    const std::span<const uint8_t> r(records.data() + i * kKeyframeSize, kKeyframeSize);
    a.Keyframes[i].Time = le::U16(r, 0);
    for (int c = 0; c < kLayerCount; ++c) a.Keyframes[i].Cells[c] = int8_t(r[2 + c]);
  }
  for (size_t i = 1; i < count; ++i) {
    if (a.Keyframes[i].Time <= a.Keyframes[i - 1].Time) {
      host_.ShowDataMessage(kMsgKeyframeOrder);
      return true;
    }
  }
  return false;
}

TMemberFileHeader TMemberData::ReadHeader() const {
  std::array<uint8_t, kMemberFileHeaderSize> bytes{};
  ReadAt(0, bytes);
  return ParseMemberFileHeader(bytes);
}

void TMemberData::LoadBlock(const TBlockEntry& e, TDataBlock& b) {
  FreeBlock(b);
  if (PackedFormSize(e) > kMaxPackedSize) {
    RefusedBlocks.push_back({&e, TRefusedBlock::BlockLimit, PackedFormSize(e), kMaxPackedSize});
    return;
  }
  const int64_t declared = DeclaredBlockSize(*file_, e);
  if (declared > kMaxBlockSize) {
    RefusedBlocks.push_back({&e, TRefusedBlock::BlockLimit, declared, kMaxBlockSize});
    return;
  }
  if (!TakeFromBudget(e, TRefusedBlock::PairBudget, declared)) return;
  ReadStoredBlock(*file_, e, b);
  loadedBytes_ -= declared - b.Size();  // what could not be allocated is not held
}

void TMemberData::LoadPicture(const TBlockEntry& e, std::unique_ptr<plat::Bitmap>& slot) {
  TDataBlock block;
  LoadBlock(e, block);
  if (block.Size() <= 0) return;
  // The block is gone once decoded; the picture counts in its place, at
  // four bytes a pixel, so its size is known before anything is decoded.
  loadedBytes_ -= block.Size();
  const int64_t pixels = plat::BmpPixelCount(block.Bytes());
  if (pixels > kMaxPicturePixels) {
    RefusedBlocks.push_back({&e, TRefusedBlock::PictureLimit, pixels, kMaxPicturePixels});
    slot.reset();
    return;
  }
  if (!TakeFromBudget(e, TRefusedBlock::PairBudget, 4 * pixels)) {
    slot.reset();
    return;
  }
  const auto leaveOut = [&] {
    slot.reset();
    loadedBytes_ -= 4 * pixels;
  };
  // Decoded from memory: no temporary file that another user could swap.
  try {
    std::unique_ptr<plat::Bitmap> picture;
    if (sparePictures_.empty()) {
      picture = std::make_unique<plat::Bitmap>();
    } else {
      picture = std::move(sparePictures_.back());
      sparePictures_.pop_back();
    }
    if (!picture->ReadBmp(block.Bytes())) return leaveOut();
    slot = std::move(picture);
    if (host_.IsPaletteDevice()) {
      if (PaletteCount == 0) ReadBmpPalette(block.Bytes());
      host_.ApplyPalette(*slot);
    }
  } catch (const std::exception&) {
    leaveOut();
  }
}

// The colour table is read where the picture's own header says it lies,
// after that header, not at byte 54, which is right for 40-byte headers
// only. The oldest (12-byte) header declares no count: its paletted
// pictures always carry the full table, of three-byte entries.
bool TMemberData::ReadBmpPalette(std::span<const uint8_t> bmp) {
  const std::optional<plat::BmpColorTable> table = plat::FindBmpColorTable(bmp);
  const int64_t declared = table ? table->Declared : 0;
  PaletteCount = int32_t(std::clamp<int64_t>(declared, 0, kMaxPaletteColors));
  for (int32_t i = 0; i < PaletteCount; ++i) {
    const size_t at = table->Offset + table->EntrySize * size_t(i);
    const uint32_t bgrx = le::U32(bmp, at);
    PaletteColors[size_t(i)] = {uint8_t(bgrx), uint8_t(bgrx >> 8), uint8_t(bgrx >> 16),
                                table->EntrySize == 4 ? uint8_t(bgrx >> 24) : uint8_t(0)};
  }
  host_.MergeMemberPalette(PaletteColors, PaletteCount);
  return true;
}
