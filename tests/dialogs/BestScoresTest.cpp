// The best-score table: its 114-byte image, loading from the file or the
// defaults, the board, entering a new score and saving it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "DialogRig.h"
#include "dialogs/BestScores.h"
#include "dialogs/fGetName.h"
#include "platform/ShiftJis.h"
#include "platform/ui/Form.h"
#include "support/Fixtures.h"

namespace {

using dialogrig::Rig;
namespace fs = std::filesystem;

// One table entry in a form the tests can compare and print. The score is held as a tenth, so
// {3400, "AAA"} is shown on the board as 34000.
struct Row {
  uint16_t ScoreDiv10;
  std::string Name;  // Shift-JIS
};

// Ordered from best to worst; the ranks expected in the tests below are indexes into this order.
const std::vector<Row> kDefaults = {{3400, "AAA"}, {3200, "BBB"}, {3000, "CCC"}, {2200, "DDD"},
                                    {2000, "EEE"}, {1800, "FFF"}, {1400, "GGG"}, {250, "HHH"},
                                    {200, "III"},  {150, "JJJ"}};

// A file image written out by hand: "PMSC", then per entry the score
// divided by ten (little-endian), the name's length and eight name bytes.
std::vector<uint8_t> FileImage(const std::vector<Row>& rows, const char* magic = "PMSC") {
  std::vector<uint8_t> bytes(magic, magic + 4);
  for (const Row& r : rows) {
    bytes.push_back(uint8_t(r.ScoreDiv10 & 0xFF));
    bytes.push_back(uint8_t(r.ScoreDiv10 >> 8));
    bytes.push_back(uint8_t(r.Name.size()));
    // Names are padded with zeros to eight bytes, so an entry takes 2 + 1 + 8 = 11 bytes and ten
    // of them with the magic make 114. Fewer rows give a shorter image, which the short-file test
    // relies on.
    for (size_t i = 0; i < 8; ++i) bytes.push_back(i < r.Name.size() ? uint8_t(r.Name[i]) : 0);
  }
  return bytes;
}

// The rank counts from 0 and the table keeps its length: at rank 9 the new row pushes the old last
// one to index 10, where it is dropped.
std::vector<Row> Inserted(std::vector<Row> rows, size_t rank, Row row) {
  rows.insert(rows.begin() + std::ptrdiff_t(rank), row);
  rows.pop_back();
  return rows;
}

// A file that cannot be opened gives an empty vector, so a comparison with an expected image fails
// instead of throwing.
std::vector<uint8_t> ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<Row> RowsOf(const TBestScoreTable& table) {
  std::vector<Row> rows;
  for (const TBestScoreEntry& e : table.Entries) rows.push_back({e.ScoreDiv10, e.NameBytes()});
  return rows;
}

// This and the printer below stay in the namespace of Row, where argument-dependent lookup finds
// them from inside the vector comparison and gtest's messages.
bool operator==(const Row& a, const Row& b) {
  return a.ScoreDiv10 == b.ScoreDiv10 && a.Name == b.Name;
}
std::ostream& operator<<(std::ostream& os, const Row& r) {
  return os << r.ScoreDiv10 << " \"" << r.Name << "\"";
}

// Whether board (x, y, w, h) equals `expected`.
bool SameBlock(const plat::Bitmap& board, int x, int y, const plat::Bitmap& expected) {
  for (int j = 0; j < expected.Height(); ++j) {
    for (int i = 0; i < expected.Width(); ++i) {
      if (board.Pixel(x + i, y + j) != expected.Pixel(i, j)) return false;
    }
  }
  return true;
}

// The wood of the board's own backdrop, (x, y, w, h) of the board.
plat::Bitmap BoardWood(const plat::Bitmap& atlas, int x, int y, int w, int h) {
  plat::Bitmap wood(w, h);
  // The backdrop lies in the atlas at (500, 58), so the board point (96, 52) comes from (596,
  // 110).
  wood.Blt(0, 0, w, h, atlas, 500 + x, 58 + y);
  return wood;
}

// Reads the score of row k off the board: right-aligned places of 24
// pixels (or 20 for six digits), each matched against the wood with one
// shrunk digit sprite ANDed on it; everything left of the digits must be
// plain wood. "?" when the row holds anything else.
std::string ReadScore(const plat::Bitmap& board, const plat::Bitmap& atlas, int k) {
  const int top = 25 * k;
  // The score column is 120 pixels wide: five places of 24 or six of 20. The wider layout is tried
  // first, and the narrow one only when no digit matches at the rightmost wide place.
  for (const int step : {24, 20}) {
    std::string digits;
    int x = 120 - step;
    for (; x >= 0; x -= step) {
      std::optional<int> found;
      for (int d = 0; d <= 9 && !found; ++d) {
        plat::Bitmap expected = BoardWood(atlas, x, top + 2, step, 21);
        // Digit d lies in the atlas at y = 8 + 25 * d, so 3 is at 83. Building the expected block
        // the way it is drawn, shrunk and ANDed on the same wood, allows an exact pixel
        // comparison.
        expected.StretchBlt(0, 0, step, 21, atlas, 288, 8 + 25 * d, 24, 25, plat::Rop::SrcAnd);
        if (SameBlock(board, x, top + 2, expected)) found = d;
      }
      if (!found) break;
      // Places are read from right to left, so each new digit goes in front.
      digits.insert(digits.begin(), char('0' + *found));
    }
    if (digits.empty()) continue;
    // The left edge of the leftmost digit. For "1500" the digits stand at 96, 72, 48 and 24, the
    // loop stops at x = 0, and the strip to check is 24 wide. With every place filled x ends at
    // -step, which leaves no strip.
    const int rest = x + step;
    return SameBlock(board, 0, top, BoardWood(atlas, 0, top, rest, 25)) ? digits : "?";
  }
  return "?";
}

class BestScoreTest : public ::testing::Test {
 protected:
  BestScoreTest()
      : folder(
            fixtures::TempFolder(::testing::UnitTest::GetInstance()->current_test_info()->name())),
        file(folder / "PELMORA.BTS"),
        board(rig.BoardParts(folder)) {}

