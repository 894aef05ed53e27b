// The Windows build's loop and sound, as wine runs them: how late punctual
// deadlines at each tempo run while the loop waits on the desktop (its
// high-resolution timer), what the waiting loop costs in CPU time, and how
// long a sound takes from Play to its first sample in the device's
// callback; and the ticks' lateness with the window's system menu open.
// Wine's figures, not Windows': the scheduling, the timers and the audio
// path are wine's and the host's.
//
// Usage: bench_wine [ticks per tempo]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "data/Wave.h"
#include "platform/SoundOut.h"
#include "platform/ui/Application.h"
#include "platform/ui/Form.h"
// After the layer's headers: its command constants share the system's names.
#include <windows.h>

namespace {

using plat::TimeUs;

TimeUs Percentile(std::vector<TimeUs> v, double p) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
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

}  // namespace

int main(int argc, char** argv) {
  const int ticks = argc > 1 ? std::max(10, std::atoi(argv[1])) : 200;
  plat::RealClock clock;
  plat::AppOptions options;
  plat::Application app(clock, options);

  // The game's tempos: the three levels' and the top level's speed-ups.
  std::printf("tempo tick lateness, %d punctual deadlines each (us)\n", ticks);
  for (const TimeUs ms : {160, 120, 90, 80, 70, 60, 50}) {
    const std::vector<TimeUs> late = TickLateness(app, ticks, ms * 1000);
    std::printf("  %3lld ms: p50 %6lld  p99 %6lld  max %6lld\n", (long long)ms,
                (long long)Percentile(late, 0.5), (long long)Percentile(late, 0.99),
                (long long)Percentile(late, 1.0));
  }

  // The same with the window's system menu open: the system's menu loop
  // holds the thread, and the loop runs beside it.
  {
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
    app.Loop().RunUntilTime(clock.Now() + 300000);
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    GetGUIThreadInfo(GetCurrentThreadId(), &info);
    std::printf("tempo tick lateness with the system menu %s (us)\n",
                (info.flags & (GUI_INMENUMODE | GUI_POPUPMENUMODE)) ? "open" : "NOT open");
    for (const TimeUs ms : {160, 50}) {
      const double cpuBefore = ProcessCpuSeconds();
      const TimeUs started = clock.Now();
      const std::vector<TimeUs> late = TickLateness(app, ticks, ms * 1000);
      const double cpu = (ProcessCpuSeconds() - cpuBefore) / (double(clock.Now() - started) / 1e6);
      std::printf("  %3lld ms: p50 %6lld  p99 %6lld  max %6lld  (%.2f%% of a core)\n",
                  (long long)ms, (long long)Percentile(late, 0.5),
                  (long long)Percentile(late, 0.99), (long long)Percentile(late, 1.0), 100 * cpu);
    }
    EndMenu();
    app.Loop().RunUntilTime(clock.Now() + 300000);
  }

  const double seconds = 5;
  const double before = ProcessCpuSeconds();
  const TimeUs start = clock.Now();
  app.Loop().RunUntilTime(start + TimeUs(seconds * 1e6));
  const double busy = ProcessCpuSeconds() - before;
  std::printf("idle loop: %.2f%% of a core over %.0f s\n", 100 * busy / seconds, seconds);

  plat::SdlSoundOut sound;
  if (!sound.Available()) {
    std::printf("sound: no device\n");
    return 0;
  }
  const std::vector<uint8_t> samples(2205, 200);
  const std::vector<uint8_t> wave = wave::MakeImage(samples, 22050, 1, 8);
  std::vector<TimeUs> toSample;
  for (int i = 0; i < 50; ++i) {
    const TimeUs asked = clock.Now();
    sound.Play(wave);
    const TimeUs limit = asked + 1000000;
    while (sound.LastStartInCallback() < asked && clock.Now() < limit) Sleep(0);
    if (sound.LastStartInCallback() >= asked)
      toSample.push_back(sound.LastStartInCallback() - asked);
    app.Loop().RunUntilTime(clock.Now() + 120000);
  }
  std::printf(
      "sound (%s, %d Hz, %d frames): Play to first sample p50 %lld us, p99 %lld us (%zu of 50)\n",
      sound.DriverName().c_str(), sound.DeviceRate(), sound.DeviceBufferFrames(),
      (long long)Percentile(toSample, 0.5), (long long)Percentile(toSample, 0.99), toSample.size());
  return 0;
}
