// info: what a member file holds, and whether the game accepts it.
#include <ostream>

#include "Commands.h"
#include "LoadedFile.h"
#include "platform/Text.h"

namespace pmd {

namespace {

const char* const kSharedRoles[kSharedSoundCount] = {"backing", "left press", "right press",
                                                     "game over"};

std::string Stored(const TBlockEntry& e) {
  const uint32_t size = uint32_t(e.Size);
  if (size & 0x80000000u) {
    return "packed, " + std::to_string(size & 0x7FFFFFFFu) + " bytes stored at " +
           std::to_string(e.Offset);
  }
  return std::to_string(size) + " bytes at " + std::to_string(e.Offset);
}

// Why the game left a block out for its size, or empty.
std::string Refusal(const TMemberData& d, const TBlockEntry& e) {
  for (const TRefusedBlock& r : d.RefusedBlocks) {
    if (r.Entry.Offset != e.Offset || r.Entry.Size != e.Size) continue;
    const std::string over = std::to_string(r.Size - r.Limit);
    switch (r.Why) {
      case TRefusedBlock::BlockLimit:
        return std::to_string(r.Size) + " bytes, over the " +
               std::to_string(kMaxBlockSize) + "-byte limit of a block by " + over;
      case TRefusedBlock::PictureLimit:
        return std::to_string(r.Size) + " pixels, over the " + std::to_string(kMaxPicturePixels) +
               "-pixel limit of a picture by " + over;
      case TRefusedBlock::PairBudget:
        return std::to_string(r.Size) + " bytes loaded, over what is left of the pair's " +
               std::to_string(kPairBudget) + "-byte budget by " + over;
    }
  }
  return {};
}

std::string SoundLine(const TMemberData& d, const TDataBlock& sound, const TBlockEntry& e) {
  if (e.Size == 0) return "no sound";
  if (const std::string why = Refusal(d, e); !why.empty()) {
    return "left out, " + why + " (" + Stored(e) + ")";
  }
  if (sound.Absent()) return "sound cannot be read (" + Stored(e) + ")";
  return DescribeWave(sound.Bytes()) + " (" + Stored(e) + ")";
}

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
  out << "  action " << a << ": " << SoundLine(d, act.Sound, e.SoundEntry) << "\n";
  out << "    " << act.KeyframeCount() << " keyframes";
  if (!act.Keyframes.empty()) {
    out << " at";
    for (const TKeyframe& k : act.Keyframes) out << " " << k.Time;
    out << " ms";
  }
  out << "; caption \"" << plat::SjisToUtf8(act.Caption) << "\"\n";
}

}  // namespace

int InfoCommand(const std::string& path, std::ostream& out, std::ostream& err) {
  const LoadedFile f(path);
  if (!f.Accepted()) {
    err << "pmdtool: " << path << ": rejected: " << f.Reason() << "\n";
    return 1;
  }
  const TMemberData& d = f.Data();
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

}  // namespace pmd