  // The board as the window sees it after start-up.
  void StartUp() {
    // Loading must come before drawing, which shows the table in memory. Tests that loop over
    // cases remove the file and call this again to return table and board to the defaults.
    board.PrepareBestScoreBoard();
    board.LoadBestScores();
    board.DrawBestScores();
  }

  // The names on the labels, in Shift-JIS, and the scores read off the
  // board.
  std::vector<Row> Shown() {
    std::vector<Row> rows;
    for (int k = 0; k < 10; ++k) {
      const std::string score = ReadScore(rig.board.Picture(), rig.atlas, k);
      // The board shows the stored tenth followed by a zero, so even a stored 0 reads "00" and a
      // valid score has at least two characters.
      EXPECT_TRUE(score.size() >= 2 && score.back() == '0') << "row " << k << ": " << score;
      // Dropping the last zero gives back the stored value: "34000" becomes 3400. An unreadable
      // "?" becomes 0xFFFF, which keeps it away from std::stoi, and the check above has already
      // failed.
      rows.push_back(
          {uint16_t(score.size() >= 2 ? std::stoi(score.substr(0, score.size() - 1)) : 0xFFFF),
           plat::Utf8ToSjis(rig.labels[size_t(k)]->Caption())});
    }
    return rows;
  }

  // Enters `score`, typing `name` into the dialog and pressing Enter, and
  // answering each warning with the steps given.
  void Enter(int32_t score, const std::string& name, std::vector<Rig::Step> warnings = {}) {
    std::vector<Rig::Step> steps = {[this, name](plat::Form& f) {
      // The first box must be the name dialog; a warning opening in its place would otherwise be
      // taken for it.
      EXPECT_EQ(&f, &nameDialog);
      nameDialog.Txt_YourName.SetText(name);
      rig.Enter();
    }};
    steps.insert(steps.end(), warnings.begin(), warnings.end());
    // The steps must be in place before EnterBestScore, because the boxes open and are answered
    // during that call.
    rig.Script(steps);
    board.EnterBestScore(score, nameDialog);
    EXPECT_EQ(rig.StepsLeft(), 0u) << "not every expected box opened";
  }

  // Fails when any box opens.
  void EnterWithoutDialog(int32_t score) {
    rig.Script({});
    board.EnterBestScore(score, nameDialog);
  }

