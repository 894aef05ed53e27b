// pmdtool as its users run it: pack, info and unpack through the built
// program.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <map>
#include <random>

#include "LoaderHarness.h"
#include "data/ByteOrder.h"
#include "data/MemberFile.h"
#include "data/Wave.h"
#include "platform/ShiftJis.h"
#include "support/ChildProcess.h"
#include "support/Fixtures.h"
#include "support/ToolRun.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using fixtures::ExpectOneForm;
using fixtures::Pmdtool;
using fixtures::ReadText;
using fixtures::ToolRun;

// Everything a game reads of a loaded pair must be equal.
void ExpectSameData(const TMemberData& a, const TMemberData& b) {
  // ASSERT macros return only from this helper, not from the test that called it, so after a
  // mismatch the caller carries on and the test still counts as failed. The index k or m/k in the
  // messages tells which sound or action differed.
  for (int k = 0; k < 4; ++k) EXPECT_EQ(a.SharedSounds[k].Data, b.SharedSounds[k].Data) << k;
  for (int m = 0; m < 2; ++m) {
    const TMember& ma = a.Members[m];
    const TMember& mb = b.Members[m];
    for (int i = 0; i < 4; ++i) {
      const TLayer& la = ma.Layers[i];
      const TLayer& lb = mb.Layers[i];
      EXPECT_EQ((std::array{la.X, la.Y, la.Width, la.Height}),
                (std::array{lb.X, lb.Y, lb.Width, lb.Height}));
      // Both sides must agree on whether the strip is there before either is dereferenced. Two
      // missing strips count as equal and skip the comparison below.
      ASSERT_EQ(bool(la.Strip), bool(lb.Strip));
      if (la.Strip) {
        // The pictures themselves are compared, not the pointers, which differ because each side
        // loaded its own copy.
        EXPECT_EQ(*la.Strip, *lb.Strip);
      }
    }
    ASSERT_EQ(bool(ma.Backdrop), bool(mb.Backdrop));
    if (ma.Backdrop) {
      EXPECT_EQ(*ma.Backdrop, *mb.Backdrop);
    }
    for (int k = 0; k < 18; ++k) {
      const TAction& x = ma.Actions[k];
      const TAction& y = mb.Actions[k];
      EXPECT_EQ(x.Sound.Data, y.Sound.Data) << m << "/" << k;
      EXPECT_EQ(x.Caption, y.Caption) << m << "/" << k;
      // The loop below runs to x's size and indexes both lists, so a shorter list in y must stop
      // the comparison here.
      ASSERT_EQ(x.KeyframeCount(), y.KeyframeCount()) << m << "/" << k;
      for (size_t i = 0; i < x.Keyframes.size(); ++i) {
        EXPECT_EQ(x.Keyframes[i].Time, y.Keyframes[i].Time);
        EXPECT_EQ(x.Keyframes[i].Cells, y.Keyframes[i].Cells);
      }
    }
  }
  // This says something only when both sides were loaded with a palette device; without one the
  // count stays 0 for any file.
  EXPECT_EQ(a.PaletteCount, b.PaletteCount);
}

// Member data, every block loaded and the pair action built.
struct Loaded {
  // The palette device is switched on so that loading fills PaletteCount, which ExpectSameData
  // compares.
  explicit Loaded(const std::string& name) : t(name, /*paletteDevice=*/true) {}
  // Selects the file by name, then does the light load followed by the full one; both return
  // something that tests true on failure. The reference belongs to t, so it must not outlive this
  // object. The checks are EXPECTs because ASSERT returns void and cannot stand in a function that
  // returns a value.
  TMemberData& Load(const std::string& file) {
    TMemberData& d = t.Open();
    const auto at = std::find(d.MemberFiles.begin(), d.MemberFiles.end(), file);
    EXPECT_NE(at, d.MemberFiles.end()) << file;
    // GetMemberFilePath follows this index, so it has to be set before the two loads.
    d.MemberFileIndex = int32_t(at - d.MemberFiles.begin());
    EXPECT_FALSE(d.LightLoad(d.GetMemberFilePath()));
    EXPECT_FALSE(d.FullLoad(d.GetMemberFilePath()));
    return d;
  }
  LoaderHarness t;
};

// The recipe is written to one harness's folder, unpacked there and packed into the other's. Two
// harnesses are needed because the original and the repacked data must both be loaded at the
// moment they are compared.
TEST(Pmdtool, UnpackThenPackLoadsToTheSameData) {
  auto recipe = fixtures::ValidPair();
  // Some variety: a packed sound, a missing strip, a caption with spaces,
  // a sound at a rate pack would not choose by itself.
  recipe.Members[0].Actions[4].PackSound = true;
  recipe.Members[1].Layers[3].Strip.clear();
  // The blanks at both ends come back only if unpack writes the caption in a form in which pack
  // does not trim them.
  recipe.Members[1].Actions[9].CaptionUtf8 = " まえ と うしろ ";
  recipe.Members[0].Actions[12].Sound.clear();
  // 1000 samples at 11025 Hz. Left to itself pack would bring them to 22050 Hz and store about
  // 2000 samples, so the data would no longer match.
  recipe.Members[0].Actions[13].Sound = fixtures::FlatWave(1000, 90, 11025);
  recipe.SharedSounds[2].clear();
  Loaded original("pmdorig"), repacked("pmdrepack");
  original.t.Write("A.PMD", recipe);
  const fs::path dir = original.t.folder / "unpacked";
  const ToolRun unpack =
      Pmdtool(original.t.folder, {"unpack", original.t.Path("A.PMD"), dir.string()});
  ASSERT_EQ(unpack.status, 0) << unpack.err;
  EXPECT_EQ(unpack.err, "");
  EXPECT_TRUE(fs::exists(dir / "m0_layer1.bmp"));
  EXPECT_TRUE(fs::exists(dir / "m1_action07.wav"));
  EXPECT_TRUE(fs::exists(dir / "shared3.wav"));
  // Shared sound 2 was cleared in the recipe, and an absent sound gets no file, while its
  // neighbour 3 does.
  EXPECT_FALSE(fs::exists(dir / "shared2.wav"));
  // The rate option is what makes pack keep the 11025 Hz of this sound.
  EXPECT_NE(ReadText(dir / "manifest.txt").find("m0_action13.wav rate=11025"), std::string::npos);
  const ToolRun pack = Pmdtool(original.t.folder,
                               {"pack", (dir / "manifest.txt").string(), repacked.t.Path("B.PMD")});
  ASSERT_EQ(pack.status, 0) << pack.err;
  // Success does not mean silence: the pair lacks the sounds of member 0 action 12 and shared 2,
  // and pack may speak of them. That is why stderr is not required to be empty here, as it was for
  // unpack.
  ExpectOneForm(pack.err);
  ExpectSameData(original.Load("A.PMD"), repacked.Load("B.PMD"));
  // Comparing the two loads would also pass if both had lost the blanks in the same way, so the
  // caption is held against the recipe's own text as well.
  EXPECT_EQ(repacked.t.data->Members[1].Actions[9].Caption, plat::Utf8ToSjis(" まえ と うしろ "));
}

