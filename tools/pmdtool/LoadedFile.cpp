/*
 * Runs a member file through the game's loader and puts any refusal into words. The constructor
 * also opens the file for itself, then does the light load and the full load; if either fails, the
 * text from Diagnose becomes reason_, whose emptiness is what Accepted() tests. Diagnose therefore
 * has to return some text on every path. DescribeWave stands apart and words a sound image for
 * reports.
 */
#include "LoadedFile.h"

#include <filesystem>

#include "Checks.h"
#include "data/Wave.h"
#include "platform/PathText.h"

namespace pmd {

LoadedFile::LoadedFile(const std::string& path) {
  const std::filesystem::path p = plat::PathOf(path);
  std::string folder = plat::TextOf(p.parent_path());
  // The folder is passed with a trailing slash: "pairs/A.PMD" gives "pairs/", and a bare file name
  // gives "./".
  data_ = std::make_unique<TMemberData>(host_, sound_, folder.empty() ? "./" : folder + "/", 0);
  file_ = plat::RegularFile::Open(p, &openError_);
  // Both loads return true on failure, and || skips the full load once the light load has failed.
  const bool failed = data_->LightLoad(path) || data_->FullLoad(path);
  if (failed) reason_ = Diagnose();
}

// The first test to fail is the one named, so the order matters: the header's fields mean
// something only after the length test has passed.
std::string LoadedFile::Diagnose() const {
  if (!file_) return "cannot be opened (" + openError_.message() + "); check the name and path";
  const uint64_t size = file_->Size();
  if (size < kMemberFileHeaderSize) {
    return "the file ends at byte " + std::to_string(size) + ", inside its " +
           std::to_string(kMemberFileHeaderSize) + "-byte header: it is cut short; make it again";
  }
  const TMemberFileHeader& h = data_->FileHeader;
  if (!HasMemberFileMagic(h)) {
    return "not a member file (its first bytes are not \"LXPM\"); give a file that pmdtool "
           "pack wrote";
  }
  if (h.Version != kMemberFileVersion) {
    return "version " + std::to_string(h.Version) + ", but the game reads only version " +
           std::to_string(kMemberFileVersion) + "; make it again with \"pmd 4\" in the manifest";
  }
  for (int m = 0; m < 2; ++m) {
    for (int a = 0; a < kActionCount; ++a) {
      const std::string action = "member " + std::to_string(m) + " action " + std::to_string(a);
      const TActionEntry& e = h.MemberHeaders[m].ActionEntries[a];
      // Keyframes that end exactly at the file's size still fit; an action without keyframes is
      // passed over whatever its offset.
      if (e.KeyframeCount != 0 && KeyframesEnd(e) > size) {
        return "the file ends at byte " + std::to_string(size) + ", before the keyframes of " +
               action + " (bytes " + std::to_string(e.KeyframeOffset) + " to " +
               std::to_string(KeyframesEnd(e)) + "): it is cut short; make it again";
      }
      const auto& keys = data_->Members[m].Actions[a].Keyframes;
      // Equal times count as not rising, so 500 then 500 is refused. With no key or one key the
      // loop does not run.
      for (size_t i = 1; i < keys.size(); ++i) {
        if (keys[i].Time <= keys[i - 1].Time) {
          return "keyframe times of " + action + " do not rise (" +
                 std::to_string(keys[i - 1].Time) + " then " + std::to_string(keys[i].Time) +
                 " ms), so the game refuses the file; give each key a later time than the one "
                 "before";
        }
      }
    }
  }
  return (host_.Messages.empty() ? "refused by the game" : host_.Messages.back()) +
         std::string("; make it again with pmdtool pack");
}

// The length comes from the sample bytes present: 2205 bytes at 22050 a second give 100 ms. The
// count is widened to 64 bits before the multiplication, and a byte rate of zero gives "length
// unknown" instead of a division by zero.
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
  // As long as the samples the image holds, whatever its header claims.
  s += w.BytesPerSecond()
           ? ", " + std::to_string(uint64_t(w.Samples().size()) * 1000 / w.BytesPerSecond()) + " ms"
           : ", length unknown";
  if (!w.DataFits()) s += ", data size beyond the image";
  return s;
}

}  // namespace pmd
