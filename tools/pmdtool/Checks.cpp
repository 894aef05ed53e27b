/*
 * Compares what a member file claims in its header with what the loader made of it, and lists what
 * the game would cut, skip or show wrongly, with a remedy for each finding. CheckPair runs one
 * Checker over the file. A header cut short ends the check at once; otherwise the shared sounds
 * come first, then the pictures and actions of each member, and last the demands that the pair
 * action makes on both members together. The findings gather in one list in that order, their
 * places put into words by Describe. Refusal and the two end functions do the lookups and sums
 * behind the block checks.
 */
#include "Checks.h"

#include <unordered_set>

#include "Manifest.h"
#include "data/Roles.h"
#include "data/Wave.h"
#include "platform/ShiftJis.h"
#include "platform/Text.h"

namespace pmd {

namespace {

// The balloon's text area and font, as the game draws a caption.
const plat::FontSpec kBalloonFont{16, true, plat::kBlack};

// Takes 64 bits so that unsigned 32-bit offsets and sizes print as they are and not as negative
// numbers.
std::string N(int64_t v) {
  return std::to_string(v);
}

// Counts distinct pixel values over the whole bitmap, whatever the size of its palette, so palette
// entries that no pixel uses do not count.
int CountColours(const plat::Bitmap& b) {
  std::unordered_set<plat::Color> seen;
  for (plat::Color c : b.Pixels()) seen.insert(c);
  return int(seen.size());
}

// Holds references into the LoadedFile, which must outlive it. Run moves the findings out, so a
// Checker is good for one run.
class Checker {
 public:
  explicit Checker(const LoadedFile& f) : f_(f), d_(f.Data()), h_(f.Data().FileHeader) {}

  std::vector<Finding> Run() {
    // The game reads a header cut short as zeros, so every later finding
    // would only be an echo of the cut.
    if (f_.Size() < kMemberFileHeaderSize) {
      Add({}, "ends at byte " + N(int64_t(f_.Size())) + ", inside its " +
                  N(int64_t(kMemberFileHeaderSize)) +
                  "-byte header: it is cut short, and the game reads the rest as zeros; make "
                  "it again");
      return std::move(out_);
    }
    for (int k = 0; k < kSharedSoundCount; ++k) {
      const Place p{Place::Shared, 0, k, 0};
      // An empty entry passes Block without a finding, so the test for size 0 below does not
      // report the same sound twice.
      Block(p, h_.SharedSoundEntries[k]);
      if (h_.SharedSoundEntries[k].Size == 0) {
        Add(p, std::string("has no sound: ") +
                   (k == role::kBackingSound ? "without the backing the pair action is skipped"
                                             : "the game plays nothing there") +
                   "; give it a sound");
      }
    }
    for (int m = 0; m < 2; ++m) Member(m);
    PairSounds();
    return std::move(out_);
  }

 private:
  // The place supplies the subject of the sentence, so a text passed here starts with its verb, as
  // in "member 0 backdrop is 300x304, ...".
  void Add(const Place& p, const std::string& text) {
    out_.push_back({p, Describe(p) + " " + text});
  }

  // A block past the end of the file, or one the loader refused.
  bool Block(const Place& p, const TBlockEntry& e) {
    // True means that there is nothing to object to, not that a block exists: an empty entry
    // passes too. Callers for whom a missing block matters test Size themselves.
    if (e.Size == 0) return true;
    // An end equal to the file size is fine, as BlockEnd is the offset just past the last byte.
    if (BlockEnd(e) > f_.Size()) {
      Add(p, "lies at bytes " + N(e.Offset) + " to " + N(int64_t(BlockEnd(e))) +
                 ", but the file ends at byte " + N(int64_t(f_.Size())) +
                 ": the file is cut short and the game reads zeros there; make it again");
      return false;
    }
    if (const std::string why = Refusal(d_, e); !why.empty()) {
      Add(p, "is left out by the game: " + why + "; make it smaller");
      return false;
    }
    return true;
  }