// The demo pairs the build made: every one unpacks and packs back to the
// same data, and passes every check.
TEST(Pmdtool, DemoPairsRoundTripAndPassEveryCheck) {
  // Counted so that a build folder without any .PMD file fails at the end instead of passing with
  // nothing tested.
  int seen = 0;
  for (const auto& entry : fs::directory_iterator(PELMORA_BIN_DIR)) {
    if (entry.path().extension() != ".PMD") continue;
    ++seen;
    const std::string name = entry.path().filename().string();
    Loaded original("demo"), repacked("demorepack");
    fs::copy_file(entry.path(), original.t.folder / name);
    const fs::path dir = original.t.folder / "unpacked";
    const ToolRun check = Pmdtool(original.t.folder, {"check", original.t.Path(name)});
    EXPECT_EQ(check.status, 0) << name << "\n" << check.err;
    const ToolRun unpack =
        Pmdtool(original.t.folder, {"unpack", original.t.Path(name), dir.string()});
    // An ASSERT in the loop ends the whole test, so demo pairs that come later in the directory
    // are not looked at after a failure here.
    ASSERT_EQ(unpack.status, 0) << unpack.err;
    const ToolRun pack = Pmdtool(original.t.folder,
                                 {"pack", (dir / "manifest.txt").string(), repacked.t.Path(name)});
    ASSERT_EQ(pack.status, 0) << pack.err;
    // Stricter than the round trip above: a pair that passes every check gives pack no finding to
    // report, and what unpack wrote needs no conversion that would earn a note.
    EXPECT_EQ(pack.err, "") << name;
    ExpectSameData(original.Load(name), repacked.Load(name));
  }
  EXPECT_GE(seen, 2);
}

// RIFF pieces as common tools write them: chunks padded to even sizes,
// other chunks among them.
Bytes Chunk(const char* id, const Bytes& body) {
  // Four bytes of id, the body's length in little-endian order, then the body. The id must have at
  // least four characters, hence the blank in "fmt ".
  Bytes c(id, id + 4);
  c.resize(8);
  // The length leaves out the pad byte: a body of 1001 bytes says 1001 here, and the chunk takes 8
  // + 1001 + 1 = 1010 bytes.
  le::PutU32(c, 4, uint32_t(body.size()));
  c.insert(c.end(), body.begin(), body.end());
  if (body.size() % 2 == 1) c.push_back(0);  // the pad byte
  return c;
}
Bytes FormatChunk(uint16_t channels, uint32_t rate, uint16_t bits) {
  // The 16-byte format body for PCM, whose format tag is 1. Two of its fields are derived: for 2
  // channels of 16 bits at 44100 Hz the byte rate is 176400 and one frame is 4 bytes.
  Bytes f(16);
  le::PutU16(f, 0, 1);
  le::PutU16(f, 2, channels);
  le::PutU32(f, 4, rate);
  le::PutU32(f, 8, rate * channels * bits / 8);
  le::PutU16(f, 12, uint16_t(channels * bits / 8));
  le::PutU16(f, 14, bits);
  return Chunk("fmt ", f);
}
Bytes Riff(const std::vector<Bytes>& chunks) {
  // Chunks are laid down in the order given, so a caller can put a foreign chunk before or after
  // the samples.
  Bytes r = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
  for (const Bytes& c : chunks) r.insert(r.end(), c.begin(), c.end());
  // Written last, when the total is known. The field counts what follows it, so the 8 bytes of the
  // id and the field itself are taken off.
  le::PutU32(r, 4, uint32_t(r.size() - 8));
  return r;
}
Bytes Samples16(size_t count, int16_t value) {
  // Low byte first: -0x2000 is 0xE000 and becomes 0x00, 0xE0. The count is of single values, not
  // frames, so a stereo sound of 441 frames needs 2 * 441.
  Bytes b;
  for (size_t i = 0; i < count; ++i) b.insert(b.end(), {uint8_t(value), uint8_t(value >> 8)});
  return b;
}
// A chunk that carries no sound, 24 bytes with its head. A file that holds it is valid but is not
// in the plain layout, which is what the callers want of it.
const Bytes kList =
    Chunk("LIST", {'I', 'N', 'F', 'O', 'I', 'S', 'F', 'T', 4, 0, 0, 0, 's', 'o', 'x', 0});

// An RLE8 BMP as ImageMagick writes a palette picture: 4 x 2, top row
// 1 1 1 1, bottom row 2 2 3 3, four colours declared.
Bytes Rle8Bmp() {
  // Four entries stored as blue, green, red and a reserved byte: black, white, red and green.
  // Entry 2 is the red one that a later test looks up in the loaded palette.
  const Bytes table = {0, 0, 0, 0, 255, 255, 255, 0, 0, 0, 255, 0, 128, 0, 0, 0};
  // Pairs of run length and colour index, bottom row first: two of 2, two of 3, then 0 0 ends the
  // row; four of 1, then 0 1 ends the picture.
  const Bytes stream = {2, 2, 2, 3, 0, 0, 4, 1, 0, 1};
  Bytes b(54, 0);
  b[0] = 'B';
  b[1] = 'M';
  // The pixel data begins after the 54 header bytes and the 16-byte table, at 70.
  le::PutU32(b, 10, 54 + uint32_t(table.size()));
  le::PutU32(b, 14, 40);
  le::PutU32(b, 18, 4);
  le::PutU32(b, 22, 2);
  le::PutU16(b, 26, 1);
  le::PutU16(b, 28, 8);
  // Compression 1 is RLE8; together with the 8 bits per pixel above it makes the reader decode
  // runs instead of taking the stream as raw rows.
  le::PutU32(b, 30, 1);
  // The count of colours used. At 0 an 8-bit picture would be taken to have a full table of 256
  // entries, and the stream would be read as part of it.
  le::PutU32(b, 46, 4);
  b.insert(b.end(), table.begin(), table.end());
  b.insert(b.end(), stream.begin(), stream.end());
  // The file size is known only now: 54 + 16 + 10 = 80 bytes.
  le::PutU32(b, 2, uint32_t(b.size()));
  return b;
}

// Gives each test a fresh folder with a few pictures and sounds to name in a manifest. Pack writes
// the manifest and runs the tool on it, and Load then reads the resulting OUT.PMD as the game
// would. Load makes sense only after a Pack that succeeded.
class PackManifest : public testing::Test {
 protected:
  PackManifest() : t_("pmdpack", true) {
    // 304 x 304 is the size of the view, so the backdrop itself gives no cause for a finding.
    fixtures::WriteFile(t_.folder / "flat.bmp", fixtures::Bmp8(304, 304, {plat::kWhite}, 0));
    // Wide enough for two cells of 16 x 16, the cell size most manifests below give it.
    fixtures::WriteFile(t_.folder / "strip.bmp", fixtures::Bmp8(32, 16, {plat::kBlack}, 0));
    // A fixed seed gives the same bytes on each run, and noise does not shrink when packed,
    // whereas flat.wav does. The tests need one sound of each kind.
    std::mt19937 g(5);
    Bytes noise(2000);
    for (auto& v : noise) v = uint8_t(g());
    fixtures::WriteFile(t_.folder / "noise.wav", fixtures::Wave(noise));
    fixtures::WriteFile(t_.folder / "flat.wav", fixtures::FlatWave(3000, 128));
  }

