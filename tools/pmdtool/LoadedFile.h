// A member file read through the game's own loader, as the game would.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "data/HeadlessHost.h"
#include "data/MemberData.h"
#include "platform/Clock.h"
#include "platform/SoundOut.h"

namespace pmd {

class LoadedFile {
 public:
  // Light load, then full load. Sounds stay as stored: the output is taken
  // to play 44.1 kHz, so nothing is halved.
  explicit LoadedFile(const std::string& path);

  bool Accepted() const { return reason_.empty(); }
  // Why the game rejects the file, in one line; empty when it accepts it.
  const std::string& Reason() const { return reason_; }

  const TMemberData& Data() const { return *data_; }
  const THeadlessHost& Host() const { return host_; }
  const std::vector<uint8_t>& Bytes() const { return bytes_; }

 private:
  std::string Diagnose() const;

  THeadlessHost host_{/*paletteDevice=*/true};
  plat::VirtualClock clock_;
  plat::RecordingSoundOut sound_{clock_, /*supports44k=*/true};
  std::unique_ptr<TMemberData> data_;
  std::vector<uint8_t> bytes_;
  bool opened_ = false;
  std::string reason_;
};

// "8-bit mono 22050 Hz PCM, 100 ms" for a canonical WAVE image.
std::string DescribeWave(std::span<const uint8_t> wave);

}  // namespace pmd
