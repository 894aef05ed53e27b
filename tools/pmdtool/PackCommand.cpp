// pack: a member file from a manifest and its BMP and WAVE files.
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "Commands.h"
#include "Manifest.h"
#include "data/ByteOrder.h"
#include "data/MemberFileWriter.h"
#include "data/Wave.h"
#include "platform/Bitmap.h"
#include "platform/Files.h"
#include "platform/Text.h"

namespace pmd {

namespace {

namespace fs = std::filesystem;

class PackError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Sources far beyond what a block may hold are refused before reading.
constexpr uint64_t kMaxSourceSize = uint64_t(64) << 20;

std::vector<uint8_t> ReadWhole(const fs::path& p) {
  std::error_code why;
  std::optional<std::vector<uint8_t>> bytes = plat::ReadRegularFile(p, kMaxSourceSize, &why);
  if (!bytes) throw PackError(p.string() + ": cannot be read (" + why.message() + ")");
  return std::move(*bytes);
}

class Packer {
 public:
  Packer(const Manifest& m, fs::path folder, std::ostream& err)
      : m_(m), folder_(std::move(folder)), err_(err) {}

  std::vector<uint8_t> Build() {
    w_.Header.Version = m_.Version;
    for (int k = 0; k < kSharedSoundCount; ++k) {
      w_.Header.SharedSoundEntries[k] = Add(Sound(m_.Shared[k], "shared " + std::to_string(k)));
    }
    for (int mi = 0; mi < 2; ++mi) BuildMember(mi);
    return w_.Bytes();
  }

 private:
  void BuildMember(int mi) {
    const ManifestMember& mm = m_.Members[mi];
    TMemberHeader& h = w_.Header.MemberHeaders[mi];
    const std::string who = "member " + std::to_string(mi);
    std::array<int, kLayerCount> cellsInStrip{};
    for (int i = 0; i < kLayerCount; ++i) {
      const ManifestLayer& l = mm.Layers[i];
      SetLayerPlace(h, i, l.X, l.Y, l.Width, l.Height);
      int stripWidth = 0;
      h.StripEntries[i] = Add(Picture(l.Strip, who + " layer " + std::to_string(i), &stripWidth));
      // A layer without a strip is never drawn, so its cells need no check.
      cellsInStrip[i] = l.Strip.empty() ? INT8_MAX : l.Width > 0 ? stripWidth / l.Width : 0;
    }
    int backdropWidth = 0, backdropHeight = 0;
    h.BackdropEntry = Add(Picture(mm.Backdrop, who + " backdrop", &backdropWidth, &backdropHeight));
    if (!mm.Backdrop.empty() && (backdropWidth != kViewSize || backdropHeight != kViewSize)) {
      Warn(who + " backdrop is " + std::to_string(backdropWidth) + "x" +
           std::to_string(backdropHeight) + ", the view is 304x304");
    }
    for (int a = 0; a < kActionCount; ++a) {
      const ManifestAction& act = mm.Actions[a];
      const std::string what = who + " action " + std::to_string(a);
      TActionEntry& e = h.ActionEntries[a];
      e.SoundEntry = Add(Sound(act.Sound, what));
      SetCaption(e, Caption(act, what));
      CheckKeys(act, what, cellsInStrip);
      w_.AddKeyframes(e, act.Keys);
    }
  }

  TBlockEntry Add(const std::vector<uint8_t>& raw) {
    return w_.AddBlock(raw, TBlockPacking::WhenSmaller);
  }

  std::vector<uint8_t> Picture(const std::string& file, const std::string& what, int* width,
                               int* height = nullptr) {
    if (file.empty()) return {};
    std::vector<uint8_t> bmp = ReadWhole(folder_ / file);
    const auto picture = plat::Bitmap::FromBmp(bmp);
    if (!picture) throw PackError(what + ": " + file + " is not a BMP file the game can read");
    *width = picture->Width();
    if (height) *height = picture->Height();
    return bmp;
  }

  // The game rewrites sounds at fixed places of the 44-byte header, so only
  // that layout is taken.
  std::vector<uint8_t> Sound(const std::string& file, const std::string& what) {
    if (file.empty()) return {};
    std::vector<uint8_t> wave = ReadWhole(folder_ / file);
    const wave::View view(wave);
    if (!view.IsCanonical()) {
      throw PackError(what + ": " + file +
                      " is not a PCM WAVE file with a 16-byte format chunk followed by its "
                      "samples to the end of the file");
    }
    if (!view.Is8BitMono()) {
      Warn(what + ": " + file + " is not 8-bit mono; the game plays it but cannot pan or mix it");
    }
    return wave;
  }

  std::string Caption(const ManifestAction& act, const std::string& what) {
    const std::string sjis = plat::Utf8ToSjis(act.CaptionUtf8);
    if (std::count(sjis.begin(), sjis.end(), '?') >
        std::count(act.CaptionUtf8.begin(), act.CaptionUtf8.end(), '?')) {
      throw PackError(AtLine(act) + what + ": the caption has characters Shift-JIS cannot hold");
    }
    if (sjis.size() > size_t(kCaptionCapacity)) {
      throw PackError(AtLine(act) + what + ": the caption is " + std::to_string(sjis.size()) +
                      " bytes in Shift-JIS, at most 38 fit");
    }
    return sjis;
  }

  void CheckKeys(const ManifestAction& act, const std::string& what,
                 const std::array<int, kLayerCount>& cellsInStrip) {
    for (size_t i = 1; i < act.Keys.size(); ++i) {
      if (act.Keys[i].Time <= act.Keys[i - 1].Time) {
        throw PackError(AtLine(act) + what + ": key times must increase (" +
                        std::to_string(act.Keys[i - 1].Time) + " then " +
                        std::to_string(act.Keys[i].Time) + "); the game would reject the file");
      }
    }
    for (const TKeyframe& k : act.Keys) {
      for (int i = 0; i < kLayerCount; ++i) {
        if (k.Cells[i] > cellsInStrip[i]) {
          Warn(what + ": key at " + std::to_string(k.Time) + " ms uses cell " +
               std::to_string(k.Cells[i]) + " of layer " + std::to_string(i) + ", which has " +
               std::to_string(cellsInStrip[i]) + " cells");
        }
      }
    }
  }

  std::string AtLine(const ManifestAction& act) const {
    return act.Line ? "line " + std::to_string(act.Line) + ": " : "";
  }

  void Warn(const std::string& text) { err_ << "pmdtool: warning: " << text << "\n"; }

  const Manifest& m_;
  fs::path folder_;
  std::ostream& err_;
  TMemberFileWriter w_;
};

}  // namespace

int PackCommand(const std::string& manifestPath, const std::string& outPath, std::ostream& err) {
  try {
    const fs::path mp(manifestPath);
    const std::vector<uint8_t> text = ReadWhole(mp);
    const Manifest m = ParseManifest(std::string(text.begin(), text.end()), manifestPath);
    Packer packer(m, mp.parent_path(), err);
    // Never half a member file where the game looks for them.
    if (const std::error_code why = plat::SaveFile(outPath, packer.Build())) {
      throw PackError(outPath + ": cannot be written (" + why.message() + ")");
    }
    return 0;
  } catch (const std::exception& e) {
    err << "pmdtool: " << e.what() << "\n";
    return 1;
  }
}

}  // namespace pmd
