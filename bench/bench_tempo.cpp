// The tempo tick in the running program: the whole main window with its
// desktop (when there is a display), its sound device and the demo pairs,
// played by a perfect hand whose presses go through the loop as key events.
// For each tempo, how late timer slot 3 expires against its deadline, and
// beside it a bare clock_nanosleep to absolute deadlines, with the other core
// kept busy by a spinning process. Also: the drift over 200 ticks at 50 ms,
// the sound start latency and underruns, and the CPU the program takes on
// the title screen and in level-3 play.
//
// Usage: bench_tempo [ticks per tempo] [title seconds]
// The pairs are the member files beside the program, or PELMORA_BENCH_PAIRS.
#include <sched.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <numeric>
#include <span>
#include <string>
#include <vector>

#include "Lateness.h"
#include "app/fmain.h"
#include "data/MemberData.h"
#include "game/GameRules.h"
#include "platform/Registry.h"
#include "platform/SoundOut.h"
#include "platform/ui/Application.h"
#include "playback/uTimer.h"

namespace {

namespace fs = std::filesystem;
using bench::TimeUs;

constexpr int kTempoSlot = 3;
constexpr int kTempos[] = {160, 120, 90, 50};
constexpr int kDriftTicks = 200;
constexpr int kDriftTempo = 50;
constexpr int kSettleTicks = 3;  // after a tempo change, before counting
// How long to watch the machine for the time it takes from a spinning thread.
constexpr TimeUs kStallSpan = 20000000;

// The real device, with the time of each Play kept so the start of the new
// sound in the device callback can be set against it.
class TimedSound final : public plat::SoundOut {
 public:
  explicit TimedSound(plat::SdlSoundOut& out) : out_(out) {}
  void Play(std::span<const uint8_t> wave) override {
    Collect();
    playedAt_ = clock_.Now();
    out_.Play(wave);
  }
  void Stop() override { out_.Stop(); }
  bool Supports44kHz8Bit() const override { return out_.Supports44kHz8Bit(); }

  // Takes the start of the latest sound once the device has begun it.
  void Collect() {
    const TimeUs started = out_.LastStartInCallback();
    if (playedAt_ >= 0 && started >= playedAt_) {
      latency_.push_back(started - playedAt_);
      playedAt_ = -1;
    }
  }
  const std::vector<TimeUs>& Latency() const { return latency_; }

 private:
  plat::SdlSoundOut& out_;
  plat::RealClock clock_;
  TimeUs playedAt_ = -1;
  std::vector<TimeUs> latency_;
};

// A program folder of its own holding copies of the pairs, so nothing the
// game writes lands beside the benchmark.
fs::path MakeProgramFolder() {
  const char* env = std::getenv("PELMORA_BENCH_PAIRS");
  const fs::path from = env != nullptr ? fs::path(env) : fs::path(ExecutableFolder());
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

struct Run {
  plat::RealClock clock;
  plat::Application app;
  plat::SdlSoundOut& device;
  TimedSound sound{device};
  fs::path folder;
  plat::Registry registry;
  TFormMain form;
  TMemberData& md;

  int tempo = 0;  // held on slot 3 while > 0
  std::vector<TimeUs>* record = nullptr;
  int settle = 0;

  Run(plat::SdlSoundOut& out, fs::path programFolder, plat::AppOptions options)
      : app(clock, options),
        device(out),
        folder(std::move(programFolder)),
        registry(folder / "settings.txt"),
        form(app, sound, registry, folder.string() + "/", 7),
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
        record->push_back(lateUs);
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
    Stroke(md.CallAction == game::kLeftCall ? 'Z' : 'X');
  }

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
  bool StartGame() {
    Stroke('Z');
    RunFor(300000);
    if (form.ScreenState == kStateSelection) Stroke('X');
    return RunFor(30000000, [this] { return md.SeqStep == game::kBeatStep; });
  }

  std::vector<TimeUs> Ticks(int tempoMs, int count) {
    std::vector<TimeUs> late;
    late.reserve(size_t(count));
    tempo = tempoMs;
    settle = kSettleTicks;
    record = &late;
    // Level-ups stop the tempo for a few seconds; a game over would stop it
    // for good, so give up after a generous time.
    const TimeUs limit = TimeUs(count + kSettleTicks) * tempoMs * 1000 * 2 + 60000000;
    RunFor(limit, [&] { return int(late.size()) >= count || form.ScreenState != kStatePlay; });
    record = nullptr;
    return late;
  }
};

double CpuPercent(TimeUs cpu, TimeUs wall) {
  return wall > 0 ? 100.0 * double(cpu) / double(wall) : 0.0;
}

// The sum of the lateness over each run of kDriftTicks consecutive ticks:
// the time the tempo loses beyond the tick's own work.
void PrintDrift(const std::vector<TimeUs>& late) {
  if (late.size() < size_t(kDriftTicks)) return;
  std::vector<TimeUs> sums;
  for (size_t i = 0; i + kDriftTicks <= late.size(); i += kDriftTicks) {
    sums.push_back(
        std::accumulate(late.begin() + long(i), late.begin() + long(i + kDriftTicks), TimeUs{0}));
  }
  const bench::Figures f = bench::Summarise(sums);
  std::printf("drift: lateness summed over %d ticks at %d ms (10 s), %zu windows:\n", kDriftTicks,
              kDriftTempo, sums.size());
  std::printf("  median %.1f us   worst %.1f us   (goal < 500 us per 10 s)\n", f.p50, f.max);
}

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::max(kDriftTicks, std::atoi(argv[1])) : 2000;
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
  std::printf("desktop: %s; sound: driver '%s', %d Hz, %d-frame buffer (%.2f ms) asked 256\n",
              options.Headless ? "none (headless)" : "the display's window",
              device->DriverName().c_str(), device->DeviceRate(), device->DeviceBufferFrames(),
              device->DeviceRate() > 0
                  ? 1000.0 * device->DeviceBufferFrames() / device->DeviceRate()
                  : 0.0);