  Rig rig;
  fs::path folder;
  fs::path file;
  TBestScores board;
  TFrm_YourName nameDialog{rig.app, rig.Context()};
};

// --- the table's image ---

TEST(BestScoreTableTest, ToBytesLaysOutMagicAndTenElevenByteEntries) {
  TBestScoreTable table;
  table.Magic = {'P', 'M', 'S', 'C'};
  // Two different score bytes show the byte order: 0x1234 must be stored as 0x34, 0x12.
  table.Entries[0] = {0x1234, 3, {'A', 'B', 'C', 0, 0, 0, 0, 0}};
  table.Entries[9] = {0xFFFF, 8, {'1', '2', '3', '4', '5', '6', '7', '8'}};
  const auto bytes = table.ToBytes();
  ASSERT_EQ(bytes.size(), 114u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "PMSC");
  const std::vector<uint8_t> first(bytes.begin() + 4, bytes.begin() + 15);
  EXPECT_EQ(first, (std::vector<uint8_t>{0x34, 0x12, 3, 'A', 'B', 'C', 0, 0, 0, 0, 0}));
  // Entry 9 starts at 4 + 9 * 11 = 103 and fills the image up to its end at 114.
  const std::vector<uint8_t> last(bytes.begin() + 103, bytes.end());
  EXPECT_EQ(last, (std::vector<uint8_t>{0xFF, 0xFF, 8, '1', '2', '3', '4', '5', '6', '7', '8'}));
}

TEST(BestScoreTableTest, ReadBytesAndToBytesMoveTheImageAsItStands) {
  // Every byte different, with name lengths past 8 and bytes past the names.
  std::vector<uint8_t> image(114);
  // An odd factor gives no repeats within 256 steps, so a misplaced byte shows up. Byte 6, the
  // name length of entry 0, becomes 6 * 37 + 11 = 233.
  for (size_t i = 0; i < image.size(); ++i) image[i] = uint8_t(i * 37 + 11);
  TBestScoreTable table;
  table.ReadBytes(image);
  const auto back = table.ToBytes();
  EXPECT_EQ(std::vector<uint8_t>(back.begin(), back.end()), image);
}

TEST(BestScoreTableTest, ReadBytesReplacesOnlyTheBytesItIsGiven) {
  const std::vector<uint8_t> before = FileImage(kDefaults);
  // The sizes stop inside the magic, inside the first name, one byte short of the end and exactly
  // at it; 200 goes past it, and the surplus must be ignored.
  const struct { size_t Size; } cases[] = {{0}, {3}, {9}, {113}, {114}, {200}};
  for (const auto& c : cases) {
    TBestScoreTable table;
    table.ReadBytes(before);
    std::vector<uint8_t> given(c.Size, 0xEE);
    table.ReadBytes(given);
    const auto after = table.ToBytes();
    for (size_t i = 0; i < 114; ++i) {
      ASSERT_EQ(after[i], i < c.Size ? 0xEE : before[i]) << "size " << c.Size << ", byte " << i;
    }
  }
}

// --- loading and the board ---

TEST_F(BestScoreTest, WithoutAFileTheBoardShowsTheDefaults) {
  StartUp();
  EXPECT_EQ(RowsOf(board.BestScores), kDefaults);
  EXPECT_EQ(board.BestScores.Magic, (std::array<char, 4>{})) << "the magic is left alone";
  EXPECT_EQ(Shown(), kDefaults);
  EXPECT_EQ(ReadScore(rig.board.Picture(), rig.atlas, 0), "34000");
  EXPECT_EQ(ReadScore(rig.board.Picture(), rig.atlas, 9), "1500");
  EXPECT_EQ(rig.labels[0]->Caption(), "AAA");
  EXPECT_EQ(rig.labels[9]->Caption(), "JJJ");
  EXPECT_FALSE(fs::exists(file)) << "loading writes nothing";
}

TEST_F(BestScoreTest, RankNumeralsAreDrawnIntoTheAtlasBesideTheNames) {
  // Copied before the numerals are drawn, because the expected blocks below are built from the
  // untouched background.
  const plat::Bitmap original = rig.atlas;
  board.PrepareBestScoreBoard();
  const auto expectNumeral = [&](int x, int y, int width, std::vector<std::pair<int, int>> digits) {
    plat::Bitmap expected(width, 21);
    expected.Blt(0, 0, width, 21, original, x, y);
    for (const auto& [d, at] : digits) {
      expected.StretchBlt(at, 0, 24, 21, original, 288, 8 + 25 * d, 24, 25, plat::Rop::SrcAnd);
    }
    EXPECT_TRUE(SameBlock(rig.atlas, x, y, expected)) << "numeral at (" << x << ", " << y << ")";
  };
  for (int k = 1; k <= 9; ++k) expectNumeral(336, 35 + 25 * k, 24, {{k, 0}});
  // The digits of the ten are 24 wide but start only 17 apart, so they overlap by seven columns,
  // where ANDing combines both. The last column of the zero, 17 + 24 = 41, falls outside the
  // 40-pixel block.
  expectNumeral(320, 285, 40, {{1, 0}, {0, 17}});
  // Nothing else of the atlas changes.
  int changedOutside = 0;
  // The corners are left, top, right and bottom. The first numeral starts at 35 + 25 = 60, and the
  // ten ends at 285 + 21 = 306.
  const plat::Rect column{336, 60, 360, 285}, ten{320, 285, 360, 306};
  for (int y = 0; y < 408; ++y) {
    for (int x = 0; x < 632; ++x) {
      if (column.Contains(x, y) || ten.Contains(x, y)) continue;
      changedOutside += rig.atlas.Pixel(x, y) != original.Pixel(x, y);
    }
  }
  EXPECT_EQ(changedOutside, 0);
}

TEST_F(BestScoreTest, FileWithTheMagicGivesItsTable) {
  // The rows cover a two-byte name, a name that fills its eight bytes, an empty name and scores of
  // zero, which must come through as stored.
  const std::vector<Row> rows = {{9999, "Xx"},       {5000, "\x83\x41\x83\x43"},
                                 {4000, "12345678"}, {1, ""},
                                 {0, "A"},           {0, "B"},
                                 {0, "C"},           {0, "D"},
                                 {0, "E"},           {0, "F"}};
  fixtures::WriteFile(file, FileImage(rows));
  StartUp();
  EXPECT_EQ(RowsOf(board.BestScores), rows);
  EXPECT_EQ(Shown(), rows);
  EXPECT_EQ(rig.labels[1]->Caption(), "アイ");
  EXPECT_EQ(ReadScore(rig.board.Picture(), rig.atlas, 3), "10");
  EXPECT_EQ(ReadScore(rig.board.Picture(), rig.atlas, 4), "00");
}

TEST_F(BestScoreTest, ForeignOrUnreadableFilesGiveTheDefaults) {
  const struct {
    const char* Label;
    std::function<void(const fs::path&)> Make;
  } cases[] = {
      {"another magic", [](const fs::path& p) { fixtures::WriteFile(p, FileImage({}, "PMSD")); }},
      {"another magic before a whole table",
       [](const fs::path& p) {
         fixtures::WriteFile(p, FileImage(std::vector<Row>(10, {7777, "ZZZ"}), "pmsc"));
       }},
      {"an empty file", [](const fs::path& p) { fixtures::WriteFile(p, {}); }},
      {"three bytes of the magic",
       [](const fs::path& p) {
         fixtures::WriteFile(p, {'P', 'M', 'S'});
       }},
      {"a folder", [](const fs::path& p) { fs::create_directory(p); }},
      // A pipe would keep a plain reader waiting forever.
      {"a pipe", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }},
  };
  for (const auto& c : cases) {
    fs::remove_all(file);
    c.Make(file);
    TBestScores fresh(rig.BoardParts(folder));
    fresh.LoadBestScores();
    EXPECT_EQ(RowsOf(fresh.BestScores), kDefaults) << c.Label;
  }
}

