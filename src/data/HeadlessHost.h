// The loaders' view of a window, for loading where there is none: pmdtool,
// the simulator, benchmarks, fuzzing and tests. It keeps what the loaders
// told it, so the caller can report or check it afterwards.
#pragma once

#include <string>
#include <vector>

#include "data/MemberData.h"

class THeadlessHost : public TMemberDataHost {
 public:
  struct Merge {
    TPaletteColors Colors;
    int32_t Count;
  };

  explicit THeadlessHost(bool paletteDevice = false) : paletteDevice_(paletteDevice) {}

  bool IsPaletteDevice() const override { return paletteDevice_; }
  void MergeMemberPalette(const TPaletteColors& colors, int32_t count) override {
    Merges.push_back({colors, count});
  }
  void ApplyPalette(plat::Bitmap& picture) override { PalettedPictures.push_back(&picture); }
  void ShowDataMessage(const std::string& textUtf8) override { Messages.push_back(textUtf8); }
  void SetBusyCursor(bool busy) override {
    BusyCalls.push_back(busy);
    Busy = busy;
  }

  void Clear() {
    Merges.clear();
    PalettedPictures.clear();
    Messages.clear();
    BusyCalls.clear();
  }

  std::vector<Merge> Merges;
  std::vector<const plat::Bitmap*> PalettedPictures;
  std::vector<std::string> Messages;
  std::vector<bool> BusyCalls;
  bool Busy = false;

 private:
  bool paletteDevice_;
};