  // As the program does before its loop runs.
  const bool realtime = plat::AskRealtimeScheduling();
  std::printf("scheduling: %s\n", realtime ? "real-time (first in, first out; lowest priority)"
                                           : "ordinary (real-time refused)");
  if (realtime) device->AskRealtime();

  std::vector<std::vector<TimeUs>> loopLate;
  std::vector<bench::Figures> bare, bareRealtime;
  bench::Stalls stalls;
  // All the program's threads, and the loop's thread alone (the rest is the
  // sound device's thread).
  double titleCpu = 0, playCpu = 0, titleLoopCpu = 0, playLoopCpu = 0;
  std::vector<TimeUs> soundLatency;
  bool keptRealtime = false;
  {
    bench::BusyCore busy;
    {
      Run run(*device, folder, options);
      run.form.Show();
      // The title screen with its demonstration, as a player leaves it.
      TimeUs cpu0 = bench::CpuUs(RUSAGE_SELF), loop0 = bench::CpuUs(RUSAGE_THREAD);
      TimeUs wall0 = run.clock.Now();
      run.RunFor(TimeUs(titleSeconds * 1e6));
      titleCpu = CpuPercent(bench::CpuUs(RUSAGE_SELF) - cpu0, run.clock.Now() - wall0);
      titleLoopCpu = CpuPercent(bench::CpuUs(RUSAGE_THREAD) - loop0, run.clock.Now() - wall0);
      if (!run.StartGame()) {
        std::fprintf(stderr, "bench_tempo: the game did not reach its beat\n");
        return 1;
      }
      for (int tempo : kTempos) {
        const bool top = tempo == kDriftTempo;
        cpu0 = bench::CpuUs(RUSAGE_SELF);
        loop0 = bench::CpuUs(RUSAGE_THREAD);
        wall0 = run.clock.Now();
        loopLate.push_back(run.Ticks(tempo, count));
        if (top) {
          playCpu = CpuPercent(bench::CpuUs(RUSAGE_SELF) - cpu0, run.clock.Now() - wall0);
          playLoopCpu = CpuPercent(bench::CpuUs(RUSAGE_THREAD) - loop0, run.clock.Now() - wall0);
        }
        if (int(loopLate.back().size()) < count) {
          std::fprintf(stderr, "bench_tempo: the game stopped at %d ms (level %d)\n", tempo,
                       run.md.Level);
          return 1;
        }
        if (top && run.md.Level != game::kTopLevel) {
          std::fprintf(stderr, "bench_tempo: %d ms was not played in the top level\n", tempo);
        }
      }
      soundLatency = run.sound.Latency();
      // The kernel takes real-time away from a thread that ran too long
      // without sleeping; every tick after that waited as an ordinary one.
      keptRealtime = (sched_getscheduler(0) & ~SCHED_RESET_ON_FORK) == SCHED_FIFO;
    }
    // The bare sleep as an ordinary program gets it, and, when it was
    // given, with the same real-time scheduling as the loop.
    const auto sleepEachTempo = [count](std::vector<bench::Figures>& into) {
      for (int tempo : kTempos) {
        into.push_back(bench::Summarise(bench::BareSleepLateness(count, TimeUs(tempo) * 1000)));
      }
    };
    const sched_param ordinary{};
    sched_setscheduler(0, SCHED_OTHER, &ordinary);
    sleepEachTempo(bare);
    if (realtime && plat::AskRealtimeScheduling()) sleepEachTempo(bareRealtime);
    // In the same scheduling as the last bare sleeps.
    stalls = bench::SpinStalls(kStallSpan);
    sched_setscheduler(0, SCHED_OTHER, &ordinary);
  }