TEST_F(BestScoreTest, ShortFileWithTheMagicReplacesOnlyTheBytesItHolds) {
  // The magic and the first entry: 5000 "ZED".
  const std::vector<uint8_t> shortFile = FileImage({{5000, "ZED"}});
  ASSERT_EQ(shortFile.size(), 15u);
  fixtures::WriteFile(file, shortFile);

  // At start-up the rest is empty: score 0 and no name.
  board.LoadBestScores();
  std::vector<Row> expected(10, {0, ""});
  expected[0] = {5000, "ZED"};
  EXPECT_EQ(RowsOf(board.BestScores), expected);

  // Over a table already in memory, the rest stays as it was.
  TBestScores other(rig.BoardParts(folder / "elsewhere"));
  other.LoadBestScores();  // no file there: the defaults
  other.BestScores.ReadBytes(shortFile);
  ASSERT_TRUE(other.BestScores.HasMagic());
  expected = kDefaults;
  expected[0] = {5000, "ZED"};
  EXPECT_EQ(RowsOf(other.BestScores), expected);
}

TEST_F(BestScoreTest, OnlyTheFirst114BytesOfALongerFileAreRead) {
  std::vector<uint8_t> bytes = FileImage(Inserted(kDefaults, 0, {6000, "TOP"}));
  bytes.resize(300, 0x77);
  fixtures::WriteFile(file, bytes);
  board.LoadBestScores();
  EXPECT_EQ(RowsOf(board.BestScores), Inserted(kDefaults, 0, {6000, "TOP"}));
}