  // Needs both the header entry and the loaded bitmap: an entry with a size but no bitmap, once
  // Block has ruled out a cut or refused block, is one that could not be decoded. An empty entry
  // gives no finding.
  void Picture(const Place& p, const TBlockEntry& e, const plat::Bitmap* picture) {
    if (!Block(p, e)) return;
    if (e.Size != 0 && picture == nullptr) {
      Add(p,
          "is not a picture the game can read, so nothing is drawn there; store a BMP or PNG "
          "through pmdtool pack");
      return;
    }
    if (picture != nullptr) {
      const int colours = CountColours(*picture);
      // Exactly 128 colours pass; 129 are reported.
      if (colours > 128) {
        Add(p, "has " + N(colours) +
                   " colours: on a 256-colour palette display the game keeps 128, so some are "
                   "shown as the nearest of those; use at most 128");
      }
    }
  }

  void Member(int m) {
    const TMember& mem = d_.Members[m];
    const TMemberHeader& mh = h_.MemberHeaders[m];
    for (int i = 0; i < kLayerCount; ++i) {
      Picture({Place::Layer, m, i, 0}, mh.StripEntries[i], mem.Layers[i].Strip.get());
    }
    const Place bp{Place::Backdrop, m, 0, 0};
    Picture(bp, mh.BackdropEntry, mem.Backdrop.get());
    if (mem.Backdrop &&
        (mem.Backdrop->Width() != kViewSize || mem.Backdrop->Height() != kViewSize)) {
      Add(bp, "is " + N(mem.Backdrop->Width()) + "x" + N(mem.Backdrop->Height()) +
                  ", but the view is 304x304 (the rest shows white or is cut); make it 304x304");
    }
    for (int a = 0; a < kActionCount; ++a) Action(m, a);
  }

  void Action(int m, int a) {
    const TAction& act = d_.Members[m].Actions[a];
    const TActionEntry& e = h_.MemberHeaders[m].ActionEntries[a];
    const Place p{Place::Action, m, a, 0};
    // Reported without leaving the method, since the sound, the caption and the keys that were
    // loaded can still be checked.
    if (e.KeyframeCount != 0 && KeyframesEnd(e) > f_.Size()) {
      Add(p, "has its keyframes at bytes " + N(e.KeyframeOffset) + " to " +
                 N(int64_t(KeyframesEnd(e))) + ", but the file ends at byte " +
                 N(int64_t(f_.Size())) + ": the file is cut short; make it again");
    }
    // Size 0 has to be tested together with Block, which lets empty entries through. After a
    // failed Block the second branch still looks at the sound if the loader has one.
    if (Block(p, e.SoundEntry) && e.SoundEntry.Size == 0) {
      Add(p, "has no sound: the game skips the action wherever it is due; give it a sound");
    } else if (!act.Sound.Absent()) {
      Sound(p, act);
    }
    Caption(p, act, e);
    Keys(m, a, act);
  }

  // Both format findings return early, so key times are compared only with the length of an 8-bit
  // mono sound whose data fits.
  void Sound(const Place& p, const TAction& act) {
    const wave::View w(act.Sound.Bytes());
    const int32_t length = TMemberData::WaveDuration(act.Sound.Bytes());
    if (w.Is8BitMono() && w.DataSize() > w.Samples().size()) {
      Add(p, "has a sound whose header claims " + N(w.DataSize()) +
                 " bytes of samples, but it holds " + N(int64_t(w.Samples().size())) +
                 ": the game plays those it holds (" + N(length) +
                 " ms) but cannot put it on the member's side or mix it into the pair action; "
                 "store it through pmdtool pack");
      return;
    }
    if (!w.Is8BitMono() || !w.DataFits()) {
      Add(p,
          "has a sound that is not 8-bit mono PCM: the game plays it but cannot put it on the "
          "member's side or mix it into the pair action; store it through pmdtool pack");
      return;
    }
    for (size_t i = 0; i < act.Keyframes.size(); ++i) {
      // A key exactly at the end is allowed. Only the first late key is reported: with a sound of
      // 900 ms and keys at 0, 900, 1200 and 1500, the finding names the third key and the last one
      // is left out.
      if (act.Keyframes[i].Time > length) {
        Add({Place::Key, p.Member, p.Index, int(i)},
            "comes at " + N(act.Keyframes[i].Time) + " ms, after the sound's end at " + N(length) +
                " ms: the member stays silent until then; lengthen the sound or move the key");
        break;
      }
    }
  }

