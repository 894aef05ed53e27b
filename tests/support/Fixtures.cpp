/*
 * Builds test inputs in memory and gives them places on disk. A recipe is a plain description that
 * a test can alter before MemberFileBytes turns it into bytes through the member file writer,
 * while PatchHeader alters the header of bytes already made. Folders come from TempFolder, which
 * makes them under one root per process and reports them to a gtest listener. That listener opens
 * and removes them when the running test ends.
 */
#include "Fixtures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

#include "data/ByteOrder.h"
#include "data/MemberFileWriter.h"
#include "data/Wave.h"
#include "platform/ScratchFolder.h"
#include "platform/ShiftJis.h"
#include "platform/TemporaryNames.h"

namespace fixtures {

std::vector<uint8_t> Wave(const std::vector<uint8_t>& samples, uint32_t rate, uint16_t channels,
                          uint16_t bitsPerSample) {
  return wave::MakeImage(samples, rate, channels, bitsPerSample);
}

std::vector<uint8_t> FlatWave(uint32_t count, uint8_t value, uint32_t rate) {
  return Wave(std::vector<uint8_t>(count, value), rate);
}

std::vector<uint8_t> Bmp8(int width, int height, const std::vector<plat::Color>& table,
                          uint8_t fill) {
  // BMP rows are padded to a multiple of four bytes: a width of 5 gives (5 + 3) / 4 * 4 = 8.
  const size_t stride = (size_t(width) + 3) / 4 * 4;
  // Pixels follow the 14-byte file header, the 40-byte info header and four bytes per colour, so a
  // table of 4 colours puts them at 70.
  const size_t pixelOffset = 14 + 40 + 4 * table.size();
  std::vector<uint8_t> b(pixelOffset + stride * size_t(height));
  b[0] = 'B';
  b[1] = 'M';
  le::PutU32(b, 2, uint32_t(b.size()));
  le::PutU32(b, 10, uint32_t(pixelOffset));
  le::PutU32(b, 14, 40);
  le::PutU32(b, 18, uint32_t(width));
  le::PutU32(b, 22, uint32_t(height));  // positive: rows bottom-up
  le::PutU16(b, 26, 1);
  le::PutU16(b, 28, 8);
  le::PutU32(b, 34, uint32_t(stride * size_t(height)));
  le::PutU32(b, 38, 2835);
  le::PutU32(b, 42, 2835);
  le::PutU32(b, 46, uint32_t(table.size()));
  for (size_t i = 0; i < table.size(); ++i) {
    // An entry holds blue, green and red in that order; its fourth byte stays zero.
    uint8_t* e = b.data() + 54 + 4 * i;
    e[0] = plat::BlueOf(table[i]);
    e[1] = plat::GreenOf(table[i]);
    e[2] = plat::RedOf(table[i]);
  }
  for (int y = 0; y < height; ++y) {
    // Fills just the visible width; the padding at the end of the row stays zero.
    std::fill_n(b.begin() + ptrdiff_t(pixelOffset + stride * size_t(y)), width, fill);
  }
  return b;
}

std::vector<uint8_t> Bmp24(const plat::Bitmap& picture) {
  return picture.ToBmp();
}

std::vector<uint8_t> MemberFileBytes(const MemberFileRecipe& recipe) {
  TMemberFileWriter w;
  // A magic shorter than four characters is filled up with zeros, and a longer one is cut at four.
  w.Header.Magic.fill(0);
  std::copy_n(recipe.Magic.begin(), std::min<size_t>(recipe.Magic.size(), 4),
              w.Header.Magic.begin());
  w.Header.Version = recipe.Version;
  for (int k = 0; k < kSharedSoundCount; ++k) {
    // What AddBlock returns goes into the header, which is why blocks are added while the header
    // is filled and Bytes() is called last.
    w.Header.SharedSoundEntries[k] = w.AddBlock(recipe.SharedSounds[k], TBlockPacking::Raw);
  }
  const auto pictures = recipe.PackPictures ? TBlockPacking::Packed : TBlockPacking::Raw;
  for (int m = 0; m < 2; ++m) {
    const MemberRecipe& ms = recipe.Members[m];
    TMemberHeader& h = w.Header.MemberHeaders[m];
    for (int i = 0; i < kLayerCount; ++i) {
      const LayerRecipe& l = ms.Layers[i];
      SetLayerPlace(h, i, l.X, l.Y, l.Width, l.Height);
      h.StripEntries[i] = w.AddBlock(l.Strip, pictures);
    }
    h.BackdropEntry = w.AddBlock(ms.Backdrop, pictures);
    for (int a = 0; a < kActionCount; ++a) {
      const ActionRecipe& as = ms.Actions[a];
      TActionEntry& e = h.ActionEntries[a];
      e.SoundEntry =
          w.AddBlock(as.Sound, as.PackSound ? TBlockPacking::Packed : TBlockPacking::Raw);
      SetCaption(e, plat::Utf8ToSjis(as.CaptionUtf8));
      std::vector<TKeyframe> keys;
      for (const auto& [time, cells] : as.Keyframes) keys.push_back({time, cells});
      w.AddKeyframes(e, keys);
    }
  }
  return w.Bytes();
}

MemberFileRecipe ValidPair() {
  MemberFileRecipe recipe;
  // At 22050 samples a second these last about 200, 50, 50 and 300 ms.
  recipe.SharedSounds = {FlatWave(4410, 120), FlatWave(1102, 160), FlatWave(1102, 96),
                         FlatWave(6615, 140)};
  const std::vector<plat::Color> backdropTable = {
      plat::Rgb(250, 240, 220), plat::Rgb(200, 220, 250), plat::kBlack, plat::kWhite};
  const char* names[2] = {"ひだり", "みぎ"};
  for (int m = 0; m < 2; ++m) {
    MemberRecipe& ms = recipe.Members[m];
    for (int i = 0; i < kLayerCount; ++i) {
      // Three 16x16 cells per strip, each its own colour, so a test can
      // tell which cell was drawn.
      plat::Bitmap strip(48, 16);
      for (int n = 1; n <= 3; ++n) {
        // Red tells the member, green the layer and blue the cell: member 1, layer 2, cell 3 is
        // (140, 140, 180).
        strip.FillRect({16 * (n - 1), 0, 16 * n, 16},
                       plat::Rgb(uint8_t(40 + 100 * m), uint8_t(40 + 50 * i), uint8_t(60 * n)));
      }
      ms.Layers[i] = {20 + 60 * i, 40 + 40 * i, 16, 16, Bmp24(strip)};
    }
    // The fill is an index into the table, so member 0 gets its first colour and member 1 its
    // second.
    ms.Backdrop = Bmp8(kViewSize, kViewSize, backdropTable, uint8_t(m));
    for (int a = 0; a < kActionCount; ++a) {
      ActionRecipe& as = ms.Actions[a];
      // The value differs for each action of both members, from 100 upward for member 0 and from
      // 140 for member 1, so a sound can be traced to its action.
      as.Sound = FlatWave(2205, uint8_t(100 + 40 * m + a));  // 100 ms
      as.CaptionUtf8 = std::string(names[m]) + (a < 10 ? "0" : "") + std::to_string(a);
      // Even actions get two keyframes and odd ones three, at times 0, 40 and 80.
      const int keys = 2 + a % 2;
      for (int k = 0; k < keys; ++k) {
        std::array<int8_t, 4> cells{};
        // The first three cells rotate through 1 to 3: keyframe 0 has 1, 2, 3 and keyframe 1 has
        // 2, 3, 1.
        for (int i = 0; i < 3; ++i) cells[i] = int8_t(1 + (k + i) % 3);
        cells[3] = int8_t(k == 0 ? 1 : 0);
        as.Keyframes.push_back({uint16_t(40 * k), cells});
      }
    }
  }
  return recipe;
}

namespace {

// Tests close folders to show what is refused there; their owner opens
// them again so that they can go.
void OpenFolders(const std::filesystem::path& folder) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // The rights come back before the listing, because a folder its owner cannot read or enter can
  // be neither listed nor emptied.
  fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, ec);
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    // symlink_status does not follow links, so a link to a folder elsewhere is not entered and the
    // rights there stay as they are.
    if (it->symlink_status(ec).type() == fs::file_type::directory) OpenFolders(it->path());
  }
}