TEST_F(BestScoreTest, BadNameLengthsShowAtMostEightBytes) {
  std::vector<uint8_t> bytes = FileImage(kDefaults);
  // Entry 0 follows the four magic bytes: its score is at 4 and 5, its length at 6 and its name at
  // 7 to 14.
  bytes[6] = 200;  // entry 0's length
  std::copy_n("ABCDEFGH", 8, bytes.begin() + 7);
  fixtures::WriteFile(file, bytes);
  StartUp();
  EXPECT_EQ(rig.labels[0]->Caption(), "ABCDEFGH");
  EXPECT_EQ(board.BestScores.Entries[0].NameLength, 200) << "the record keeps its byte";
}

TEST_F(BestScoreTest, ScoresPastFiveDigitsAreShownInFull) {
  std::vector<Row> rows = kDefaults;
  // The three rows lie around the change of layout: 65535 and 10000 show six digits in the narrow
  // places, 9999 shows 99990 in the wide ones.
  rows[0] = {65535, "MAX"};
  rows[1] = {10000, "TEN"};
  rows[2] = {9999, "NINE"};
  fixtures::WriteFile(file, FileImage(rows));
  StartUp();
  EXPECT_EQ(ReadScore(rig.board.Picture(), rig.atlas, 0), "655350");
  EXPECT_EQ(ReadScore(rig.board.Picture(), rig.atlas, 1), "100000");
  EXPECT_EQ(ReadScore(rig.board.Picture(), rig.atlas, 2), "99990");
}

// --- entering a score ---

TEST_F(BestScoreTest, ScoreEntersBelowEveryEqualOrBetterEntry) {
  // Scores are compared by their tenth. 1509 gives 150, which only equals the last entry and stays
  // out, while 1510 gives 151 and takes rank 9. 20000 equals the entry at index 4 and goes below
  // it to rank 5, where 19990 also lands.
  const struct {
    int32_t Score;
    std::optional<size_t> Rank;
  } cases[] = {{1500, std::nullopt}, {1509, std::nullopt}, {1510, 9},
               {34000, 1},           {34010, 0},           {20000, 5},
               {19990, 5},           {0, std::nullopt},    {-500, std::nullopt}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Score);
    // The case before may have saved its score, so the file goes and the ranks are again counted
    // from the defaults.
    fs::remove_all(file);
    StartUp();
    if (!c.Rank) {
      EnterWithoutDialog(c.Score);
      EXPECT_FALSE(fs::exists(file)) << "nothing is written";
      EXPECT_EQ(RowsOf(board.BestScores), kDefaults);
      continue;
    }
    Enter(c.Score, "NEW");
    const std::vector<Row> expected = Inserted(kDefaults, *c.Rank, {uint16_t(c.Score / 10), "NEW"});
    EXPECT_EQ(ReadAll(file), FileImage(expected));
    EXPECT_EQ(RowsOf(board.BestScores), expected);
    EXPECT_EQ(Shown(), expected) << "the board is redrawn after saving";
  }
}

TEST_F(BestScoreTest, NameIsCutToItsFirstEightBytes) {
  // The limit counts Shift-JIS bytes, not characters: four two-byte characters fill it. With a
  // leading "A" three of them make 1 + 2 * 3 = 7 bytes, and a fourth would end at byte 9, so the
  // stored length is 7.
  const struct {
    std::string TextUtf8;
    std::string StoredSjis;
  } cases[] = {
      {"ABCDEFGHIJ", "ABCDEFGH"},
      {"あいうえおか", "\x82\xA0\x82\xA2\x82\xA4\x82\xA6"},
      // A two-byte character that would straddle the limit is left out.
      {"Aあいうえ", "A\x82\xA0\x82\xA2\x82\xA4"},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.TextUtf8);
    fs::remove_all(file);
    StartUp();
    Enter(40000, c.TextUtf8);
    EXPECT_EQ(board.BestScores.Entries[0].NameBytes(), c.StoredSjis);
    const std::vector<uint8_t> bytes = ReadAll(file);
    ASSERT_EQ(bytes.size(), 114u);
    EXPECT_EQ(bytes[6], c.StoredSjis.size());
    EXPECT_EQ(std::string(bytes.begin() + 7, bytes.begin() + 7 + std::ptrdiff_t(bytes[6])),
              c.StoredSjis);
    EXPECT_EQ(rig.labels[0]->Caption(), plat::SjisToUtf8(c.StoredSjis));
  }
}

