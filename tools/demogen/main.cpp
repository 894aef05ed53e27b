// demogen: makes a demo pair from its description. Draws both members'
// cells and backdrops, synthesises every sound, and writes them with a
// pmdtool manifest into a folder; `pmdtool pack` then makes the member file.
//
//   demogen PAIR.pair OUTDIR [--sheets]
//
// With --sheets it also writes one picture per action showing its
// keyframes as the game composes them, for looking the pair over.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Actions.h"
#include "Cells.h"
#include "Scenery.h"
#include "ToolMain.h"
#include "data/MemberFileWriter.h"
#include "data/Wave.h"
#include "platform/ShiftJis.h"
#include "platform/Text.h"

namespace {

namespace fs = std::filesystem;
using namespace demogen;

constexpr int kBalloonTextWidth = 286;  // the balloon's text rectangle
constexpr int kPaletteLimit = 128;      // what a palette display takes from a member file

// The name of a file the manifest lists, from a printf pattern.
std::string FileName(const char* pattern, int a, int b = 0) {
  // Names are cut at 47 characters, so patterns must stay short. A pattern with a single %d
  // ignores b, as snprintf skips surplus arguments.
  char name[48];
  std::snprintf(name, sizeof name, pattern, a, b);
  return name;
}

// Closes before testing the stream, so that a failed open, a short write and data that could not
// be flushed at the end all meet in the one check.
void WriteFile(const fs::path& p, const std::vector<uint8_t>& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  out.close();
  if (!out) throw std::runtime_error("cannot write " + p.string());
}

std::string ReadText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + p.string());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Throws SourceError, prefixed with the pair file and the saying's line, if the caption does not
// convert, is too long in bytes or too wide when drawn. A width of exactly 286 passes, 287 does
// not.
void CheckCaption(const PairSource& pair, const Saying& s) {
  const std::string sjis = plat::Utf8ToSjis(s.Caption);
  const std::string where = pair.File + ":" + std::to_string(s.Line) + ": ";
  // A '?' that appears only after conversion stands for a lost character. Searching single bytes
  // works because 0x3F is not a valid second byte of a Shift-JIS pair.
  if (sjis.find('?') != std::string::npos && s.Caption.find('?') == std::string::npos) {
    throw SourceError(where + "the caption has characters Shift-JIS cannot hold");
  }
  if (sjis.size() > size_t(kCaptionCapacity)) {
    throw SourceError(where + "the caption is " + std::to_string(sjis.size()) +
                      " bytes in Shift-JIS, a balloon holds 38");
  }
  const int width = plat::TextWidth(s.Caption, {16, true, plat::kBlack});
  if (width > kBalloonTextWidth) {
    throw SourceError(where + "the caption is " + std::to_string(width) +
                      " pixels wide, the balloon has room for " +
                      std::to_string(kBalloonTextWidth));
  }
}

// One action ready to write: its sound as a wave file image, and for each keyframe the time in
// milliseconds with its cells.
struct BuiltAction {
  std::vector<uint8_t> wave;
  std::vector<std::pair<uint16_t, Cells>> keys;
  std::vector<FigureState> states;
};

struct BuiltMember {
  std::unique_ptr<CellSet> cells;
  std::vector<BuiltAction> actions;
};

BuiltMember BuildMember(const PairSource& pair, int m) {
  const MemberSource& src = pair.Members[size_t(m)];
  BuiltMember out;
  // One CellSet serves all of the member's actions, so the keys of every action refer to the same
  // layer strips that Generate later writes.
  out.cells = std::make_unique<CellSet>(src.look, m, DrawScene(pair, m), ShadowColour(pair));
  for (int a = 0; a < kActionCount; ++a) {
    CheckCaption(pair, src.Says[size_t(a)]);
    ActionPlan plan = MakeAction(pair, m, a);
    BuiltAction built;
    built.wave = wave::MakeImage(Pcm8(plan.sound, plan.peak), kRate, 1, 8);
    for (const Keyframe& k : plan.timeline.Keys(plan.end)) {
      // Only the cell lookup is wrapped: its logic_error is rethrown as a runtime_error that adds
      // member, action and keyframe time, while a SourceError from the caption check passes
      // unchanged.
      try {
        built.keys.push_back({k.ms, out.cells->For(k.state)});
      } catch (const std::logic_error& e) {
        throw std::runtime_error("member " + std::to_string(m) + " action " + std::to_string(a) +
                                 " at " + std::to_string(k.ms) + " ms: " + e.what());
      }
      built.states.push_back(k.state);
    }
    out.actions.push_back(std::move(built));
  }
  return out;
}

// Builds the one table that all the pair's pictures are written with, so an index means the same
// colour in each. The set drops duplicates and sorts, which makes the table independent of picture
// order. 128 colours pass, 129 throw.
std::vector<plat::Color> SharedColourTable(const std::vector<const plat::Bitmap*>& pictures) {
  std::set<plat::Color> used;
  for (const plat::Bitmap* p : pictures) used.insert(p->Pixels().begin(), p->Pixels().end());
  if (used.size() > size_t(kPaletteLimit)) {
    throw std::runtime_error("the pair's pictures use " + std::to_string(used.size()) +
                             " colours; a palette display shows 128");
  }
  return {used.begin(), used.end()};
}

