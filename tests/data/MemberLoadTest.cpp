// Light and full loads of member files: what is loaded, what fails, what is
// shown and what stays in the list.
#include <gtest/gtest.h>

#include <functional>

#include "LoaderHarness.h"
#include "data/ByteOrder.h"
#include "data/MemberFile.h"
#include "platform/ShiftJis.h"
#include "support/Fixtures.h"

namespace {

using fixtures::PatchHeader;
using Bytes = std::vector<uint8_t>;

// Compares one loaded action with the recipe it was written from. The recipe keeps its caption in
// UTF-8 while the loaded action holds Shift-JIS bytes, so the expected text is converted first.
void ExpectActionLoaded(const TAction& a, const fixtures::ActionRecipe& recipe) {
  EXPECT_EQ(a.Sound.Data, recipe.Sound);
  EXPECT_EQ(a.Caption, plat::Utf8ToSjis(recipe.CaptionUtf8));
  // The count must match before the loop indexes a.Keyframes by the recipe's positions. A failed
  // ASSERT leaves this helper, not the test that called it.
  ASSERT_EQ(a.KeyframeCount(), recipe.Keyframes.size());
  for (size_t k = 0; k < recipe.Keyframes.size(); ++k) {
    EXPECT_EQ(a.Keyframes[k].Time, recipe.Keyframes[k].first);
    EXPECT_EQ(a.Keyframes[k].Cells, recipe.Keyframes[k].second);
  }
}

void ExpectActionEmpty(const TAction& a) {
  EXPECT_TRUE(a.Sound.Absent());
  EXPECT_TRUE(a.Caption.empty());
  EXPECT_TRUE(a.Keyframes.empty());
}

// A light load brings the layers, the backdrop and action 0 of both members. Actions 1 to 17 and
// the shared sounds must still be empty afterwards, since they are the full load's part.
TEST(LightLoad, LoadsLayersPicturesAndTheIntroduction) {
  LoaderHarness t("light");
  const auto recipe = fixtures::ValidPair();
  t.Write("PAIR.PMD", recipe);
  TMemberData& d = t.Open();
  ASSERT_FALSE(d.LightLoad(d.GetMemberFilePath()));
  for (int m = 0; m < 2; ++m) {
    for (int i = 0; i < 4; ++i) {
      const TLayer& l = d.Members[m].Layers[i];
      EXPECT_EQ(l.X, recipe.Members[m].Layers[i].X);
      EXPECT_EQ(l.Y, recipe.Members[m].Layers[i].Y);
      EXPECT_EQ(l.Width, 16);
      // The strip is dereferenced on the next line, so a missing one has to end the test here.
      ASSERT_TRUE(l.Strip);
      EXPECT_EQ(*l.Strip, *plat::Bitmap::FromBmp(recipe.Members[m].Layers[i].Strip));
    }
    ASSERT_TRUE(d.Members[m].Backdrop);
    EXPECT_EQ(d.Members[m].Backdrop->Width(), 304);
    ExpectActionLoaded(d.Members[m].Actions[0], recipe.Members[m].Actions[0]);
    for (int a = 1; a < 18; ++a) ExpectActionEmpty(d.Members[m].Actions[a]);
  }
  for (const auto& s : d.SharedSounds) EXPECT_TRUE(s.Absent());
  EXPECT_EQ(d.MemberFiles.size(), 1u);
  EXPECT_TRUE(t.host.Messages.empty());
}

// The full load runs on top of a light load of the same file. The loop starts at action 0, so it
// also proves that the introduction from the light load is still intact after the full one.
TEST(FullLoad, AddsSharedSoundsAndEveryAction) {
  LoaderHarness t("full");
  const auto recipe = fixtures::ValidPair();
  t.Write("PAIR.PMD", recipe);
  TMemberData& d = t.Open();
  ASSERT_FALSE(d.LightLoad(d.GetMemberFilePath()));
  ASSERT_FALSE(d.FullLoad(d.GetMemberFilePath()));
  for (int k = 0; k < 4; ++k) EXPECT_EQ(d.SharedSounds[k].Data, recipe.SharedSounds[k]);
  for (int m = 0; m < 2; ++m) {
    for (int a = 0; a < 18; ++a)
      ExpectActionLoaded(d.Members[m].Actions[a], recipe.Members[m].Actions[a]);
  }
  EXPECT_TRUE(t.host.Messages.empty());
}

// Writes the same pair twice, once raw and once with pictures and sounds packed, and expects both
// to give equal bitmaps and sound bytes in memory.
TEST(FullLoad, PackedBlocksLoadAsTheirRawForm) {
  auto recipe = fixtures::ValidPair();
  LoaderHarness raw("raw"), packed("packed");
  raw.Write("PAIR.PMD", recipe);
  recipe.PackPictures = true;
  for (auto& m : recipe.Members) {
    for (auto& a : m.Actions) a.PackSound = true;
  }
  const Bytes packedBytes = fixtures::MemberFileBytes(recipe);
  // Shows that packing really took effect. If the recipe's flags were ignored, the two files would
  // be equal and the comparison below would pass without unpacking anything.
  EXPECT_LT(packedBytes.size(), fixtures::MemberFileBytes(fixtures::ValidPair()).size());
  packed.Write("PAIR.PMD", packedBytes);
  // Goes over pointers because a harness holds a unique_ptr and cannot be copied into the list.
  // The loaded data stays in each harness for the comparison.
  for (LoaderHarness* t : {&raw, &packed}) {
    TMemberData& d = t->Open();
    ASSERT_FALSE(d.LightLoad(d.GetMemberFilePath()));
    ASSERT_FALSE(d.FullLoad(d.GetMemberFilePath()));
  }
  for (int m = 0; m < 2; ++m) {
    const TMember& a = raw.data->Members[m];
    const TMember& b = packed.data->Members[m];
    ASSERT_TRUE(b.Backdrop);
    EXPECT_EQ(*a.Backdrop, *b.Backdrop);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(*a.Layers[i].Strip, *b.Layers[i].Strip);
    for (int k = 0; k < 18; ++k) EXPECT_EQ(a.Actions[k].Sound.Data, b.Actions[k].Sound.Data);
  }
}

// --- what a light load does with a bad file ---

struct LightFailureCase {
  // Becomes part of the test's name through the suite's name function, so it may hold only
  // letters, digits and underscores.
  const char* name;
  // A function rather than the bytes themselves, so the file is built when its test runs and not
  // while the cases are being registered.
  std::function<Bytes()> file;
  // The exact messages expected, in order. An empty list means that the load must fail without
  // telling the user.
  std::vector<std::string> messages;
};

class LightLoadFailure : public testing::TestWithParam<LightFailureCase> {};

// The bad file stands between two good ones. Dropping it from index 1 moves C.PMD into its place,
// so an unchanged index already points at the next candidate. The busy cursor must go on and off
// exactly once, whichever check refuses the file.
TEST_P(LightLoadFailure, FailsAndDropsTheEntry) {
  LoaderHarness t("lightfail");
  t.Write("A.PMD", fixtures::ValidPair());
  t.Write("B.PMD", GetParam().file());
  t.Write("C.PMD", fixtures::ValidPair());
  TMemberData& d = t.Open();
  d.MemberFileIndex = 1;
  EXPECT_TRUE(d.LightLoad(d.GetMemberFilePath()));
  EXPECT_EQ(t.host.Messages, GetParam().messages);
  EXPECT_EQ(d.MemberFiles, (std::vector<std::string>{"A.PMD", "C.PMD"}));
  EXPECT_EQ(d.MemberFileIndex, 1);  // now the entry that followed
  EXPECT_EQ(t.host.BusyCalls, (std::vector<bool>{true, false}));
}

Bytes WithMagic(const char* magic) {
  auto recipe = fixtures::ValidPair();
  recipe.Magic = magic;
  return fixtures::MemberFileBytes(recipe);
}

Bytes WithVersion(uint16_t version) {
  auto recipe = fixtures::ValidPair();
  recipe.Version = version;
  return fixtures::MemberFileBytes(recipe);
}

// Gives the second introduction keyframe the time of the first. The load refuses this, so times
// must strictly rise; equal neighbours count as out of order just as falling ones do.
Bytes WithEqualIntroTimes(int member) {
  auto recipe = fixtures::ValidPair();
  recipe.Members[member].Actions[0].Keyframes[1].first =
      recipe.Members[member].Actions[0].Keyframes[0].first;
  return fixtures::MemberFileBytes(recipe);
}

// The magic is compared with case, and the versions on both sides of 4 are refused. Those cases
// and the files too short for a magic fail silently; only a wrong keyframe order shows a message,
// whichever member it is found in.
INSTANTIATE_TEST_SUITE_P(
    Files, LightLoadFailure,
    testing::Values(LightFailureCase{"LowerCaseMagic", [] { return WithMagic("lxpm"); }, {}},
                    LightFailureCase{"Version3", [] { return WithVersion(3); }, {}},
                    LightFailureCase{"Version5", [] { return WithVersion(5); }, {}},
                    LightFailureCase{"Empty", [] { return Bytes{}; }, {}},
                    LightFailureCase{"ShorterThanTheMagic",
                                     [] {
                                       return Bytes{'L', 'X', 'P'};
                                     },
                                     {}},
                    LightFailureCase{"Member0KeyframeOrder",
                                     [] { return WithEqualIntroTimes(0); },
                                     {kMsgKeyframeOrder}},
                    LightFailureCase{"Member1KeyframeOrder",
                                     [] { return WithEqualIntroTimes(1); },
                                     {kMsgKeyframeOrder}}),
    [](const auto& info) { return std::string(info.param.name); });

// The file is removed after Open has listed it, so the list names something that can no longer be
// opened. The entry goes as with a bad file, and the busy cursor is still switched off again.
TEST(LightLoad, FileThatDoesNotOpenIsDropped) {
  LoaderHarness t("noopen");
  t.Write("A.PMD", fixtures::ValidPair());
  TMemberData& d = t.Open();
  std::filesystem::remove(t.folder / "A.PMD");
  EXPECT_TRUE(d.LightLoad(d.GetMemberFilePath()));
  EXPECT_TRUE(d.MemberFiles.empty());
  EXPECT_EQ(t.host.BusyCalls, (std::vector<bool>{true, false}));
}

// Member 0 is complete before member 1's introduction is checked, and the failure does not roll it
// back. A caller must therefore not take a failed light load to mean that the members are empty.
TEST(LightLoad, KeyframeOrderOfMember1KeepsMember0UntilTheNextLoad) {
  LoaderHarness t("keep0");
  t.Write("A.PMD", WithEqualIntroTimes(1));
  t.Write("B.PMD", fixtures::ValidPair());
  TMemberData& d = t.Open();
  ASSERT_TRUE(d.LightLoad(d.GetMemberFilePath()));
  EXPECT_TRUE(d.Members[0].Backdrop);
  EXPECT_FALSE(d.Members[0].Actions[0].Sound.Absent());
  // The keyframes read stay in the action that failed.
  EXPECT_EQ(d.Members[1].Actions[0].KeyframeCount(), 2);
  ASSERT_FALSE(d.LightLoad(d.GetMemberFilePath()));  // B.PMD, now at index 0
  EXPECT_EQ(d.MemberFiles, std::vector<std::string>{"B.PMD"});
}

// The version is checked before the old data is cleared, so a file refused there leaves the pair
// loaded from A.PMD in place. Clearing earlier would lose the pair on show for a file that brings
// nothing.
TEST(LightLoad, FailureBeforeTheClearKeepsThePreviousPair) {
  LoaderHarness t("keepold");
  t.Write("A.PMD", fixtures::ValidPair());
  t.Write("B.PMD", WithVersion(3));
  TMemberData& d = t.Open();
  ASSERT_FALSE(d.LightLoad(d.GetMemberFilePath()));
  d.MemberFileIndex = 1;
  ASSERT_TRUE(d.LightLoad(d.GetMemberFilePath()));
  EXPECT_TRUE(d.Members[1].Backdrop);
}

TEST(LightLoad, EachLoadLeavesNothingOfThePicturesBefore) {
  // Pictures are decoded into the storage of the pair loaded before: a
  // larger, smaller or missing picture must leave no trace of it.
  LoaderHarness t("reuse");
  fixtures::MemberFileRecipe big = fixtures::ValidPair();
  big.Members[0].Layers[0].Strip = fixtures::Bmp24(plat::Bitmap(96, 40, plat::Rgb(1, 2, 3)));
  fixtures::MemberFileRecipe small = fixtures::ValidPair();
  small.Members[0].Layers[0].Strip = fixtures::Bmp24(plat::Bitmap(20, 8, plat::Rgb(9, 8, 7)));
  small.Members[0].Layers[2].Strip.clear();
  small.Members[1].Backdrop.clear();
  t.Write("BIG.PMD", big);
  t.Write("SMALL.PMD", small);
  TMemberData& d = t.Open();
  // Checks all ten pictures, four strips and a backdrop for each member, against the recipe just
  // loaded. An empty recipe picture must give a null pointer, not the bitmap left from the load
  // before.
  const auto expectPictures = [&](const fixtures::MemberFileRecipe& recipe) {
    const auto expectOne = [](const std::unique_ptr<plat::Bitmap>& loaded, const Bytes& bmp) {
      if (bmp.empty()) {
        EXPECT_FALSE(loaded);
        return;
      }
      ASSERT_TRUE(loaded);
      EXPECT_EQ(*loaded, *plat::Bitmap::FromBmp(bmp));
      // The pictures must carry no palette, so one left attached to reused storage would show up
      // here.
      EXPECT_EQ(loaded->GetPalette(), nullptr);
    };
    for (int m = 0; m < 2; ++m) {
      for (int i = 0; i < 4; ++i) {
        expectOne(d.Members[m].Layers[i].Strip, recipe.Members[m].Layers[i].Strip);
      }
      expectOne(d.Members[m].Backdrop, recipe.Members[m].Backdrop);
    }
  };
  // The order covers each change: large to small and present to missing, then back again, then the
  // same file twice in a row, and a shrink once more after that. The path is given directly, so
  // MemberFileIndex stays at 0; no load here fails, so no entry is dropped.
  for (const char* file : {"BIG.PMD", "SMALL.PMD", "BIG.PMD", "BIG.PMD", "SMALL.PMD"}) {
    SCOPED_TRACE(file);
    ASSERT_FALSE(d.LightLoad(t.Path(file)));
    expectPictures(std::string(file) == "BIG.PMD" ? big : small);
  }
}

// The host throws while the load is showing its keyframe message, that is, while the cursor is
// busy. The recorded false after true shows that the cursor is reset on the way out by an
// exception too. The objects are built by hand because the harness has a plain THeadlessHost as
// its member.
TEST(LightLoad, CursorIsRestoredWhenAnErrorPassesThrough) {
  struct ThrowingHost : THeadlessHost {
    void ShowDataMessage(const std::string&) override { throw std::runtime_error("window gone"); }
  };
  ThrowingHost host;
  plat::VirtualClock clock;
  plat::RecordingSoundOut sound(clock);
  const auto folder = fixtures::TempFolder("throwing");
  fixtures::WriteFile(folder / "A.PMD", WithEqualIntroTimes(0));
  TMemberData d(host, sound, folder.string() + "/", 1);
  EXPECT_THROW(d.LightLoad(d.GetMemberFilePath()), std::runtime_error);
  EXPECT_EQ(host.BusyCalls, (std::vector<bool>{true, false}));
  // Not a failed load: the error reaches the caller, the entry stays.
  EXPECT_EQ(d.MemberFiles.size(), 1u);
}

// --- what a full load does with a bad file ---

TEST(FullLoad, WrongVersionShowsItsMessageAndKeepsTheEntry) {
  LoaderHarness t("fullversion");
  t.Write("A.PMD", fixtures::ValidPair());
  TMemberData& d = t.Open();
  ASSERT_FALSE(d.LightLoad(d.GetMemberFilePath()));
  t.Write("A.PMD", WithVersion(3));
  EXPECT_TRUE(d.FullLoad(d.GetMemberFilePath()));
  EXPECT_EQ(t.host.Messages, std::vector<std::string>{kMsgWrongVersion});
  EXPECT_EQ(d.MemberFiles.size(), 1u);
  EXPECT_EQ(t.host.BusyCalls, (std::vector<bool>{true, false, true, false}));
}

// Both failures hit a file that the light load had accepted: first its magic changes in one
// letter's case, then it disappears. Neither shows a message nor removes the entry.
TEST(FullLoad, WrongMagicOrMissingFileFailsSilently) {
  LoaderHarness t("fullmagic");
  t.Write("A.PMD", fixtures::ValidPair());
  TMemberData& d = t.Open();
  ASSERT_FALSE(d.LightLoad(d.GetMemberFilePath()));
  t.Write("A.PMD", WithMagic("LXPm"));
  EXPECT_TRUE(d.FullLoad(d.GetMemberFilePath()));
  std::filesystem::remove(t.folder / "A.PMD");
  EXPECT_TRUE(d.FullLoad(d.GetMemberFilePath()));
  EXPECT_TRUE(t.host.Messages.empty());
  EXPECT_EQ(d.MemberFiles.size(), 1u);
}

// Swapping the first two keyframes of action 5 makes their times fall. The light load passes
// because it reads action 0 alone. The checks then pin the full load's order: shared sounds first,
// then member 0's actions upwards, then member 1's.
TEST(FullLoad, KeyframeOrderStopsAtTheFailingAction) {
  LoaderHarness t("fullorder");
  auto recipe = fixtures::ValidPair();
  auto& keys = recipe.Members[0].Actions[5].Keyframes;
  std::swap(keys[0], keys[1]);
  t.Write("A.PMD", recipe);
  TMemberData& d = t.Open();
  ASSERT_FALSE(d.LightLoad(d.GetMemberFilePath()));
  EXPECT_TRUE(d.FullLoad(d.GetMemberFilePath()));
  EXPECT_EQ(t.host.Messages, std::vector<std::string>{kMsgKeyframeOrder});
  for (const auto& s : d.SharedSounds) EXPECT_FALSE(s.Absent());
  // Action 5 itself is included: its sound is already stored when its keyframes are refused.
  for (int a = 1; a <= 5; ++a) EXPECT_FALSE(d.Members[0].Actions[a].Sound.Absent()) << a;
  for (int a = 6; a < 18; ++a) ExpectActionEmpty(d.Members[0].Actions[a]);
  for (int a = 1; a < 18; ++a) ExpectActionEmpty(d.Members[1].Actions[a]);
  // The introduction came from the light load, so a failed full load must leave it as it was.
  ExpectActionLoaded(d.Members[1].Actions[0], recipe.Members[1].Actions[0]);
  EXPECT_EQ(d.MemberFiles.size(), 1u);
}

// --- blocks the loader cannot use ---

struct AbsentBlockCase {
  const char* name;
  // Edits the header of an otherwise valid file, so the block entries it touches are the one thing
  // wrong with it.
  std::function<void(TMemberFileHeader&)> change;
};

class AbsentBlock : public testing::TestWithParam<AbsentBlockCase> {};

// A block that cannot be used is left out, but the load still succeeds and the entry stays. Action
// 0 keeps its keyframes although its sound is absent, so code that plays an action must cope with
// one without the other.
TEST_P(AbsentBlock, LeavesThePictureOrSoundOutAndLoadsTheRest) {
  LoaderHarness t("absent");
  t.Write("A.PMD",
          PatchHeader(fixtures::MemberFileBytes(fixtures::ValidPair()), GetParam().change));
  TMemberData& d = t.Open();
  ASSERT_FALSE(d.LightLoad(d.GetMemberFilePath()));
  const TMember& m = d.Members[0];
  EXPECT_FALSE(m.Layers[1].Strip);
  EXPECT_FALSE(m.Backdrop);
  EXPECT_TRUE(m.Actions[0].Sound.Absent());
  // Everything else is there.
  EXPECT_TRUE(m.Layers[0].Strip);
  EXPECT_TRUE(d.Members[1].Backdrop);
  EXPECT_EQ(m.Actions[0].KeyframeCount(), 2);
  EXPECT_EQ(d.MemberFiles.size(), 1u);
}

// Applies one kind of bad entry to member 0's strip 1, backdrop and intro sound.
std::function<void(TMemberFileHeader&)> ForThreeBlocks(std::function<void(TBlockEntry&)> f) {
  // Captures f by value, because the returned function is called after ForThreeBlocks has ended.
  return [f](TMemberFileHeader& h) {
    f(h.MemberHeaders[0].StripEntries[1]);
    f(h.MemberHeaders[0].BackdropEntry);
    f(h.MemberHeaders[0].ActionEntries[0].SoundEntry);
  };
}

// The top bit of Size marks a packed block and the other 31 bits give its stored length:
// 0x80000010 is packed with 16 stored bytes, and 0xFFFFFFFF is packed with 0x7FFFFFFF. A packed
// block begins with L, its unpacked length, in four bytes.
INSTANTIATE_TEST_SUITE_P(
    Entries, AbsentBlock,
    testing::Values(
        AbsentBlockCase{"SizeZeroWhateverTheOffset", ForThreeBlocks([](TBlockEntry& e) {
                          // The offset is arbitrary: with size 0 there is no block, wherever the
                          // entry points.
                          e = {12345, 0};
                        })},
        AbsentBlockCase{"RawAboveTheLimit",
                        ForThreeBlocks([](TBlockEntry& e) { e.Size = kMaxBlockSize + 1; })},
        AbsentBlockCase{"PackedStoredAboveTheLimit",
                        ForThreeBlocks([](TBlockEntry& e) { e.Size = int32_t(0xFFFFFFFFu); })},
        AbsentBlockCase{"PackedTooShortForLengthAndEnd",
                        ForThreeBlocks([](TBlockEntry& e) { e.Size = int32_t(0x80000004u); })},
        // Stored form read from offset 0: L is "LXPM", far above the limit.
        AbsentBlockCase{"PackedLengthAboveTheLimit", ForThreeBlocks([](TBlockEntry& e) {
                          // The stored length of 16 is acceptable, so the refusal has to come from
                          // L. The bytes "LXPM" read as a little-endian number give 0x4D50584C,
                          // about 1.3 thousand million.
                          e = {0, int32_t(0x80000010u)};
                        })},
        // Read from member 0's Reserved field: L is 0.
        AbsentBlockCase{"PackedLengthZero", ForThreeBlocks([](TBlockEntry& e) {
                          // Five stored bytes leave one after the length, against none in the
                          // too-short case, so here it is the zero length that is refused.
                          e = {38, int32_t(0x80000005u)};
                        })}),
    [](const auto& info) { return std::string(info.param.name); });

// One picture is a sound and the other begins like a BMP but ends after five bytes. Both become
// null without failing the load, and strip 3, which comes after the bad strip, is still read.
TEST(LightLoad, PictureThatIsNotABmpIsLeftOut) {
  LoaderHarness t("notbmp");
  auto recipe = fixtures::ValidPair();
  recipe.Members[1].Backdrop = fixtures::FlatWave(100);
  recipe.Members[1].Layers[2].Strip = {'B', 'M', 1, 2, 3};
  t.Write("A.PMD", recipe);
  TMemberData& d = t.Open();
  ASSERT_FALSE(d.LightLoad(d.GetMemberFilePath()));
  EXPECT_FALSE(d.Members[1].Backdrop);
  EXPECT_FALSE(d.Members[1].Layers[2].Strip);
  EXPECT_TRUE(d.Members[1].Layers[3].Strip);
}

// Reads that run past the end of the file are filled with zeros instead of failing. Member 0
// straddles the end, while member 1 lies wholly beyond it with offsets close to the 32-bit limit.
TEST(LightLoad, BlocksAndKeyframesPastTheEndReadAsZero) {
  LoaderHarness t("pastend");
  Bytes file = fixtures::MemberFileBytes(fixtures::ValidPair());
  // Serves as a sound and as a keyframe at once. A record is a 16-bit little-endian time and four
  // cells, so 0x34, 0x12 gives time 0x1234, and 5, 6 fill the first two cells; the other two lie
  // past the end and read as 0.
  const Bytes tail = {0x34, 0x12, 5, 6};
  file.insert(file.end(), tail.begin(), tail.end());
  const uint32_t tailAt = uint32_t(file.size() - tail.size());
  file = PatchHeader(file, [tailAt](TMemberFileHeader& h) {
    TActionEntry& a0 = h.MemberHeaders[0].ActionEntries[0];
    a0.SoundEntry = {tailAt, 10};  // four bytes in the file, six past it
    a0.KeyframeOffset = tailAt;    // one record, half of it past the end
    a0.KeyframeCount = 1;
    TActionEntry& a1 = h.MemberHeaders[1].ActionEntries[0];
    // In 32 bits 0xFFFFFFF0 + 100 comes to 84, which would look like a place inside the file. The
    // 100 zeros expected below show that the wrapped sum is not trusted.
    a1.SoundEntry = {0xFFFFFFF0u, 100};  // offset + size wraps around
    a1.KeyframeOffset = 0xFFFFFFFEu;
    a1.KeyframeCount = 1;
  });
  t.Write("A.PMD", file);
  TMemberData& d = t.Open();
  ASSERT_FALSE(d.LightLoad(d.GetMemberFilePath()));
  const TAction& a0 = d.Members[0].Actions[0];
  EXPECT_EQ(a0.Sound.Data, (Bytes{0x34, 0x12, 5, 6, 0, 0, 0, 0, 0, 0}));
  ASSERT_EQ(a0.KeyframeCount(), 1);
  EXPECT_EQ(a0.Keyframes[0].Time, 0x1234);
  EXPECT_EQ(a0.Keyframes[0].Cells, (std::array<int8_t, 4>{5, 6, 0, 0}));
  const TAction& a1 = d.Members[1].Actions[0];
  EXPECT_EQ(a1.Sound.Data, Bytes(100, 0));
  ASSERT_EQ(a1.KeyframeCount(), 1);
  EXPECT_EQ(a1.Keyframes[0].Time, 0);
}

// The file holds just the magic and version 4. All else in the header reads as zero, so every
// block has size 0 and every action has no keyframes. Both loads succeed and bring nothing, rather
// than failing.
TEST(LightLoad, FileShorterThanTheHeaderReadsTheRestAsZero) {
  LoaderHarness t("short");
  t.Write("A.PMD", Bytes{'L', 'X', 'P', 'M', 4, 0});
  TMemberData& d = t.Open();
  ASSERT_FALSE(d.LightLoad(d.GetMemberFilePath()));
  for (const TMember& m : d.Members) {
    EXPECT_FALSE(m.Backdrop);
    EXPECT_FALSE(m.Layers[0].Strip);
    ExpectActionEmpty(m.Actions[0]);
  }
  ASSERT_FALSE(d.FullLoad(d.GetMemberFilePath()));
  for (const auto& s : d.SharedSounds) EXPECT_TRUE(s.Absent());
}

// The caption's length byte comes from the file and may claim more than the 38 bytes kept. A
// length of 40 gives the first 38 characters, and a length of 0 gives an empty caption; neither
// fails the load.
TEST(LoadAction, CaptionLengthAbove38IsCut) {
  LoaderHarness t("caption");
  auto recipe = fixtures::ValidPair();
  recipe.Members[0].Actions[0].CaptionUtf8 = std::string(40, 'x');  // length byte 40
  recipe.Members[1].Actions[0].CaptionUtf8 = "";
  t.Write("A.PMD", recipe);
  TMemberData& d = t.Open();
  ASSERT_FALSE(d.LightLoad(d.GetMemberFilePath()));
  EXPECT_EQ(d.Members[0].Actions[0].Caption, std::string(38, 'x'));
  EXPECT_EQ(d.Members[1].Actions[0].Caption, "");
}

// With a count of 0 the offset must not matter, so it is set to the largest value. A single
// keyframe has no earlier one to be compared with and passes the order check.
TEST(LoadAction, KeyframeCountsZeroAndOne) {
  LoaderHarness t("counts");
  auto recipe = fixtures::ValidPair();
  recipe.Members[0].Actions[0].Keyframes.clear();
  recipe.Members[1].Actions[0].Keyframes.resize(1);
  Bytes file = PatchHeader(fixtures::MemberFileBytes(recipe), [](TMemberFileHeader& h) {
    h.MemberHeaders[0].ActionEntries[0].KeyframeOffset = 0xFFFFFFFFu;  // not read
  });
  t.Write("A.PMD", file);
  TMemberData& d = t.Open();
  ASSERT_FALSE(d.LightLoad(d.GetMemberFilePath()));
  EXPECT_TRUE(d.Members[0].Actions[0].Keyframes.empty());
  EXPECT_EQ(d.Members[1].Actions[0].KeyframeCount(), 1);
}

}  // namespace
