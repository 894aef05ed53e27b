// No member file can take the game's memory or time: files are read by
// entry, blocks over a limit are absent as unallocatable ones are, and a
// pair's data has a budget.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <string>

#include "LoaderHarness.h"
#include "data/ByteOrder.h"
#include "data/MemberFile.h"
#include "data/uPack.h"
#include "support/ChildProcess.h"
#include "support/Fixtures.h"

namespace {

namespace fs = std::filesystem;
using fixtures::PatchHeader;
using Bytes = std::vector<uint8_t>;

// The peak resident memory of this process so far, and now, in kB.
int64_t StatusKb(const std::string& field) {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(field + ":", 0) == 0) return std::stoll(line.substr(field.size() + 1));
  }
  return -1;
}

// A 1-bit BMP of width x height: 62 bytes of headers and table, then rows.
Bytes Bmp1(int width, int height) {
  const uint32_t stride = (uint32_t(width) + 31) / 32 * 4;
  Bytes b(62 + size_t(stride) * uint32_t(height), 0);
  b[0] = 'B';
  b[1] = 'M';
  le::PutU32(b, 2, uint32_t(b.size()));
  le::PutU32(b, 10, 62);
  le::PutU32(b, 14, 40);
  le::PutU32(b, 18, uint32_t(width));
  le::PutU32(b, 22, uint32_t(height));
  le::PutU16(b, 26, 1);
  le::PutU16(b, 28, 1);
  le::PutU32(b, 46, 2);
  le::PutU32(b, 58, 0xFFFFFF);  // colour 1 white
  return b;
}

// Loads run in a child that must end by itself within `seconds` and stay
// within the memory a pair may take (plus what decoding needs for a moment);
// the result is 0 when `body` held.
int LoadsWithin(int seconds, const std::function<bool()>& body) {
  return fixtures::RunInChild(
      [&] {
        const int64_t before = StatusKb("VmRSS");
        if (!body()) return 1;
        const int64_t grown = StatusKb("VmHWM") - before;
        return grown < 96 * 1024 ? 0 : 2;
      },
      false, seconds);
}

TEST(LoadLimits, AFileOfTensOfGigabytesIsReadOnlyWhereItsEntriesPoint) {
  LoaderHarness t("huge");
  t.Write("BIG.PMD", fixtures::ValidPair());
  fs::resize_file(t.folder / "BIG.PMD", uint64_t(50) << 30);  // sparse: no disk taken
  EXPECT_EQ(LoadsWithin(30,
                        [&] {
                          TMemberData& d = t.Open();
                          return !d.LightLoad(d.GetMemberFilePath()) &&
                                 !d.FullLoad(d.GetMemberFilePath()) &&
                                 d.Members[1].Backdrop != nullptr &&
                                 !d.Members[1].Actions[17].Sound.Absent();
                        }),
            0);
}

// Every block entry of a file pointed at one absurd block.
Bytes AllBlocks(Bytes file, TBlockEntry e) {
  return PatchHeader(std::move(file), [e](TMemberFileHeader& h) {
    for (auto& s : h.SharedSoundEntries) s = e;
    for (auto& m : h.MemberHeaders) {
      for (auto& strip : m.StripEntries) strip = e;
      m.BackdropEntry = e;
      for (auto& a : m.ActionEntries) a.SoundEntry = e;
    }
  });
}

TEST(LoadLimits, AGoodPairBesideHostileOnesLoads) {
  LoaderHarness t("beside");
  t.Write("A.PMD", Bytes(16, 0));
  fs::resize_file(t.folder / "A.PMD", uint64_t(50) << 30);
  t.Write("B.PMD", fixtures::ValidPair());
  // Every block declares 2 GB raw, or 256 MB packed in five bytes.
  t.Write("C.PMD",
          AllBlocks(fixtures::MemberFileBytes(fixtures::ValidPair()), {0, int32_t(0x7FFFFFFF)}));
  Bytes packed = fixtures::MemberFileBytes(fixtures::ValidPair());
  const uint32_t at = uint32_t(packed.size());
  packed.insert(packed.end(), {0, 0, 0, 0x10, 0});
  t.Write("D.PMD", AllBlocks(packed, {at, int32_t(0x80000005u)}));
  EXPECT_EQ(LoadsWithin(30,
                        [&] {
                          TMemberData& d = t.Open();
                          // As the title screen does: the first entry that loads.
                          while (!d.MemberFiles.empty() && d.LightLoad(d.GetMemberFilePath())) {
                          }
                          if (d.GetMemberFilePath() != t.Path("B.PMD") ||
                              d.FullLoad(d.GetMemberFilePath())) {
                            return false;
                          }
                          // The hostile pairs load with their blocks left out.
                          for (const char* name : {"C.PMD", "D.PMD"}) {
                            ++d.MemberFileIndex;
                            if (d.GetMemberFilePath() != t.Path(name) ||
                                d.LightLoad(d.GetMemberFilePath()) ||
                                d.FullLoad(d.GetMemberFilePath()) || d.Members[0].Backdrop ||
                                !d.SharedSounds[0].Absent() || d.RefusedBlocks.size() != 50) {
                              return false;
                            }
                          }
                          return true;
                        }),
            0);
}

