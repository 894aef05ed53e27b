// The tempo tick in the running program: the whole main window with its
// desktop (when there is a display), its sound device and the demo pairs,
// played by a perfect hand. For each tempo, how late timer slot 3 expires
// against its deadline, beside a bare clock_nanosleep to absolute deadlines,
// with the other core kept busy by a spinning process, and the mean tick
// interval against the nominal one. With a display the hand presses real keys
// through the X server (XTest), and the time from such a press to the first
// sample of its sound in the device callback is reported. Also: the sound
// start after Play, underruns, and the CPU the program takes on the title
// screen and in level-3 play.
//
// Usage: bench_tempo [ticks per tempo] [title seconds]
// The pairs are the member files beside the program, or PELMORA_BENCH_PAIRS.
#include <dirent.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "Lateness.h"
#include "app/fmain.h"
#include "data/MemberData.h"
#include "game/GameRules.h"
#include "hand/XHand.h"
#include "platform/ProgramFolder.h"
#include "platform/Registry.h"
#include "platform/SoundOut.h"
#include "platform/ui/Application.h"
#include "playback/uTimer.h"

namespace {

namespace fs = std::filesystem;
using bench::TimeUs;

constexpr int kTempoSlot = 3;
constexpr int kTempos[] = {160, 120, 90, 50};
constexpr int kTopTempo = 50;
constexpr int kSettleTicks = 3;  // after a tempo change, before counting
// How long to watch the machine for the time it takes from a spinning thread.
constexpr TimeUs kStallSpan = 20000000;

// The real device, with the time of each Play kept so the start of the new
// sound in the device callback can be set against it, and against the key
// press that asked for it.
class TimedSound final : public plat::SoundOut {
 public:
  TimedSound(plat::SdlSoundOut& out, bench::XHand& hand) : out_(out), hand_(hand) {}
  void Play(std::span<const uint8_t> wave) override {
    Collect();
    playedAt_ = clock_.Now();
    pressedAt_ = hand_.Available() ? hand_.TakeSentAt() : -1;
    out_.Play(wave);
  }
  void Stop() override { out_.Stop(); }
  bool Supports44kHz8Bit() const override { return out_.Supports44kHz8Bit(); }

  // Takes the start of the latest sound once the device has begun it.
  void Collect() {
    const TimeUs started = out_.LastStartInCallback();
    if (playedAt_ >= 0 && started >= playedAt_) {
      latency_.push_back(started - playedAt_);
      if (pressedAt_ >= 0) pressToSound_.push_back(started - pressedAt_);
      playedAt_ = pressedAt_ = -1;
    }
  }
  const std::vector<TimeUs>& Latency() const { return latency_; }
  const std::vector<TimeUs>& PressToSound() const { return pressToSound_; }

 private:
  plat::SdlSoundOut& out_;
  bench::XHand& hand_;
  plat::RealClock clock_;
  TimeUs playedAt_ = -1;
  TimeUs pressedAt_ = -1;
  std::vector<TimeUs> latency_;
  std::vector<TimeUs> pressToSound_;
};

// A program folder of its own holding copies of the pairs, so nothing the
// game writes lands beside the benchmark.
fs::path MakeProgramFolder() {
  const char* env = std::getenv("PELMORA_BENCH_PAIRS");
  const fs::path from = env != nullptr ? fs::path(env) : fs::path(plat::ProgramFolder());
  std::string pattern = (fs::temp_directory_path() / "pelmora-tempo-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) return {};
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(from, ec)) {
    std::string ext = e.path().extension().string();
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (ext == ".pmd") fs::copy_file(e.path(), fs::path(pattern) / e.path().filename(), ec);
  }
  return pattern;
}

// What one tempo's ticks gave: the lateness of each, and when each ran.
struct TickRecord {
  std::vector<TimeUs> late, at;
};

struct Run {
  plat::RealClock clock;
  plat::Application app;
  bench::XHand& hand;
  TimedSound sound;
  fs::path folder;
  plat::Registry registry;
  TFormMain form;
  TMemberData& md;

  bool realKeys = false;  // the hand presses through the X server
  int tempo = 0;          // held on slot 3 while > 0
  TickRecord* record = nullptr;
  int settle = 0;