// Every keyframe of an action at half size, side by side.
plat::Bitmap Sheet(const CellSet& cells, const BuiltAction& a) {
  // Frames are 304 pixels square, so 152 is half; the 14 rows above hold each keyframe's time.
  // Three keyframes give a sheet of 456 by 166, with the second frame at x = 152.
  const int w = 152, n = int(a.keys.size());
  plat::Bitmap sheet(w * n, w + 14);
  for (int i = 0; i < n; ++i) {
    const plat::Bitmap frame = cells.Compose(a.keys[size_t(i)].second);
    sheet.StretchBlt(i * w, 14, w, w, frame, 0, 0, 304, 304);
    sheet.DrawText(i * w + 2, 0, std::to_string(a.keys[size_t(i)].first), {12, false, 0});
  }
  return sheet;
}

// Parses, builds both members and checks the colour table before writing the first file, so an
// error in any of these leaves no new files behind. The manifest goes last, after the files it
// names.
void Generate(const fs::path& source, const fs::path& out, bool sheets) {
  const PairSource pair = ParsePairSource(ReadText(source), source.string());
  fs::create_directories(out);
  std::array<BuiltMember, 2> members{BuildMember(pair, 0), BuildMember(pair, 1)};

  std::vector<plat::Bitmap> pictures;
  std::vector<std::string> names;
  for (int m = 0; m < 2; ++m) {
    for (int i = 0; i < kLayerCount; ++i) {
      // A layer without cells gets no picture; its manifest line below shows "-" in place of a
      // file name.
      if (members[size_t(m)].cells->CellCount(i) == 0) continue;
      pictures.push_back(members[size_t(m)].cells->Strip(i));
      names.push_back(FileName("m%d_layer%d.bmp", m, i));
    }
    pictures.push_back(members[size_t(m)].cells->Backdrop());
    names.push_back(FileName("m%d_backdrop.bmp", m));
  }
  // Pointers are taken only once pictures has stopped growing, since a push_back could move the
  // bitmaps and leave them dangling.
  std::vector<const plat::Bitmap*> all;
  for (const auto& p : pictures) all.push_back(&p);
  const std::vector<plat::Color> table = SharedColourTable(all);
  for (size_t i = 0; i < pictures.size(); ++i) WriteFile(out / names[i], pictures[i].ToBmp8(table));

  std::ostringstream manifest;
  manifest << "# " << source.filename().string() << ", made by demogen\npmd 4\n";
  for (int k = 0; k < kSharedSoundCount; ++k) {
    const std::string name = FileName("shared%d.wav", k);
    WriteFile(out / name, wave::MakeImage(Pcm8(SharedSound(pair, k), SharedPeak(k)), kRate, 1, 8));
    manifest << "shared " << k << " " << name << "\n";
  }
  for (int m = 0; m < 2; ++m) {
    const BuiltMember& bm = members[size_t(m)];
    manifest << "\nmember " << m << "\n";
    for (int i = 0; i < kLayerCount; ++i) {
      const plat::Rect r = CellSet::LayerRect(i, m);
      manifest << "layer " << i << " " << r.Left << " " << r.Top << " " << r.Width() << " "
               << r.Height() << " "
               << (bm.cells->CellCount(i) ? FileName("m%d_layer%d.bmp", m, i) : "-") << "\n";
    }
    manifest << "backdrop " << FileName("m%d_backdrop.bmp", m) << "\n";
    for (int a = 0; a < kActionCount; ++a) {
      const BuiltAction& act = bm.actions[size_t(a)];
      const std::string sound = FileName("m%d_a%02d.wav", m, a);
      WriteFile(out / sound, act.wave);
      manifest << "action " << a << " " << sound << " "
               << pair.Members[size_t(m)].Says[size_t(a)].Caption << "\n";
      for (const auto& [ms, cells] : act.keys) {
        manifest << "key " << ms;
        // int8_t is a character type to the stream; without the cast the cell number would print
        // as a raw byte.
        for (int8_t c : cells) manifest << " " << int(c);
        manifest << "\n";
      }
      // Sheets are written without the shared table, so their colours do not count towards its
      // limit, and the manifest does not list them.
      if (sheets) {
        WriteFile(out / FileName("sheet_m%d_a%02d.bmp", m, a), Sheet(*bm.cells, act).ToBmp());
      }
    }
  }
  const std::string text = manifest.str();
  WriteFile(out / "manifest.txt", std::vector<uint8_t>(text.begin(), text.end()));
}

}  // namespace

int main(int argc, char** argv) {
  return RunTool("demogen", [&] {
    const std::vector<std::string> args(argv + 1, argv + argc);
    const bool sheets = args.size() == 3 && args[2] == "--sheets";
    if (args.size() != 2 && !sheets) {
      std::fprintf(stderr, "usage: demogen PAIR.pair OUTDIR [--sheets]\n");
      return 2;
    }
    Generate(args[0], args[1], sheets);
    return 0;
  });
}
