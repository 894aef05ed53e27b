// Arbitrary bytes as a member file, through the light load and the full load
// as the game runs them.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "data/ByteOrder.h"
#include "data/HeadlessHost.h"
#include "data/MemberData.h"
#include "data/MemberFile.h"
#include "platform/Clock.h"
#include "platform/SoundOut.h"

namespace {

// A private folder for the one file under test, removed at exit.
struct Workspace {
  Workspace() {
    std::string pattern = (std::filesystem::temp_directory_path() / "pelmora_fuzz_XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) abort();
    folder = pattern + "/";
    file = folder + "FUZZ.PMD";
  }
  ~Workspace() {
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
  std::string folder, file;
};

// The loader may allocate up to 256 MiB a block, as a real file can ask; the
// fuzzer keeps to inputs whose blocks together stay small, so that it
// explores the parsing instead of the allocator (zero-filling megabytes
// under the sanitizers would hold it to a few hundred inputs a second).
constexpr uint64_t kBudget = 1u << 20;

uint64_t BlockCost(std::span<const uint8_t> file, const TBlockEntry& e) {
  const uint32_t size = uint32_t(e.Size);
  if ((size & 0x80000000u) == 0) return size;
  const uint32_t stored = size & 0x7FFFFFFFu;
  if (stored < 5) return 0;
  return uint64_t(stored) + le::U32(file, e.Offset);
}

bool WithinBudget(std::span<const uint8_t> file) {
  const TMemberFileHeader h = ParseMemberFileHeader(file);
  uint64_t total = 0;
  for (const auto& e : h.SharedSoundEntries) total += BlockCost(file, e);
  for (const auto& m : h.MemberHeaders) {
    for (const auto& e : m.StripEntries) total += BlockCost(file, e);
    total += BlockCost(file, m.BackdropEntry);
    for (const auto& a : m.ActionEntries) total += BlockCost(file, a.SoundEntry);
  }
  return total <= kBudget;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Workspace ws;
  const std::span<const uint8_t> bytes(data, size);
  if (!WithinBudget(bytes)) return 0;
  {
    std::ofstream out(ws.file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
  }
  // A palette device and an output without 44.1 kHz reach every rewrite.
  THeadlessHost host(/*paletteDevice=*/true);
  plat::VirtualClock clock;
  plat::RecordingSoundOut sound(clock, /*supports44k=*/false);
  TMemberData d(host, sound, ws.folder, 0);
  // The game takes a file whose light load fails off its list, so only a
  // file that light-loads is ever fully loaded.
  if (!d.LightLoad(ws.file)) d.FullLoad(ws.file);
  return 0;
}