  Run(plat::SdlSoundOut& out, bench::XHand& xhand, fs::path programFolder, plat::AppOptions options)
      : app(clock, options),
        hand(xhand),
        sound(out, xhand),
        folder(std::move(programFolder)),
        registry(folder / "settings.txt"),
        form(app, sound, registry,
             TFormFolders{.Program = folder.string() + "/",
                          .BestScores = {},
                          .PlayerPairs = {},
                          .BestScoreSeed = {}},
             7),
        md(*form.MemberData) {
    SetSlotExpiryObserver([this](int slot, int64_t lateUs) { OnExpiry(slot, lateUs); });
  }
  ~Run() { SetSlotExpiryObserver(nullptr); }

  void OnExpiry(int slot, int64_t lateUs) {
    if (slot != kTempoSlot) return;
    if (tempo > 0) TimerSlots[kTempoSlot].Interval = tempo;
    sound.Collect();
    if (record != nullptr) {
      if (settle > 0) {
        --settle;
      } else {
        record->late.push_back(lateUs);
        record->at.push_back(clock.Now());
      }
    }
    // The hand looks once the tick has run, as the player sees the gauge.
    app.Loop().AddDeadline(clock.Now(), [this] { Hand(); });
  }

  void Hand() {
    if (md.SeqStep != game::kBeatStep || md.Turn != game::kPlayerTurn || md.Answered ||
        md.Gauge != game::kCallGauge) {
      return;
    }
    const bool left = md.CallAction == role::kLeftCall;
    if (realKeys) {
      hand.Press(left ? 'z' : 'x');
    } else {
      Stroke(left ? 'Z' : 'X');
    }
  }

  // A key stroke posted to the loop, as the desktop layer would post it.
  void Stroke(int vk) {
    plat::InputEvent e;
    e.Type = plat::InputEvent::Kind::KeyDown;
    e.Key = vk;
    app.Loop().Post(e);
    e.Type = plat::InputEvent::Kind::KeyPress;
    e.Key = 0;
    e.Char = uint32_t(vk - 'A' + 'a');
    app.Loop().Post(e);
    e.Type = plat::InputEvent::Kind::KeyUp;
    e.Key = vk;
    e.Char = 0;
    app.Loop().Post(e);
  }

  bool RunFor(
      TimeUs span, const std::function<bool()>& until = [] { return false; }) {
    return app.Loop().RunUntil(until, clock.Now() + span);
  }

  // Title screen, selection, the first pair: on to the level's beat.
  bool ReachFirstBeat() {
    Stroke('Z');
    RunFor(300000);
    if (form.ScreenState == kStateSelection) Stroke('X');
    return RunFor(30000000, [this] { return md.SeqStep == game::kBeatStep; });
  }

  TickRecord Ticks(int tempoMs, int count) {
    TickRecord ticks;
    tempo = tempoMs;
    settle = kSettleTicks;
    record = &ticks;
    // Level-ups stop the tempo for a few seconds; a game over would stop it
    // for good, so give up after a generous time.
    const TimeUs limit = TimeUs(count + kSettleTicks) * tempoMs * 1000 * 2 + 60000000;
    RunFor(limit,
           [&] { return int(ticks.late.size()) >= count || form.ScreenState != kStatePlay; });
    record = nullptr;
    return ticks;
  }
};

double CpuPercent(TimeUs cpu, TimeUs wall) {
  return wall > 0 ? 100.0 * double(cpu) / double(wall) : 0.0;
}

// The mean time from one tick to the next, in µs. Each tick counts its
// delay from the moment it is started again, at the end of the tick before,
// so its lateness and the tick's own work add up by design. Gaps over half
// an interval beyond the nominal one are a level change's pause, not a tick.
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

// How the kernel schedules a thread of this process: policy and niceness.
std::string SchedulingOf(pid_t tid) {
  const int policy = sched_getscheduler(tid) & ~SCHED_RESET_ON_FORK;
  const char* name = policy == SCHED_FIFO    ? "real-time (first in, first out)"
                     : policy == SCHED_RR    ? "real-time (round robin)"
                     : policy == SCHED_OTHER ? "ordinary"
                                             : "other";
  if (policy != SCHED_OTHER) return name;
  errno = 0;
  const int nice = getpriority(PRIO_PROCESS, id_t(tid));
  return std::string(name) + ", nice " + std::to_string(errno == 0 ? nice : 0);
}

// The sound device's thread, found by the name SDL gives it; 0 if none.
pid_t AudioThread() {
  const std::string tasks = "/proc/self/task";
  DIR* dir = opendir(tasks.c_str());
  if (dir == nullptr) return 0;
  pid_t found = 0;
  while (const dirent* e = readdir(dir)) {
    std::ifstream comm(tasks + "/" + e->d_name + "/comm");
    std::string name;
    if (std::getline(comm, name) && name.rfind("SDLAudioP", 0) == 0)
      found = pid_t(std::atoi(e->d_name));
  }
  closedir(dir);
  return found;
}

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::max(10, std::atoi(argv[1])) : 2000;
  const double titleSeconds = argc > 2 ? std::max(1.0, std::atof(argv[2])) : 10.0;

