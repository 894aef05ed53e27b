// A member data object over a temporary folder, with the window's side
// recorded and the sound output a recorder.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "data/HeadlessHost.h"
#include "data/MemberData.h"
#include "platform/Clock.h"
#include "platform/PathText.h"
#include "platform/SoundOut.h"
#include "support/Fixtures.h"

struct LoaderHarness {
  explicit LoaderHarness(const std::string& name, bool paletteDevice = false,
                         bool supports44k = true)
      : folder(fixtures::TempFolder(name)), host(paletteDevice), sound(clock, supports44k) {}

  void Write(const std::string& file, const std::vector<uint8_t>& bytes) {
    fixtures::WriteFile(folder / file, bytes);
  }
  void Write(const std::string& file, const fixtures::MemberFileRecipe& recipe) {
    Write(file, fixtures::MemberFileBytes(recipe));
  }
  // Creates the object, which lists the folder's member files.
  TMemberData& Open(uint32_t seed = 1) {
    data =
        std::make_unique<TMemberData>(host, sound, plat::EndWithSeparator(folder.string()), seed);
    return *data;
  }
  std::string Path(const std::string& file) const { return (folder / file).string(); }

  std::filesystem::path folder;
  THeadlessHost host;
  plat::VirtualClock clock;
  plat::RecordingSoundOut sound;
  std::unique_ptr<TMemberData> data;
};
