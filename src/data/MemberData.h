// TMemberData: the loaded pair and all sequence and play state. Declared
// once here; its methods are defined by concern: loading in data/, playback
// in playback/, the sequences and the beat in game/.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "data/MemberFile.h"
#include "data/Roles.h"
#include "platform/Bitmap.h"
#include "platform/Files.h"

namespace plat {
class Image;
class SoundOut;
class WindowTimer;
}  // namespace plat

class TGameWindow;  // game/GameWindow.h

// A block of bytes in memory; empty means absent.
struct TDataBlock {
  std::vector<uint8_t> Data;
  int32_t Size() const { return int32_t(Data.size()); }
  bool Absent() const { return Data.empty(); }
  std::span<const uint8_t> Bytes() const { return Data; }
};

// What one pair may take. A real pair is about a megabyte (each demo pair
// is 1.2 MB, none of its blocks over 70 KB), so these leave room for far
// richer pairs while no file can take the game's memory: a block over a
// limit is absent, exactly as a block that cannot be allocated is.
constexpr int64_t kMaxBlockSize = int64_t(8) << 20;      // one block, unpacked
constexpr int64_t kMaxPicturePixels = int64_t(2) << 20;  // one picture, decoded at 4 bytes a pixel
constexpr int64_t kPairBudget = int64_t(32) << 20;       // a pair's blocks and decoded pictures

// The longest packed form any writer needs for the largest block: every
// byte in a one-byte literal run, after the length, and the end byte.
constexpr int64_t kMaxPackedSize = 2 * kMaxBlockSize + 5;
// A sound made one-sided or mixed from a block holds twice its samples.
constexpr int64_t kMaxAllocSize = 2 * kMaxBlockSize + 44;

// Failed is true. Sizes below 0 or above kMaxAllocSize cannot be allocated.
bool AllocBlock(TDataBlock& b, int64_t size);  // zero-filled; failure leaves it absent
void FreeBlock(TDataBlock& b);
bool ResizeBlock(TDataBlock& b, int64_t size);  // keeps contents; failure leaves it absent

// The unpacked size an entry declares: its raw size, or the length at the
// head of its packed form (read from the file); 0 for no block or a packed
// form too short to hold its length and end byte.
int64_t DeclaredBlockSize(const plat::RegularFile& file, const TBlockEntry& e);
// The bytes of its packed form a packed entry stores; 0 for a raw one.
int64_t PackedFormSize(const TBlockEntry& e);
// Reads the block an entry describes, raw or packed, from its offset; bytes
// past the end of the file read as zero. A block declaring more than
// `limit` bytes, a packed form longer than any writer needs for the most a
// block may hold, a malformed one, or one that cannot be allocated, is
// absent. The loaders and pmdtool read every block through this.
void ReadStoredBlock(const plat::RegularFile& file, const TBlockEntry& e, TDataBlock& b,
                     int64_t limit = kMaxBlockSize);

// A block a load left out for its size, so pmdtool can say which and by
// how much.
struct TRefusedBlock {
  enum Reason { BlockLimit, PictureLimit, PairBudget };
  // The header's own entry: entries may share one stored block, of which
  // the budget can take the first and refuse a later one.
  const TBlockEntry* Entry = nullptr;
  Reason Why = BlockLimit;
  int64_t Size = 0;   // bytes (pixels for PictureLimit) it asked for
  int64_t Limit = 0;  // what it could have had
};

struct TKeyframe {
  uint16_t Time = 0;
  std::array<int8_t, kLayerCount> Cells{};
};

struct TPairKeyframe {
  uint16_t Time = 0;
  uint8_t Member = 0;
  std::array<int8_t, kLayerCount> Cells{};
};

struct TLayer {
  int32_t X = 0, Y = 0, Width = 0, Height = 0;
  std::unique_ptr<plat::Bitmap> Strip;  // null when absent
};

struct TAction {
  TDataBlock Sound;
  std::string Caption;  // Shift-JIS, at most 38 bytes
  std::vector<TKeyframe> Keyframes;
  uint16_t KeyframeCount() const { return uint16_t(Keyframes.size()); }
};

struct TPairAction {
  TDataBlock Sound;
  std::string Caption;
  std::vector<TPairKeyframe> Keyframes;
  uint16_t KeyframeCount() const { return uint16_t(Keyframes.size()); }
};

struct TMember {
  std::array<TLayer, kLayerCount> Layers;
  std::unique_ptr<plat::Bitmap> Backdrop;  // 304x304; null when absent
  std::array<TAction, kActionCount> Actions;
};

// Colour-table entries as a BMP stores them: blue, green, red, reserved.
struct TBmpColor {
  uint8_t Blue = 0, Green = 0, Red = 0, Reserved = 0;
};
using TPaletteColors = std::array<TBmpColor, 128>;

// What the loaders need of the main window (palette, messages, cursor).
class TMemberDataHost {
 public:
  virtual ~TMemberDataHost() = default;
  virtual bool IsPaletteDevice() const = 0;
  virtual void MergeMemberPalette(const TPaletteColors& colors, int32_t count) = 0;
  virtual void ApplyPalette(plat::Bitmap& picture) = 0;
  // A modal box with the text and an OK button.
  virtual void ShowDataMessage(const std::string& textUtf8) = 0;
  virtual void SetBusyCursor(bool busy) = 0;
};

