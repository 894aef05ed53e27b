// unpack: every block of a member file as a file in the form pack keeps,
// and a manifest that pack takes back.
#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "Checks.h"
#include "Commands.h"
#include "LoadedFile.h"
#include "Manifest.h"
#include "Messages.h"
#include "data/Wave.h"
#include "platform/Files.h"
#include "platform/PathText.h"
#include "platform/ShiftJis.h"
#include "platform/authoring/MediaConvert.h"

namespace pmd {

namespace {

namespace fs = std::filesystem;

// Writes the blocks of an accepted member file into a folder as WAVE and BMP files, with a
// manifest naming them. Run fills a Manifest as it goes: Sound and Picture write a block and
// return the file name for its field, or an empty one where there is nothing to write. Blocks
// already in the form pack keeps are copied, others are converted with a note, and what would be
// lost silently stops the run through Fail. The manifest is written last, so a run that fails
// before then leaves none behind to block another try.
class Unpacker {
 public:
  Unpacker(const LoadedFile& f, std::string path, fs::path dir, std::ostream& err)
      : f_(f), path_(std::move(path)), dir_(std::move(dir)), err_(err) {}

  void Run() {
    std::error_code why;
    // Makes missing parent folders too; a folder that already exists is not an error.
    fs::create_directories(dir_, why);
    if (why) Fail(plat::TextOf(dir_) + " cannot be made (" + why.message() + ")");
    const TMemberData& d = f_.Data();
    const TMemberFileHeader& h = d.FileHeader;
    Manifest m;
    m.Version = h.Version;
    for (int k = 0; k < kSharedSoundCount; ++k) {
      m.Shared[k] = Sound("shared" + std::to_string(k) + ".wav", d.SharedSounds[k],
                          h.SharedSoundEntries[k], {Place::Shared, 0, k, 0});
    }
    for (int mi = 0; mi < 2; ++mi) UnpackMember(mi, m.Members[mi]);
    const std::string text = WriteManifest(m, "member file written by pmdtool unpack");
    Write(kManifestName, std::vector<uint8_t>(text.begin(), text.end()));
  }

 private:
  // Being noreturn, it can end a catch block in Picture without a value, and the code after it may
  // count on the conversion having worked.
  [[noreturn]] void Fail(const std::string& whatAndWhy) const {
    throw std::runtime_error(At(path_) + whatAndWhy);
  }

  void UnpackMember(int mi, ManifestMember& mm) {
    const TMember& mem = f_.Data().Members[mi];
    const TMemberHeader& h = f_.Data().FileHeader.MemberHeaders[mi];
    const std::string prefix = "m" + std::to_string(mi) + "_";
    for (int i = 0; i < kLayerCount; ++i) {
      const TLayer& l = mem.Layers[i];
      ManifestLayer& ml = mm.Layers[i];
      // The strip name starts empty and is set next. The line is 0 because this layer was not read
      // from a manifest.
      ml = {true, l.X, l.Y, l.Width, l.Height, {}, 0};
      ml.Strip = Picture(prefix + "layer" + std::to_string(i) + ".bmp", h.StripEntries[i],
                         l.Strip != nullptr, {Place::Layer, mi, i, 0});
    }
    mm.Backdrop = Picture(prefix + "backdrop.bmp", h.BackdropEntry, mem.Backdrop != nullptr,
                          {Place::Backdrop, mi, 0, 0});
    for (int a = 0; a < kActionCount; ++a) {
      const TAction& act = mem.Actions[a];
      ManifestAction& ma = mm.Actions[a];
      char name[32];
      // Two digits keep the files in order: member 0, action 7 gives m0_action07.wav, 15
      // characters, well within the buffer.
      std::snprintf(name, sizeof name, "%saction%02d.wav", prefix.c_str(), a);
      ma.Declared = true;
      ma.Sound = Sound(name, act.Sound, h.ActionEntries[a].SoundEntry, {Place::Action, mi, a, 0});
      ma.CaptionUtf8 = CaptionText(act.Caption, mi, a);
      ma.Keys = act.Keyframes;
    }
  }

  // A block the loader left out for its size cannot be written as the file
  // holds it, and leaving it out would lose it.
  void NotRefused(const TBlockEntry& e, const Place& p) const {
    // An empty reason means the loader kept the block. Picture and Sound ask this before looking
    // at the loaded data, since a refused picture would otherwise pass for an unreadable one and
    // be dropped with only a note.
    if (const std::string why = Refusal(f_.Data(), e); !why.empty()) {
      Fail(Describe(p) + " is left out by the game's loader: " + why +
           "; unpack cannot write it, so make the file again from its sources");
    }
  }

