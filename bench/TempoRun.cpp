#include "TempoRun.h"

#include <cctype>
#include <random>
#include <string>
#include <utility>

#include "game/GameRules.h"
#include "playback/uTimer.h"

namespace bench {

namespace fs = std::filesystem;

namespace {

constexpr int kSettleTicks = 3;  // after a tempo change, before counting

}  // namespace

fs::path CopyPairsToNewFolder(const fs::path& from) {
  std::error_code ec;
  const fs::path temp = fs::temp_directory_path(ec);
  if (ec) return {};
  std::random_device random;
  fs::path folder;
  for (int attempt = 0; attempt < 100 && folder.empty(); ++attempt) {
    const fs::path name = temp / ("pelmora-tempo-" + std::to_string(random()));
    if (fs::create_directory(name, ec)) folder = name;
  }
  if (folder.empty()) return {};
  for (const auto& e : fs::directory_iterator(from, ec)) {
    std::string ext = e.path().extension().string();
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (ext == ".pmd") fs::copy_file(e.path(), folder / e.path().filename(), ec);
  }
  return folder;
}

void TimedSound::Play(std::span<const uint8_t> wave) {
  Collect();
  playedAt_ = clock_.Now();
  pressedAt_ = hand_ != nullptr ? hand_->TakeSentAt() : -1;
  out_.Play(wave);
}

void TimedSound::Collect() {
  const TimeUs started = out_.LastStartInCallback();
  if (playedAt_ >= 0 && started >= playedAt_) {
    latency_.push_back(started - playedAt_);
    if (pressedAt_ >= 0) pressToSound_.push_back(started - pressedAt_);
    playedAt_ = pressedAt_ = -1;
  }
}

// Each tick counts its delay from the moment it is started again, at the
// end of the tick before, so its lateness and the tick's own work add up by
// design. Gaps over half an interval beyond the nominal one are a level
// change's pause, not a tick.
double MeanInterval(const std::vector<TimeUs>& at, int tempoMs) {
  const TimeUs nominal = TimeUs(tempoMs) * 1000;
  TimeUs sum = 0;
  int n = 0;
  for (size_t i = 1; i < at.size(); ++i) {
    const TimeUs gap = at[i] - at[i - 1];
    if (gap > nominal * 3 / 2) continue;
    sum += gap;
    ++n;
  }
  return n > 0 ? double(sum) / n : 0.0;
}

TempoRun::TempoRun(plat::SdlSoundOut& out, fs::path programFolder, plat::AppOptions options)
    : app_(clock_, options),
      sound_(out),
      folder_(std::move(programFolder)),
      registry_(folder_ / "settings.txt"),
      form_(app_, sound_, registry_,
            TFormFolders{.Program = folder_.string() + "/",
                         .BestScores = {},
                         .PlayerPairs = {},
                         .BestScoreSeed = {}},
            7),
      md_(*form_.MemberData) {
  SetSlotExpiryObserver([this](int slot, int64_t lateUs) { OnExpiry(slot, lateUs); });
}

TempoRun::~TempoRun() {
  SetSlotExpiryObserver(nullptr);
}

void TempoRun::UseHand(KeyHand* hand) {
  hand_ = hand;
  sound_.UseHand(hand);
}

void TempoRun::OnExpiry(int slot, int64_t lateUs) {
  if (slot != kTempoSlot) return;
  if (tempo_ > 0) TimerSlots[kTempoSlot].Interval = tempo_;
  sound_.Collect();
  if (record_ != nullptr) {
    if (settle_ > 0) {
      --settle_;
    } else {
      record_->late.push_back(lateUs);
      record_->at.push_back(clock_.Now());
    }
  }
  // The hand looks once the tick has run, as the player sees the gauge.
  app_.Loop().AddDeadline(clock_.Now(), [this] { Hand(); });
}

void TempoRun::Hand() {
  if (md_.SeqStep != game::kBeatStep || md_.Turn != game::kPlayerTurn || md_.Answered ||
      md_.Gauge != game::kCallGauge) {
    return;
  }
  const bool left = md_.CallAction == role::kLeftCall;
  if (hand_ != nullptr) {
    hand_->Press(left ? 'z' : 'x');
  } else {
    Stroke(left ? 'Z' : 'X');
  }
}

// A key stroke posted to the loop, as the desktop layer would post it.
void TempoRun::Stroke(int vk) {
  plat::InputEvent e;
  e.Type = plat::InputEvent::Kind::KeyDown;
  e.Key = vk;
  app_.Loop().Post(e);
  e.Type = plat::InputEvent::Kind::KeyPress;
  e.Key = 0;
  e.Char = uint32_t(vk - 'A' + 'a');
  app_.Loop().Post(e);
  e.Type = plat::InputEvent::Kind::KeyUp;
  e.Key = vk;
  e.Char = 0;
  app_.Loop().Post(e);
}

bool TempoRun::RunFor(TimeUs span, const std::function<bool()>& until) {
  return app_.Loop().RunUntil(until, clock_.Now() + span);
}

bool TempoRun::ReachFirstBeat() {
  Stroke('Z');
  RunFor(300000);
  if (form_.ScreenState == kStateSelection) Stroke('X');
  return RunFor(30000000, [this] { return md_.SeqStep == game::kBeatStep; });
}

TickRecord TempoRun::Ticks(int tempoMs, int count) {
  TickRecord ticks;
  tempo_ = tempoMs;
  settle_ = kSettleTicks;
  record_ = &ticks;
  // Level-ups stop the tempo for a few seconds; a game over would stop it
  // for good, so give up after a generous time.
  const TimeUs limit = TimeUs(count + kSettleTicks) * tempoMs * 1000 * 2 + 60000000;
  RunFor(limit, [&] { return int(ticks.late.size()) >= count || form_.ScreenState != kStatePlay; });
  record_ = nullptr;
  return ticks;
}

bool TempoRun::ReachLevel(int level, int tempoMs) {
  tempo_ = tempoMs;
  // Level 3 is thousands of ticks from the start, with a pause at each level.
  const TimeUs limit = TimeUs(10000) * tempoMs * 1000 + 60000000;
  return RunFor(limit, [&] { return md_.Level >= level || form_.ScreenState != kStatePlay; }) &&
         md_.Level >= level;
}

}  // namespace bench
