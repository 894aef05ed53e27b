#include "LoadedFile.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "data/ByteOrder.h"

namespace pmd {

LoadedFile::LoadedFile(const std::string& path) {
  const std::filesystem::path p(path);
  std::string folder = p.parent_path().string();
  data_ = std::make_unique<TMemberData>(host_, sound_, folder.empty() ? "./" : folder + "/", 0);
  std::error_code ec;
  if (std::filesystem::is_regular_file(p, ec)) {
    std::ifstream in(p, std::ios::binary);
    opened_ = bool(in);
    bytes_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  const bool failed = data_->LightLoad(path) || data_->FullLoad(path);
  if (failed) reason_ = Diagnose();
}

std::string LoadedFile::Diagnose() const {
  if (!opened_) return "cannot be opened";
  const TMemberFileHeader& h = data_->FileHeader;
  if (!HasMemberFileMagic(h)) return "not a member file (its first bytes are not \"LXPM\")";
  if (h.Version != kMemberFileVersion) {
    return "version " + std::to_string(h.Version) + ", the game reads version " +
           std::to_string(kMemberFileVersion);
  }
  for (int m = 0; m < 2; ++m) {
    for (int a = 0; a < kActionCount; ++a) {
      const auto& keys = data_->Members[m].Actions[a].Keyframes;
      for (size_t i = 1; i < keys.size(); ++i) {
        if (keys[i].Time <= keys[i - 1].Time) {
          return "keyframe times of member " + std::to_string(m) + " action " + std::to_string(a) +
                 " are not strictly ascending (" + std::to_string(keys[i - 1].Time) + " then " +
                 std::to_string(keys[i].Time) + " ms)";
        }
      }
    }
  }
  return host_.Messages.empty() ? "rejected by the loader" : host_.Messages.back();
}

std::string DescribeWave(std::span<const uint8_t> wave) {
  const bool riff = wave.size() >= 44 && std::equal(wave.begin(), wave.begin() + 4, "RIFF") &&
                    std::equal(wave.begin() + 8, wave.begin() + 12, "WAVE");
  if (!riff) return "not a WAVE image (" + std::to_string(wave.size()) + " bytes)";
  const uint16_t tag = le::U16(wave, 20), channels = le::U16(wave, 22), bits = le::U16(wave, 34);
  const uint32_t rate = le::U32(wave, 24), byteRate = le::U32(wave, 28), data = le::U32(wave, 40);
  std::string s = std::to_string(bits) + "-bit " +
                  (channels == 1   ? std::string("mono")
                   : channels == 2 ? std::string("stereo")
                                   : std::to_string(channels) + " channels") +
                  " " + std::to_string(rate) + " Hz" +
                  (tag == 1 ? " PCM" : " (format " + std::to_string(tag) + ")");
  s += byteRate ? ", " + std::to_string(uint64_t(data) * 1000 / byteRate) + " ms"
                : ", length unknown";
  if (data > wave.size() - 44) s += ", data size beyond the image";
  return s;
}

}  // namespace pmd
