// unpack: every block of a member file as a file, and a manifest that pack
// takes back.
#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "Commands.h"
#include "LoadedFile.h"
#include "Manifest.h"
#include "platform/Files.h"
#include "platform/Text.h"

namespace pmd {

namespace {

namespace fs = std::filesystem;

class Unpacker {
 public:
  Unpacker(const LoadedFile& f, fs::path dir, std::ostream& err)
      : f_(f), dir_(std::move(dir)), err_(err) {}

  void Run() {
    fs::create_directories(dir_);
    const TMemberData& d = f_.Data();
    Manifest m;
    m.Version = d.FileHeader.Version;
    for (int k = 0; k < kSharedSoundCount; ++k) {
      m.Shared[k] = Write("shared" + std::to_string(k) + ".wav", d.SharedSounds[k].Data);
    }
    for (int mi = 0; mi < 2; ++mi) UnpackMember(mi, m.Members[mi]);
    const std::string text = WriteManifest(m);
    Write("manifest.txt", std::vector<uint8_t>(text.begin(), text.end()));
  }

 private:
  void UnpackMember(int mi, ManifestMember& mm) {
    const TMember& mem = f_.Data().Members[mi];
    const TMemberHeader& h = f_.Data().FileHeader.MemberHeaders[mi];
    std::string prefix = "m";
    prefix += std::to_string(mi) + "_";
    for (int i = 0; i < kLayerCount; ++i) {
      const TLayer& l = mem.Layers[i];
      ManifestLayer& ml = mm.Layers[i];
      ml = {true, l.X, l.Y, l.Width, l.Height, {}};
      ml.Strip = Picture(prefix + "layer" + std::to_string(i) + ".bmp", h.StripEntries[i],
                         l.Strip != nullptr);
    }
    mm.Backdrop = Picture(prefix + "backdrop.bmp", h.BackdropEntry, mem.Backdrop != nullptr);
    for (int a = 0; a < kActionCount; ++a) {
      const TAction& act = mem.Actions[a];
      ManifestAction& ma = mm.Actions[a];
      char name[32];
      std::snprintf(name, sizeof name, "%saction%02d.wav", prefix.c_str(), a);
      ma.Declared = true;
      ma.Sound = Write(name, act.Sound.Data);
      ma.CaptionUtf8 = CaptionText(act.Caption, mi, a);
      ma.Keys = act.Keyframes;
    }
  }

  // The picture as stored, byte for byte, so its colour table survives;
  // one the game cannot decode is left out as the game leaves it out.
  std::string Picture(const std::string& name, const TBlockEntry& e, bool decoded) {
    if (e.Size == 0) return {};
    if (!decoded) {
      err_ << "pmdtool: note: " << name << " is not a readable BMP; the game shows nothing there\n";
      return {};
    }
    TDataBlock block;
    ReadStoredBlock(f_.File(), e, block);
    return Write(name, block.Data);
  }

  // A line break would end the manifest line; the balloon shows one line.
  std::string CaptionText(const std::string& sjis, int m, int a) {
    std::string text = plat::SjisToUtf8(sjis);
    for (char& c : text) {
      if (c == '\n' || c == '\r') c = ' ';
    }
    if (plat::Utf8ToSjis(text) != sjis) {
      err_ << "pmdtool: note: the caption of member " << m << " action " << a
           << " does not survive conversion to UTF-8 unchanged\n";
    }
    return text;
  }

  // Writes a block; returns its name, or empty for an absent block.
  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    if (bytes.empty()) return {};
    if (const std::error_code why = plat::SaveFile(dir_ / name, bytes)) {
      throw std::runtime_error((dir_ / name).string() + ": cannot be written (" + why.message() +
                               ")");
    }
    return name;
  }

  const LoadedFile& f_;
  fs::path dir_;
  std::ostream& err_;
};

}  // namespace

int UnpackCommand(const std::string& path, const std::string& dir, std::ostream& err) {
  const LoadedFile f(path);
  if (!f.Accepted()) {
    err << "pmdtool: " << path << ": rejected: " << f.Reason() << "\n";
    return 1;
  }
  try {
    Unpacker(f, dir, err).Run();
    return 0;
  } catch (const std::exception& e) {
    err << "pmdtool: " << e.what() << "\n";
    return 1;
  }
}

}  // namespace pmd