  ToolRun Pack(const std::string& manifest) {
    // The stream is a temporary, so it is closed at the end of this statement and the text is on
    // disk before the tool starts. A further call replaces the manifest.
    std::ofstream(t_.folder / "pair.txt") << manifest;
    const ToolRun r =
        Pmdtool(t_.folder, {"pack", (t_.folder / "pair.txt").string(), t_.Path("OUT.PMD")});
    ExpectOneForm(r.err);
    return r;
  }
  // Sets no MemberFileIndex, unlike Loaded::Load, because OUT.PMD is the only member file these
  // tests put into the folder.
  TMemberData& Load() {
    TMemberData& d = t_.Open();
    EXPECT_FALSE(d.LightLoad(d.GetMemberFilePath()));
    EXPECT_FALSE(d.FullLoad(d.GetMemberFilePath()));
    return d;
  }
  // The path in the form in which the tool was given it, which is also how its messages begin; the
  // tests append ":LINE:" to it.
  std::string Manifest() const { return (t_.folder / "pair.txt").string(); }

  LoaderHarness t_;
};

TEST_F(PackManifest, WritesWhatTheManifestSays) {
  const ToolRun r = Pack(
      "# a pair\n"
      "pmd 4\n"
      "shared 0 flat.wav   # the backing\n"
      "shared 1 noise.wav\n"
      "member 1\n"
      "layer 2 -5 7 16 16 strip.bmp\n"
      "backdrop flat.bmp\n"
      "action 0 noise.wav こんにちは #1\n"
      "key 0 1 2 -1 -128\n"
      "key 65535 2 0 0 127\r\n"
      "action 17 - \n");
  ASSERT_EQ(r.status, 0) << r.err;
  TMemberData& d = Load();
  const TMemberFileHeader& h = d.FileHeader;
  // Packed only where that is smaller.
  EXPECT_LT(h.SharedSoundEntries[0].Size, 0);
  // A positive size means stored as it is: 44 bytes of header and the 2000 bytes of noise. Packed
  // blocks have a negative size, as the entries beside it do.
  EXPECT_EQ(h.SharedSoundEntries[1].Size, 2044);
  EXPECT_LT(h.MemberHeaders[1].BackdropEntry.Size, 0);
  EXPECT_EQ(d.SharedSounds[0].Data, fixtures::FlatWave(3000, 128));
  const TMember& m = d.Members[1];
  EXPECT_EQ(m.Layers[2].X, -5);
  EXPECT_EQ(m.Layers[2].Strip->Width(), 32);
  EXPECT_FALSE(m.Layers[0].Strip);
  EXPECT_EQ(m.Backdrop->Width(), 304);
  // After a caption has begun, "#" belongs to it; after the file name of the "shared 0" line it
  // started a comment.
  EXPECT_EQ(m.Actions[0].Caption, plat::Utf8ToSjis("こんにちは #1"));
  ASSERT_EQ(m.Actions[0].KeyframeCount(), 2);
  EXPECT_EQ(m.Actions[0].Keyframes[1].Time, 65535);
  EXPECT_EQ(m.Actions[0].Keyframes[0].Cells, (std::array<int8_t, 4>{1, 2, -1, -128}));
  EXPECT_EQ(m.Actions[17].Caption, "");
  // A member the manifest does not mention is still in the file, with its sounds absent.
  EXPECT_TRUE(d.Members[0].Actions[0].Sound.Absent());
  // What the game would make of it is said at the manifest's lines.
  EXPECT_NE(r.err.find(Manifest() + ":10: member 1 action 0 key 2 comes at 65535 ms, after the "
                                    "sound's end at 90 ms"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find(Manifest() + ":11: member 1 action 17 (closing bow, the last step of a "
                                    "game) has no sound: the game skips"),
            std::string::npos)
      << r.err;
  // Member 0 has no line in the manifest, so the message about it names the file without a line
  // number.
  EXPECT_NE(r.err.find(Manifest() + ": member 0 action 5 "), std::string::npos) << r.err;
}

// The author may write another version (to test a reader, say); pack does,
// and says at the line that the game will not read it.
TEST_F(PackManifest, AVersionTheGameWillNotReadIsSaidAtItsLine) {
  const ToolRun r = Pack("# old\npmd 3\n");
  EXPECT_EQ(r.status, 0) << r.err;
  // The whole of stderr is compared, so the version is the only thing said, although this pair has
  // no sounds at all and a version 4 pair would be told so.
  EXPECT_EQ(r.err, Manifest() +
                       ":2: version 3, but the game reads only version 4; make it again with "
                       "\"pmd 4\" in the manifest\n");
  EXPECT_TRUE(fs::exists(t_.folder / "OUT.PMD"));
}

TEST_F(PackManifest, QuotedNamesRatesAndCaptions) {
  fixtures::WriteFile(t_.folder / "my strip.bmp", fixtures::Bmp8(32, 16, {plat::kBlack}, 0));
  fixtures::WriteFile(t_.folder / "a \"b\".wav", fixtures::FlatWave(2205, 100, 22050));
  // The fifth line of the manifest reads "a \"b\".wav", where the backslashes keep the inner
  // quotes in the name. Its caption contains "rate=" inside quotes and must stay a caption, while
  // the same word unquoted on the next line is an option.
  const ToolRun r = Pack(
      "rate 11025\n"
      "shared 0 flat.wav rate=44100\n"
      "member 0\n"
      "layer 0 0 0 16 16 \"my strip.bmp\"   # two cells\n"
      "action 1 \"a \\\"b\\\".wav\" \" rate=にこ \"\n"
      "action 2 \"a \\\"b\\\".wav\" rate=22050 ふつう\n");
  ASSERT_EQ(r.status, 0) << r.err;
  TMemberData& d = Load();
  EXPECT_EQ(d.Members[0].Layers[0].Strip->Width(), 32);
  // The option on the line wins over the file-wide rate of 11025.
  EXPECT_EQ(wave::View(d.SharedSounds[0].Data).SampleRate(), 44100u);
  const TAction& a1 = d.Members[0].Actions[1];
  EXPECT_EQ(wave::View(a1.Sound.Data).SampleRate(), 11025u);  // the file-wide rate
  // Half the rate leaves half of the 2205 samples, 1102.5; the margin leaves room for how the
  // conversion treats the ends.
  EXPECT_NEAR(double(wave::View(a1.Sound.Data).DataSize()), 1102.0, 4.0);
  EXPECT_EQ(a1.Caption, plat::Utf8ToSjis(" rate=にこ "));
  const TAction& a2 = d.Members[0].Actions[2];
  // The option asks for the rate the file already has, so nothing is converted and the bytes match
  // exactly.
  EXPECT_EQ(a2.Sound.Data, fixtures::FlatWave(2205, 100, 22050));  // kept as it is
  EXPECT_EQ(a2.Caption, plat::Utf8ToSjis("ふつう"));
  // The message shows the name with its quotes but without the manifest's backslashes.
  EXPECT_NE(r.err.find(Manifest() + ":5: note: \"a \"b\".wav\": 8-bit mono 22050 Hz stored as "
                                    "8-bit mono 11025 Hz"),
            std::string::npos)
      << r.err;
}

TEST_F(PackManifest, SoundsOfCommonToolsAreStoredAsEightBitMono) {
  struct Case {
    const char* name;
    Bytes file;
    std::string rate;  // the manifest's option
    uint32_t storedRate;
    size_t storedCount;
    int value;  // of the middle sample; -1: the samples as written
    const char* note;
  };
  // The odd length forces a pad byte after the data. Steps of 7 make neighbouring samples differ,
  // so a lost, added or shifted byte shows in the comparison.
  Bytes odd(1001);
  for (size_t i = 0; i < odd.size(); ++i) odd[i] = uint8_t(i * 7);
  // Without an option 22050 and 44100 Hz are kept and 11025 Hz is raised to 22050. 16-bit values
  // become 8-bit ones around 128: 0x2000 is 8192, 8192 / 256 = 32, giving 160, and -0x2000 gives
  // 96. Counts follow the duration: 4800 samples at 48000 Hz last 100 ms, which is 4410 at 44100
  // Hz.
  const Case cases[] = {
      {"sox.wav", Riff({FormatChunk(1, 22050, 8), Chunk("data", odd), kList}), "", 22050, 1001, -1,
       "8-bit mono 22050 Hz with other chunks or a pad byte, stored in the plain layout"},
      {"stereo16.wav",
       Riff({kList, FormatChunk(2, 44100, 16), Chunk("data", Samples16(2 * 441, 0x2000))}), "",
       44100, 441, 160, "16-bit stereo 44100 Hz stored as 8-bit mono 44100 Hz"},
      {"low.wav", fixtures::FlatWave(1000, 100, 11025), "", 22050, 2000, 100,
       "8-bit mono 11025 Hz stored as 8-bit mono 22050 Hz"},
      {"dat.wav", Riff({FormatChunk(1, 48000, 16), Chunk("data", Samples16(4800, -0x2000))}),
       " rate=44100", 44100, 4410, 96, "16-bit mono 48000 Hz stored as 8-bit mono 44100 Hz"},
  };
  for (const Case& c : cases) {
    fixtures::WriteFile(t_.folder / c.name, c.file);
    // The action stands on the second line, hence the ":2:" below. The rate text brings its own
    // leading blank.
    const ToolRun r = Pack(std::string("member 0\naction 3 ") + c.name + c.rate + "\n");
    ASSERT_EQ(r.status, 0) << c.name << "\n" << r.err;
    EXPECT_NE(r.err.find(Manifest() + ":2: note: \"" + c.name + "\": " + c.note), std::string::npos)
        << c.name << "\n"
        << r.err;
    TMemberData& d = Load();
    const Bytes& stored = d.Members[0].Actions[3].Sound.Data;
    const wave::View w(stored);
    EXPECT_TRUE(w.IsCanonical() && w.Is8BitMono()) << c.name;
    EXPECT_EQ(w.SampleRate(), c.storedRate) << c.name;
    // Two percent and two samples of leeway for a rate conversion, so 441 may be off by about 10.
    // The case that must be exact is settled by the comparison below.
    EXPECT_NEAR(double(w.Samples().size()), double(c.storedCount), double(c.storedCount) / 50 + 2)
        << c.name;
    if (c.value < 0) {
      // With both ends of both ranges given, std::equal compares the lengths too, so a pad byte
      // stored as a sample would fail here.
      EXPECT_TRUE(std::equal(odd.begin(), odd.end(), w.Samples().begin(), w.Samples().end()));
    } else {
      // A sample from the middle, away from the ends, where a rate conversion may distort a
      // constant signal.
      EXPECT_NEAR(w.Samples()[w.Samples().size() / 2], c.value, 2) << c.name;
    }
  }
}

// The 4 x 2 picture serves as a strip of two cells of 2 x 2. The test looks at the result twice:
// as the loaded picture, and as the bytes in the file, because a loaded strip no longer tells how
// it was stored.
TEST_F(PackManifest, RunLengthPicturesAreStoredUncompressedWithTheirTable) {
  fixtures::WriteFile(t_.folder / "magick.bmp", Rle8Bmp());
  const ToolRun r = Pack("member 0\nlayer 0 0 0 2 2 magick.bmp\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find(Manifest() + ":2: note: \"magick.bmp\": RLE8 BMP stored as an uncompressed "
                                    "8-bit BMP"),
            std::string::npos)
      << r.err;
  TMemberData& d = Load();
  // Decoding the RLE file directly gives the picture that the stored one must equal.
  const auto original = plat::Bitmap::FromBmp(Rle8Bmp());
  ASSERT_TRUE(original);
  ASSERT_TRUE(d.Members[0].Layers[0].Strip);
  EXPECT_EQ(*d.Members[0].Layers[0].Strip, *original);
  EXPECT_EQ(d.PaletteCount, 4);  // the table and its count survive
  EXPECT_EQ(d.PaletteColors[2].Red, 255);
  // As stored: a 40-byte header and no compression.
  const auto file = plat::RegularFile::Open(t_.Path("OUT.PMD"));
  TDataBlock stored;
  ReadStoredBlock(*file, d.FileHeader.MemberHeaders[0].StripEntries[0], stored);
  // Offsets in a BMP file: 14 holds the size of the information header, 30 the compression and 28
  // the bits per pixel.
  EXPECT_EQ(le::U32(stored.Data, 14), 40u);
  EXPECT_EQ(le::U32(stored.Data, 30), 0u);
  EXPECT_EQ(le::U16(stored.Data, 28), 8u);
}