  void Caption(const Place& p, const TAction& act, const TActionEntry& e) {
    // The first byte of the stored caption is its length. It is tested on the raw entry, because
    // it can claim more than the capacity; the width test below uses the loaded caption, so one
    // caption can give both findings.
    if (e.Caption[0] > kCaptionCapacity) {
      Add(p, "has a caption of " + N(e.Caption[0]) +
                 " bytes; the game shows the first 38; shorten it to 38 bytes of Shift-JIS");
    }
    if (act.Caption.empty()) return;
    const std::string text = plat::SjisToUtf8(act.Caption);
    const int width = plat::TextWidth(text, kBalloonFont);
    const int room = d_.BalloonTextRect.Width();
    if (width > room) {
      Add(p, "has the caption \"" + text + "\", " + N(width) +
                 " pixels wide in the balloon's font; " + "the balloon shows " + N(room) +
                 ", so it is cut at both ends; shorten it");
    }
  }

  // Whole cells only: a strip 200 pixels wide with cells of 64 has 3, and the remaining 8 pixels
  // do not count. A missing strip or a width of 0 or less gives 0, which also avoids dividing by
  // zero.
  static int CellsOf(const TLayer& l) {
    return l.Strip && l.Width > 0 ? l.Strip->Width() / l.Width : 0;
  }

  // Cell 0 hides a layer, which a pair may well mean at an action's start;
  // with the strip's last cell never shown by the member, it is rather the
  // mark of cells counted from 0.
  bool CountsFromZero(int m, int layer) const {
    const TMember& mem = d_.Members[m];
    const int last = CellsOf(mem.Layers[layer]);
    for (const TAction& act : mem.Actions) {
      for (const TKeyframe& k : act.Keyframes) {
        if (k.Cells[layer] >= last) return false;
      }
    }
    // Without cells there is no last cell to miss, so a layer with no usable strip is not
    // suspected.
    return last > 0;
  }

  void Keys(int m, int a, const TAction& act) {
    const TMember& mem = d_.Members[m];
    // Only the first key of an action is looked at for cell 0; a later key may hide a layer
    // without a finding.
    if (!act.Keyframes.empty()) {
      for (int i = 0; i < kLayerCount; ++i) {
        if (act.Keyframes[0].Cells[i] == 0 && CountsFromZero(m, i)) {
          Add({Place::Key, m, a, 0},
              "shows cell 0 of layer " + N(i) +
                  ", which hides the layer, and no key of the member shows its last cell (" +
                  N(CellsOf(mem.Layers[i])) +
                  "): cells count from 1; write 1 for the first cell, or -1 to hide the layer on "
                  "purpose");
        }
      }
    }
    for (size_t k = 0; k < act.Keyframes.size(); ++k) {
      for (int i = 0; i < kLayerCount; ++i) {
        const TLayer& l = mem.Layers[i];
        const int cell = act.Keyframes[k].Cells[i];
        // Cell 0 and negative cells hide the layer, so they cannot lie beyond the strip.
        if (cell <= 0 || !l.Strip) continue;
        const int cells = CellsOf(l);
        if (cell > cells) {
          Add({Place::Key, m, a, int(k)},
              "uses cell " + N(cell) + " of layer " + N(i) + ", whose strip has " + N(cells) +
                  " cells of width " + N(l.Width) + ", so nothing is drawn; use 1 to " + N(cells));
        }
      }
    }
  }

