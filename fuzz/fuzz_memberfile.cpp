// Arbitrary bytes as a member file, through the light load and the full load
// as the game runs them.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "data/HeadlessHost.h"
#include "data/MemberData.h"
#include "platform/Clock.h"
#include "platform/ScratchFolder.h"
#include "platform/SoundOut.h"

namespace {

// A private folder for the one file under test.
struct Workspace {
  plat::ScratchFolder scratch{"pelmora-fuzz"};
  std::string folder = scratch.Path().string() + "/";
  std::string file = folder + "FUZZ.PMD";
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Workspace ws;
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