TEST_F(PackManifest, RejectsMistakesWithAReasonAtTheLine) {
  struct Case {
    const char* manifest;
    std::string where;  // FILE:LINE
    const char* reason;
  };
  const std::string m = Manifest();
  // Each manifest has one mistake, and the line expected is the one it stands on. The first
  // caption is twenty characters of two bytes each, 40 bytes against a limit of 38. Equal key
  // times are refused as well as falling ones. An unquoted name ends at the blank, so "my
  // strip.bmp" leaves "strip.bmp" over.
  const Case cases[] = {
      {"member 0\naction 0 - 一二三四五六七八九十一二三四五六七八九十\n",
       m + ":2:", "the caption is 40 bytes in Shift-JIS, at most 38 fit"},
      {"member 0\naction 0 - ☃\n", m + ":2:", "characters Shift-JIS cannot hold"},
      {"member 0\naction 3 -\nkey 10 1 1 1 1\nkey 10 1 1 1 1\n",
       m + ":4:", "member 0 action 3 key 2 comes at 10 ms, not after the key before it (10 ms)"},
      {"member 0\nbackdrop missing.bmp\n",
       m + ":2:", "member 0 backdrop: \"missing.bmp\" cannot be read (No such file or directory)"},
      {"member 0\nbackdrop noise.wav\n", m + ":2:", "is neither a BMP nor a PNG file"},
      {"shared 0 strip.bmp\n", m + ":1:", "\"strip.bmp\" is not a WAVE file SDL reads"},
      {"pmd 4\nmember 0\nlayers 0 0 0 0 0 -\n", m + ":3:", "unknown statement \"layers\""},
      {"key 0 1 1 1 1\n", m + ":1:", "key before any \"member\" line"},
      {"member 0\nkey 0 1 1 1 1\n", m + ":2:", "key before any \"action\" line"},
      {"member 2\n", m + ":1:", "member 2 outside 0..1"},
      {"member 0\naction 0 -\nkey 0 1 1 1 300\n", m + ":3:", "cell 300 outside"},
      {"member 0\nlayer 0 1 2 3 x -\n", m + ":2:", "bad height \"x\""},
      {"member 0\naction 1 -\naction 1 -\n", m + ":3:", "action 1 given twice"},
      {"member 0\nlayer 0 0 0 1 1 my strip.bmp\n", m + ":2:", "unexpected \"strip.bmp\""},
      {"member 0\nbackdrop \"flat.bmp\n", m + ":2:", "opens a quote that the line does not close"},
      {"rate 100\n", m + ":1:", "rate 100 outside 4000..96000"},
      {"member 0\naction 1 flat.wav rate=fast\n", m + ":2:", "bad rate \"fast\""},
  };
  for (const Case& c : cases) {
    const ToolRun r = Pack(c.manifest);
    EXPECT_NE(r.status, 0) << c.manifest;
    // rfind with position 0 asks whether the text begins with the place, so no other message may
    // come before it.
    EXPECT_EQ(r.err.rfind(c.where + " ", 0), 0u) << c.manifest << "\n" << r.err;
    EXPECT_NE(r.err.find(c.reason), std::string::npos) << c.manifest << "\n" << r.err;
    // No case here packs successfully, and the folder is new for this test, so any OUT.PMD would
    // have been written by the rejected manifest.
    EXPECT_FALSE(fs::exists(t_.folder / "OUT.PMD")) << c.manifest;
  }
  const ToolRun none =
      Pmdtool(t_.folder, {"pack", (t_.folder / "none.txt").string(), t_.Path("OUT.PMD")});
  EXPECT_EQ(none.status, 1);
  // There is no line to point at when the manifest itself cannot be read, so the message has the
  // path alone.
  EXPECT_EQ(none.err.rfind((t_.folder / "none.txt").string() + ": cannot be read", 0), 0u)
      << none.err;
}