  // The pair action needs both members' action 6 and the backing as 8-bit
  // mono sounds of one rate, and keyframes in both.
  void PairSounds() {
    const TDataBlock* sources[3] = {&d_.Members[0].Actions[role::kPairAction].Sound,
                                    &d_.Members[1].Actions[role::kPairAction].Sound,
                                    &d_.SharedSounds[role::kBackingSound]};
    // Members 0 and 1 fill the first two places and the backing the third, the order in which the
    // message below names them.
    uint32_t rates[3] = {};
    for (int i = 0; i < 3; ++i) {
      if (sources[i]->Absent()) return;  // said already
      rates[i] = wave::View(sources[i]->Bytes()).SampleRate();
    }
    const Place p{Place::Action, 0, role::kPairAction, 0};
    // Two comparisons cover all three rates: 11025, 11025 and 22050 fail at the second. The
    // finding is placed at member 0, and its text goes on with "and member 1" to complete the
    // sentence.
    if (rates[0] != rates[1] || rates[1] != rates[2]) {
      Add(p, "and member 1 action 6 and the backing (shared 0) have the rates " + N(rates[0]) +
                 ", " + N(rates[1]) + " and " + N(rates[2]) +
                 " Hz: the pair action needs one rate for all three and is skipped; give them one "
                 "rate");
    }
    for (int m = 0; m < 2; ++m) {
      if (d_.Members[m].Actions[role::kPairAction].Keyframes.empty()) {
        Add({Place::Action, m, role::kPairAction, 0},
            "has no keyframes: the pair action is skipped; give it keys");
      }
    }
  }

  const LoadedFile& f_;
  const TMemberData& d_;
  const TMemberFileHeader& h_;
  std::vector<Finding> out_;
};

}  // namespace

// Members, layers, actions and shared sounds are numbered from 0, but keys from 1, so KeyIndex 2
// reads "key 3". Index goes straight into the role tables and must lie within them.
std::string Describe(const Place& p) {
  switch (p.What) {
    case Place::File:
      return "the file";
    case Place::Shared:
      return "shared sound " + N(p.Index) + " (" + kSharedRoles[p.Index] + ")";
    case Place::Layer:
      return "member " + N(p.Member) + " layer " + N(p.Index) + " strip";
    case Place::Backdrop:
      return "member " + N(p.Member) + " backdrop";
    case Place::Action:
      return "member " + N(p.Member) + " action " + N(p.Index) + " (" + kActionRoles[p.Index] + ")";
    case Place::Key:
      return "member " + N(p.Member) + " action " + N(p.Index) + " key " + N(p.KeyIndex + 1);
  }
  return {};
}

std::vector<Finding> CheckPair(const LoadedFile& f) {
  return Checker(f).Run();
}

// Finds the entry by its address, not by its contents, so two entries with equal offset and size
// stay apart. The argument must be the very entry in the header that the loader recorded; a copy
// would find nothing. An empty string means that the block was not refused.
std::string Refusal(const TMemberData& d, const TBlockEntry& e) {
  for (const TRefusedBlock& r : d.RefusedBlocks) {
    if (r.Entry != &e) continue;
    // The excess over the limit that applied: 70000 bytes against a limit of 65536 are 4464 too
    // many.
    const std::string over = N(r.Size - r.Limit);
    switch (r.Why) {
      case TRefusedBlock::BlockLimit:
        return N(r.Size) + " bytes, over the " + N(r.Limit) + "-byte limit of a block by " + over;
      case TRefusedBlock::PictureLimit:
        return N(r.Size) + " pixels, over the " + N(r.Limit) + "-pixel limit of a picture by " +
               over;
      case TRefusedBlock::PairBudget:
        return N(r.Size) + " bytes, over what is left of the pair's " + N(kPairBudget) +
               "-byte budget by " + over;
    }
  }
  return {};
}

// Drops the top bit of the size, so a stored 0x80000064 counts as 100 bytes, and adds in 64 bits,
// so that a large offset cannot wrap round to a small end that would seem to lie inside the file.
uint64_t BlockEnd(const TBlockEntry& e) {
  const uint32_t size = uint32_t(e.Size);
  return uint64_t(e.Offset) + (size & 0x7FFFFFFFu);
}

// The count is widened before the multiplication, so that the product cannot overflow 32 bits
// either.
uint64_t KeyframesEnd(const TActionEntry& e) {
  return uint64_t(e.KeyframeOffset) + uint64_t(e.KeyframeCount) * kKeyframeSize;
}

}  // namespace pmd
