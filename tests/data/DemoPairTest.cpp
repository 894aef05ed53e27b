// The demo pairs the build puts beside the program: each loads the way the
// game loads it and holds everything a game shows and plays.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "LoaderHarness.h"
#include "data/ByteOrder.h"
#include "data/MemberFile.h"
#include "data/Wave.h"
#include "platform/Files.h"
#include "platform/ShiftJis.h"
#include "platform/Text.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Loads each .PMD file of the build folder once for the suite through a LoaderHarness and keeps
// its raw bytes beside the result. The tests of sounds, layers and keyframes walk the loaded data
// through ForEachLoaded, while those of captions and pictures parse the stored header again, to
// see length bytes and colour tables as written. The pairs are shared and handed out as const, so
// one test cannot change what the next one sees. On an empty folder the test that counts the pairs
// is the one that fails, as the others then loop over nothing.
constexpr int kRate = 22050;
constexpr int kFastestBarMs = 350;  // seven ticks of 50 ms
constexpr int kBalloonTop = 276;

struct DemoFile {
  std::string name;
  Bytes bytes;
};

// With the error code passed in, a folder that cannot be opened gives an empty list instead of an
// exception. The extension must match in capitals.
std::vector<DemoFile> DemoFiles() {
  std::vector<DemoFile> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(PELMORA_BIN_DIR, ec)) {
    if (e.path().extension() != ".PMD") continue;
    std::ifstream in(e.path(), std::ios::binary);
    out.push_back({e.path().filename().string(),
                   {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()}});
  }
  // A directory is walked in no fixed order; sorting keeps the pairs and their failures in the
  // same order on each machine.
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  return out;
}

// A pair loaded fully, on a palette display, as a game starts it.
struct LoadedPair {
  explicit LoadedPair(const DemoFile& f) : rig("demo_" + f.name, /*paletteDevice=*/true) {
    rig.Write(f.name, f.bytes);
    TMemberData& d = rig.Open();
    // Both load calls return true on failure, and the full load runs only after a light load that
    // worked.
    lightFailed = d.LightLoad(d.GetMemberFilePath());
    fullFailed = !lightFailed && d.FullLoad(d.GetMemberFilePath());
  }
  const TMemberData& Data() const { return *rig.data; }
  LoaderHarness rig;
  bool lightFailed = true, fullFailed = true;
};

// `samples` is a view into the block's bytes, not a copy, so the facts must not outlive the
// TDataBlock they came from.
struct WaveFacts {
  uint16_t channels, bits, align;
  uint32_t rate, dataSize;
  size_t blockSize;
  std::span<const uint8_t> samples;
  // Counts one byte as one sample, which holds for 8-bit mono only: 4410 bytes at 22050 Hz give
  // 200 ms. The product is taken in 64 bits because 32 would overflow past about 4.29 million
  // bytes.
  int Ms() const { return rate ? int(uint64_t(dataSize) * 1000 / rate) : 0; }
};

WaveFacts ReadWave(const TDataBlock& b) {
  const wave::View w(b.Bytes());
  return {w.Channels(), w.BitsPerSample(), w.BlockAlign(), w.SampleRate(),
          w.DataSize(), b.Bytes().size(),  w.Samples()};
}

// Unsigned 8-bit samples rest at 128, so the peak is the largest distance from there: 80 and 170
// give 48 and 42, hence 48. No samples give 0.
int Peak(std::span<const uint8_t> samples) {
  int peak = 0;
  for (uint8_t s : samples) peak = std::max(peak, std::abs(int(s) - 128));
  return peak;
}

std::string Where(int m, int a) {
  return "member " + std::to_string(m) + " action " + std::to_string(a);
}

// Every built pair, loaded once for the whole suite.
class DemoPairs : public ::testing::Test {
 protected:
  // The harness sits behind a pointer, so it stays in place when the vector grows or the pair is
  // moved.
  struct Pair {
    DemoFile file;
    std::unique_ptr<LoadedPair> loaded;
  };

  static void SetUpTestSuite() {
    pairs_ = new std::vector<Pair>;
    for (DemoFile& f : DemoFiles()) {
      // Must come before the move on the next line, which empties `f`.
      auto loaded = std::make_unique<LoadedPair>(f);
      pairs_->push_back({std::move(f), std::move(loaded)});
    }
  }
  static void TearDownTestSuite() {
    delete pairs_;
    pairs_ = nullptr;
  }
  static const std::vector<Pair>& Pairs() { return *pairs_; }

