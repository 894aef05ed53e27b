// pmdtool as its users run it: pack, info and unpack through the built
// program.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <iterator>
#include <random>

#include "LoaderHarness.h"
#include "data/MemberFile.h"
#include "platform/Text.h"
#include "support/Fixtures.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

struct ToolRun {
  int status = -1;
  std::string out, err;
};

std::string ReadText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs the built program directly (no shell), collecting its output.
ToolRun Pmdtool(const fs::path& work, std::vector<std::string> args) {
  const std::string program = std::string(PELMORA_BIN_DIR) + "/pmdtool";
  if (!fs::exists(program)) {
    ADD_FAILURE() << program << " is missing: build the pmdtool target";
    return {};
  }
  args.insert(args.begin(), program);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::string outPath = (work / "stdout.txt").string(),
                    errPath = (work / "stderr.txt").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  pid_t pid = 0;
  ToolRun r;
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  r.out = ReadText(outPath);
  r.err = ReadText(errPath);
  return r;
}

// Everything a game reads of a loaded pair must be equal.
void ExpectSameData(const TMemberData& a, const TMemberData& b) {
  for (int k = 0; k < 4; ++k) EXPECT_EQ(a.SharedSounds[k].Data, b.SharedSounds[k].Data) << k;
  for (int m = 0; m < 2; ++m) {
    const TMember& ma = a.Members[m];
    const TMember& mb = b.Members[m];
    for (int i = 0; i < 4; ++i) {
      const TLayer& la = ma.Layers[i];
      const TLayer& lb = mb.Layers[i];
      EXPECT_EQ((std::array{la.X, la.Y, la.Width, la.Height}),
                (std::array{lb.X, lb.Y, lb.Width, lb.Height}));
      ASSERT_EQ(bool(la.Strip), bool(lb.Strip));
      if (la.Strip) {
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
      ASSERT_EQ(x.KeyframeCount(), y.KeyframeCount()) << m << "/" << k;
      for (size_t i = 0; i < x.Keyframes.size(); ++i) {
        EXPECT_EQ(x.Keyframes[i].Time, y.Keyframes[i].Time);
        EXPECT_EQ(x.Keyframes[i].Cells, y.Keyframes[i].Cells);
      }
    }
  }
  EXPECT_EQ(a.PaletteCount, b.PaletteCount);
}

TEST(Pmdtool, UnpackThenPackLoadsToTheSameData) {
  auto recipe = fixtures::ValidPair();
  // Some variety: a packed sound, a missing strip, a caption with spaces.
  recipe.Members[0].Actions[4].PackSound = true;
  recipe.Members[1].Layers[3].Strip.clear();
  recipe.Members[1].Actions[9].CaptionUtf8 = " まえ と うしろ ";
  recipe.Members[0].Actions[12].Sound.clear();
  recipe.SharedSounds[2].clear();
  LoaderHarness original("pmdorig", true), repacked("pmdrepack", true);
  original.Write("A.PMD", recipe);
  const fs::path dir = original.folder / "unpacked";
  const ToolRun unpack = Pmdtool(original.folder, {"unpack", original.Path("A.PMD"), dir.string()});
  ASSERT_EQ(unpack.status, 0) << unpack.err;
  EXPECT_TRUE(fs::exists(dir / "m0_layer1.bmp"));
  EXPECT_TRUE(fs::exists(dir / "m1_action07.wav"));
  EXPECT_TRUE(fs::exists(dir / "shared3.wav"));
  EXPECT_FALSE(fs::exists(dir / "shared2.wav"));
  const ToolRun pack =
      Pmdtool(original.folder, {"pack", (dir / "manifest.txt").string(), repacked.Path("B.PMD")});
  ASSERT_EQ(pack.status, 0) << pack.err;

  TMemberData& a = original.Open();
  TMemberData& b = repacked.Open();
  for (TMemberData* d : {&a, &b}) {
    ASSERT_FALSE(d->LightLoad(d->GetMemberFilePath()));
    ASSERT_FALSE(d->FullLoad(d->GetMemberFilePath()));
  }
  ExpectSameData(a, b);
  EXPECT_EQ(b.Members[1].Actions[9].Caption, plat::Utf8ToSjis(" まえ と うしろ "));
}

class PackManifest : public testing::Test {
 protected:
  PackManifest() : t_("pmdpack") {
    fixtures::WriteFile(t_.folder / "flat.bmp", fixtures::Bmp8(304, 304, {plat::kWhite}, 0));
    fixtures::WriteFile(t_.folder / "strip.bmp", fixtures::Bmp8(32, 16, {plat::kBlack}, 0));
    std::mt19937 g(5);
    Bytes noise(2000);
    for (auto& v : noise) v = uint8_t(g());
    fixtures::WriteFile(t_.folder / "noise.wav", fixtures::Wave(noise));
    fixtures::WriteFile(t_.folder / "flat.wav", fixtures::FlatWave(3000, 128));
  }

  ToolRun Pack(const std::string& manifest) {
    std::ofstream(t_.folder / "pair.txt") << manifest;
    return Pmdtool(t_.folder, {"pack", (t_.folder / "pair.txt").string(), t_.Path("OUT.PMD")});
  }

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
  TMemberData& d = t_.Open();
  ASSERT_FALSE(d.LightLoad(d.GetMemberFilePath()));
  ASSERT_FALSE(d.FullLoad(d.GetMemberFilePath()));
  const TMemberFileHeader& h = d.FileHeader;
  // Packed only where that is smaller.
  EXPECT_LT(h.SharedSoundEntries[0].Size, 0);
  EXPECT_EQ(h.SharedSoundEntries[1].Size, 2044);
  EXPECT_LT(h.MemberHeaders[1].BackdropEntry.Size, 0);
  EXPECT_EQ(d.SharedSounds[0].Data, fixtures::FlatWave(3000, 128));
  const TMember& m = d.Members[1];
  EXPECT_EQ(m.Layers[2].X, -5);
  EXPECT_EQ(m.Layers[2].Strip->Width(), 32);
  EXPECT_FALSE(m.Layers[0].Strip);
  EXPECT_EQ(m.Backdrop->Width(), 304);
  EXPECT_EQ(m.Actions[0].Caption, plat::Utf8ToSjis("こんにちは #1"));
  ASSERT_EQ(m.Actions[0].KeyframeCount(), 2);
  EXPECT_EQ(m.Actions[0].Keyframes[1].Time, 65535);
  EXPECT_EQ(m.Actions[0].Keyframes[0].Cells, (std::array<int8_t, 4>{1, 2, -1, -128}));
  EXPECT_EQ(m.Actions[17].Caption, "");
  EXPECT_TRUE(d.Members[0].Actions[0].Sound.Absent());
}

TEST_F(PackManifest, RejectsMistakesWithAReason) {
  struct Case {
    const char* manifest;
    const char* reason;
  };
  const Case cases[] = {
      {"member 0\naction 0 - 一二三四五六七八九十一二三四五六七八九十\n", "at most 38"},
      {"member 0\naction 3 -\nkey 10 1 1 1 1\nkey 10 1 1 1 1\n", "key times must increase"},
      {"member 0\nbackdrop missing.bmp\n", "missing.bmp: no such file"},
      {"member 0\nbackdrop noise.wav\n", "not a BMP file"},
      {"shared 0 strip.bmp\n", "not a PCM WAVE"},
      {"pmd 4\nmember 0\nlayers 0 0 0 0 0 -\n", "pair.txt:3: unknown statement"},
      {"key 0 1 1 1 1\n", "before any \"member\""},
      {"member 0\nkey 0 1 1 1 1\n", "key before any \"action\""},
      {"member 2\n", "member 2 outside 0..1"},
      {"member 0\naction 0 -\nkey 0 1 1 1 300\n", "cell 300 outside"},
      {"member 0\nlayer 0 1 2 3 x -\n", "bad height"},
      {"member 0\naction 1 -\naction 1 -\n", "action 1 given twice"},
  };
  for (const Case& c : cases) {
    const ToolRun r = Pack(c.manifest);
    EXPECT_NE(r.status, 0) << c.manifest;
    EXPECT_NE(r.err.find(c.reason), std::string::npos) << c.manifest << "\n" << r.err;
    EXPECT_FALSE(fs::exists(t_.folder / "OUT.PMD")) << c.manifest;
  }
}

TEST(Pmdtool, InfoAcceptsAValidPair) {
  LoaderHarness t("pmdinfo");
  t.Write("A.PMD", fixtures::ValidPair());
  const ToolRun r = Pmdtool(t.folder, {"info", t.Path("A.PMD")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("8-bit mono 22050 Hz PCM, 100 ms"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("3 keyframes at 0 40 80 ms; caption \"みぎ17\""), std::string::npos);
  EXPECT_NE(r.out.find("shared 3 (game over): 8-bit mono 22050 Hz PCM, 300 ms"), std::string::npos);
  EXPECT_NE(r.out.find("backdrop: 304x304"), std::string::npos);
  EXPECT_NE(r.out.find("accepted"), std::string::npos);
}

TEST(Pmdtool, InfoRejectsWhatTheGameRejects) {
  auto keysOutOfOrder = fixtures::ValidPair();
  std::swap(keysOutOfOrder.Members[1].Actions[11].Keyframes[0],
            keysOutOfOrder.Members[1].Actions[11].Keyframes[1]);
  auto version3 = fixtures::ValidPair();
  version3.Version = 3;
  auto badMagic = fixtures::ValidPair();
  badMagic.Magic = "lxpm";
  struct Case {
    Bytes file;
    const char* reason;
  };
  const Case cases[] = {
      {fixtures::MemberFileBytes(badMagic), "not a member file"},
      {fixtures::MemberFileBytes(version3), "version 3, the game reads version 4"},
      {fixtures::MemberFileBytes(keysOutOfOrder),
       "keyframe times of member 1 action 11 are not strictly ascending (40 then 0 ms)"},
  };
  for (const Case& c : cases) {
    LoaderHarness t("pmdreject");
    t.Write("A.PMD", c.file);
    const ToolRun r = Pmdtool(t.folder, {"info", t.Path("A.PMD")});
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    const ToolRun u = Pmdtool(t.folder, {"unpack", t.Path("A.PMD"), (t.folder / "out").string()});
    EXPECT_NE(u.status, 0);
  }
  LoaderHarness t("pmdmissing");
  const ToolRun r = Pmdtool(t.folder, {"info", t.Path("NONE.PMD")});
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.err.find("cannot be opened"), std::string::npos) << r.err;
}

}  // namespace