// Member-file texts shown to the player.
inline constexpr const char* kMsgWrongVersion = "ファイルバージョンが異なります。";
inline constexpr const char* kMsgKeyframeOrder = "時間は小さい順に設定して下さい。";

constexpr int kViewSize = 304;
constexpr int kBalloonWidth = 296, kBalloonHeight = 25;

class TMemberData {
 public:
  // Lists the member files of `folder` (ending in "/") and of the player's
  // own `playerFolder`, if any, whose names hide the same names in `folder`.
  // The window then sets ViewImages, GameTurnTimer and Window.
  TMemberData(TMemberDataHost& host, plat::SoundOut& sound, std::string folder, uint32_t randomSeed,
              std::string playerFolder = {});
  virtual ~TMemberData();
  TMemberData(const TMemberData&) = delete;
  TMemberData& operator=(const TMemberData&) = delete;

  // --- fields, in the design's order ---
  std::array<TMember, 2> Members;
  std::array<TDataBlock, kSharedSoundCount> SharedSounds;
  TMemberFileHeader FileHeader;
  TPairAction PairAction;
  std::array<int32_t, 2> KeyframeIndex{};
  std::array<const TAction*, 2> CurrentAction{};
  int32_t MemberFileIndex = 0;
  int32_t SeqStep = 0;
  bool ResumeOnActionEnd = false;
  bool Answered = false;
  int32_t PaletteCount = 0;
  TPaletteColors PaletteColors{};
  plat::Rect BalloonTextRect{1, 0, 287, 25};
  std::array<bool, 2> BalloonShown{};
  std::array<plat::Bitmap, 2> BalloonBitmaps;
  std::vector<std::string> MemberFiles;  // sorted, case ignored, no duplicates
  // Blocks the loads since the last clear left out for their size.
  std::vector<TRefusedBlock> RefusedBlocks;
  std::array<plat::Image*, 2> ViewImages{};
  plat::WindowTimer* GameTurnTimer = nullptr;
  int32_t Level = 1;
  int32_t Turn = 0;
  uint16_t Gauge = 0;
  int32_t CallAction = role::kLeftCall;
  int32_t BarInPhrase = 0;
  int32_t PhraseLength = 7;
  int32_t EndAction = role::kMissSilentBar;

  // The window side of the game (score, gauge, level message, dialogs).
  TGameWindow* Window = nullptr;

  // --- loading (data/) ---
  void ClearLoadedData();
  void FindMemberFiles();
  std::string GetMemberFilePath();
  bool LightLoad(const std::string& path);  // true: failed
  bool FullLoad(const std::string& path);   // true: failed
  void AdaptSoundRate(TDataBlock& b);
  static void HalveSampleRate(TDataBlock& b);

  // --- playback (playback/) ---
  bool PlayAction(int who, int action);  // true: nothing was played
  void StopAll();
  void ResetView(int m);
  // False when converted or absent; true when left as it was.
  static bool PanSoundToSide(int m, TDataBlock& block);
  void LeftActionTick();
  void RightActionTick();
  void PairActionTick();
  void SharedSoundEnd();
  static int32_t WaveDuration(std::span<const uint8_t> wave);

  // --- attract and selection (game/) ---
  bool StartTitleDemo();  // true: failed
  void TitleTick();
  void StartSelection();
  void SelectionTick();
  void NextMemberFile();

  // --- the game (game/) ---
  bool StartGame();        // true: failed
  bool BuildPairAction();  // true: no pair sound
  void GameTick();
  void BeginGameOver();
  void BeatTick();
  void LeftBeat();
  void RightBeat();

  plat::SoundOut& Sound() { return sound_; }
  TMemberDataHost& Host() { return host_; }
  const std::string& Folder() const { return folder_; }
  std::mt19937& Random() { return random_; }

 private:
  // loading
  bool LoadMemberBase(const TMemberHeader& h, TMember& m);
  bool LoadMemberActions(const TMemberHeader& h, TMember& m);
  bool LoadAction(const TActionEntry& e, TAction& a);
  void LoadBlock(const TBlockEntry& e, TDataBlock& b);
  void LoadPicture(const TBlockEntry& e, std::unique_ptr<plat::Bitmap>& slot);
  bool ReadBmpPalette(std::span<const uint8_t> bmp);
  bool OpenFile(const std::string& path);  // false when it does not open
  TMemberFileHeader ReadHeader() const;
  void CloseFile();
  void ReadAt(uint64_t offset, std::span<uint8_t> dest) const;  // zeros past the end
  // Counts `bytes` against the pair's budget; false (and noted) when over.
  bool TakeFromBudget(const TBlockEntry& e, TRefusedBlock::Reason why, int64_t bytes);

  // playback
  bool StepAction(int m);  // true: the action has finished
  void ComposeView(int m, const std::array<int8_t, kLayerCount>& cells);
  void PrepareBalloon(int m);

  // the game
  void PlayRandomMember(int action);
  void Press(int side);  // role::kLeftMember or kRightMember

  TMemberDataHost& host_;
  plat::SoundOut& sound_;
  std::string folder_;
  std::string playerFolder_;
  std::vector<std::string> playerFiles_;  // the listed names found in playerFolder_
  std::mt19937 random_;
  std::optional<plat::RegularFile> file_;  // the open member file
  int64_t loadedBytes_ = 0;                // of the pair's budget
  // The pictures of the pair last cleared, the first to load last: a load
  // decodes into their storage rather than into fresh memory.
  std::vector<std::unique_ptr<plat::Bitmap>> sparePictures_;
};