  // Runs `check` on each fully loaded pair, naming the file in failures.
  template <typename F>
  static void ForEachLoaded(F check) {
    for (const Pair& p : Pairs()) {
      SCOPED_TRACE(p.file.name);
      // A failure here leaves ForEachLoaded, so later pairs go unchecked. An ASSERT inside `check`
      // leaves only that call, and the next pair still runs.
      ASSERT_FALSE(p.loaded->fullFailed);
      check(p.loaded->Data());
    }
  }

 private:
  // Static because googletest makes a new fixture object for each test; it is set before the first
  // test and freed after the last.
  static std::vector<Pair>* pairs_;
};

std::vector<DemoPairs::Pair>* DemoPairs::pairs_ = nullptr;

TEST_F(DemoPairs, AtLeastTwoPairsAreBuiltBesideTheProgram) {
  // Two or more, so the selection screen has pairs to step through.
  EXPECT_GE(Pairs().size(), 2u) << "no demo pairs in " << PELMORA_BIN_DIR
                                << ": build the demo_pairs target";
}

TEST_F(DemoPairs, LoadLightlyAndFullyWithoutAMessage) {
  for (const Pair& p : Pairs()) {
    SCOPED_TRACE(p.file.name);
    EXPECT_FALSE(p.loaded->lightFailed);
    EXPECT_FALSE(p.loaded->fullFailed);
    EXPECT_TRUE(p.loaded->rig.host.Messages.empty());
    // The harness was given this one file, so the list must hold its name and nothing else.
    EXPECT_EQ(p.loaded->Data().MemberFiles, std::vector<std::string>{p.file.name});
  }
}

TEST_F(DemoPairs, EveryActionAndSharedSoundIsPresent) {
  ForEachLoaded([](const TMemberData& d) {
    for (int k = 0; k < kSharedSoundCount; ++k) EXPECT_FALSE(d.SharedSounds[k].Absent()) << k;
    for (int m = 0; m < 2; ++m) {
      EXPECT_TRUE(d.Members[m].Backdrop) << m;
      for (int i = 0; i < kLayerCount; ++i) EXPECT_TRUE(d.Members[m].Layers[i].Strip) << m << i;
      for (int a = 0; a < kActionCount; ++a) {
        const TAction& act = d.Members[m].Actions[a];
        EXPECT_FALSE(act.Sound.Absent()) << Where(m, a);
        EXPECT_GE(act.KeyframeCount(), 2) << Where(m, a);
        EXPECT_FALSE(act.Caption.empty()) << Where(m, a);
      }
    }
  });
}

TEST_F(DemoPairs, SoundsAreCanonical8BitMonoAt22050HzAndNeitherClipNorWhisper) {
  ForEachLoaded([](const TMemberData& d) {
    // Shared and action sounds go into one list so both meet the same checks. The pointers stay
    // good because `d` outlives the list.
    std::vector<std::pair<std::string, const TDataBlock*>> sounds;
    for (int k = 0; k < kSharedSoundCount; ++k) {
      sounds.push_back({"shared " + std::to_string(k), &d.SharedSounds[k]});
    }
    for (int m = 0; m < 2; ++m) {
      for (int a = 0; a < kActionCount; ++a) {
        sounds.push_back({Where(m, a), &d.Members[m].Actions[a].Sound});
      }
    }
    for (const auto& [what, block] : sounds) {
      const WaveFacts w = ReadWave(*block);
      EXPECT_EQ(w.channels, 1) << what;
      EXPECT_EQ(w.bits, 8) << what;
      EXPECT_EQ(w.align, 1) << what;
      EXPECT_EQ(w.rate, uint32_t(kRate)) << what;
      // A plain header takes 12 bytes of RIFF, 24 of format and 8 of data chunk head, 44 in all,
      // so 1000 samples make a block of 1044. Any further chunk breaks the sum.
      EXPECT_EQ(w.dataSize + 44, w.blockSize) << what;
      // Loud enough to hear, with nothing pinned at the ends of the range.
      EXPECT_GE(Peak(w.samples), 48) << what;
      EXPECT_EQ(std::count(w.samples.begin(), w.samples.end(), 0), 0) << what;
      EXPECT_EQ(std::count(w.samples.begin(), w.samples.end(), 255), 0) << what;
    }
  });
}

