// The list of member files, the current entry and the object's first state.
#include <gtest/gtest.h>

#include "LoaderHarness.h"
#include "support/Fixtures.h"

namespace {

TEST(FindMemberFiles, SortedIgnoringCaseWithoutDuplicates) {
  LoaderHarness t("list");
  for (const char* name : {"b.PMD", "a.PMD", "A.pmd", "D.Pmd", "c.txt", "E.PMD.bak", "PMD", ".pmd",
                           "C.PMDX", "zz.pmd"}) {
    t.Write(name, std::vector<uint8_t>{1});
  }
  std::filesystem::create_directory(t.folder / "F.PMD");  // a folder is not a member file
  TMemberData& d = t.Open();
  // Of two names equal but for case the first in byte order stays, so the
  // list does not depend on the order the directory gives. A file system
  // that ignores case (Windows') keeps the first name written for both.
  const bool caseKept = std::distance(std::filesystem::directory_iterator(t.folder),
                                      std::filesystem::directory_iterator()) == 11;
  const std::string a = caseKept ? "A.pmd" : "a.PMD";
  EXPECT_EQ(d.MemberFiles, (std::vector<std::string>{".pmd", a, "b.PMD", "D.Pmd", "zz.pmd"}));
}

TEST(FindMemberFiles, EmptyOrMissingFolderGivesAnEmptyList) {
  LoaderHarness t("empty");
  EXPECT_TRUE(t.Open().MemberFiles.empty());
  plat::VirtualClock clock;
  plat::RecordingSoundOut sound(clock);
  THeadlessHost host;
  // Built by hand, since the harness can only open a folder it has created. Listing a missing
  // folder must neither throw nor leave the object unusable.
  TMemberData d(host, sound, (t.folder / "missing/").string(), 1);
  EXPECT_TRUE(d.MemberFiles.empty());
  EXPECT_EQ(d.GetMemberFilePath(), "");
}

// An installed game lists its own pairs and the player's, one sorted list;
// a player's name hides the same name (case ignored) of the game's.
TEST(FindMemberFiles, ThePlayersFolderJoinsTheListAndHidesEqualNames) {
  LoaderHarness t("joined");
  const std::filesystem::path mine = t.folder / "mine";
  std::filesystem::create_directory(mine);
  for (const char* name : {"HARU.PMD", "NAMI.PMD", "hoshi.pmd"})
    t.Write(name, std::vector<uint8_t>{1});
  for (const char* name : {"aki.pmd", "Nami.pmd", "ZZ.PMD", "notes.txt"}) {
    fixtures::WriteFile(mine / name, std::vector<uint8_t>{2});
  }
  plat::VirtualClock clock;
  plat::RecordingSoundOut sound(clock);
  THeadlessHost host;
  TMemberData d(host, sound, t.folder.string(), 1, mine.string());
  EXPECT_EQ(d.MemberFiles,
            (std::vector<std::string>{"aki.pmd", "HARU.PMD", "hoshi.pmd", "Nami.pmd", "ZZ.PMD"}));
  const std::vector<std::string> paths = {(mine / "aki.pmd").string(), t.Path("HARU.PMD"),
                                          t.Path("hoshi.pmd"), (mine / "Nami.pmd").string(),
                                          (mine / "ZZ.PMD").string()};
  for (size_t i = 0; i < paths.size(); ++i) {
    d.MemberFileIndex = int32_t(i);
    EXPECT_EQ(d.GetMemberFilePath(), paths[i]);
  }
  // A missing player's folder leaves the game's list as it is.
  TMemberData alone(host, sound, t.folder.string(), 1, (t.folder / "nobody").string());
  EXPECT_EQ(alone.MemberFiles, (std::vector<std::string>{"HARU.PMD", "hoshi.pmd", "NAMI.PMD"}));
}

// The failed load removes the entry but leaves the index at 1, now past the end of a list of one.
// GetMemberFilePath is what sets it back to 0, so the index must be checked once before that call
// and once after.
TEST(GetMemberFilePath, AfterTheLastEntryWasRemovedGivesTheFirst) {
  LoaderHarness t("path");
  t.Write("A.PMD", fixtures::ValidPair());
  t.Write("B.PMD", std::vector<uint8_t>{'n', 'o'});
  TMemberData& d = t.Open();
  d.MemberFileIndex = 1;
  EXPECT_EQ(d.GetMemberFilePath(), t.Path("B.PMD"));
  ASSERT_TRUE(d.LightLoad(d.GetMemberFilePath()));
  EXPECT_EQ(d.MemberFileIndex, 1);
  EXPECT_EQ(d.GetMemberFilePath(), t.Path("A.PMD"));
  EXPECT_EQ(d.MemberFileIndex, 0);
}

TEST(MemberData, StartsWithTheListAndNothingLoaded) {
  LoaderHarness t("construct");
  t.Write("A.PMD", fixtures::ValidPair());
  TMemberData& d = t.Open(7);
  EXPECT_EQ(d.MemberFileIndex, 0);
  EXPECT_EQ(d.Level, 1);
  EXPECT_EQ(d.BalloonTextRect, (plat::Rect{1, 0, 287, 25}));
  for (const plat::Bitmap& b : d.BalloonBitmaps) {
    EXPECT_EQ(b, plat::Bitmap(296, 25, plat::kWhite));
  }
  EXPECT_FALSE(d.Members[0].Backdrop);
  // The generator follows the seed it is given.
  std::mt19937 expected(7);
  // Matching the very first number also means that construction may not draw any from the
  // generator.
  EXPECT_EQ(d.Random()(), expected());
}

// The harness is given a palette device here, so that the palette count is cleared under the
// setting that uses palettes. The list of files is not loaded data and must stay.
TEST(ClearLoadedData, EmptiesEverythingALoadBrings) {
  LoaderHarness t("clear", true);
  t.Write("A.PMD", fixtures::ValidPair());
  TMemberData& d = t.Open();
  ASSERT_FALSE(d.LightLoad(d.GetMemberFilePath()));
  ASSERT_FALSE(d.FullLoad(d.GetMemberFilePath()));
  // Filled by hand, so the checks on PairAction below do not rest on a load having filled it.
  d.PairAction.Sound.Data = {1, 2, 3};
  d.PairAction.Keyframes.resize(2);
  d.ClearLoadedData();
  for (const TMember& m : d.Members) {
    EXPECT_FALSE(m.Backdrop);
    for (const TLayer& l : m.Layers) {
      EXPECT_FALSE(l.Strip);
      EXPECT_EQ(l.X, 0);
    }
    for (const TAction& a : m.Actions) {
      EXPECT_TRUE(a.Sound.Absent());
      EXPECT_TRUE(a.Keyframes.empty());
      EXPECT_TRUE(a.Caption.empty());
    }
  }
  for (const auto& s : d.SharedSounds) EXPECT_TRUE(s.Absent());
  EXPECT_TRUE(d.PairAction.Sound.Absent());
  EXPECT_TRUE(d.PairAction.Keyframes.empty());
  EXPECT_EQ(d.PaletteCount, 0);
  EXPECT_EQ(d.MemberFiles.size(), 1u);
}

// Both functions return true on failure. Growing after a shrink must give a zero, not the old 4,
// and a refused size leaves the block absent instead of keeping its earlier contents.
TEST(Blocks, AllocResizeAndFree) {
  TDataBlock b;
  EXPECT_FALSE(AllocBlock(b, 5));
  EXPECT_EQ(b.Data, std::vector<uint8_t>(5, 0));
  b.Data = {1, 2, 3, 4, 5};
  EXPECT_FALSE(ResizeBlock(b, 3));
  EXPECT_EQ(b.Data, (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_FALSE(ResizeBlock(b, 4));
  EXPECT_EQ(b.Data, (std::vector<uint8_t>{1, 2, 3, 0}));
  for (int64_t bad : {int64_t(-1), kMaxAllocSize + 1}) {
    TDataBlock a{{9}};
    EXPECT_TRUE(AllocBlock(a, bad));
    EXPECT_TRUE(a.Absent());
    TDataBlock r{{9}};
    EXPECT_TRUE(ResizeBlock(r, bad));
    EXPECT_TRUE(r.Absent());
  }
  FreeBlock(b);
  EXPECT_TRUE(b.Absent());
}

}  // namespace
