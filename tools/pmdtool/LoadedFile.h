// A member file read through the game's own loader, as the game would.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/HeadlessHost.h"
#include "data/MemberData.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/SoundOut.h"

namespace pmd {

class LoadedFile {
 public:
  // Light load, then full load. Sounds stay as stored: the output is taken
  // to play 44.1 kHz, so nothing is halved.
  explicit LoadedFile(const std::string& path);

  bool Accepted() const { return reason_.empty(); }
  // Why the game rejects the file ("what is wrong; what to do", to follow
  // the file's name); empty when it accepts it.
  const std::string& Reason() const { return reason_; }

  const TMemberData& Data() const { return *data_; }
  TMemberData& Data() { return *data_; }
  const THeadlessHost& Host() const { return host_; }
  // The file as it was opened; its blocks are read from it at their offsets.
  const plat::RegularFile& File() const { return *file_; }
  uint64_t Size() const { return file_ ? file_->Size() : 0; }

 private:
  std::string Diagnose() const;

  THeadlessHost host_{/*paletteDevice=*/true};
  plat::VirtualClock clock_;
  plat::RecordingSoundOut sound_{clock_, /*supports44k=*/true};
  std::unique_ptr<TMemberData> data_;
  std::optional<plat::RegularFile> file_;
  std::error_code openError_;
  std::string reason_;
};

// "8-bit mono 22050 Hz PCM, 100 ms" for a WAVE image.
std::string DescribeWave(std::span<const uint8_t> wave);

}  // namespace pmd