TEST_F(DemoPairs, CallsFitWellInsideTheFastestBarAndAllDiffer) {
  ForEachLoaded([](const TMemberData& d) {
    std::vector<Bytes> calls;
    for (int m = 0; m < 2; ++m) {
      for (int a : {7, 8}) {
        const WaveFacts w = ReadWave(d.Members[m].Actions[a].Sound);
        EXPECT_GE(w.Ms(), 120) << Where(m, a);
        EXPECT_LE(w.Ms(), 260) << Where(m, a);
        // The limit of 260 already implies this; it still guards the bar if that limit is raised.
        EXPECT_LT(w.Ms(), kFastestBarMs) << Where(m, a);
        calls.push_back(d.Members[m].Actions[a].Sound.Data);
      }
    }
    // Left and right, and the two members, never sound the same.
    for (size_t i = 0; i < calls.size(); ++i) {
      // The four calls of a file give six comparisons, each over the whole stored sound with its
      // header.
      for (size_t j = i + 1; j < calls.size(); ++j) EXPECT_NE(calls[i], calls[j]) << i << j;
    }
  });
}

TEST_F(DemoPairs, PairActionSoundsMixWithTheBackingWithoutClipping) {
  ForEachLoaded([](const TMemberData& d) {
    const WaveFacts backing = ReadWave(d.SharedSounds[0]);
    for (int m = 0; m < 2; ++m) {
      const WaveFacts voice = ReadWave(d.Members[m].Actions[6].Sound);
      // The loop below pairs samples by index, which matches them in time only at equal rates.
      EXPECT_EQ(voice.rate, backing.rate) << m;
      EXPECT_EQ(voice.channels, 1) << m;
      // Each channel carries one voice and half the backing.
      for (size_t i = 0; i < std::max(voice.samples.size(), backing.samples.size()); ++i) {
        // A sound that has ended counts as silence, so the longer one is still checked to its end.
        const int a = i < voice.samples.size() ? voice.samples[i] - 128 : 0;
        const int b = i < backing.samples.size() ? (backing.samples[i] - 128) / 2 : 0;
        // Voice 200 and backing 238 give 72 + 55 = 127, which just passes; backing 240 gives 72 +
        // 56 = 128 and fails. The limit is the same on both sides, so -128 fails too.
        ASSERT_LE(std::abs(a + b), 127) << "member " << m << " sample " << i;
      }
    }
  });
}

TEST_F(DemoPairs, KeyframesFollowTheirSoundsAndNameCellsOfTheirStrips) {
  ForEachLoaded([](const TMemberData& d) {
    for (int m = 0; m < 2; ++m) {
      const TMember& mem = d.Members[m];
      for (int i = 0; i < kLayerCount; ++i) {
        const TLayer& l = mem.Layers[i];
        const plat::Rect place{l.X, l.Y, l.X + l.Width, l.Y + l.Height};
        // Cutting a rectangle to the view leaves it unchanged only when it lies wholly inside.
        EXPECT_EQ(place.Intersect({0, 0, kViewSize, kViewSize}), place) << m << " layer " << i;
      }
      // The face stays clear of the speech balloon.
      EXPECT_LE(mem.Layers[2].Y + mem.Layers[2].Height, kBalloonTop) << m;
      for (int a = 0; a < kActionCount; ++a) {
        const TAction& act = mem.Actions[a];
        // Must stop here on an empty list, since front() and back() below need an element.
        ASSERT_FALSE(act.Keyframes.empty()) << Where(m, a);
        EXPECT_EQ(act.Keyframes.front().Time, 0) << Where(m, a);
        for (size_t k = 1; k < act.Keyframes.size(); ++k) {
          // Strictly later: two keyframes at the same time fail.
          EXPECT_GT(act.Keyframes[k].Time, act.Keyframes[k - 1].Time)
              << Where(m, a) << " key " << k;
        }
        // The action ends with its sound: its last frame comes near the end.
        const int soundMs = ReadWave(act.Sound).Ms();
        EXPECT_LE(act.Keyframes.back().Time, soundMs) << Where(m, a);
        // With the line above, a sound of 1000 ms needs its last keyframe from 880 to 1000 ms.
        EXPECT_GE(act.Keyframes.back().Time + 120, soundMs) << Where(m, a);
        for (const TKeyframe& k : act.Keyframes) {
          EXPECT_GT(k.Cells[0], 0) << Where(m, a) << " at " << k.Time;  // never a bare backdrop
          for (int i = 0; i < kLayerCount; ++i) {
            // Zero or less names no cell, so such a layer needs no strip here.
            if (k.Cells[i] <= 0) continue;
            const TLayer& l = mem.Layers[i];
            ASSERT_TRUE(l.Strip) << Where(m, a);
            // Cells count from 1 and lie side by side: cell 3 of a layer 64 wide needs a strip of
            // at least 192 pixels.
            EXPECT_LE(l.Width * k.Cells[i], l.Strip->Width()) << Where(m, a) << " layer " << i;
            EXPECT_EQ(l.Height, l.Strip->Height()) << Where(m, a) << " layer " << i;
          }
        }
      }
    }
  });
}

