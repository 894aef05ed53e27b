// The member-file fuzzer's seeds: small files that reach each path of the
// loader. Run with PELMORA_WRITE_SEEDS=1 to write them again after a change
// of the fixtures; the test then checks each committed seed still does what
// its name says.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "LoaderHarness.h"
#include "data/ByteOrder.h"
#include "data/MemberFile.h"
#include "support/ChildProcess.h"
#include "support/Fixtures.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

const fs::path kSeeds = fs::path(PELMORA_TEST_DATA_DIR) / "../fuzz/corpus/fuzz_memberfile";

// A whole pair in a few kilobytes: tiny 8-bit strips, packed flat backdrops
// and short packed sounds.
fixtures::MemberFileRecipe SmallPair() {
  fixtures::MemberFileRecipe recipe;
  recipe.PackPictures = true;
  recipe.SharedSounds = {fixtures::FlatWave(40, 120), fixtures::FlatWave(20, 160),
                         fixtures::FlatWave(20, 96), fixtures::FlatWave(60, 140)};
  for (int m = 0; m < 2; ++m) {
    auto& ms = recipe.Members[m];
    ms.Layers[0] = {8, 8, 4, 4, fixtures::Bmp8(12, 4, {plat::kBlack, plat::kWhite}, 1)};
    ms.Backdrop = fixtures::Bmp8(304, 304, {plat::Rgb(10, 20, 30)}, 0);
    for (int a = 0; a < 18; ++a) {
      auto& as = ms.Actions[a];
      as.Sound = fixtures::Wave({uint8_t(a), 128, uint8_t(255 - a), 128, 7, 7, 7, 7});
      as.PackSound = a % 2 == 0;
      as.CaptionUtf8 = a == 0 ? "あ" : "";
      as.Keyframes = {{0, {1, 0, 0, 0}}, {20, {2, -1, 0, 0}}};
    }
  }
  return recipe;
}

Bytes ValidSmall() {
  return fixtures::MemberFileBytes(SmallPair());
}

Bytes With44k() {
  auto recipe = SmallPair();
  recipe.SharedSounds[0] = fixtures::Wave({0, 1, 255, 254, 9}, 44100);
  recipe.Members[1].Actions[3].Sound = fixtures::Wave({0, 1, 255, 254, 9}, 44100);
  return fixtures::MemberFileBytes(recipe);
}

Bytes Version3() {
  auto recipe = SmallPair();
  recipe.Version = 3;
  return fixtures::MemberFileBytes(recipe);
}

Bytes KeyframeOrder() {
  auto recipe = SmallPair();
  recipe.Members[0].Actions[5].Keyframes[1].first = 0;
  return fixtures::MemberFileBytes(recipe);
}

Bytes BadMagic() {
  Bytes b = ValidSmall();
  b[3] = 'm';
  return b;
}

// Member 1's intro sound and a shared sound as broken packed streams: one
// claims more than it writes and has no end byte, one would overrun.
Bytes BrokenStreams() {
  Bytes file = ValidSmall();
  const uint32_t at = uint32_t(file.size());
  const Bytes noEnd = {0x40, 0, 0, 0, 0x02, 0x41, 0x42};
  const Bytes overrun = {0x03, 0, 0, 0, 0x90, 0x41, 0x7F, 1, 2};
  file.insert(file.end(), noEnd.begin(), noEnd.end());
  file.insert(file.end(), overrun.begin(), overrun.end());
  TMemberFileHeader h = ParseMemberFileHeader(file);
  h.MemberHeaders[1].ActionEntries[0].SoundEntry = {at, int32_t(0x80000000u | noEnd.size())};
  h.SharedSoundEntries[2] = {at + uint32_t(noEnd.size()), int32_t(0x80000000u | overrun.size())};
  const auto header = SerializeMemberFileHeader(h);
  std::copy(header.begin(), header.end(), file.begin());
  return file;
}

Bytes Truncated() {
  Bytes b = ValidSmall();
  b.resize(1500);
  return b;
}

struct Seed {
  const char* name;
  Bytes (*make)();
  bool lightFails;
  bool fullFails;
  std::vector<std::string> messages;  // of both loads
};

const Seed kSeedTable[] = {
    {"valid_small.PMD", ValidSmall, false, false, {}},
    {"valid_44k.PMD", With44k, false, false, {}},
    {"broken_streams.PMD", BrokenStreams, false, false, {}},
    {"bad_magic.PMD", BadMagic, true, true, {}},
    {"version3.PMD", Version3, true, true, {kMsgWrongVersion}},
    {"keyframe_order.PMD", KeyframeOrder, false, true, {kMsgKeyframeOrder}},
    // Keyframes lie past the cut and read as zeros: equal times, in both loads.
    {"truncated.PMD", Truncated, true, true, {kMsgKeyframeOrder, kMsgKeyframeOrder}},
};

class FuzzSeeds : public testing::TestWithParam<Seed> {};

