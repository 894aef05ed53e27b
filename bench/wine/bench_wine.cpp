// The Windows build's loop and the real game, as wine runs them. The loop
// alone: how late punctual deadlines at each tempo run while it waits on
// the desktop (its high-resolution timer), and what the waiting loop costs
// in CPU time. The game: the main window and the demo pairs played by a
// perfect hand whose keys go through SendInput, the system's own input
// path, into the window, through SDL and the game's key handling to Play;
// how late timer slot 3 expires at each tempo (the fastest in the top
// level, reached at a race with the strokes posted), and how long a key press
// takes to the first sample of its sound in the device's callback. Wine's
// figures, not Windows': the scheduling, the timers, the input and the
// audio path are wine's and the host's. Also the loop's lateness with the
// window's system menu open.
//
// Usage: bench_wine [ticks per tempo]
// The pairs are the member files beside the program.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <vector>

#include "Figures.h"
#include "TempoRun.h"
#include "game/GameRules.h"
#include "hand/WinHand.h"
#include "platform/PathText.h"
#include "platform/ProgramFolder.h"
#include "platform/SoundOut.h"
#include "platform/ui/Application.h"
#include "platform/ui/Form.h"
// After the layer's headers: its command constants share the system's names.
#include <windows.h>

namespace {

using plat::TimeUs;

// The tempo held on the way to the top level.
constexpr int kRaceTempo = 30;

void PrintLateness(const char* name, const std::vector<TimeUs>& late) {
  char label[64];
  std::snprintf(label, sizeof label, "%s (%zu)", name, late.size());
  bench::PrintFigures(label, bench::Summarise(late));
}

std::vector<TimeUs> TickLateness(plat::Application& app, int count, TimeUs interval) {
  plat::EventLoop& loop = app.Loop();
  std::vector<TimeUs> late;
  TimeUs next = loop.Now() + interval;
  std::function<void()> tick = [&] {
    late.push_back(loop.LastLateness());
    next += interval;
    if (int(late.size()) < count) loop.AddDeadline(next, tick, plat::EventLoop::Timing::Punctual);
  };
  loop.AddDeadline(next, tick, plat::EventLoop::Timing::Punctual);
  loop.RunUntil([&] { return int(late.size()) >= count; }, loop.Now() + interval * (count + 20));
  return late;
}

double ProcessCpuSeconds() {
  FILETIME created, ended, kernel, user;
  GetProcessTimes(GetCurrentProcess(), &created, &ended, &kernel, &user);
  const auto seconds = [](const FILETIME& t) {
    return double((uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 1e7;
  };
  return seconds(kernel) + seconds(user);
}

// The same with the window's system menu open: the system's menu loop
// holds the thread, and the loop runs beside it.
void MeasureWithMenuOpen(plat::Application& app, int ticks) {
  plat::Form form(app);
  form.Caption = "bench";
  form.SetClientSize(320, 200);
  form.SystemMenu() = {{SC_CLOSE, "Close", false, false, true, ""}};
  form.Show();
  plat::InputEvent click;
  click.WindowId = form.WindowId();
  click.X = 100;
  click.Y = 80;
  click.Button = plat::MouseButton::Right;
  click.Type = plat::InputEvent::Kind::MouseDown;
  app.Loop().Post(click);
  click.Type = plat::InputEvent::Kind::MouseUp;
  app.Loop().Post(click);
  app.Loop().RunUntilTime(app.Loop().Now() + 300000);
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  GetGUIThreadInfo(GetCurrentThreadId(), &info);
  std::printf("the loop with the system menu %s: punctual deadline lateness, %d each\n",
              (info.flags & (GUI_INMENUMODE | GUI_POPUPMENUMODE)) ? "open" : "NOT open", ticks);
  for (const TimeUs ms : {160, 50}) {
    const double cpuBefore = ProcessCpuSeconds();
    const TimeUs started = app.Loop().Now();
    const std::vector<TimeUs> late = TickLateness(app, ticks, ms * 1000);
    const double cpu =
        (ProcessCpuSeconds() - cpuBefore) / (double(app.Loop().Now() - started) / 1e6);
    char name[48];
    std::snprintf(name, sizeof name, "  %3lld ms (%.2f%% of a core)", (long long)ms, 100 * cpu);
    PrintLateness(name, late);
  }
  EndMenu();
  app.Loop().RunUntilTime(app.Loop().Now() + 300000);
}

void MeasureLoop(int ticks) {
  plat::RealClock clock;
  plat::AppOptions options;
  plat::Application app(clock, options);
  // The game's tempos: the three levels' and the top level's speed-ups.
  std::printf("the loop alone: punctual deadline lateness, %d each\n", ticks);
  for (const TimeUs ms : {160, 120, 90, 80, 70, 60, 50}) {
    char name[32];
    std::snprintf(name, sizeof name, "  %3lld ms", (long long)ms);
    PrintLateness(name, TickLateness(app, ticks, ms * 1000));
  }
  MeasureWithMenuOpen(app, ticks);
  const double seconds = 5;
  const double before = ProcessCpuSeconds();
  app.Loop().RunUntilTime(clock.Now() + TimeUs(seconds * 1e6));
  std::printf("idle loop: %.2f%% of a core over %.0f s\n",
              100 * (ProcessCpuSeconds() - before) / seconds, seconds);
}

// The real game to its top level's tempo; false when it did not get there.
bool MeasureGame(int ticks) {
  plat::SdlSoundOut device;
  if (!device.Available()) {
    std::printf("the game: no sound device\n");
    return false;
  }
  const std::filesystem::path folder =
      bench::CopyPairsToNewFolder(plat::PathOf(plat::ProgramFolder()));
  if (folder.empty()) {
    std::printf("the game: no temporary folder\n");
    return false;
  }
  std::vector<bench::TickRecord> records;
  std::vector<TimeUs> pressToSound, playToSound;
  bool realKeys = false, ok = true;
  {
    bench::WinHand hand;
    bench::TempoRun run(device, folder, plat::AppOptions{});
    run.Show();
    run.RunFor(1000000);
    realKeys = hand.FocusOwnWindow();
    if (realKeys) run.UseHand(&hand);
    ok = run.ReachFirstBeat();
    for (const int tempo : bench::kTempos) {
      if (!ok) break;
      if (tempo == bench::kTopTempo) {
        // On to the top level quickly, its strokes posted: only the measured
        // ticks need the hand.
        run.UseHand(nullptr);
        ok = run.ReachLevel(game::kTopLevel, kRaceTempo);
        if (realKeys) run.UseHand(&hand);
        if (!ok) std::printf("the game did not reach level %d\n", game::kTopLevel);
      }
      if (!ok) break;
      records.push_back(run.Ticks(tempo, ticks));
      ok = int(records.back().late.size()) >= ticks;
      if (!ok) std::printf("the game stopped at %d ms (level %d)\n", tempo, run.Level());
    }
    pressToSound = run.Sound().PressToSound();
    playToSound = run.Sound().Latency();
  }
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);

  std::printf("\nthe game: timer slot 3 lateness, %d ticks per tempo\n", ticks);
  for (size_t i = 0; i < records.size(); ++i) {
    char name[48];
    std::snprintf(name, sizeof name, "  %3d ms tick%s", bench::kTempos[i],
                  bench::kTempos[i] == bench::kTopTempo ? ", top level" : "");
    PrintLateness(name, records[i].late);
    const double mean = bench::MeanInterval(records[i].at, bench::kTempos[i]);
    std::printf("    mean interval %.3f ms against %d ms nominal\n", mean / 1000,
                bench::kTempos[i]);
  }
  const double bufferMs =
      device.DeviceRate() > 0 ? 1000.0 * device.DeviceBufferFrames() / device.DeviceRate() : 0;
  std::printf("sound: driver '%s', %d Hz, %d-frame buffer (%.2f ms)\n", device.DriverName().c_str(),
              device.DeviceRate(), device.DeviceBufferFrames(), bufferMs);
  if (realKeys) {
    std::printf("key press (SendInput) to the first sample of its sound in the device callback:\n");
    PrintLateness("press to sound", pressToSound);
  } else {
    std::printf(
        "key press to sound: not measured (the game's window could not be brought "
        "to the front; keys were posted)\n");
  }
  PrintLateness("Play to sound", playToSound);
  return ok && realKeys;
}

}  // namespace

int main(int argc, char** argv) {
  const int ticks = argc > 1 ? std::max(10, std::atoi(argv[1])) : 200;
  MeasureLoop(ticks);
  return MeasureGame(ticks) ? 0 : 1;
}
