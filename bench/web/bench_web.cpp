// The tempo tick in the page: the real game with its drawing into the
// canvas and the page's own wait, played by a perfect hand whose keys come
// as the page's own key events. For each tempo, how late timer slot 3 expires
// against its deadline and the mean tick interval, and the level it was
// played in; the top tempo is played in level 3 once the game got there.
// bench.mjs reads what this prints, and times the page's CPU between the
// lines that mark level-3 play.
//
// The page's address takes ?ticks=N (per tempo), &race=MS (the tempo held
// on the way to level 3, not measured) and &posted=1 (the strokes posted to
// the loop rather than dispatched as the page's key events).
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "Figures.h"
#include "TempoRun.h"
#include "app/GameFolders.h"
#include "app/fmain.h"
#include "game/GameRules.h"
#include "platform/SoundOut.h"

namespace {

namespace fs = std::filesystem;
using bench::TimeUs;

extern "C" {
// From the page's address: a whole number, or `fallback`.
int pelmora_bench_parameter(const char* name, int fallback);
// Presses and releases a lower-case letter's key as the page's key events.
void pelmora_bench_press(int letter);
// When the latest press went out (ms), once; -1 when none did since.
double pelmora_bench_take_sent_at();
}

// The smallest step of the page's clock: a page that is not cross-origin
// isolated has its clock coarsened, and a lateness below one step reads 0.
TimeUs ClockStep() {
  plat::RealClock clock;
  TimeUs step = 1000000, last = clock.Now();
  for (int changes = 0; changes < 20;) {
    const TimeUs now = clock.Now();
    if (now == last) continue;
    step = std::min(step, now - last);
    last = now;
    ++changes;
  }
  return step;
}

class PageHand final : public bench::KeyHand {
 public:
  void Press(char letter) override { pelmora_bench_press(letter); }
  TimeUs TakeSentAt() override {
    const double ms = pelmora_bench_take_sent_at();
    return ms < 0 ? -1 : TimeUs(ms * 1000);
  }
};

void Report(const char* what, int tempoMs, const bench::TickRecord& ticks, int fromLevel,
            int toLevel) {
  char name[64];
  std::snprintf(name, sizeof name, "%3d ms  %s", tempoMs, what);
  bench::PrintFigures(name, bench::Summarise(ticks.late));
  const double mean = bench::MeanInterval(ticks.at, tempoMs);
  std::printf("        %zu ticks in level %d%s; mean interval %.3f ms against %d ms (+%.1f us)\n",
              ticks.late.size(), fromLevel,
              toLevel != fromLevel ? (" to " + std::to_string(toLevel)).c_str() : "", mean / 1000,
              tempoMs, mean - tempoMs * 1000.0);
}

}  // namespace

int main() {
  const int count = std::max(10, pelmora_bench_parameter("ticks", 1000));
  const int race = std::clamp(pelmora_bench_parameter("race", 30), 20, bench::kTopTempo);

  plat::SdlSoundOut device;
  std::printf("sound: driver '%s', %d Hz, %d-frame buffer\n", device.DriverName().c_str(),
              device.DeviceRate(), device.DeviceBufferFrames());
  const fs::path folder =
      bench::CopyPairsToNewFolder(WorkOutFolders(GatherFolderFacts()).GameFolder);
  if (folder.empty()) {
    std::printf("bench_web: failed: no temporary folder\n");
    return 1;
  }
  plat::AppOptions options;
  options.Scale = 1;
  bench::TempoRun run(device, folder, options);
  PageHand hand;
  const bool pageKeys = pelmora_bench_parameter("posted", 0) == 0;
  if (pageKeys) run.UseHand(&hand);
  run.Show();
  // The title with its demonstration a moment, as a player leaves it.
  run.RunFor(2000000);
  if (!run.ReachFirstBeat()) {
    std::printf("bench_web: failed: the game did not reach its beat\n");
    return 1;
  }
  std::printf("timer slot 3 lateness, %d ticks per tempo, %s; the page's clock steps by %lld us:\n",
              count, pageKeys ? "keys as the page's own key events" : "strokes posted to the loop",
              static_cast<long long>(ClockStep()));
  for (const int tempo : bench::kTempos) {
    if (tempo == bench::kTopTempo) {
      if (!run.ReachLevel(game::kTopLevel, race)) {
        std::printf("bench_web: failed: the game did not reach level %d\n", game::kTopLevel);
        return 1;
      }
      std::printf("== level-%d play begins\n", game::kTopLevel);
    }
    const int from = run.Level();
    const bench::TickRecord ticks = run.Ticks(tempo, count);
    if (tempo == bench::kTopTempo) std::printf("== level-%d play ends\n", game::kTopLevel);
    Report("tempo tick", tempo, ticks, from, run.Level());
    if (int(ticks.late.size()) < count) {
      std::printf("bench_web: failed: the game stopped at %d ms (level %d)\n", tempo, run.Level());
      return 1;
    }
  }
  std::printf("goal: p99 within 1000 us\n");
  if (pageKeys) {
    const bench::Figures p = bench::Summarise(run.Sound().PressToSound());
    std::printf(
        "key dispatched to the first sample of its sound in the audio callback "
        "(%zu presses): p50 %.2f ms   p99 %.2f ms   max %.2f ms\n",
        run.Sound().PressToSound().size(), p.p50 / 1000, p.p99 / 1000, p.max / 1000);
  }
  std::printf("== done\n");
  std::error_code ec;
  fs::remove_all(folder, ec);
  return 0;
}