  // Without a sound device, SDL's disk driver keeps the device's timing.
  auto device = std::make_unique<plat::SdlSoundOut>();
  if (!device->Available()) {
    device.reset();
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
    device = std::make_unique<plat::SdlSoundOut>();
  }
  plat::AppOptions options;
  options.Headless = std::getenv("DISPLAY") == nullptr;
  const fs::path folder = MakeProgramFolder();
  if (folder.empty()) {
    std::fprintf(stderr, "bench_tempo: no temporary folder\n");
    return 1;
  }
  const double bufferMs =
      device->DeviceRate() > 0 ? 1000.0 * device->DeviceBufferFrames() / device->DeviceRate() : 0;
  std::printf("desktop: %s; sound: driver '%s', %d Hz, %d-frame buffer (%.2f ms) asked 256\n",
              options.Headless ? "none (headless)" : "the display's window",
              device->DriverName().c_str(), device->DeviceRate(), device->DeviceBufferFrames(),
              bufferMs);

  // As the program does before its loop runs.
  plat::RaiseThreadPriority();
  std::printf("scheduling: the loop's thread %s; the device's thread %s\n", SchedulingOf(0).c_str(),
              AudioThread() != 0 ? SchedulingOf(AudioThread()).c_str() : "not found");

  std::vector<TickRecord> loopTicks;
  std::vector<bench::Figures> bare;
  bench::Stalls stalls;
  // All the program's threads, and the loop's thread alone (the rest is the
  // sound device's thread).
  double titleCpu = 0, playCpu = 0, titleLoopCpu = 0, playLoopCpu = 0;
  std::vector<TimeUs> soundLatency, pressToSound;
  bool realKeys = false;
  {
    bench::BusyCore busy;
    bench::XHand hand;
    {
      Run run(*device, hand, folder, options);
      run.form.Show();
      // The title screen with its demonstration, as a player leaves it.
      TimeUs cpu0 = bench::CpuUs(RUSAGE_SELF), loop0 = bench::CpuUs(RUSAGE_THREAD);
      TimeUs wall0 = run.clock.Now();
      run.RunFor(TimeUs(titleSeconds * 1e6));
      titleCpu = CpuPercent(bench::CpuUs(RUSAGE_SELF) - cpu0, run.clock.Now() - wall0);
      titleLoopCpu = CpuPercent(bench::CpuUs(RUSAGE_THREAD) - loop0, run.clock.Now() - wall0);
      realKeys = run.realKeys = hand.Available() && hand.FocusOwnWindow();
      if (!run.ReachFirstBeat()) {
        std::fprintf(stderr, "bench_tempo: the game did not reach its beat\n");
        return 1;
      }
      for (int tempo : kTempos) {
        const bool top = tempo == kTopTempo;
        cpu0 = bench::CpuUs(RUSAGE_SELF);
        loop0 = bench::CpuUs(RUSAGE_THREAD);
        wall0 = run.clock.Now();
        loopTicks.push_back(run.Ticks(tempo, count));
        if (top) {
          playCpu = CpuPercent(bench::CpuUs(RUSAGE_SELF) - cpu0, run.clock.Now() - wall0);
          playLoopCpu = CpuPercent(bench::CpuUs(RUSAGE_THREAD) - loop0, run.clock.Now() - wall0);
        }
        if (int(loopTicks.back().late.size()) < count) {
          std::fprintf(stderr, "bench_tempo: the game stopped at %d ms (level %d)\n", tempo,
                       run.md.Level);
          return 1;
        }
        if (top && run.md.Level != game::kTopLevel) {
          std::fprintf(stderr, "bench_tempo: %d ms was not played in the top level\n", tempo);
        }
      }
      std::printf("after the ticks: the loop's thread %s; the device's thread %s\n",
                  SchedulingOf(0).c_str(),
                  AudioThread() != 0 ? SchedulingOf(AudioThread()).c_str() : "not found");
      soundLatency = run.sound.Latency();
      pressToSound = run.sound.PressToSound();
    }
    // The bare sleep, in the same scheduling as the loop's thread.
    for (int tempo : kTempos) {
      bare.push_back(bench::Summarise(bench::BareSleepLateness(count, TimeUs(tempo) * 1000)));
    }
    stalls = bench::SpinStalls(kStallSpan);
  }

