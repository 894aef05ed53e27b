#include "LoadedFile.h"

#include <filesystem>

#include "data/Wave.h"

namespace pmd {

LoadedFile::LoadedFile(const std::string& path) {
  const std::filesystem::path p(path);
  std::string folder = p.parent_path().string();
  data_ = std::make_unique<TMemberData>(host_, sound_, folder.empty() ? "./" : folder + "/", 0);
  file_ = plat::RegularFile::Open(p);
  const bool failed = data_->LightLoad(path) || data_->FullLoad(path);
  if (failed) reason_ = Diagnose();
}

std::string LoadedFile::Diagnose() const {
  if (!file_) return "cannot be opened";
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

std::string DescribeWave(std::span<const uint8_t> image) {
  const wave::View w(image);
  if (image.size() < wave::kHeaderSize) {
    return "not a WAVE image (" + std::to_string(image.size()) + " bytes)";
  }
  const uint16_t channels = w.Channels();
  std::string s =
      std::to_string(w.BitsPerSample()) + "-bit " +
      (channels == 1   ? std::string("mono")
       : channels == 2 ? std::string("stereo")
                       : std::to_string(channels) + " channels") +
      " " + std::to_string(w.SampleRate()) + " Hz" +
      (w.FormatTag() == wave::kFormatPcm ? " PCM"
                                         : " (format " + std::to_string(w.FormatTag()) + ")");
  s += w.BytesPerSecond()
           ? ", " + std::to_string(uint64_t(w.DataSize()) * 1000 / w.BytesPerSecond()) + " ms"
           : ", length unknown";
  if (!w.DataFits()) s += ", data size beyond the image";
  return s;
}

}  // namespace pmd