// The folders of one test go when it ends, passed or failed.
class TestFolderSweeper : public ::testing::EmptyTestEventListener {
 public:
  void OnTestStart(const ::testing::TestInfo&) override { inTest_ = true; }
  void OnTestEnd(const ::testing::TestInfo&) override {
    // Errors are dropped here: a folder that resists removal does not throw out of the listener,
    // and the run's own folder still holds it.
    std::error_code ec;
    for (const std::filesystem::path& folder : made_) {
      OpenFolders(folder);
      std::filesystem::remove_all(folder, ec);
    }
    made_.clear();
    inTest_ = false;
  }
  void Made(const std::filesystem::path& folder) {
    // Folders made outside a test are not listed, so they last until the run's folder goes.
    if (inTest_) made_.push_back(folder);
  }

 private:
  bool inTest_ = false;
  std::vector<std::filesystem::path> made_;
};

TestFolderSweeper& Sweeper() {
  // gtest owns its listeners and deletes them when the program ends.
  static TestFolderSweeper* sweeper = [] {
    auto* s = new TestFolderSweeper;
    ::testing::UnitTest::GetInstance()->listeners().Append(s);
    return s;
  }();
  return *sweeper;
}
// Listening from the start, before any test makes a folder.
[[maybe_unused]] const TestFolderSweeper& kSweeper = Sweeper();