TEST_F(BestScoreTest, ScoresTooLargeForSixteenBitsAreKeptAtTheLargestValue) {
  StartUp();
  // A tenth of 700000 is 70000, more than the 65535 that the two score bytes can hold.
  Enter(700000, "BIG");
  EXPECT_EQ(board.BestScores.Entries[0].ScoreDiv10, 65535);
  const std::vector<uint8_t> bytes = ReadAll(file);
  ASSERT_EQ(bytes.size(), 114u);
  EXPECT_EQ(bytes[4], 0xFF);
  EXPECT_EQ(bytes[5], 0xFF);
  EXPECT_EQ(ReadScore(rig.board.Picture(), rig.atlas, 0), "655350");

  // The comparison uses the full value: a score whose tenth equals the
  // ceiling goes below, a larger one above.
  Enter(655350, "EQL");
  Enter(800000, "TOP");
  const std::vector<Row> rows = RowsOf(board.BestScores);
  // TOP has a tenth of 80000 and beats the stored 65535, while EQL only equals it and goes below
  // BIG. Had the capped values been compared, TOP would have come third.
  EXPECT_EQ(rows[0], (Row{65535, "TOP"}));
  EXPECT_EQ(rows[1], (Row{65535, "BIG"}));
  EXPECT_EQ(rows[2], (Row{65535, "EQL"}));
}

TEST_F(BestScoreTest, ForeignFileIsOverwrittenWithTheDefaultsAndTheNewScore) {
  std::vector<uint8_t> foreign(114, 0x41);
  std::copy_n("XXXX", 4, foreign.begin());
  fixtures::WriteFile(file, foreign);
  StartUp();
  EXPECT_EQ(Shown(), kDefaults);
  Enter(20000, "NEW");
  // The expected image starts with "PMSC", so saving must write the magic itself: the defaults
  // loaded over a foreign file do not bring it.
  EXPECT_EQ(ReadAll(file), FileImage(Inserted(kDefaults, 5, {2000, "NEW"})));
}

TEST_F(BestScoreTest, LongerFileKeepsItsTailAndTheEntryIsReadBack) {
  std::vector<uint8_t> bytes = FileImage(kDefaults);
  for (int i = 0; i < 86; ++i) bytes.push_back(uint8_t(0xA0 + i));
  const std::vector<uint8_t> tail(bytes.begin() + 114, bytes.end());
  fixtures::WriteFile(file, bytes);
  ::chmod(file.c_str(), 0640);
  StartUp();
  Enter(25000, "MID");
  const std::vector<uint8_t> written = ReadAll(file);
  ASSERT_EQ(written.size(), 200u);
  EXPECT_EQ(std::vector<uint8_t>(written.begin(), written.begin() + 114),
            FileImage(Inserted(kDefaults, 3, {2500, "MID"})));
  EXPECT_EQ(std::vector<uint8_t>(written.begin() + 114, written.end()), tail);
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

  TBestScores again(rig.BoardParts(folder));
  again.LoadBestScores();
  EXPECT_EQ(RowsOf(again.BestScores), Inserted(kDefaults, 3, {2500, "MID"}));
}

TEST_F(BestScoreTest, EnteringRereadsTheFileFirst) {
  StartUp();
  // Another run of the game wrote a better table meanwhile.
  fixtures::WriteFile(file, FileImage(std::vector<Row>(10, {5000, "OLD"})));
  // 40000 would lead the defaults still in memory but falls short of the 50000 now in the file.
  // That no dialog opens shows that the file is read before the score is ranked.
  EnterWithoutDialog(40000);
  EXPECT_EQ(RowsOf(board.BestScores), std::vector<Row>(10, {5000, "OLD"}));
  Enter(50010, "NEW");
  EXPECT_EQ(ReadAll(file),
            FileImage(Inserted(std::vector<Row>(10, {5000, "OLD"}), 0, {5001, "NEW"})));
}

