// The manifest that describes a member file: see MANIFEST.md.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/MemberData.h"

namespace pmd {

// A mistake in the manifest; what() is "FILE:LINE: reason".
class ManifestError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct ManifestAction {
  bool Declared = false;
  std::string Sound;  // file name; empty: none
  std::string CaptionUtf8;
  std::vector<TKeyframe> Keys;
  int Line = 0;  // where it was declared, for messages about it
};

struct ManifestLayer {
  bool Declared = false;
  int32_t X = 0, Y = 0, Width = 0, Height = 0;
  std::string Strip;
};

struct ManifestMember {
  std::array<ManifestLayer, kLayerCount> Layers;
  std::string Backdrop;
  std::array<ManifestAction, kActionCount> Actions;
};

struct Manifest {
  uint16_t Version = kMemberFileVersion;
  std::array<std::string, kSharedSoundCount> Shared;
  std::array<ManifestMember, 2> Members;
};

// Reads a manifest; file names in it stay relative to its folder. Throws
// ManifestError.
Manifest ParseManifest(const std::string& text, const std::string& fileName);
// The text of a manifest, in the form ParseManifest takes back.
std::string WriteManifest(const Manifest& m);

}  // namespace pmd