  std::string Picture(const std::string& name, const TBlockEntry& e, bool decoded, const Place& p) {
    // Size 0 marks an entry without a block. The empty name it gives is what pack takes as no
    // picture.
    if (e.Size == 0) return {};
    NotRefused(e, p);
    if (!decoded) {
      Note(Describe(p) +
           " is not a picture the game can read and is left out, as the game leaves it out");
      return {};
    }
    // The loaded member offers only the decoded picture, so the stored bytes are fetched again
    // through the entry.
    TDataBlock block;
    ReadStoredBlock(f_.File(), e, block);
    if (plat::IsStoredFormBmp(block.Bytes())) return Write(name, block.Data);
    plat::StoredPicture stored;
    try {
      stored = plat::ConvertToStoredBmp(block.Bytes(), kMaxPicturePixels);
    } catch (const plat::MediaError& why) {
      Fail(Describe(p) + " cannot be written as an uncompressed BMP (" + why.what() +
           "); make the file again from its sources");
    }
    Note(Describe(p) + ": " + stored.Source + " written as an uncompressed BMP");
    return Write(name, stored.Bmp);
  }

  ManifestSound Sound(const std::string& name, const TDataBlock& sound, const TBlockEntry& e,
                      const Place& p) {
    if (e.Size == 0) return {};
    NotRefused(e, p);
    const wave::View view(sound.Bytes());
    uint32_t rate = view.SampleRate();
    std::vector<uint8_t> bytes = sound.Data;
    // The rate plays no part here: canonical 8-bit mono is copied whatever its rate, and the
    // manifest records the rate where needed.
    if (!view.IsCanonical() || !view.Is8BitMono()) {
      try {
        // A rate outside the allowed range is passed as 0, which leaves the choice to the
        // converter; the rate it settled on is then used for the file and the manifest.
        const uint32_t keep = rate >= kMinRate && rate <= kMaxRate ? rate : 0;
        const plat::MonoSound8 converted = plat::ConvertToMono8(sound.Bytes(), keep);
        rate = converted.Rate;
        bytes = wave::MakeImage(converted.Samples, rate);
        Note(Describe(p) + ": " + DescribeWave(sound.Bytes()) + " written as 8-bit mono " +
             std::to_string(rate) + " Hz");
      } catch (const plat::MediaError& why) {
        // A failed conversion only earns a note here, while in Picture it ends the run: there the
        // game could read the picture, so leaving it out would change what is shown.
        Note(Describe(p) + " is not a sound that can be read (" + why.what() +
             ") and is left out, as the game plays nothing there");
        return {};
      }
    }
    // Pack keeps a sound at its own rate when the manifest asks for it.
    return {Write(name, bytes), rate == plat::DefaultSoundRate(rate) ? 0 : rate};
  }

  // A line break would end the manifest line; the balloon shows one line.
  std::string CaptionText(const std::string& sjis, int m, int a) {
    std::string text = plat::SjisToUtf8(sjis);
    for (char& c : text) {
      if (c == '\n' || c == '\r') c = ' ';
    }
    // Converts back and compares with the original, so a caption whose line breaks were just
    // replaced is noted as well. The text is used either way.
    if (plat::Utf8ToSjis(text) != sjis) {
      Note(Describe({Place::Action, m, a, 0}) +
           " has a caption that does not survive conversion to UTF-8 unchanged");
    }
    return text;
  }

  // Writes a whole file or nothing; returns its name.
  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    if (const std::error_code why = plat::SaveFile(dir_ / name, bytes)) {
      Fail(plat::TextOf(dir_ / name) + " cannot be written (" + why.message() +
           "); free some space or choose another folder");
    }
    return name;
  }

  void Note(const std::string& text) { err_ << At(path_) << "note: " << text << "\n"; }

  const LoadedFile& f_;
  std::string path_;
  fs::path dir_;
  std::ostream& err_;
};

}  // namespace

int UnpackCommand(const std::string& path, const std::string& dir, std::ostream& err) {
  // A folder with a manifest holds an earlier unpack or the author's own
  // work, which the files of this one would overwrite; nothing is loaded.
  if (const std::string refused = ManifestAlreadyIn(plat::PathOf(dir)); !refused.empty()) {
    err << refused << "\n";
    return 1;
  }
  try {
    const LoadedFile f(path);
    if (!f.Accepted()) {
      err << At(path) << f.Reason() << "\n";
      return 1;
    }
    // The temporary Unpacker refers to f and err, which both outlive this statement.
    Unpacker(f, path, plat::PathOf(dir), err).Run();
    return 0;
  } catch (const std::bad_alloc&) {
    err << At(path) << "out of memory while unpacking; close other programs and try again\n";
  } catch (const std::exception& e) {
    err << e.what() << "\n";
  }
  return 1;
}

}  // namespace pmd