// An installed game: the player's file, and until it exists the copy that
// came with the game.
TEST_F(BestScoreTest, UntilTheFirstSaveTheScoresComeFromTheSeedCopy) {
  const fs::path installed = folder / "installed";
  const fs::path player = folder / "player";
  fs::create_directories(installed);
  fs::create_directories(player);
  const std::vector<Row> shipped(10, {3000, "GAME"});
  fixtures::WriteFile(installed / "PELMORA.BTS", FileImage(shipped));
  TBestScores::Parts parts = rig.BoardParts(player);
  parts.SeedFolder = installed;
  board = TBestScores(parts);
  StartUp();
  EXPECT_EQ(RowsOf(board.BestScores), shipped);
  EXPECT_EQ(board.FilePath(), player / "PELMORA.BTS");

  Enter(40000, "ME");
  const std::vector<Row> mine = Inserted(shipped, 0, {4000, "ME"});
  EXPECT_EQ(ReadAll(player / "PELMORA.BTS"), FileImage(mine));
  EXPECT_EQ(ReadAll(installed / "PELMORA.BTS"), FileImage(shipped));

  // From then on the player's file is the table, whatever the copy holds.
  fixtures::WriteFile(installed / "PELMORA.BTS", FileImage(std::vector<Row>(10, {9000, "NEW"})));
  board.LoadBestScores();
  EXPECT_EQ(RowsOf(board.BestScores), mine);
}

// --- two copies of the game at once ---

// Another copy of the game enters a score into the file, as the board does
// once its player has typed the name.
void EnterAsAnotherCopy(const fs::path& file, int32_t score, const std::string& name) {
  TBestScoreTable theirs;
  LoadBestScoreFile(file, theirs);
  std::error_code why;
  EXPECT_EQ(EnterIntoBestScoreFile(file, {}, score, name, theirs, why), BestScoreEntry::Saved)
      << why.message();
}

TEST_F(BestScoreTest, ScoresAnotherCopySavedWhileTheNameWasTypedAreKept) {
  const struct {
    const char* Label;
    int32_t Theirs, Ours;
    std::vector<Row> Expected;
  } cases[] = {
      {"theirs below ours", 24000, 25000,
       Inserted(Inserted(kDefaults, 3, {2400, "BBB"}), 3, {2500, "AAA"})},
      {"theirs above ours", 25000, 24000,
       Inserted(Inserted(kDefaults, 3, {2500, "BBB"}), 4, {2400, "AAA"})},
      // Saved first, theirs is the older of two equal scores.
      {"equal scores", 25000, 25000,
       Inserted(Inserted(kDefaults, 3, {2500, "BBB"}), 4, {2500, "AAA"})},
      {"theirs moves ours down to the tenth place", 40000, 2010,
       Inserted(Inserted(kDefaults, 0, {4000, "BBB"}), 9, {201, "AAA"})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Label);
    fs::remove_all(file);
    StartUp();
    rig.Script({[&](plat::Form&) {
      EnterAsAnotherCopy(file, c.Theirs, "BBB");
      nameDialog.Txt_YourName.SetText("AAA");
      rig.Enter();
    }});
    board.EnterBestScore(c.Ours, nameDialog);
    EXPECT_EQ(ReadAll(file), FileImage(c.Expected));
    EXPECT_EQ(Shown(), c.Expected);
  }
}

TEST_F(BestScoreTest, AScoreTheOtherCopyPushedOutOfTheTenWritesNothing) {
  StartUp();
  const std::vector<uint8_t> better = FileImage(std::vector<Row>(10, {9000, "ZZZ"}));
  rig.Script({[&](plat::Form&) {
    fixtures::WriteFile(file, better);
    nameDialog.Txt_YourName.SetText("AAA");
    rig.Enter();
  }});
  board.EnterBestScore(25000, nameDialog);
  EXPECT_EQ(ReadAll(file), better);
  EXPECT_EQ(Shown(), std::vector<Row>(10, {9000, "ZZZ"})) << "the board shows the ten as they are";
}

