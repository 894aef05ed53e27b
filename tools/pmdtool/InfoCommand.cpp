// info: what a member file holds, and whether the game accepts it.
#include <ostream>

#include "Checks.h"
#include "Commands.h"
#include "LoadedFile.h"
#include "Manifest.h"
#include "Messages.h"
#include "platform/ShiftJis.h"

namespace pmd {

namespace {

// The top bit of the size marks a packed block and the low 31 bits count its stored bytes, so
// 0x80000010 reads as packed, 16 bytes stored. Without the mask the flag would add 2147483648 to
// the count.
std::string Stored(const TBlockEntry& e) {
  const uint32_t size = uint32_t(e.Size);
  if (size & 0x80000000u) {
    return "packed, " + std::to_string(size & 0x7FFFFFFFu) + " bytes stored at " +
           std::to_string(e.Offset);
  }
  return std::to_string(size) + " bytes at " + std::to_string(e.Offset);
}

// The header entry is asked before the loaded block: size zero means nothing was stored, then
// comes a size refusal, then absent bytes. Testing Absent() sooner would blur these cases into one
// message.
std::string SoundLine(const TMemberData& d, const TDataBlock& sound, const TBlockEntry& e) {
  if (e.Size == 0) return "no sound";
  if (const std::string why = Refusal(d, e); !why.empty()) {
    return "left out, " + why + " (" + Stored(e) + ")";
  }
  if (sound.Absent()) return "sound cannot be read (" + Stored(e) + ")";
  return DescribeWave(sound.Bytes()) + " (" + Stored(e) + ")";
}

// A null `picture` does not say why there is no bitmap, so the entry first sorts out a block never
// stored and one over a limit. The width and height are read only once the pointer is known to be
// set.
std::string PictureLine(const TMemberData& d, const plat::Bitmap* picture, const TBlockEntry& e) {
  if (e.Size == 0) return "none";
  if (const std::string why = Refusal(d, e); !why.empty()) {
    return "left out, " + why + " (" + Stored(e) + ")";
  }
  if (!picture) return "not a readable BMP, left out (" + Stored(e) + ")";
  return std::to_string(picture->Width()) + "x" + std::to_string(picture->Height()) + " (" +
         Stored(e) + ")";
}

void PrintAction(std::ostream& out, const TMemberData& d, int a, const TAction& act,
                 const TActionEntry& e) {
  out << "  action " << a << " (" << kActionRoles[a]
      << "): " << SoundLine(d, act.Sound, e.SoundEntry) << "\n";
  out << "    " << act.KeyframeCount() << " keyframes";
  if (!act.Keyframes.empty()) {
    out << " at";
    for (const TKeyframe& k : act.Keyframes) out << " " << k.Time;
    out << " ms";
  }
  out << "; caption \"" << plat::SjisToUtf8(act.Caption) << "\"\n";
}

// Prints the findings; the number printed.
size_t Report(const std::string& path, const LoadedFile& f, std::ostream& err) {
  // A refusal counts as one finding and ends here, since CheckPair takes only files the game
  // accepts.
  if (!f.Accepted()) {
    err << At(path) << f.Reason() << "\n";
    return 1;
  }
  const std::vector<Finding> findings = CheckPair(f);
  for (const Finding& x : findings) err << At(path) << x.Text << "\n";
  return findings.size();
}

}  // namespace

// Findings go to `err` but leave the status at 0; only a refused file gives 1, before any of its
// data is printed.
int InfoCommand(const std::string& path, std::ostream& out, std::ostream& err) {
  const LoadedFile f(path);
  Report(path, f, err);
  if (!f.Accepted()) return 1;
  const TMemberData& d = f.Data();
  // `d` holds what was loaded and `h` what the file declares, so each line below must take the
  // same index from both.
  const TMemberFileHeader& h = d.FileHeader;
  out << path << ": member file version " << h.Version << ", " << f.Size() << " bytes\n";
  for (int k = 0; k < kSharedSoundCount; ++k) {
    out << "shared " << k << " (" << kSharedRoles[k]
        << "): " << SoundLine(d, d.SharedSounds[k], h.SharedSoundEntries[k]) << "\n";
  }
  for (int m = 0; m < 2; ++m) {
    const TMember& mem = d.Members[m];
    const TMemberHeader& mh = h.MemberHeaders[m];
    out << "member " << m << (m == 0 ? " (left)" : " (right)") << "\n";
    for (int i = 0; i < kLayerCount; ++i) {
      const TLayer& l = mem.Layers[i];
      out << "  layer " << i << ": at " << l.X << "," << l.Y << ", cell " << l.Width << "x"
          << l.Height << ", strip " << PictureLine(d, l.Strip.get(), mh.StripEntries[i]) << "\n";
    }
    out << "  backdrop: " << PictureLine(d, mem.Backdrop.get(), mh.BackdropEntry) << "\n";
    for (int a = 0; a < kActionCount; ++a)
      PrintAction(out, d, a, mem.Actions[a], mh.ActionEntries[a]);
  }
  out << "palette: " << d.PaletteCount << " colours from the first picture that declares them\n";
  out << "accepted\n";
  return 0;
}

// Stricter than info: a single finding gives status 1, and `out` gets its line only when there was
// none.
int CheckCommand(const std::string& path, std::ostream& out, std::ostream& err) {
  const LoadedFile f(path);
  if (Report(path, f, err) != 0) return 1;
  out << At(path) << "the game reads it and every check passes\n";
  return 0;
}

}  // namespace pmd