struct OverLimitCase {
  const char* name;
  // Points member 0's backdrop entry at a hostile block, added to the file.
  std::function<TBlockEntry(Bytes& file)> make;
  TRefusedBlock::Reason why;
  int64_t size, limit;
};

class BlockOverALimit : public testing::TestWithParam<OverLimitCase> {};

TEST_P(BlockOverALimit, IsAbsentAndSaysByHowMuch) {
  const OverLimitCase& c = GetParam();
  LoaderHarness t("overlimit");
  Bytes file = fixtures::MemberFileBytes(fixtures::ValidPair());
  const TBlockEntry e = c.make(file);
  t.Write("A.PMD",
          PatchHeader(file, [e](TMemberFileHeader& h) { h.MemberHeaders[0].BackdropEntry = e; }));
  TMemberData& d = t.Open();
  ASSERT_FALSE(d.LightLoad(d.GetMemberFilePath()));
  EXPECT_FALSE(d.Members[0].Backdrop);
  EXPECT_TRUE(d.Members[1].Backdrop) << "the rest of the pair loads";
  ASSERT_EQ(d.RefusedBlocks.size(), 1u);
  const TRefusedBlock& r = d.RefusedBlocks[0];
  EXPECT_EQ(r.Entry, &d.FileHeader.MemberHeaders[0].BackdropEntry);
  EXPECT_EQ(r.Why, c.why);
  EXPECT_EQ(r.Size, c.size);
  EXPECT_EQ(r.Limit, c.limit);
}

// Appends bytes to the file; returns where they begin.
uint32_t Append(Bytes& file, const Bytes& more) {
  const uint32_t at = uint32_t(file.size());
  file.insert(file.end(), more.begin(), more.end());
  return at;
}

Bytes PackedHead(uint32_t length) {
  Bytes b(5, 0);
  le::PutU32(b, 0, length);
  return b;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BlockOverALimit,
    testing::Values(OverLimitCase{"RawBlock",
                                  [](Bytes&) {
                                    return TBlockEntry{0, int32_t(kMaxBlockSize + 1)};
                                  },
                                  TRefusedBlock::BlockLimit, kMaxBlockSize + 1, kMaxBlockSize},
                    OverLimitCase{"PackedBlockUnpackingBeyondIt",
                                  [](Bytes& f) {
                                    return TBlockEntry{
                                        Append(f, PackedHead(uint32_t(kMaxBlockSize) + 7)),
                                        int32_t(0x80000005u)};
                                  },
                                  TRefusedBlock::BlockLimit, kMaxBlockSize + 7, kMaxBlockSize},
                    OverLimitCase{"PackedFormLongerThanAnyWriterNeeds",
                                  [](Bytes& f) {
                                    return TBlockEntry{
                                        Append(f, PackedHead(10)),
                                        int32_t(0x80000000u | uint32_t(kMaxPackedSize + 1))};
                                  },
                                  TRefusedBlock::BlockLimit, kMaxPackedSize + 1, kMaxPackedSize},
                    // A megabyte of packed pixels would decode to 16 MB.
                    OverLimitCase{"PictureOfTooManyPixels",
                                  [](Bytes& f) {
                                    const Bytes bmp = Bmp1(2048, 2048);
                                    return TBlockEntry{Append(f, bmp), int32_t(bmp.size())};
                                  },
                                  TRefusedBlock::PictureLimit, 2048 * 2048, kMaxPicturePixels}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LoadLimits, BlocksPastThePairsBudgetAreAbsent) {
  LoaderHarness t("budget");
  constexpr int64_t kSound = int64_t(7) << 20;
  // Member 0's actions 1 to 17 each name 7 MB of sound past the file's end
  // (which reads as silence).
  t.Write("A.PMD",
          PatchHeader(fixtures::MemberFileBytes(fixtures::ValidPair()), [](TMemberFileHeader& h) {
            for (int a = 1; a < kActionCount; ++a) {
              h.MemberHeaders[0].ActionEntries[a].SoundEntry = {0x40000000, int32_t(kSound)};
            }
          }));
  TMemberData& d = t.Open();
  ASSERT_FALSE(d.LightLoad(d.GetMemberFilePath()));
  ASSERT_FALSE(d.FullLoad(d.GetMemberFilePath()));
  int loaded = 0;
  for (int a = 1; a < kActionCount; ++a) {
    const TDataBlock& s = d.Members[0].Actions[a].Sound;
    if (!s.Absent()) {
      EXPECT_EQ(s.Size(), kSound);
      ++loaded;
    }
  }
  EXPECT_EQ(loaded, 4) << "four fit in the budget with the rest of the pair";
  ASSERT_EQ(d.RefusedBlocks.size(), 13u);
  for (const TRefusedBlock& r : d.RefusedBlocks) {
    EXPECT_EQ(r.Why, TRefusedBlock::PairBudget);
    EXPECT_EQ(r.Size, kSound);
    EXPECT_LT(r.Limit, kSound);
  }
  // Member 1, loaded after, still has its sounds: they fit what is left.
  EXPECT_FALSE(d.Members[1].Actions[17].Sound.Absent());

  // The next load starts from a whole budget again.
  ASSERT_FALSE(d.LightLoad(d.GetMemberFilePath()));
  EXPECT_TRUE(d.RefusedBlocks.empty());
}

}  // namespace