// Every folder of the run lies in one of the process's own: removed when
// the process ends, and by the next run when it was killed.
struct RunFolder {
  plat::ScratchFolder Folder{"pelmora-tests"};
  // Passable for a test's child that runs as nobody; the folders in it
  // stay closed unless a test opens one.
  RunFolder() {
    // Mode 0711 lets other users pass through to a path they know but not list what is there. A
    // failure to set it is ignored.
    std::error_code ec;
    std::filesystem::permissions(Folder.Path(), std::filesystem::perms(0711),
                                 std::filesystem::perm_options::replace, ec);
  }
};

// The static is built at the first call, so a run that asks for no folder makes none, and later
// calls share the same one.
const std::filesystem::path& Root() {
  static const RunFolder root;
  return root.Folder.Path();
}

}  // namespace

std::filesystem::path TempFolder(const std::string& name) {
  std::string safe = name;
  // Everything but letters and digits becomes an underscore, so "a/b" gives "a_b" and cannot name
  // a subfolder. The cast matters because isalnum is undefined for negative char values.
  for (char& c : safe) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  // A new name each time: create_directory says false for one that exists.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path folder = Root() / (safe + "_" + plat::RandomSuffix());
    std::error_code ec;
    if (std::filesystem::create_directory(folder, ec)) {
      Sweeper().Made(folder);
      return folder;
    }
    // A real error, unlike a name already taken, ends the attempts at once.
    if (ec) throw std::runtime_error("cannot make a temporary folder " + folder.string());
  }
  throw std::runtime_error("cannot make a temporary folder for " + name);
}

void WriteFile(const std::filesystem::path& p, const std::vector<uint8_t>& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + p.string());
}

std::vector<uint8_t> PatchHeader(std::vector<uint8_t> file,
                                 const std::function<void(TMemberFileHeader&)>& change) {
  TMemberFileHeader h = ParseMemberFileHeader(file);
  change(h);
  const auto header = SerializeMemberFileHeader(h);
  // The minimum keeps the copy inside a file shorter than the header, and the file's length does
  // not change.
  std::copy(header.begin(), header.begin() + std::ptrdiff_t(std::min(header.size(), file.size())),
            file.begin());
  return file;
}

// A file that cannot be opened reads as empty, without an error.
std::vector<uint8_t> ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::filesystem::path RunnableByAnyone(const std::filesystem::path& program) {
  namespace fs = std::filesystem;
  const fs::path folder = TempFolder("program");
  // Others may enter this folder but not list it. With the run's folder passable too, the whole
  // way to the copy below that point is open to them.
  fs::permissions(folder, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  const fs::path copy = folder / program.filename();
  fs::copy_file(program, copy);
  fs::permissions(copy, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec);
  return copy;
}

}  // namespace fixtures
