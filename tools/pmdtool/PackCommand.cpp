// pack: a member file from a manifest and its pictures and sounds.
#include <algorithm>
#include <filesystem>

#include "Checks.h"
#include "Commands.h"
#include "LoadedFile.h"
#include "Manifest.h"
#include "Messages.h"
#include "data/MemberFileWriter.h"
#include "data/Wave.h"
#include "platform/Files.h"
#include "platform/PathText.h"
#include "platform/ShiftJis.h"
#include "platform/authoring/MediaConvert.h"

namespace pmd {

namespace {

namespace fs = std::filesystem;

// Turns a manifest into a member file. PackCommand reads and parses the manifest, and Packer walks
// it: the shared sounds, then for each of the two members its layers, backdrop and actions.
// Pictures and sounds are converted to their stored form and added to one writer as blocks, while
// the header it carries receives their entries. The finished bytes are saved and loaded back, so
// that the loader's verdict and the findings of CheckPair can be reported at manifest lines.
// Failures travel as exceptions and end in PackCommand as one message and exit code 1.
class PackError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

std::string Channels(int n) {
  return n == 1 ? "mono" : n == 2 ? "stereo" : std::to_string(n) + " channels";
}

// Holds the manifest and the error stream by reference, so both must outlive it. Build is meant
// for one call per Packer, because w_ keeps what was added and is not reset.
class Packer {
 public:
  Packer(const Manifest& m, fs::path folder, std::string manifest, std::ostream& err)
      : m_(m), folder_(std::move(folder)), manifest_(std::move(manifest)), err_(err) {}

  std::vector<uint8_t> Build() {
    w_.Header.Version = m_.Version;
    for (int k = 0; k < kSharedSoundCount; ++k) {
      const std::string what = Describe({Place::Shared, 0, k, 0});
      w_.Header.SharedSoundEntries[k] =
          Add(Sound(m_.Shared[k], m_.SharedLines[k], what), m_.SharedLines[k], what);
    }
    for (int mi = 0; mi < 2; ++mi) BuildMember(mi);
    return w_.Bytes();
  }

 private:
  void BuildMember(int mi) {
    const ManifestMember& mm = m_.Members[mi];
    TMemberHeader& h = w_.Header.MemberHeaders[mi];
    for (int i = 0; i < kLayerCount; ++i) {
      const ManifestLayer& l = mm.Layers[i];
      SetLayerPlace(h, i, l.X, l.Y, l.Width, l.Height);
      const std::string what = Describe({Place::Layer, mi, i, 0});
      h.StripEntries[i] = Add(Picture(l.Strip, l.Line, what), l.Line, what);
    }
    const std::string backdrop = Describe({Place::Backdrop, mi, 0, 0});
    h.BackdropEntry =
        Add(Picture(mm.Backdrop, mm.BackdropLine, backdrop), mm.BackdropLine, backdrop);
    for (int a = 0; a < kActionCount; ++a) {
      const ManifestAction& act = mm.Actions[a];
      const std::string what = Describe({Place::Action, mi, a, 0});
      TActionEntry& e = h.ActionEntries[a];
      e.SoundEntry = Add(Sound(act.Sound, act.Line, what), act.Line, what);
      SetCaption(e, Caption(act, what));
      CheckKeyOrder(act, mi, a);
      w_.AddKeyframes(e, act.Keys);
    }
  }

  // The limit applies to the bytes before any packing, so a picture that would pack down well is
  // still refused. A size equal to kMaxBlockSize passes; one byte more throws, and the message
  // gives the excess as 1. A file left out of the manifest arrives here as an empty vector and is
  // handed on like the others.
  TBlockEntry Add(const std::vector<uint8_t>& raw, int line, const std::string& what) {
    if (int64_t(raw.size()) > kMaxBlockSize) {
      throw PackError(At(manifest_, line) + what + " is " + std::to_string(raw.size()) +
                      " bytes as stored, over the " + std::to_string(kMaxBlockSize) +
                      "-byte limit of a block by " +
                      std::to_string(int64_t(raw.size()) - kMaxBlockSize) +
                      "; make it shorter or smaller");
    }
    return w_.AddBlock(raw, TBlockPacking::WhenSmaller);
  }

