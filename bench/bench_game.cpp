// The game's own costs: one tempo tick of the beat phase (BeatTick with its
// gauge cell, and a member's call every seventh tick of a member's bar; and
// the same with the calls silenced, which leaves the beat's own work), an
// hour of top-level play simulated headless, and a whole game (level 1 to
// level 3 and a game over, through the dialogs) simulated headless.
//
// The pairs are the member files beside the program, or PELMORA_BENCH_PAIRS
// when set; without any, a pair of demo size is made in a temporary folder.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "Simulator.h"
#include "app/fmain.h"
#include "data/MemberFileWriter.h"
#include "data/Wave.h"
#include "platform/ProgramFolder.h"
#include "platform/SoundOut.h"
#include "playback/uTimer.h"

namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> Wave(uint32_t samples, uint8_t value) {
  return wave::MakeImage(std::vector<uint8_t>(samples, value), 22050);
}

// Two members of demo size: a 304x304 backdrop, four layers of 80x80 cells,
// every action 300 ms of sound and a keyframe every 60 ms.
fs::path MakeDemoSizedPair() {
  std::string pattern = (fs::temp_directory_path() / "pelmora-bench-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no temporary folder");
  TMemberFileWriter w;
  for (int k = 0; k < kSharedSoundCount; ++k) {
    w.Header.SharedSoundEntries[size_t(k)] =
        w.AddBlock(Wave(k == 0 ? 13230 : 1102, uint8_t(120 + k)), TBlockPacking::WhenSmaller);
  }
  for (int m = 0; m < 2; ++m) {
    TMemberHeader& h = w.Header.MemberHeaders[size_t(m)];
    plat::Bitmap backdrop(kViewSize, kViewSize, plat::Rgb(200, uint8_t(150 + 50 * m), 120));
    h.BackdropEntry = w.AddBlock(backdrop.ToBmp(), TBlockPacking::WhenSmaller);
    for (int i = 0; i < kLayerCount; ++i) {
      plat::Bitmap strip(240, 80, plat::Rgb(uint8_t(60 * i), 90, uint8_t(100 * m)));
      h.LayerX[size_t(i)] = 20 + 60 * i;
      h.LayerY[size_t(i)] = 40 + 40 * i;
      h.LayerWidth[size_t(i)] = 80;
      h.LayerHeight[size_t(i)] = 80;
      h.StripEntries[size_t(i)] = w.AddBlock(strip.ToBmp(), TBlockPacking::WhenSmaller);
    }
    for (int a = 0; a < kActionCount; ++a) {
      TActionEntry& e = h.ActionEntries[size_t(a)];
      e.SoundEntry = w.AddBlock(Wave(6615, uint8_t(100 + 20 * m + a)), TBlockPacking::WhenSmaller);
      std::vector<TKeyframe> keys;
      for (int k = 0; k <= 5; ++k) {
        keys.push_back({uint16_t(60 * k), {int8_t(1 + k % 3), int8_t(1 + (k + 1) % 3), 1, 0}});
      }
      w.AddKeyframes(e, keys);
    }
  }
  const std::vector<uint8_t> bytes = w.Bytes();
  std::ofstream(fs::path(pattern) / "BENCH.PMD", std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return pattern;
}

bool HasMemberFiles(const fs::path& folder) {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec)) {
    std::string ext = e.path().extension().string();
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (ext == ".pmd") return true;
  }
  return false;
}

const fs::path& PairFolder() {
  static const fs::path folder = [] {
    if (const char* env = std::getenv("PELMORA_BENCH_PAIRS")) return fs::path(env);
    const fs::path beside = plat::ProgramFolder();
    if (HasMemberFiles(beside)) return beside;
    return MakeDemoSizedPair();
  }();
  return folder;
}

sim::Options QuietOptions() {
  sim::Options o;
  o.Folder = PairFolder();
  o.Seed = 7;
  o.ResultOnly = true;
  return o;
}

// A perfect player's game, run into the beat phase of level 3.
struct TopLevelGame {
  std::ostringstream out;
  sim::Simulator simulator{QuietOptions(), out};
  TopLevelGame() {
    const sim::Result r = simulator.Run({.Level = 3});
    simulator.Run({.Ticks = r.Ticks + 1});  // the level's first tempo tick
  }
};

// calls: with the members' calls as loaded, or silenced, which leaves the
// beat's own work: the fields, the chant and one gauge cell.
void BeatTicks(benchmark::State& state, bool calls) {
  TopLevelGame game;
  TMemberData& md = *game.simulator.Form().MemberData;
  if (md.Level != 3 || md.SeqStep != 9) {
    state.SkipWithError("the game did not reach the top level's beat");
    return;
  }
  if (!calls) {
    for (TMember& m : md.Members) {
      FreeBlock(m.Actions[7].Sound);
      FreeBlock(m.Actions[8].Sound);
    }
  }
  // The simulator's sound output records every sound it is given; here
  // nobody reads the record, which would otherwise grow with every call.
  auto& sound = dynamic_cast<plat::RecordingSoundOut&>(md.Sound());
  for (auto _ : state) {
    // The player's bars pass as answered, so the beat runs on for ever.
    md.Answered = true;
    md.BeatTick();
    sound.Clear();
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_BeatTick(benchmark::State& state) {
  BeatTicks(state, true);
}
BENCHMARK(BM_BeatTick)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_BeatTickSilentCalls(benchmark::State& state) {
  BeatTicks(state, false);
}
BENCHMARK(BM_BeatTickSilentCalls)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_TopLevelHour(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto game = std::make_unique<TopLevelGame>();
    const int64_t start = game->simulator.NowMs();
    state.ResumeTiming();
    const sim::Result r = game->simulator.Run({.TimeMs = start + 3600 * 1000});
    if (r.Ended || r.Level != 3) state.SkipWithError("the hour did not stay in level 3");
    state.PauseTiming();
    game.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_TopLevelHour)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_WholeGame(benchmark::State& state) {
  // Perfect to level 3, then the player lets a bar pass: the game-over
  // steps, both dialogs answered with Enter, and the title screen.
  for (auto _ : state) {
    std::ostringstream out;
    sim::Simulator simulator(QuietOptions(), out);
    simulator.Run({.Level = 3});
    simulator.SetPlayer(sim::Player::None);
    const sim::Result r = simulator.Run({});
    if (!r.Ended || r.Level != 3) state.SkipWithError("the game did not end in level 3");
  }
}
BENCHMARK(BM_WholeGame)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
