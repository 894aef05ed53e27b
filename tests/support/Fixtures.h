// Small fixtures built in code: WAVE and BMP images and whole member files,
// so each test shows the bytes it cares about.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "data/MemberFile.h"
#include "platform/Bitmap.h"

namespace fixtures {

// A canonical 44-byte-header PCM WAVE image.
std::vector<uint8_t> Wave(const std::vector<uint8_t>& samples, uint32_t rate = 22050,
                          uint16_t channels = 1, uint16_t bitsPerSample = 8);
// `count` samples of 8-bit mono at `rate`, all of value `value`.
std::vector<uint8_t> FlatWave(uint32_t count, uint8_t value = 128, uint32_t rate = 22050);

// An 8-bit BMP file with the given colour table (colours-used count written
// as table.size()) whose pixels are all index `fill`.
std::vector<uint8_t> Bmp8(int width, int height, const std::vector<plat::Color>& table,
                          uint8_t fill = 0);
// A 24-bit BMP file of a picture.
std::vector<uint8_t> Bmp24(const plat::Bitmap& picture);

// Describes a member file to write; blocks are given as bytes.
struct ActionRecipe {
  std::vector<uint8_t> Sound;  // empty: absent
  std::string CaptionUtf8;
  std::vector<std::pair<uint16_t, std::array<int8_t, 4>>> Keyframes;
  bool PackSound = false;
};
struct LayerRecipe {
  int32_t X = 0, Y = 0, Width = 0, Height = 0;
  std::vector<uint8_t> Strip;  // a BMP file; empty: absent
};
struct MemberRecipe {
  std::array<LayerRecipe, 4> Layers;
  std::vector<uint8_t> Backdrop;  // a BMP file; empty: absent
  std::array<ActionRecipe, 18> Actions;
};
struct MemberFileRecipe {
  std::string Magic = "LXPM";
  uint16_t Version = 4;
  std::array<std::vector<uint8_t>, 4> SharedSounds;
  std::array<MemberRecipe, 2> Members;
  bool PackPictures = false;
};

// The bytes of a member file.
std::vector<uint8_t> MemberFileBytes(const MemberFileRecipe& recipe);
// The file with its header changed by `change`.
std::vector<uint8_t> PatchHeader(std::vector<uint8_t> file,
                                 const std::function<void(TMemberFileHeader&)>& change);
// A complete, valid pair: strips, backdrops, every action with a short
// sound and keyframes, the four shared sounds.
MemberFileRecipe ValidPair();

// A fresh empty folder in the run's own temporary folder. It is removed
// when the test that made it ends (a folder made outside a test, when the
// run ends), whether the test passed or not.
std::filesystem::path TempFolder(const std::string& name);
void WriteFile(const std::filesystem::path& p, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> ReadFile(const std::filesystem::path& p);

// A copy of `program` that any user may run, in the run's own folder: the
// build tree may lie in a home folder the user nobody cannot enter. It goes
// with the test that asked for it.
std::filesystem::path RunnableByAnyone(const std::filesystem::path& program);

}  // namespace fixtures