  // A relative name is looked up in the manifest's folder; an absolute one replaces that folder,
  // as the path operator / does. The bound is four blocks rather than one because conversion can
  // shrink a source: a 16-bit stereo frame takes 4 bytes, its 8-bit mono form 1.
  std::vector<uint8_t> Read(const std::string& file, int line, const std::string& what) {
    std::error_code why;
    // Sources far beyond what a block may hold are refused before reading.
    std::optional<std::vector<uint8_t>> bytes =
        plat::ReadRegularFile(folder_ / plat::PathOf(file), uint64_t(4) * kMaxBlockSize, &why);
    if (!bytes) {
      throw PackError(At(manifest_, line) + what + ": " + Quoted(file) + " cannot be read (" +
                      why.message() + "); check the name and the folder");
    }
    return std::move(*bytes);
  }

  // Any picture SDL reads, stored as an uncompressed BMP.
  std::vector<uint8_t> Picture(const std::string& file, int line, const std::string& what) {
    // No name means no picture, which is not an error; the caller then adds an empty block.
    if (file.empty()) return {};
    const std::vector<uint8_t> bytes = Read(file, line, what);
    try {
      plat::StoredPicture p = plat::ConvertToStoredBmp(bytes, kMaxPicturePixels);
      // Sizes are compared first because this form of std::equal takes its length from the first
      // range alone. The note appears only if conversion changed the bytes.
      if (p.Bmp.size() != bytes.size() || !std::equal(p.Bmp.begin(), p.Bmp.end(), bytes.begin())) {
        // Byte 28 of a BMP is the low byte of its bits per pixel: 14 bytes of file header, then
        // offset 14 in the info header.
        Note(line, Quoted(file) + ": " + p.Source + " stored as an uncompressed " +
                       (p.Bmp[28] == 8 ? "8-bit" : "24-bit") + " BMP");
      }
      return std::move(p.Bmp);
    } catch (const plat::MediaError& e) {
      throw PackError(At(manifest_, line) + what + ": " + Quoted(file) + " is " + e.what() +
                      "; give a BMP or PNG picture of at most " +
                      std::to_string(kMaxPicturePixels) + " pixels");
    }
  }

  // Any PCM WAVE SDL reads, stored as 8-bit mono at the rate asked for.
  std::vector<uint8_t> Sound(const ManifestSound& s, int line, const std::string& what) {
    if (s.File.empty()) return {};
    std::vector<uint8_t> bytes = Read(s.File, line, what);
    // The sound's own rate wins, then the manifest's. With 0 and 11025 the sound is asked for at
    // 11025; with 0 and 0 the choice falls to DefaultSoundRate, which starts from the source's
    // rate.
    const uint32_t asked = s.Rate != 0 ? s.Rate : m_.Rate;
    const wave::View view(bytes);
    const uint32_t keep = asked != 0 ? asked : plat::DefaultSoundRate(view.SampleRate());
    // A sound already in the stored form at the wanted rate is kept byte for byte, without a note.
    if (view.IsCanonical() && view.Is8BitMono() && view.SampleRate() == keep) return bytes;
    try {
      const plat::MonoSound8 sound = plat::ConvertToMono8(bytes, asked);
      const plat::SoundSource& from = sound.Source;
      const std::string source = std::to_string(from.BitsPerSample) + "-bit" +
                                 (from.FloatSamples ? " float " : " ") + Channels(from.Channels) +
                                 " " + std::to_string(from.Rate) + " Hz";
      const std::string stored = "8-bit mono " + std::to_string(sound.Rate) + " Hz";
      // Both texts are built in the same pattern so that they can be compared. An 8-bit mono
      // source whose rate did not change gives equal texts, and then only its layout differed, so
      // the note says that instead of naming a conversion from a format to itself.
      Note(line, Quoted(s.File) + ": " + source +
                     (source == stored ? " with other chunks or a pad byte, stored in the plain "
                                         "layout the game reads"
                                       : " stored as " + stored));
      return wave::MakeImage(sound.Samples, sound.Rate);
    } catch (const plat::MediaError& e) {
      throw PackError(At(manifest_, line) + what + ": " + Quoted(s.File) + " is " + e.what() +
                      "; give a PCM WAVE file");
    }
  }

  std::string Caption(const ManifestAction& act, const std::string& what) {
    const std::string sjis = plat::Utf8ToSjis(act.CaptionUtf8);
    // A character that does not convert shows up as an extra '?'. Counting bytes is sound here
    // because 0x3F is never part of a longer character in UTF-8 or Shift-JIS, and comparing the
    // two counts lets question marks typed by the author through.
    if (std::count(sjis.begin(), sjis.end(), '?') >
        std::count(act.CaptionUtf8.begin(), act.CaptionUtf8.end(), '?')) {
      throw PackError(At(manifest_, act.Line) + what +
                      ": the caption has characters Shift-JIS cannot hold; use Japanese or "
                      "plain ASCII characters");
    }
    // Measured after conversion, since the lengths differ: a kana takes 3 bytes in UTF-8 but 2 in
    // Shift-JIS.
    if (sjis.size() > size_t(kCaptionCapacity)) {
      throw PackError(At(manifest_, act.Line) + what + ": the caption is " +
                      std::to_string(sjis.size()) +
                      " bytes in Shift-JIS, at most 38 fit (a kana or kanji takes 2); shorten it");
    }
    return sjis;
  }