TEST_P(FuzzSeeds, LoadAsTheirNameSays) {
  const Seed& s = GetParam();
  if (std::getenv("PELMORA_WRITE_SEEDS")) fixtures::WriteFile(kSeeds / s.name, s.make());
  std::ifstream in(kSeeds / s.name, std::ios::binary);
  ASSERT_TRUE(in) << (kSeeds / s.name);
  const Bytes bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_EQ(bytes, s.make()) << "seed out of date: rerun with PELMORA_WRITE_SEEDS=1";

  LoaderHarness t("seed", true, false);
  t.Write("S.PMD", bytes);
  TMemberData& d = t.Open();
  EXPECT_EQ(d.LightLoad(t.Path("S.PMD")), s.lightFails);
  EXPECT_EQ(d.FullLoad(t.Path("S.PMD")), s.fullFails);
  EXPECT_EQ(t.host.Messages, s.messages);
}

INSTANTIATE_TEST_SUITE_P(Corpus, FuzzSeeds, testing::ValuesIn(kSeedTable), [](const auto& info) {
  std::string n = info.param.name;
  return n.substr(0, n.find('.'));
});

TEST(FuzzSeeds, BrokenStreamsStopAtTheirLimits) {
  LoaderHarness t("seedstreams");
  t.Write("S.PMD", BrokenStreams());
  TMemberData& d = t.Open();
  ASSERT_FALSE(d.LightLoad(t.Path("S.PMD")));
  ASSERT_FALSE(d.FullLoad(t.Path("S.PMD")));
  Bytes noEnd(0x40, 0);
  noEnd[0] = 0x41;
  noEnd[1] = 0x42;
  EXPECT_EQ(d.Members[1].Actions[0].Sound.Data, noEnd);
  EXPECT_EQ(d.SharedSounds[2].Data, Bytes(3, 0x41));
}

TEST(FuzzSeeds, ShortSoundsAreHalvedOnAnOutputWithout44k) {
  LoaderHarness t("seed44k", false, false);
  t.Write("S.PMD", With44k());
  TMemberData& d = t.Open();
  ASSERT_FALSE(d.LightLoad(t.Path("S.PMD")));
  ASSERT_FALSE(d.FullLoad(t.Path("S.PMD")));
  const Bytes expected = {1, 254};
  EXPECT_EQ(Bytes(d.SharedSounds[0].Data.begin() + 44, d.SharedSounds[0].Data.end()), expected);
  EXPECT_EQ(le::U32(d.Members[1].Actions[3].Sound.Data, 24), 22050u);
}

// The programs that replay a corpus in the tests answer a wrong call with
// their usage and a failure, never an abort; a corpus they cannot read
// fully fails. They share their main: each is asked for help and given a
// missing folder, and one of them every case (as nobody where asked, when
// the tests run as root; the corpora that cannot be read have no
// permission at all, so they are closed to their owner too).
TEST(FuzzReplay, OptionsAndUnreadableCorporaGetAnAnswerNotAnAbort) {
  std::vector<fs::path> programs;
  for (const auto& e : fs::directory_iterator(PELMORA_BIN_DIR)) {
    const std::string name = e.path().filename();
    if (name.starts_with("fuzz_") && name.ends_with("_replay")) programs.push_back(e.path());
  }
  ASSERT_FALSE(programs.empty());
  std::sort(programs.begin(), programs.end());
  programs[0] = fixtures::RunnableByAnyone(programs[0]);

  const fs::path folder = fixtures::TempFolder("replay");
  fs::permissions(folder, fs::perms::owner_all | fs::perms::others_exec | fs::perms::group_exec);
  fs::create_directories(folder / "empty");
  fs::create_directories(folder / "closed");
  fs::permissions(folder / "closed", fs::perms::none);
  fs::create_directories(folder / "unreadable");
  fixtures::WriteFile(folder / "unreadable" / "seed", {1, 2, 3});
  fs::permissions(folder / "unreadable" / "seed", fs::perms::none);
  fixtures::WriteFile(folder / "file", {1});

  struct Case {
    std::vector<std::string> Args;
    int Status;
    bool EveryProgram = false;
    bool Unprivileged = false;
  };
  const std::vector<Case> cases = {
      {{"--help"}, 0, true},
      {{(folder / "missing").string()}, 2, true},
      {{"-h"}, 0},
      {{}, 2},
      {{"--bogus"}, 2},
      {{(folder / "empty").string(), (folder / "file").string()}, 2},
      {{(folder / "file").string()}, 2},
      {{(folder / "empty").string()}, 1},
      {{(folder / "closed").string()}, 1, false, true},
      {{(folder / "unreadable").string()}, 1, false, true},
  };
  for (const Case& c : cases) {
    for (size_t p = 0; p < (c.EveryProgram ? programs.size() : 1); ++p) {
      const fs::path& program = programs[p];
      std::string shown = program.filename();
      for (const std::string& a : c.Args) shown += " " + a;
      // RunInChild answers -1 for an abort.
      const int status = fixtures::RunInChild(
          [&] {
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, STDOUT_FILENO);
            ::dup2(null, STDERR_FILENO);
            std::vector<char*> argv = {const_cast<char*>(program.c_str())};
            for (const std::string& a : c.Args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            ::execv(program.c_str(), argv.data());
            return 127;
          },
          c.Unprivileged);
      EXPECT_EQ(status, c.Status) << shown;
    }
  }
}

}  // namespace
