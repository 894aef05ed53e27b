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
#include <string>
#include <vector>

#include "Lateness.h"
#include "TempoRun.h"
#include "game/GameRules.h"
#include "hand/XHand.h"
#include "platform/ProgramFolder.h"
#include "platform/SoundOut.h"

namespace {

namespace fs = std::filesystem;
using bench::kTempos;
using bench::kTopTempo;
using bench::TimeUs;

// How long to watch the machine for the time it takes from a spinning thread.
constexpr TimeUs kStallSpan = 20000000;

double CpuPercent(TimeUs cpu, TimeUs wall) {
  return wall > 0 ? 100.0 * double(cpu) / double(wall) : 0.0;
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
  const char* pairs = std::getenv("PELMORA_BENCH_PAIRS");
  const fs::path folder = bench::CopyPairsToNewFolder(
      pairs != nullptr ? fs::path(pairs) : fs::path(plat::ProgramFolder()));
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

  std::vector<bench::TickRecord> loopTicks;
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
      bench::TempoRun run(*device, folder, options);
      run.Show();
      // The title screen with its demonstration, as a player leaves it.
      TimeUs cpu0 = bench::CpuUs(RUSAGE_SELF), loop0 = bench::CpuUs(RUSAGE_THREAD);
      TimeUs wall0 = run.Now();
      run.RunFor(TimeUs(titleSeconds * 1e6));
      titleCpu = CpuPercent(bench::CpuUs(RUSAGE_SELF) - cpu0, run.Now() - wall0);
      titleLoopCpu = CpuPercent(bench::CpuUs(RUSAGE_THREAD) - loop0, run.Now() - wall0);
      realKeys = hand.Available() && hand.FocusOwnWindow();
      if (realKeys) run.UseHand(&hand);
      if (!run.ReachFirstBeat()) {
        std::fprintf(stderr, "bench_tempo: the game did not reach its beat\n");
        return 1;
      }
      for (int tempo : kTempos) {
        const bool top = tempo == kTopTempo;
        cpu0 = bench::CpuUs(RUSAGE_SELF);
        loop0 = bench::CpuUs(RUSAGE_THREAD);
        wall0 = run.Now();
        loopTicks.push_back(run.Ticks(tempo, count));
        if (top) {
          playCpu = CpuPercent(bench::CpuUs(RUSAGE_SELF) - cpu0, run.Now() - wall0);
          playLoopCpu = CpuPercent(bench::CpuUs(RUSAGE_THREAD) - loop0, run.Now() - wall0);
        }
        if (int(loopTicks.back().late.size()) < count) {
          std::fprintf(stderr, "bench_tempo: the game stopped at %d ms (level %d)\n", tempo,
                       run.Level());
          return 1;
        }
        if (top && run.Level() != game::kTopLevel) {
          std::fprintf(stderr, "bench_tempo: %d ms was not played in the top level\n", tempo);
        }
      }
      std::printf("after the ticks: the loop's thread %s; the device's thread %s\n",
                  SchedulingOf(0).c_str(),
                  AudioThread() != 0 ? SchedulingOf(AudioThread()).c_str() : "not found");
      soundLatency = run.Sound().Latency();
      pressToSound = run.Sound().PressToSound();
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
    const double mean = bench::MeanInterval(loopTicks[i].at, kTempos[i]);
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