  // Times must rise strictly. Keys at 0, 200 and 200 fail at i = 2, reported at KeyLines[2], so
  // KeyLines has to run parallel to Keys. No key or a single key passes.
  void CheckKeyOrder(const ManifestAction& act, int m, int a) {
    for (size_t i = 1; i < act.Keys.size(); ++i) {
      if (act.Keys[i].Time <= act.Keys[i - 1].Time) {
        throw PackError(At(manifest_, act.KeyLines[i]) + Describe({Place::Key, m, a, int(i)}) +
                        " comes at " + std::to_string(act.Keys[i].Time) +
                        " ms, not after the key before it (" +
                        std::to_string(act.Keys[i - 1].Time) +
                        " ms), so the game would refuse the file; give each key a later time");
      }
    }
  }

  static std::string Quoted(const std::string& file) { return "\"" + file + "\""; }

  void Note(int line, const std::string& text) {
    err_ << At(manifest_, line) << "note: " << text << "\n";
  }

  const Manifest& m_;
  fs::path folder_;
  std::string manifest_;
  std::ostream& err_;
  TMemberFileWriter w_;
};

// The manifest line a finding is about; 0 when the manifest has none.
int LineOf(const Manifest& m, const Place& p) {
  // Index counts shared sounds, layers or actions depending on What, so it must be read only under
  // the matching case.
  switch (p.What) {
    case Place::File:
      return m.VersionLine;
    case Place::Shared:
      return m.SharedLines[p.Index];
    case Place::Layer:
      return m.Members[p.Member].Layers[p.Index].Line;
    case Place::Backdrop:
      return m.Members[p.Member].BackdropLine;
    case Place::Action:
      return m.Members[p.Member].Actions[p.Index].Line;
    case Place::Key: {
      const auto& lines = m.Members[p.Member].Actions[p.Index].KeyLines;
      // The cast turns a negative KeyIndex into a huge number, so one comparison catches both ends
      // and gives 0.
      return size_t(p.KeyIndex) < lines.size() ? lines[size_t(p.KeyIndex)] : 0;
    }
  }
  return 0;
}

}  // namespace

int PackCommand(const std::string& manifestPath, const std::string& outPath, std::ostream& err) {
  try {
    const fs::path mp = plat::PathOf(manifestPath);
    std::error_code why;
    const std::optional<std::vector<uint8_t>> text =
        plat::ReadRegularFile(mp, uint64_t(16) << 20, &why);
    if (!text) {
      throw PackError(At(manifestPath) + "cannot be read (" + why.message() +
                      "); check the manifest's name");
    }
    const Manifest m = ParseManifest(std::string(text->begin(), text->end()), manifestPath);
    // Keeps references to m and err. Build runs as an argument of SaveFile, so if it throws,
    // SaveFile is not called.
    Packer packer(m, mp.parent_path(), manifestPath, err);
    // Never half a member file where the game looks for them.
    if (const std::error_code saved = plat::SaveFile(plat::PathOf(outPath), packer.Build())) {
      throw PackError(At(outPath) + "cannot be written (" + saved.message() +
                      "); check the folder and the free space");
    }
    // What the game makes of the file, said at the manifest's lines.
    const LoadedFile f(outPath);
    if (!f.Accepted()) {
      // A wrong version is something the author set in the manifest, so it is reported at that
      // line; other reasons are reported against the written file.
      const bool version = f.Data().FileHeader.Version != kMemberFileVersion;
      err << (version ? At(manifestPath, m.VersionLine) : At(outPath)) << f.Reason() << "\n";
      return 0;
    }
    for (const Finding& x : CheckPair(f))
      err << At(manifestPath, LineOf(m, x.Where)) << x.Text << "\n";
    // Findings do not change the exit code: the file has been saved by now.
    return 0;
  } catch (const std::bad_alloc&) {
    // bad_alloc is also a std::exception, so its handler has to stand first to give this advice.
    err << At(manifestPath) << "out of memory; close other programs or use smaller files\n";
  } catch (const std::exception& e) {
    err << e.what() << "\n";
  }
  return 1;
}

}  // namespace pmd
