// The manifest that describes a member file: see docs/MAKING-PAIRS.md.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/MemberData.h"

namespace pmd {

// A mistake in the manifest; what() is "FILE:LINE: what is wrong; what to do".
class ManifestError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A sound file and the rate it is to be kept at (0: the file-wide rate, or
// the default).
struct ManifestSound {
  std::string File;  // empty: none
  uint32_t Rate = 0;
};

struct ManifestAction {
  bool Declared = false;
  ManifestSound Sound;
  std::string CaptionUtf8;
  std::vector<TKeyframe> Keys;
  int Line = 0;               // where it was declared, for messages about it
  std::vector<int> KeyLines;  // one per key
};

struct ManifestLayer {
  bool Declared = false;
  int32_t X = 0, Y = 0, Width = 0, Height = 0;
  std::string Strip;
  int Line = 0;
};

struct ManifestMember {
  std::array<ManifestLayer, kLayerCount> Layers;
  std::string Backdrop;
  int BackdropLine = 0;
  std::array<ManifestAction, kActionCount> Actions;
};

struct Manifest {
  uint16_t Version = kMemberFileVersion;
  int VersionLine = 0;
  uint32_t Rate = 0;  // file-wide sound rate; 0: each sound's default
  std::array<ManifestSound, kSharedSoundCount> Shared;
  std::array<int, kSharedSoundCount> SharedLines{};
  std::array<ManifestMember, 2> Members;
};

// The lowest and highest sound rates a manifest may ask for.
constexpr uint32_t kMinRate = 4000, kMaxRate = 96000;

// Reads a manifest; file names in it stay relative to its folder. Throws
// ManifestError.
Manifest ParseManifest(const std::string& text, const std::string& fileName);
// The text of a manifest, in the form ParseManifest takes back.
std::string WriteManifest(const Manifest& m, const std::string& heading);

// The manifest's name in a pair's folder.
constexpr const char* kManifestName = "manifest.txt";
// Empty when `dir` holds no manifest; otherwise the message that refuses to
// write there, so no author's work is overwritten.
std::string ManifestAlreadyIn(const std::filesystem::path& dir);

// What the game does with each action and each shared sound, in a few words.
extern const char* const kActionRoles[kActionCount];
extern const char* const kSharedRoles[kSharedSoundCount];

}  // namespace pmd
