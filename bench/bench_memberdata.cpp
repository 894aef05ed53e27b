// Loading member files: the light load that every title and selection step
// makes, the full load at the start of a game, and the unpacker's
// throughput. The pair is a generated one of realistic size; demo pairs
// found beside the program are measured too.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "data/HeadlessHost.h"
#include "data/MemberData.h"
#include "data/MemberFileWriter.h"
#include "data/Wave.h"
#include "data/uPack.h"
#include "platform/Clock.h"
#include "platform/SoundOut.h"

namespace {

namespace fs = std::filesystem;

// A voice-like sound: a decaying tone with a little noise, then silence.
std::vector<uint8_t> Voice(uint32_t samples, double hz, std::mt19937& g) {
  // 128 is the midpoint of unsigned 8-bit sound, so the last quarter, which the loop below never
  // touches, stays silent.
  std::vector<uint8_t> s(samples, 128);
  std::uniform_int_distribution<int> noise(-3, 3);
  const uint32_t voiced = samples * 3 / 4;
  for (uint32_t i = 0; i < voiced; ++i) {
    // The envelope falls from 1 towards 0. With a swing of at most 90 and noise of at most 3,
    // samples stay within 35 to 221, so the cast to uint8_t cannot wrap.
    const double env = 1.0 - double(i) / voiced;
    s[i] = uint8_t(128 + int(90 * env * std::sin(2 * M_PI * hz * i / 22050)) + noise(g));
  }
  return s;
}

// A picture with flat areas and some detail, as drawn art has.
std::vector<uint8_t> Picture(int w, int h, int seed) {
  plat::Bitmap b(w, h, plat::Rgb(230, 220, 200));
  // Each band starts further right than the one above and is cut at the right edge: with w = 304,
  // seed = 5 and y = 232 it starts at 297 and is 7 pixels wide, not 40.
  for (int y = 0; y < h; y += 8) {
    b.FillRect({(seed * 13 + y) % w, y, std::min(w, (seed * 13 + y) % w + 40), y + 6},
               plat::Rgb(uint8_t(40 * seed), uint8_t(y % 256), 90));
  }
  std::vector<plat::Color> table;
  for (int i = 0; i < 64; ++i)
    table.push_back(plat::Rgb(uint8_t(4 * i), uint8_t(255 - 4 * i), 120));
  // The background is added by itself because the ramp above, whose blue is fixed at 120, does not
  // contain it.
  table.push_back(plat::Rgb(230, 220, 200));
  return b.ToBmp8(table);
}

std::vector<uint8_t> GeneratedPair() {
  // A fixed seed gives the same noise on each run, so timings compare like with like. The sounds
  // share this generator, so reordering them changes their bytes.
  std::mt19937 g(3);
  TMemberFileWriter w;
  // Turns milliseconds into samples, multiplying first to keep precision: 300 ms gives 22050 * 300
  // / 1000 = 6615.
  auto sound = [&](uint32_t ms, double hz) {
    return wave::MakeImage(Voice(22050 * ms / 1000, hz, g), 22050, 1, 8);
  };
  for (int k = 0; k < kSharedSoundCount; ++k) {
    w.Header.SharedSoundEntries[k] =
        w.AddBlock(sound(k == 0 ? 2000 : 300, 220 + 40 * k), TBlockPacking::WhenSmaller);
  }
  for (int m = 0; m < 2; ++m) {
    TMemberHeader& h = w.Header.MemberHeaders[m];
    for (int i = 0; i < kLayerCount; ++i) {
      SetLayerPlace(h, i, 40 + 50 * i, 60 + 30 * i, 64, 80);
      h.StripEntries[i] = w.AddBlock(Picture(64 * 4, 80, i + 1), TBlockPacking::WhenSmaller);
    }
    h.BackdropEntry = w.AddBlock(Picture(kViewSize, kViewSize, 5 + m), TBlockPacking::WhenSmaller);
    for (int a = 0; a < kActionCount; ++a) {
      TActionEntry& e = h.ActionEntries[a];
      e.SoundEntry = w.AddBlock(sound(600, 300 + 20 * a), TBlockPacking::WhenSmaller);
      SetCaption(e, "\x82\xd2\x82\xe9\x82\xe0\x82\xe7");
      std::vector<TKeyframe> keys;
      // Keyframes fall at 0, 100 and so on to 500 ms, inside the 600 ms sound.
      for (int k = 0; k < 6; ++k) keys.push_back({uint16_t(100 * k), {1, 2, 3, int8_t(k % 4)}});
      w.AddKeyframes(e, keys);
    }
  }
  return w.Bytes();
}

// One folder for the run, holding the generated pair.
const fs::path& Folder() {
  // The first call makes the folder and later calls return the same path, which lets main delete
  // it at the end. mkdtemp fills in the X's in place, so it needs a writable string.
  static const fs::path folder = [] {
    std::string pattern = (fs::temp_directory_path() / "pelmora_bench_XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) abort();
    const std::vector<uint8_t> bytes = GeneratedPair();
    std::ofstream(fs::path(pattern) / "BENCH.PMD", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return fs::path(pattern);
  }();
  return folder;
}

// Members are built in declaration order: the clock before the sound output that takes it, and
// both host and sound before data. Keep data last, so that it is also destroyed first.
struct Loader {
  explicit Loader(const fs::path& file)
      : path(file.string()), data(host, sound, file.parent_path().string() + "/", 1) {}
  std::string path;
  THeadlessHost host;
  plat::VirtualClock clock;
  plat::RecordingSoundOut sound{clock, true};
  TMemberData data;
};

void LightLoad(benchmark::State& state, const fs::path& file) {
  Loader l(file);
  for (auto _ : state) {
    // LightLoad returns true on failure. SkipWithError does not leave the function; it ends the
    // loop at its next check.
    if (l.data.LightLoad(l.path)) state.SkipWithError("light load failed");
  }
  state.counters["file_kB"] = double(fs::file_size(file)) / 1024;
}

void FullLoad(benchmark::State& state, const fs::path& file) {
  Loader l(file);
  for (auto _ : state) {
    state.PauseTiming();
    // A light load precedes every full load and is kept out of the timing. If it fails, the full
    // load is not tried.
    const bool light = l.data.LightLoad(l.path);
    state.ResumeTiming();
    if (light || l.data.FullLoad(l.path)) state.SkipWithError("load failed");
  }
}

std::vector<uint8_t> SoundLikeBlock(size_t bytes) {
  std::mt19937 g(9);
  std::vector<uint8_t> out;
  // Each turn adds 11025 + 4000 = 15025 bytes, so 1 << 20 bytes take 70 turns, and the surplus is
  // cut off afterwards.
  while (out.size() < bytes) {
    const auto v = Voice(11025, 200 + g() % 400, g);
    out.insert(out.end(), v.begin(), v.end());
    out.insert(out.end(), 4000, 128);  // a pause
  }
  out.resize(bytes);
  return out;
}

void BM_Unpack(benchmark::State& state) {
  const std::vector<uint8_t> raw = SoundLikeBlock(size_t(state.range(0)));
  const std::vector<uint8_t> packed = Pack(raw);
  // Allocated once, outside the loop, so that only unpacking is timed.
  std::vector<uint8_t> dest(raw.size());
  for (auto _ : state) {
    benchmark::DoNotOptimize(Unpack(dest, packed));
    // Makes the compiler treat the bytes written to dest as used; keeping the return value alone
    // would not.
    benchmark::ClobberMemory();
  }
  // Throughput counts unpacked bytes, as in BM_Pack, so the two rates can be compared.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(raw.size()));
  state.counters["packed_ratio"] = double(packed.size()) / double(raw.size());
}
BENCHMARK(BM_Unpack)->Arg(1 << 20);

void BM_Pack(benchmark::State& state) {
  const std::vector<uint8_t> raw = SoundLikeBlock(size_t(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(Pack(raw));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(raw.size()));
}
BENCHMARK(BM_Pack)->Arg(1 << 20);

// The generated pair, and every member file beside the program.
void RegisterLoads() {
  std::vector<fs::path> files = {Folder() / "BENCH.PMD"};
  // Errors go to ec instead of throwing: if the folder cannot be read, the loop has nothing to
  // visit and the generated pair is still measured.
  std::error_code ec;
  const fs::path bin = fs::read_symlink("/proc/self/exe", ec).parent_path();
  for (const auto& entry : fs::directory_iterator(bin, ec)) {
    std::string ext = entry.path().extension().string();
    for (char& c : ext) c = char(std::toupper(static_cast<unsigned char>(c)));
    if (entry.is_regular_file() && ext == ".PMD") files.push_back(entry.path());
  }
  for (const fs::path& f : files) {
    const std::string name = f.filename().string();
    benchmark::RegisterBenchmark(("BM_LightLoad/" + name).c_str(), LightLoad, f)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("BM_FullLoad/" + name).c_str(), FullLoad, f)
        ->Unit(benchmark::kMillisecond);
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Must come before the run, which only sees benchmarks already registered.
  RegisterLoads();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  // Only after the run, since the load benchmarks read the generated file from this folder.
  fs::remove_all(Folder(), ec);
  return 0;
}