TEST(Pmdtool, InfoAcceptsAValidPair) {
  LoaderHarness t("pmdinfo");
  t.Write("A.PMD", fixtures::ValidPair());
  const ToolRun r = Pmdtool(t.folder, {"info", t.Path("A.PMD")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("8-bit mono 22050 Hz PCM, 100 ms"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("3 keyframes at 0 40 80 ms; caption \"みぎ17\""), std::string::npos);
  EXPECT_NE(r.out.find("shared 3 (game over): 8-bit mono 22050 Hz PCM, 300 ms"), std::string::npos);
  EXPECT_NE(r.out.find("backdrop: 304x304"), std::string::npos);
  EXPECT_NE(r.out.find("accepted"), std::string::npos);
  // A sound lasts as long as the samples its block holds, whatever its
  // header claims.
  auto claiming = fixtures::ValidPair();
  Bytes w = fixtures::FlatWave(2205);
  // Offset 40 is the length of the samples in a plain 44-byte header. It now claims 1048576 bytes,
  // but the block holds 2205, and info has to report the 100 ms of those.
  le::PutU32(w, 40, 1 << 20);
  claiming.Members[0].Actions[3].Sound = w;
  t.Write("B.PMD", fixtures::MemberFileBytes(claiming));
  const ToolRun b = Pmdtool(t.folder, {"info", t.Path("B.PMD")});
  EXPECT_NE(b.out.find("action 3 (second introduction in level 2): 8-bit mono 22050 Hz PCM, 100 "
                       "ms, data size beyond the image"),
            std::string::npos)
      << b.out;
  const ToolRun check = Pmdtool(t.folder, {"check", t.Path("A.PMD")});
  EXPECT_EQ(check.status, 0) << check.err;
  EXPECT_EQ(check.err, "");
}

// Entries that share one stored block: the budget takes the first four and
// leaves out the rest, and info says so of those alone.
TEST(Pmdtool, InfoNamesOnlyTheEntriesTheBudgetLeftOut) {
  LoaderHarness t("pmdshared");
  t.Write("A.PMD",
          fixtures::PatchHeader(
              fixtures::MemberFileBytes(fixtures::ValidPair()), [](TMemberFileHeader& h) {
                // Each entry is 7 MiB, under the 8388608-byte limit of a single block, so none is
                // left out for its own size. The four that are taken make 28 MiB, and a fifth
                // would bring the sum to 35.
                for (int a = 1; a < kActionCount; ++a) {
                  h.MemberHeaders[0].ActionEntries[a].SoundEntry = {0x40000000, int32_t(7 << 20)};
                }
              }));
  const ToolRun r = Pmdtool(t.folder, {"info", t.Path("A.PMD")});
  ASSERT_EQ(r.status, 0) << r.err;
  // Cut before the second member, whose actions have the same numbers and were not changed.
  const std::string member0 = r.out.substr(0, r.out.find("member 1"));
  for (int a = 1; a < kActionCount; ++a) {
    // The " (" after the number keeps action 1 from matching the lines of actions 10 to 17.
    const size_t at = member0.find("  action " + std::to_string(a) + " (");
    ASSERT_NE(at, std::string::npos) << a;
    const std::string line = member0.substr(at, member0.find('\n', at) - at);
    EXPECT_EQ(line.find("left out, ") != std::string::npos, a > 4) << line;
  }
}

// What the game rejects: info, check, unpack and preview all fail with
// the reason, in one line.
TEST(Pmdtool, RejectedFilesAreSaidPlainly) {
  auto keysOutOfOrder = fixtures::ValidPair();
  // The keys at 0, 40 and 80 ms now come as 40, 0, 80, which gives the "40 then 0" of the message.
  std::swap(keysOutOfOrder.Members[1].Actions[11].Keyframes[0],
            keysOutOfOrder.Members[1].Actions[11].Keyframes[1]);
  auto version3 = fixtures::ValidPair();
  version3.Version = 3;
  auto badMagic = fixtures::ValidPair();
  badMagic.Magic = "lxpm";
  // Cut just after the header: every keyframe list lies beyond the end and
  // would read as zeros, times 0 then 0.
  Bytes cut = fixtures::MemberFileBytes(fixtures::ValidPair());
  // 2162 bytes of header and 100 more make the 2262 that the message names. The header is
  // complete, so magic and version pass and the failure comes from the keyframes.
  cut.resize(kMemberFileHeaderSize + 100);
  struct Case {
    Bytes file;
    const char* reason;
  };
  const Case cases[] = {
      {fixtures::MemberFileBytes(badMagic), "not a member file"},
      {fixtures::MemberFileBytes(version3), "version 3, but the game reads only version 4; "},
      {fixtures::MemberFileBytes(keysOutOfOrder),
       "keyframe times of member 1 action 11 do not rise (40 then 0 ms)"},
      {cut, "the file ends at byte 2262, before the keyframes of member 0 action 0 (bytes "},
      {Bytes(100, 'L'), "the file ends at byte 100, inside its 2162-byte header: it is cut short"},
  };
  for (const Case& c : cases) {
    LoaderHarness t("pmdreject");
    t.Write("A.PMD", c.file);
    // The same reason must come from each command, since all four have to refuse what the game
    // refuses.
    for (std::vector<std::string> args :
         {std::vector<std::string>{"info", t.Path("A.PMD")},
          {"check", t.Path("A.PMD")},
          {"unpack", t.Path("A.PMD"), (t.folder / "out").string()},
          {"preview", t.Path("A.PMD"), (t.folder / "p.png").string()}}) {
      const ToolRun r = Pmdtool(t.folder, args);
      EXPECT_EQ(r.status, 1) << args[0];
      EXPECT_EQ(r.err.rfind(t.Path("A.PMD") + ": ", 0), 0u) << r.err;
      EXPECT_NE(r.err.find(c.reason), std::string::npos) << args[0] << ": " << r.err;
      // One line break means one message: no follow-up errors after the reason.
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
      ExpectOneForm(r.err);
    }
  }
  LoaderHarness t("pmdmissing");
  const ToolRun r = Pmdtool(t.folder, {"info", t.Path("NONE.PMD")});
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.err.find("cannot be opened (No such file or directory)"), std::string::npos) << r.err;
}

// A picture of width x height with `colours` distinct colours.
Bytes Colourful(int width, int height, int colours) {
  // The index modulo `colours` is spread over two channels, low byte in red and the rest in green,
  // so index 256 becomes red 0, green 1 and stays distinct. The picture needs at least `colours`
  // pixels to show them all, and `colours` must not be 0.
  plat::Bitmap b(width, height);
  for (int i = 0; i < width * height; ++i) {
    b.Pixels()[size_t(i)] = plat::Rgb(uint8_t(i % colours), uint8_t(i % colours / 256), 7);
  }
  return b.ToBmp();
}

// The file with one action's sound made a packed block that unpacks to
// more than a block may hold: its length and an end byte, appended.
Bytes WithHugeSound(Bytes file, int m, int a) {
  // The new block starts where the file used to end. `file` is a copy, so the caller's bytes stay
  // as they were.
  const uint32_t offset = uint32_t(file.size());
  file.insert(file.end(), {0, 0, 0, 0, 0});
  // 9000044 is the unpacked length the block announces, 611436 bytes over the limit of 8388608. No
  // such amount of data is needed in the file, as the announced length is enough for the refusal.
  le::PutU32(file, offset, 9000044);
  return fixtures::PatchHeader(file, [&](TMemberFileHeader& h) {
    // The high bit marks the block as packed, and the rest is its stored length: the four bytes of
    // the length and the end byte.
    h.MemberHeaders[m].ActionEntries[a].SoundEntry = {offset, int32_t(0x80000005u)};
  });
}

TEST(Pmdtool, CheckSaysWhatAnAuthorShouldFix) {
  struct Case {
    const char* name;
    // Changes the recipe before the file is made; `cut` changes the finished bytes, for damage a
    // recipe cannot express. A case uses one and leaves the other idle.
    std::function<void(fixtures::MemberFileRecipe&)> spoil;
    std::function<Bytes(Bytes)> cut;
    const char* finding;
    bool alone = false;  // the only finding
  };
  const auto none = [](Bytes b) { return b; };
  const Case cases[] = {
      {"cells counted from 0",
       [](auto& s) {
         // Goes through all actions of the member, because the finding depends on no key showing
         // cell 3. One key left at 3 would mean that the cells count from 1 after all.
         for (auto& a : s.Members[0].Actions) {
           for (auto& [time, cells] : a.Keyframes) --cells[0];  // 0 to 2 of 1 to 3
         }
       },
       none,
       "member 0 action 0 key 1 shows cell 0 of layer 0, which hides the layer, and no key of the "
       "member shows its last cell (3): cells count from 1; write 1"},
      {"no sound", [](auto& s) { s.Members[1].Actions[12].Sound.clear(); }, none,
       "member 1 action 12 (reaction: the player pressed right where left was due) has no sound: "
       "the game skips the action"},
      {"no backing", [](auto& s) { s.SharedSounds[0].clear(); }, none,
       "shared sound 0 (backing mixed into the pair action) has no sound: without the backing the "
       "pair action is skipped"},
      {"key after the sound",
       [](auto& s) {
         // The recipe already has keys at 0, 40 and 80 ms, so this one is key 4.
         s.Members[0].Actions[5].Keyframes.push_back({400, {1, 1, 1, 1}});
       },
       none, "member 0 action 5 key 4 comes at 400 ms, after the sound's end at 100 ms"},
      {"cell past the strip", [](auto& s) { s.Members[1].Actions[3].Keyframes[1].second[2] = 4; },
       none, "member 1 action 3 key 2 uses cell 4 of layer 2, whose strip has 3 cells"},
      {"wide caption",
       [](auto& s) {
         s.Members[0].Actions[8].CaptionUtf8 = "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW";
       },
       none,
       "member 0 action 8 (right call) has the caption "
       "\"WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW\", "},
      {"many colours", [](auto& s) { s.Members[1].Layers[0].Strip = Colourful(48, 16, 200); }, none,
       "member 1 layer 0 strip has 200 colours: on a 256-colour palette display"},
      {"backdrop size", [](auto& s) { s.Members[0].Backdrop = Colourful(200, 100, 3); }, none,
       "member 0 backdrop is 200x100, but the view is 304x304"},
      {"rates of the pair",
       [](auto& s) { s.Members[1].Actions[6].Sound = fixtures::FlatWave(4410, 128, 44100); }, none,
       "member 0 action 6 (the pair action, both members at once after each introduction) and "
       "member 1 action 6 and the backing (shared 0) have the rates 22050, 44100 and 22050 Hz: "
       "the pair action needs one rate"},
      {"pair without keys", [](auto& s) { s.Members[1].Actions[6].Keyframes.clear(); }, none,
       "member 1 action 6 (the pair action, both members at once after each introduction) has no "
       "keyframes: the pair action is skipped"},
      {"sound not 8-bit mono",
       [](auto& s) { s.Members[0].Actions[1].Sound = fixtures::Wave(Bytes(400, 0), 22050, 2, 16); },
       none,
       "member 0 action 1 (first introduction, each level) has a sound that is not 8-bit mono"},
      {"sound claiming more than it holds",
       [](auto& s) {
         Bytes w = fixtures::FlatWave(2205);
         // The header's sample length is raised far above the 2205 samples that follow, which play
         // for 100 ms at 22050 Hz.
         le::PutU32(w, 40, 1 << 20);
         s.Members[1].Actions[2].Sound = w;
       },
       none,
       "member 1 action 2 (second introduction in level 1) has a sound whose header claims "
       "1048576 bytes of samples, but it holds 2205: the game plays those it holds (100 ms) but "
       "cannot put it on the member's side or mix it into the pair action"},
      {"over the block limit", [](auto&) {}, [](Bytes b) { return WithHugeSound(b, 0, 9); },
       "member 0 action 9 (reaction: the player let a bar pass) is left out by the game: 9000044 "
       "bytes, over the 8388608-byte limit of a block by 611436"},
      {"caption length byte 40", [](auto&) {},
       [](Bytes b) {
         return fixtures::PatchHeader(
             b, [](TMemberFileHeader& h) { h.MemberHeaders[1].ActionEntries[4].Caption[0] = 40; });
       },
       "member 1 action 4 (second introduction in level 3) has a caption of 40 bytes; the game "
       "shows the first 38"},
      {"block past the end", [](auto&) {},
       [](Bytes b) {
         const size_t size = b.size();
         return fixtures::PatchHeader(b, [size](TMemberFileHeader& h) {
           // The block now starts ten bytes before the end of the file while its size stays the
           // same, so it runs past the end.
           h.MemberHeaders[0].ActionEntries[16].SoundEntry.Offset = uint32_t(size - 10);
         });
       },
       "member 0 action 16 (farewell after a game lost in level 3) lies at bytes "},
      // The game takes it, every entry past the cut reading as zero.
      {"cut inside the header", [](auto&) {},
       [](Bytes b) {
         // The beginning that remains is enough for the game to recognise the file. The entries
         // lost with the rest would each look like a missing sound, but only the cut itself may be
         // reported.
         b.resize(100);
         return b;
       },
       "the file ends at byte 100, inside its 2162-byte header: it is cut short, and the game "
       "reads the rest as zeros; make it again",
       true},
  };
  for (const Case& c : cases) {
    auto recipe = fixtures::ValidPair();
    c.spoil(recipe);
    LoaderHarness t("pmdcheck");
    // The order matters: the recipe is spoiled first, then turned into bytes, and the bytes are
    // damaged last.
    t.Write("A.PMD", c.cut(fixtures::MemberFileBytes(recipe)));
    const ToolRun r = Pmdtool(t.folder, {"check", t.Path("A.PMD")});
    // A finding makes check fail, even where the game would still load the file.
    EXPECT_EQ(r.status, 1) << c.name;
    EXPECT_NE(r.err.find(t.Path("A.PMD") + ": " + c.finding), std::string::npos) << c.name << "\n"
                                                                                 << r.err;
    if (c.alone) {
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
    ExpectOneForm(r.err);
    // info says the same and still shows the file, which the game accepts.
    const ToolRun info = Pmdtool(t.folder, {"info", t.Path("A.PMD")});
    EXPECT_EQ(info.status, 0) << c.name;
    EXPECT_EQ(info.err, r.err) << c.name;
  }
}

TEST(Pmdtool, NewWritesAStarterPairThatPacksAndPassesEveryCheck) {
  LoaderHarness t("pmdnew");
  // The blank in the folder's name also tests that paths with blanks work in both commands.
  const fs::path dir = t.folder / "my pair";
  const ToolRun made = Pmdtool(t.folder, {"new", dir.string()});
  ASSERT_EQ(made.status, 0) << made.err;
  const std::string manifest = ReadText(dir / "manifest.txt");
  for (int a = 0; a < kActionCount; ++a) {
    // The starter manifest explains each action in a comment line of its own, which the search
    // finds by its "# N: " beginning.
    EXPECT_NE(manifest.find("# " + std::to_string(a) + ": "), std::string::npos) << a;
  }
  EXPECT_NE(manifest.find("# 7: left call"), std::string::npos);
  const ToolRun pack =
      Pmdtool(t.folder, {"pack", (dir / "manifest.txt").string(), t.Path("MY.PMD")});
  ASSERT_EQ(pack.status, 0) << pack.err;
  // A starter pair that drew a note or a finding would confuse an author before any change was
  // made.
  EXPECT_EQ(pack.err, "");
  const ToolRun check = Pmdtool(t.folder, {"check", t.Path("MY.PMD")});
  EXPECT_EQ(check.status, 0) << check.err;
  TMemberData& d = t.Open();
  ASSERT_FALSE(d.LightLoad(d.GetMemberFilePath()));
  ASSERT_FALSE(d.FullLoad(d.GetMemberFilePath()));
  for (const TMember& m : d.Members) {
    // Check has passed already; this confirms through the game's own loader that no action would
    // be skipped for want of a sound.
    for (const TAction& a : m.Actions) EXPECT_FALSE(a.Sound.Absent());
  }
  // A second time it keeps the author's work.
  const ToolRun again = Pmdtool(t.folder, {"new", dir.string()});
  EXPECT_EQ(again.status, 1);
  EXPECT_NE(again.err.find("already there; choose a new folder"), std::string::npos) << again.err;
  ExpectOneForm(again.err);
}

// A member file that holds sounds in layouts the game plays but pack would
// not write: unpack writes them in pack's form, and a second round changes
// nothing.
TEST(Pmdtool, UnpackWritesSoundsInTheFormPackKeeps) {
  auto recipe = fixtures::ValidPair();
  // Already 8-bit mono, but followed by a foreign chunk, so the layout changes and the samples
  // must not. The next sound needs its samples converted: 2 * 2205 values are 2205 stereo frames,
  // 100 ms at 22050 Hz.
  recipe.Members[0].Actions[7].Sound =
      Riff({FormatChunk(1, 22050, 8), Chunk("data", Bytes(2205, 140)), kList});
  recipe.Members[1].Actions[2].Sound = fixtures::Wave(Samples16(2 * 2205, 0x1000), 22050, 2, 16);
  LoaderHarness t("pmdcanon");
  t.Write("A.PMD", recipe);
  const fs::path one = t.folder / "one", two = t.folder / "two";
  const ToolRun unpack = Pmdtool(t.folder, {"unpack", t.Path("A.PMD"), one.string()});
  ASSERT_EQ(unpack.status, 0) << unpack.err;
  ExpectOneForm(unpack.err);
  EXPECT_NE(unpack.err.find(": note: member 1 action 2 (second introduction in level 1): 16-bit "
                            "stereo 22050 Hz PCM, 100 ms written as 8-bit mono 22050 Hz"),
            std::string::npos)
      << unpack.err;
  for (const char* name : {"m0_action07.wav", "m1_action02.wav"}) {
    const Bytes w = fixtures::ReadFile(one / name);
    EXPECT_TRUE(wave::View(w).IsCanonical() && wave::View(w).Is8BitMono()) << name;
  }
  // Byte for byte the plain file: the extra chunk is gone and the samples are untouched.
  EXPECT_EQ(fixtures::ReadFile(one / "m0_action07.wav"), fixtures::FlatWave(2205, 140));
  const ToolRun pack =
      Pmdtool(t.folder, {"pack", (one / "manifest.txt").string(), t.Path("B.PMD")});
  ASSERT_EQ(pack.status, 0) << pack.err;
  // Silence from pack shows that unpack's files are already in the form pack stores.
  EXPECT_EQ(pack.err, "");
  const ToolRun again = Pmdtool(t.folder, {"unpack", t.Path("B.PMD"), two.string()});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.err, "");
  // The manifest is among these files, so its text has to come out the same in the second round
  // too.
  for (const auto& entry : fs::directory_iterator(one)) {
    EXPECT_EQ(fixtures::ReadFile(entry.path()), fixtures::ReadFile(two / entry.path().filename()))
        << entry.path();
  }
}

// A folder that holds a manifest, the author's own or an earlier unpack's,
// is never written over.
TEST(Pmdtool, UnpackLeavesAFolderWithAManifestAsItWas) {
  LoaderHarness t("pmdkeep");
  t.Write("A.PMD", fixtures::ValidPair());
  const fs::path work = t.folder / "my pair";
  ASSERT_EQ(Pmdtool(t.folder, {"new", work.string()}).status, 0);
  // The content describes no pair at all, so a refusal can rest only on the manifest being there.
  fixtures::WriteFile(work / "manifest.txt", Bytes{'#', ' ', 'm', 'i', 'n', 'e', '\n'});
  // Names and contents together: comparing the maps finds a file that was added, removed or
  // changed.
  std::map<fs::path, Bytes> before;
  for (const auto& entry : fs::directory_iterator(work)) {
    before[entry.path()] = fixtures::ReadFile(entry.path());
  }
  const ToolRun r = Pmdtool(t.folder, {"unpack", t.Path("A.PMD"), work.string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find((work / "manifest.txt").string() +
                       ": already there; choose a new folder, so no work of yours is overwritten"),
            std::string::npos)
      << r.err;
  ExpectOneForm(r.err);
  std::map<fs::path, Bytes> after;
  for (const auto& entry : fs::directory_iterator(work)) {
    after[entry.path()] = fixtures::ReadFile(entry.path());
  }
  EXPECT_EQ(after, before);
}

// Unpack that cannot finish fails with the reason, and every file it
// leaves is whole; the manifest, written last, is not there.
// The captions convert through the game's own tables: a C library whose
// converter cannot be loaded (as when memory runs out) changes nothing.
TEST(Pmdtool, UnpackConvertsCaptionsWithoutTheCLibrarysConverter) {
  auto recipe = fixtures::ValidPair();
  // The wide tilde and the circled digit are where code page 932 and plain Shift-JIS tables
  // differ, so a conversion through the wrong table shows.
  recipe.Members[1].Actions[9].CaptionUtf8 = "まえ～うしろ①";
  LoaderHarness t("pmdgconv");
  t.Write("A.PMD", recipe);
  const fs::path gconv = t.folder / "gconv";
  fs::create_directories(gconv);
  // glibc looks in GCONV_PATH for its converter modules. This list assigns both directions of code
  // page 932 to a module that does not exist, so a conversion through iconv would fail.
  std::ofstream(gconv / "gconv-modules") << "module CP932// INTERNAL NOSUCH 1\n"
                                            "module INTERNAL CP932// NOSUCH 1\n";
  const fs::path bare = t.folder / "bare";
  const ToolRun unpack = Pmdtool(t.folder, {"unpack", t.Path("A.PMD"), bare.string()}, 0,
                                 {{"GCONV_PATH", gconv.string()}});
  EXPECT_EQ(unpack.status, 0) << unpack.err;
  const std::string manifest = ReadText(bare / "manifest.txt");
  EXPECT_NE(manifest.find("まえ～うしろ①"), std::string::npos) << manifest;
  const fs::path normal = t.folder / "normal";
  ASSERT_EQ(Pmdtool(t.folder, {"unpack", t.Path("A.PMD"), normal.string()}).status, 0);
  // The same manifest with and without the broken converter shows that the result does not depend
  // on it.
  EXPECT_EQ(manifest, ReadText(normal / "manifest.txt"));
}

TEST(Pmdtool, UnpackThatCannotFinishFailsAndLeavesNoHalfFile) {
  auto recipe = fixtures::ValidPair();
  LoaderHarness t("pmdfull");
  t.Write("A.PMD", recipe);
  // An undisturbed unpack of the same recipe, the measure for what the failed runs below leave
  // behind.
  const fs::path whole = t.folder / "whole";
  ASSERT_EQ(Pmdtool(t.folder, {"unpack", t.Path("A.PMD"), whole.string()}).status, 0);

  // A folder that was never created is fine. Otherwise each file in it must have a counterpart in
  // `whole` with the same bytes, which rules out both truncated files and leftovers under
  // temporary names.
  const auto expectOnlyWholeFiles = [&](const fs::path& dir) {
    EXPECT_FALSE(fs::exists(dir / "manifest.txt"));
    if (!fs::exists(dir)) return;
    for (const auto& entry : fs::directory_iterator(dir)) {
      EXPECT_TRUE(fs::exists(whole / entry.path().filename())) << "left behind: " << entry.path();
      if (fs::exists(whole / entry.path().filename())) {
        EXPECT_EQ(fixtures::ReadFile(entry.path()),
                  fixtures::ReadFile(whole / entry.path().filename()))
            << entry.path();
      }
    }
  };
  // A disk that fills up: no file may grow past 5000 bytes, so the first
  // sounds are written and the fourth is not.
  const fs::path full = t.folder / "full";
  // Shared sound 3 lasts 300 ms, 6615 samples and 44 bytes of header, so its 6659 bytes do not fit
  // under the limit.
  const ToolRun r = Pmdtool(t.folder, {"unpack", t.Path("A.PMD"), full.string()}, 5000);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("/full/shared3.wav cannot be written (File too large); free some space"),
            std::string::npos)
      << r.err;
  ExpectOneForm(r.err);
  expectOnlyWholeFiles(full);

  // A folder that may not be written, for a user who is not root (root's
  // child becomes nobody, who runs a copy of the tool it can reach).
  const fs::path locked = t.folder / "locked";
  fs::create_directories(locked);
  // The other user must be able to pass through the folder and read the member file, or the run
  // would fail for a reason other than the locked folder.
  ASSERT_EQ(chmod(t.folder.c_str(), 0755), 0);
  ASSERT_EQ(chmod(t.Path("A.PMD").c_str(), 0644), 0);
  ASSERT_EQ(chmod(locked.c_str(), 0555), 0);
  const fs::path logs = t.folder / "logs";
  fs::create_directories(logs);
  // The run gets this folder in place of t.folder, which mode 0755 leaves writable only to its
  // owner.
  ASSERT_EQ(chmod(logs.c_str(), 0777), 0);
  const fs::path tool = fixtures::RunnableByAnyone(fixtures::BuiltPmdtool());
  // The verdict travels as the exit status, because an expectation that failed inside the child
  // process would not reach this one.
  const int status = fixtures::RunInChild(
      [&] {
        const ToolRun u = Pmdtool(logs, {"unpack", t.Path("A.PMD"), locked.string()}, 0, {}, tool);
        return u.status == 1 && u.err.find(
                                    "/locked/shared0.wav cannot be written (Permission "
                                    "denied)") != std::string::npos
                   ? 0
                   : 1;
      },
      /*unprivileged=*/true);
  EXPECT_EQ(status, 0);
  chmod(locked.c_str(), 0755);

  // A block the game's loader leaves out for its size.
  t.Write("BIG.PMD", WithHugeSound(fixtures::MemberFileBytes(recipe), 1, 5));
  const fs::path big = t.folder / "big";
  // The file is refused for one sound it cannot deliver in full, rather than unpacked without it,
  // as packing the result would silently lose that sound.
  const ToolRun refused = Pmdtool(t.folder, {"unpack", t.Path("BIG.PMD"), big.string()});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find(t.Path("BIG.PMD") + ": member 1 action 5 (third introduction, just "
                                                 "before the beat) is left out by the game's "
                                                 "loader: 9000044 bytes, over the 8388608-byte "
                                                 "limit of a block by 611436; unpack cannot "
                                                 "write it"),
            std::string::npos)
      << refused.err;
  expectOnlyWholeFiles(big);
}

}  // namespace
