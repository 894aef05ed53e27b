// Arbitrary bytes as the settings store: reading the balloon choice must
// cope with any text, and writes through the store must come back as they
// were written, keeping what the store held before.
#include <stdlib.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "app/Settings.h"
#include "platform/Registry.h"
#include "platform/ScratchFolder.h"

namespace {

// A private folder for the store.
struct Workspace {
  plat::ScratchFolder folder{"pelmora-fuzz"};
  std::filesystem::path store = folder.Path() / "registry.txt";
};

const std::string kSubkeyPath = std::string(kSettingsKey) + "\\" + kSettingsSubkey;

// Values the fuzzer may have written into the store; all but the balloon
// setting must survive saving it.
struct Probe {
  const char* Key;
  const char* Name;
};
constexpr std::array<Probe, 4> kProbes = {{
    {"Software\\Lanternix\\PelmoraGame", "Other"},
    {"Software\\Lanternix", "IsFukidashi"},
    {"a", ""},
    {"a\\b", "x"},
}};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Workspace ws;
  {
    std::ofstream out(ws.store, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
  }
  plat::Registry registry(ws.store);
  std::array<std::optional<std::string>, kProbes.size()> before;
  for (size_t k = 0; k < kProbes.size(); ++k) {
    before[k] = registry.ReadString(kProbes[k].Key, kProbes[k].Name);
  }
  // Reading creates the key; a store that held the value answers from it.
  const bool shown = LoadShowBalloons(registry);
  if (!registry.KeyExists(kSettingsKey)) abort();

  // Any bytes as a value name and a value: what is written reads back, under
  // the key spelt in another case too.
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::string name = bytes.substr(0, 8);
  const std::string value = bytes.substr(size / 2, 64);
  if (!registry.WriteString("Software\\Lanternix\\Fuzz", name, value)) abort();
  SaveShowBalloons(registry, !shown);

  plat::Registry reopened(ws.store);
  if (LoadShowBalloons(reopened) != !shown) abort();
  if (reopened.ReadString(kSubkeyPath, kSettingsValue) != std::string(shown ? "0" : "1")) abort();
  if (reopened.ReadString("software\\LANTERNIX\\fuzz", name) != value) abort();
  for (size_t k = 0; k < kProbes.size(); ++k) {
    if (reopened.ReadString(kProbes[k].Key, kProbes[k].Name) != before[k]) abort();
  }
  return 0;
}