  std::printf("\ntimer slot 3 lateness, %d ticks per tempo, the other core spinning:\n", count);
  for (size_t i = 0; i < std::size(kTempos); ++i) {
    const bench::Figures f = bench::Summarise(loopTicks[i].late);
    char name[64];
    std::snprintf(name, sizeof name, "%3d ms  tempo tick", kTempos[i]);
    bench::PrintFigures(name, f);
    bench::PrintFigures("        bare clock_nanosleep", bare[i]);
    std::printf("        p99 tick / p99 bare %.3f\n", bare[i].p99 > 0 ? f.p99 / bare[i].p99 : 0.0);
    const double mean = MeanInterval(loopTicks[i].at, kTempos[i]);
    std::printf("        mean interval %.3f ms against %d ms nominal (+%.1f us)\n", mean / 1000,
                kTempos[i], mean - kTempos[i] * 1000.0);
  }
  std::printf("goals: p99 <= 100 us and <= bare p99 / 10, max < 1000 us\n");
  std::printf(
      "the machine itself: a thread spinning on the clock for %lld s lost the processor "
      "%d times for over 200 us, %d times for over 1 ms, at most %.1f ms\n",
      static_cast<long long>(kStallSpan / 1000000), stalls.over200us, stalls.over1ms,
      static_cast<double>(stalls.longest) / 1000);

  if (realKeys) {
    const bench::Figures p = bench::Summarise(pressToSound);
    std::printf(
        "\nkey press (XTest) to the first sample of its sound in the device callback "
        "(%zu presses), beside the device buffer of %.2f ms:\n",
        pressToSound.size(), bufferMs);
    std::printf("  p50 %.2f ms   p99 %.2f ms   max %.2f ms   (goal p99 < 10 ms)\n", p.p50 / 1000,
                p.p99 / 1000, p.max / 1000);
  } else {
    std::printf("\nkey press to sound: not measured (no display with XTest; keys were posted)\n");
  }
  const bench::Figures s = bench::Summarise(soundLatency);
  std::printf("\nsound start, Play to the first sample in the device callback (%zu sounds):\n",
              soundLatency.size());
  bench::PrintFigures("  Play to callback", s);
  std::printf("  plus the device buffer %.2f ms: p50 %.2f ms, p99 %.2f ms\n", bufferMs,
              s.p50 / 1000 + bufferMs, s.p99 / 1000 + bufferMs);
  std::printf("  underruns over the run: %llu\n",
              static_cast<unsigned long long>(device->Underruns()));
  std::printf(
      "\nCPU per wall second (all the program's threads): title screen %.2f %%, "
      "level-3 play at %d ms %.2f %% (goals 1 %% and 5 %%)\n",
      titleCpu, kTopTempo, playCpu);
  std::printf("  of which the loop's thread: title screen %.2f %%, level-3 play %.2f %%\n",
              titleLoopCpu, playLoopCpu);
  std::error_code ec;
  fs::remove_all(folder, ec);
  return 0;
}