// Copies in processes of their own, each saving one score after another:
// under the lock none writes over a score another saved meanwhile.
TEST(BestScoreCopies, CopiesSavingAtTheSameMomentKeepEveryScoreThatBelongsInTheTen) {
  const fs::path file = fixtures::TempFolder("copies") / "PELMORA.BTS";
  constexpr int kCopies = 4, kScoresEach = 5;
  const auto scoreOf = [](int copy, int i) { return 35000 + 10 * (i * kCopies + copy); };
  std::vector<pid_t> children;
  std::fflush(nullptr);
  for (int copy = 0; copy < kCopies; ++copy) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      int failures = 0;
      for (int i = 0; i < kScoresEach; ++i) {
        TBestScoreTable table;
        LoadBestScoreFile(file, table);
        std::error_code why;
        const std::string name = "C" + std::to_string(copy) + "-" + std::to_string(i);
        // A score that the others' pushed out of the ten is no failure.
        failures += EnterIntoBestScoreFile(file, {}, scoreOf(copy, i), name, table, why) ==
                    BestScoreEntry::NotSaved;
      }
      ::_exit(failures);
    }
    children.push_back(child);
  }
  for (const pid_t child : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a copy could not save";
  }
  std::vector<int32_t> all;
  for (int copy = 0; copy < kCopies; ++copy) {
    for (int i = 0; i < kScoresEach; ++i) all.push_back(scoreOf(copy, i) / 10);
  }
  std::sort(all.rbegin(), all.rend());
  TBestScoreTable saved;
  LoadBestScoreFile(file, saved);
  ASSERT_TRUE(saved.HasMagic());
  for (size_t k = 0; k < 10; ++k) EXPECT_EQ(saved.Entries[k].ScoreDiv10, all[k]) << "rank " << k;
}

// --- when the file cannot be written ---

// Files in the folder besides the best-score file and the lock file every
// copy of the game takes: none may be left over.
std::vector<std::string> Leftovers(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) {
    const std::string name = e.path().filename().string();
    if (name != "PELMORA.BTS" && name != ".PELMORA.BTS.lock") names.push_back(name);
  }
  return names;
}

TEST_F(BestScoreTest, WarningOffersCancelAndRetryAndRetryWritesOnceItCan) {
  StartUp();
  // Tests run as root, where permissions stop nothing: a folder in the
  // file's place makes every write fail.
  fs::create_directory(file);
  // Filled in while the first warning is open and checked after Enter returns, since the box is at
  // hand only inside its step.
  std::vector<std::string> buttons;
  std::string caption;
  Enter(20000, "RET",
        {[&](plat::Form& box) {
           caption = box.Caption;
           buttons = Rig::ButtonCaptions(box);
           rig.KeyPress('r');  // still failing
         },
         [&](plat::Form&) {
           // The folder must go before the key is sent, so that this retry finds the place free
           // and no third warning opens.
           fs::remove(file);
           rig.KeyDown('R');
           rig.KeyPress('r');
         }});
  EXPECT_EQ(caption, "警告");
  EXPECT_EQ(buttons, (std::vector<std::string>{"ｷｬﾝｾﾙ", "再試行(&R)"}));
  const std::vector<Row> expected = Inserted(kDefaults, 5, {2000, "RET"});
  EXPECT_EQ(ReadAll(file), FileImage(expected));
  EXPECT_EQ(Shown(), expected);
  EXPECT_EQ(Leftovers(folder), std::vector<std::string>{});
}

TEST_F(BestScoreTest, CancelKeepsTheEntryInMemoryAndLeavesFileAndBoardAlone) {
  StartUp();
  fs::create_directory(file);
  int warnings = 0;
  // Shared by the first two warnings. The folder stays in place, so each retry fails and brings up
  // the next warning; together with the cancelled one that makes the three counted below.
  const Rig::Step retry = [&](plat::Form&) {
    ++warnings;
    rig.KeyPress('r');
  };
  Enter(20000, "CAN", {retry, retry, [&](plat::Form&) {
                         ++warnings;
                         rig.KeyDown(plat::vk::Escape);
                       }});
  EXPECT_EQ(warnings, 3);
  EXPECT_TRUE(fs::is_directory(file)) << "the file's place is untouched";
  EXPECT_TRUE(fs::is_empty(file));
  EXPECT_EQ(Leftovers(folder), std::vector<std::string>{});
  EXPECT_EQ(RowsOf(board.BestScores), Inserted(kDefaults, 5, {2000, "CAN"}));
  EXPECT_EQ(Shown(), kDefaults) << "the board is not redrawn";

  // The next entry reloads: the unsaved one is gone.
  fs::remove(file);
  // 1600 gets in only because the table is reloaded. With CAN still in memory the last entry would
  // be 200, and a tenth of 160 would not reach the table; against the defaults it beats 150 and
  // takes rank 9.
  Enter(1600, "AFT");
  EXPECT_EQ(ReadAll(file), FileImage(Inserted(kDefaults, 9, {160, "AFT"})));
}

}  // namespace
