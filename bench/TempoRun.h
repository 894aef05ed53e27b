// The real game played by a perfect hand with its tempo held: the main
// window, its sound device and the pairs of a program folder, the tempo
// kept on timer slot 3, and how late each of that slot's expiries runs.
// Nothing here depends on the target; a way to press keys for real is
// plugged in (KeyHand), and without one the strokes are posted to the loop.
#pragma once

#include <filesystem>
#include <functional>
#include <span>
#include <vector>

#include "app/fmain.h"
#include "data/MemberData.h"
#include "hand/KeyHand.h"
#include "platform/Clock.h"
#include "platform/Registry.h"
#include "platform/SoundOut.h"
#include "platform/ui/Application.h"

namespace bench {

using plat::TimeUs;

constexpr int kTempoSlot = 3;
// The tempos held in turn: the three levels' and the top level's fastest.
constexpr int kTempos[] = {160, 120, 90, 50};
constexpr int kTopTempo = 50;

// A new folder in the temporary one holding copies of the pairs (*.pmd)
// of `from`, so nothing the game writes lands beside them; empty on failure.
std::filesystem::path CopyPairsToNewFolder(const std::filesystem::path& from);

// The real device, with the time of each Play kept so the start of the new
// sound in the device callback can be set against it, and against the key
// press that asked for it.
class TimedSound final : public plat::SoundOut {
 public:
  explicit TimedSound(plat::SdlSoundOut& out) : out_(out) {}
  void Play(std::span<const uint8_t> wave) override;
  void Stop() override { out_.Stop(); }
  bool Supports44kHz8Bit() const override { return out_.Supports44kHz8Bit(); }

  void UseHand(KeyHand* hand) { hand_ = hand; }
  // Takes the start of the latest sound once the device has begun it.
  void Collect();
  const std::vector<TimeUs>& Latency() const { return latency_; }
  const std::vector<TimeUs>& PressToSound() const { return pressToSound_; }

 private:
  plat::SdlSoundOut& out_;
  KeyHand* hand_ = nullptr;
  plat::RealClock clock_;
  TimeUs playedAt_ = -1;
  TimeUs pressedAt_ = -1;
  std::vector<TimeUs> latency_;
  std::vector<TimeUs> pressToSound_;
};

// What one tempo's ticks gave: the lateness of each, and when each ran.
struct TickRecord {
  std::vector<TimeUs> late, at;
};

// The mean time from one tick to the next, in µs, leaving out a level
// change's pause.
double MeanInterval(const std::vector<TimeUs>& at, int tempoMs);

class TempoRun {
 public:
  TempoRun(plat::SdlSoundOut& out, std::filesystem::path programFolder, plat::AppOptions options);
  ~TempoRun();
  TempoRun(const TempoRun&) = delete;
  TempoRun& operator=(const TempoRun&) = delete;

  // Shows the main window, on its title screen.
  void Show() { form_.Show(); }
  // Presses the beat keys through `hand` from now on; nullptr posts them.
  void UseHand(KeyHand* hand);
  // Runs the game's loop for `span`, or until `until` holds.
  bool RunFor(
      TimeUs span, const std::function<bool()>& until = [] { return false; });
  // Title screen, selection, the first pair: on to the level's beat.
  bool ReachFirstBeat();
  // Holds `tempoMs` on the tempo's slot until `count` ticks were recorded
  // (after a few to settle), or the game left play.
  TickRecord Ticks(int tempoMs, int count);
  // Holds `tempoMs` until the game is in `level`; false when it left play.
  bool ReachLevel(int level, int tempoMs);

  int Level() const { return md_.Level; }
  TimeUs Now() const { return clock_.Now(); }
  const TimedSound& Sound() const { return sound_; }

 private:
  void OnExpiry(int slot, int64_t lateUs);
  void Hand();
  void Stroke(int vk);

  plat::RealClock clock_;
  plat::Application app_;
  TimedSound sound_;
  std::filesystem::path folder_;
  plat::Registry registry_;
  TFormMain form_;
  TMemberData& md_;

  KeyHand* hand_ = nullptr;
  int tempo_ = 0;  // held on the slot while > 0
  TickRecord* record_ = nullptr;
  int settle_ = 0;
};

}  // namespace bench