TEST_F(DemoPairs, CaptionsFitTheBalloonUncut) {
  for (const Pair& p : Pairs()) {
    SCOPED_TRACE(p.file.name);
    const Bytes& file = p.file.bytes;
    const TMemberFileHeader h = ParseMemberFileHeader(file);
    for (int m = 0; m < 2; ++m) {
      for (int a = 0; a < kActionCount; ++a) {
        const auto& caption = h.MemberHeaders[m].ActionEntries[a].Caption;
        EXPECT_LE(caption[0], kCaptionCapacity) << Where(m, a);
        // The check above does not stop the test, so the copy has its own cap: a length byte of
        // 200 still takes only 38 bytes.
        const std::string sjis(caption.begin() + 1,
                               caption.begin() + 1 + std::min<int>(caption[0], 38));
        // The balloon centres one line of 16-pixel bold text in 286 pixels.
        EXPECT_LE(plat::TextWidth(plat::SjisToUtf8(sjis), {16, true, plat::kBlack}), 286)
            << Where(m, a);
      }
    }
  }
}

// Every picture is an 8-bit BMP with the same colour table of at most 128
// colours, and its pixels use only the colours it declares.
TEST_F(DemoPairs, AllPicturesShareOneSmallColourTable) {
  for (const Pair& p : Pairs()) {
    SCOPED_TRACE(p.file.name);
    const Bytes& file = p.file.bytes;
    const TMemberFileHeader h = ParseMemberFileHeader(file);
    // Each member's strips come before its backdrop, so picture 0 is member 0's first strip. Its
    // table is the one the others are compared with, and failures number the pictures in this
    // order.
    std::vector<TBlockEntry> entries;
    for (const TMemberHeader& mh : h.MemberHeaders) {
      entries.insert(entries.end(), mh.StripEntries.begin(), mh.StripEntries.end());
      entries.push_back(mh.BackdropEntry);
    }
    const auto opened = plat::RegularFile::Open(fs::path(PELMORA_BIN_DIR) / p.file.name);
    ASSERT_TRUE(opened);
    Bytes firstTable;
    for (size_t e = 0; e < entries.size(); ++e) {
      TDataBlock b;
      ReadStoredBlock(*opened, entries[e], b);
      ASSERT_FALSE(b.Absent()) << "picture " << e;
      const auto bmp = b.Bytes();
      ASSERT_EQ(le::U16(bmp, 28), 8) << "picture " << e;
      // A BMP may store 0 here to mean the full 256 colours; that fails too, as the count must be
      // given outright.
      const uint32_t used = le::U32(bmp, 46);
      EXPECT_GE(used, 2u);
      EXPECT_LE(used, 128u);
      // The table follows 14 bytes of file header and 40 of picture header, with four bytes to a
      // colour.
      const Bytes table(bmp.begin() + 54, bmp.begin() + 54 + 4 * used);
      if (e == 0) firstTable = table;
      EXPECT_EQ(table, firstTable) << "picture " << e;
      // The height is negative in a BMP stored top row first.
      const int w = int(le::U32(bmp, 18)), hgt = std::abs(int(le::U32(bmp, 22)));
      // Rows are padded to a multiple of four bytes: a width of 13 takes 16, and 16 stays 16.
      const size_t stride = (size_t(w) + 3) / 4 * 4, start = le::U32(bmp, 10);
      // Must hold before the rows are cut out, because subspan does not check its range.
      ASSERT_GE(bmp.size(), start + stride * size_t(hgt)) << "picture " << e;
      for (int y = 0; y < hgt; ++y) {
        // Takes the pixels without the padding, whose bytes are not colour numbers.
        const auto row = bmp.subspan(start + stride * size_t(y), size_t(w));
        ASSERT_LT(*std::max_element(row.begin(), row.end()), used)
            << "picture " << e << " row " << y;
      }
    }
  }
}

TEST_F(DemoPairs, APaletteDisplayTakesTheTableFromTheFirstPicture) {
  for (const Pair& p : Pairs()) {
    SCOPED_TRACE(p.file.name);
    const LoadedPair& l = *p.loaded;
    ASSERT_FALSE(l.lightFailed);
    // Both loads have run by now, and together they must have merged the palette just once.
    ASSERT_EQ(l.rig.host.Merges.size(), 1u);
    EXPECT_EQ(l.rig.host.Merges[0].Count, l.rig.data->PaletteCount);
    EXPECT_GT(l.rig.data->PaletteCount, 1);
  }
}

}  // namespace