  if (realtime) {
    std::printf("the loop's thread after the ticks: %s\n",
                keptRealtime ? "still real-time" : "ordinary (real-time dropped)");
  }
  std::printf("\ntimer slot 3 lateness, %d ticks per tempo, the other core spinning:\n", count);
  for (size_t i = 0; i < std::size(kTempos); ++i) {
    const bench::Figures f = bench::Summarise(loopLate[i]);
    char name[64];
    std::snprintf(name, sizeof name, "%3d ms  tempo tick", kTempos[i]);
    bench::PrintFigures(name, f);
    std::snprintf(name, sizeof name, "        bare clock_nanosleep");
    bench::PrintFigures(name, bare[i]);
    if (i < bareRealtime.size()) bench::PrintFigures("        bare, real-time", bareRealtime[i]);
    std::printf("        p99 tick / p99 bare %.3f\n", bare[i].p99 > 0 ? f.p99 / bare[i].p99 : 0.0);
  }
  std::printf("goals: p99 <= 100 us and <= bare p99 / 10, max < 1000 us\n");
  std::printf(
      "the machine itself: a thread spinning on the clock for %lld s (%s) lost the processor "
      "%d times for over 200 us, %d times for over 1 ms, at most %.1f ms\n\n",
      static_cast<long long>(kStallSpan / 1000000), bareRealtime.empty() ? "ordinary" : "real-time",
      stalls.over200us, stalls.over1ms, static_cast<double>(stalls.longest) / 1000);
  PrintDrift(loopLate.back());

  const bench::Figures s = bench::Summarise(soundLatency);
  const double bufferMs =
      device->DeviceRate() > 0 ? 1000.0 * device->DeviceBufferFrames() / device->DeviceRate() : 0;
  std::printf("\nsound start, Play to the first sample in the device callback (%zu sounds):\n",
              soundLatency.size());
  bench::PrintFigures("  Play to callback", s);
  std::printf("  plus the device buffer %.2f ms: p50 %.2f ms, p99 %.2f ms\n", bufferMs,
              s.p50 / 1000 + bufferMs, s.p99 / 1000 + bufferMs);
  std::printf("  underruns over the run: %llu\n",
              static_cast<unsigned long long>(device->Underruns()));
  const std::optional<bool> audioRealtime = device->RealtimeGranted();
  std::printf("  the device's thread: %s\n", !audioRealtime ? "ordinary scheduling (not asked)"
                                             : *audioRealtime
                                                 ? "real-time, one step above the loop"
                                                 : "ordinary scheduling (real-time refused)");
  std::printf(
      "\nCPU per wall second (all the program's threads): title screen %.2f %%, "
      "level-3 play at %d ms %.2f %% (goals 1 %% and 5 %%)\n",
      titleCpu, kDriftTempo, playCpu);
  std::printf("  of which the loop's thread: title screen %.2f %%, level-3 play %.2f %%\n",
              titleLoopCpu, playLoopCpu);
  std::error_code ec;
  fs::remove_all(folder, ec);
  return 0;
}
