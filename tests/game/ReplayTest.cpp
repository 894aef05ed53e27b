// Replays: the built pelmora-sim plays scripted games through the real main
// window on a pair made here. Each transcript is kept in tests/replays/
// (first line: the simulator's arguments), so any change in play shows up
// as a diff; PELMORA_UPDATE_REPLAYS=1 rewrites them. The facts each replay
// stands for are checked on the live output as well, so a rewrite cannot
// hide a wrong game.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "data/ByteOrder.h"
#include "platform/ShiftJis.h"
#include "support/Fixtures.h"

namespace {

namespace fs = std::filesystem;

// Timings chosen here, so the transcripts do not follow the fixtures' pair:
// introduction actions 240 ms, the pair action 200 ms, calls 60 ms, every
// other action 150 ms; press sounds 50 ms. No backdrops and two keyframes
// an action keep the long replays quick in sanitizer builds.
fixtures::MemberFileRecipe ReplayPair(bool silentCalls) {
  fixtures::MemberFileRecipe recipe = fixtures::ValidPair();
  for (auto& member : recipe.Members) member.Backdrop.clear();
  recipe.SharedSounds = {fixtures::FlatWave(6615, 121), fixtures::FlatWave(1102, 161),
                         fixtures::FlatWave(1102, 97), fixtures::FlatWave(4410, 141)};
  for (int m = 0; m < 2; ++m) {
    for (int a = 0; a < kActionCount; ++a) {
      auto& action = recipe.Members[size_t(m)].Actions[size_t(a)];
      action.Sound = fixtures::FlatWave(2205, uint8_t(60 + 10 * a + 5 * m));
      const uint16_t end = (a >= 1 && a <= 5) ? 240 : a == 6 ? 200 : (a == 7 || a == 8) ? 60 : 150;
      action.Keyframes = {{0, {1, 1, 1, 0}}, {end, {2, 2, 2, 0}}};
      // Silent calls leave the members still: the chant goes on all the same.
      if (silentCalls && (a == 7 || a == 8)) action.Sound.clear();
    }
  }
  return recipe;
}

struct Sim {
  std::string Output;
  int Status = -1;
};

// `shell` runs first in the simulator's shell: variables, limits.
Sim RunSim(const std::string& args, const fs::path& folder, const std::string& shell = "") {
  const std::string command = shell + " " + std::string(PELMORA_BIN_DIR) + "/pelmora-sim " + args +
                              " '" + folder.string() + "'";
  Sim sim;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return sim;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) sim.Output.append(buffer, n);
  const int status = pclose(pipe);
  sim.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return sim;
}

// A best-score table of ten empty entries: any score of 10 or more enters,
// so a short game reaches the name dialog.
std::vector<uint8_t> EmptyBestScores() {
  std::vector<uint8_t> table(114, 0);
  std::memcpy(table.data(), "PMSC", 4);
  return table;
}

// The pair and the empty table in a folder of their own.
fs::path PairFolder(const std::string& name, bool silentCalls = false) {
  const fs::path folder = fixtures::TempFolder(name);
  const std::vector<uint8_t> pair = fixtures::MemberFileBytes(ReplayPair(silentCalls));
  std::vector<fs::path> targets = {folder};
  // To replay by hand: PELMORA_REPLAY_PAIR_DIR names a folder to get them too.
  if (const char* keep = std::getenv("PELMORA_REPLAY_PAIR_DIR")) targets.push_back(keep);
  for (const fs::path& f : targets) {
    fixtures::WriteFile(f / "REPLAY.PMD", pair);
    fixtures::WriteFile(f / "PELMORA.BTS", EmptyBestScores());
  }
  return folder;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

int CountMatching(const std::string& text, const std::string& pattern) {
  const std::regex re(pattern);
  int n = 0;
  for (const std::string& line : Lines(text)) n += std::regex_search(line, re) ? 1 : 0;
  return n;
}

// What each replay stands for: patterns and how many lines must match.
struct Fact {
  std::string Pattern;
  int Count;
};
struct Replay {
  std::string File;
  std::vector<Fact> Facts;
  bool SilentCalls = false;  // the long replay: no call animations to draw
};
void PrintTo(const Replay& r, std::ostream* os) {
  *os << r.File;
}

const std::vector<Replay>& Replays() {
  static const std::vector<Replay> kReplays = {
      {"perfect_level1.txt",
       {{" levelup level=2 score=13300 lbars=99 lticks=694$", 1},
        {" press side=. bar=\\d+ turn=2 call=\\d gauge=4 points=100 ", 33},
        {"^result level=2 score=13300 bars=99 ticks=694 end_action=0$", 1}}},
      // Through level 2 into level 3, with every tempo change.
      {"level3_speedups.txt",
       {{" levelup level=2 score=13300 lbars=99 lticks=694$", 1},
        {" step 0 next=1 levelmsg=2$", 1},
        {" tempo ms=120 level=2$", 1},
        {" levelup level=3 score=33400 lbars=304 lticks=2129$", 1},
        {" step 0 next=1 levelmsg=3$", 1},
        {" tempo ms=90 level=3$", 1},
        {" tempo ms=80 level=3 lbar=100$", 1},
        {" tempo ms=70 level=3 lbar=305$", 1},
        {" tempo ms=60 level=3 lbar=610$", 1},
        {" tempo ms=50 level=3 lbar=1015$", 1}},
       true},
      {"early.txt", {{" press side=. bar=\\d+ turn=2 call=\\d gauge=3 points=50 ", 3}}},
      {"late.txt", {{" press side=. bar=\\d+ turn=2 call=\\d gauge=5 points=50 ", 3}}},
      {"miss9_silent_bar.txt",
       {{" gameover end_action=9 ", 1},
        {" action member=\\d action=9$", 1},
        {"^result level=1 score=0 .* end_action=9$", 1}}},
      {"miss10_member_bar.txt",
       {{" press side=. bar=1 turn=\\d call=7 gauge=2 miss end_action=10$", 1},
        {" action member=\\d action=10$", 1}}},
      {"miss11_after_right_call.txt",
       {{" press side=. bar=\\d turn=1 call=\\d gauge=5 miss end_action=11$", 1},
        {" action member=\\d action=11$", 1}}},
      {"miss12_right_for_left.txt",
       {{" press side=R bar=\\d turn=2 call=7 gauge=4 miss end_action=12$", 1},
        {" action member=\\d action=12$", 1}}},
      {"miss13_left_for_right.txt",
       {{" press side=L bar=\\d turn=2 call=8 gauge=4 miss end_action=13$", 1},
        {" action member=\\d action=13$", 1}}},
      // A perfect player leaves bar 6 to the script, whose wrong press is
      // judged and ends the game, not ignored after the player's own press.
      {"perfect_wrong_press.txt",
       {{" press side=L bar=3 turn=2 call=7 gauge=4 points=100 ", 1},
        {" press side=L bar=6 turn=2 call=8 gauge=4 miss end_action=13$", 1},
        {" press side=. bar=6 .*", 1},
        {" action member=\\d action=13$", 1},
        {"^result level=1 score=100 .* end_action=13$", 1}}},
      // One good press, then a silent bar; the score enters the table.
      {"gameover_best_score.txt",
       {{" gameover end_action=9 level=1 score=100$", 1},
        {" sound shared=3$", 1},
        {" dialog gameover enter$", 1},
        {" dialog name=\"ぺる\" enter$", 1},
        {" action member=\\d action=14$", 1},
        {" action member=\\d action=17$", 1},
        {" step 105 next=1$", 1},
        {" title seq=1$", 1},
        {"^result level=1 score=100 .* end_action=9$", 1}}},
  };
  return kReplays;
}

fs::path ReplayFile(const std::string& name) {
  return fs::path(PELMORA_TEST_DATA_DIR) / "replays" / name;
}

class Replayed : public ::testing::TestWithParam<Replay> {};

TEST_P(Replayed, MatchesItsTranscriptAndShowsWhatItStandsFor) {
  const Replay& replay = GetParam();
  std::ifstream in(ReplayFile(replay.File));
  ASSERT_TRUE(in) << "missing " << ReplayFile(replay.File);
  std::string header;
  std::getline(in, header);
  ASSERT_EQ(header.rfind("# pelmora-sim ", 0), 0u) << header;
  const std::string args = header.substr(14);
  const std::string expected((std::istreambuf_iterator<char>(in)), {});

  const fs::path folder = PairFolder(replay.File, replay.SilentCalls);
  const Sim sim = RunSim(args, folder);
  ASSERT_EQ(sim.Status, 0) << sim.Output;
  for (const Fact& fact : replay.Facts) {
    EXPECT_EQ(CountMatching(sim.Output, fact.Pattern), fact.Count) << fact.Pattern;
  }
  if (std::getenv("PELMORA_UPDATE_REPLAYS") != nullptr) {
    std::ofstream(ReplayFile(replay.File)) << header << '\n' << sim.Output;
  } else {
    EXPECT_EQ(sim.Output, expected);
  }
}

INSTANTIATE_TEST_SUITE_P(Replay, Replayed, ::testing::ValuesIn(Replays()),
                         [](const ::testing::TestParamInfo<Replay>& info) {
                           std::string name = info.param.File.substr(0, info.param.File.find('.'));
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

TEST(Replay, TheSameSeedPlaysTheSameGame) {
  const fs::path folder = PairFolder("seed");
  const std::string args = "--player none --log all";
  const Sim a = RunSim("--seed 5 " + args, folder);
  const Sim b = RunSim("--seed 5 " + args, folder);
  EXPECT_EQ(a.Output, b.Output);
  // Other seeds lead or react with the other member some of the time.
  bool differs = false;
  for (int seed = 6; seed < 14 && !differs; ++seed) {
    differs = RunSim("--seed " + std::to_string(seed) + " " + args, folder).Output != a.Output;
  }
  EXPECT_TRUE(differs);
}

TEST(Replay, BestScoresAreWrittenBesideTheMemberFilesOnlyWhenAsked) {
  const fs::path folder = PairFolder("scores");
  // One good press in bar 3 (the left member leads with this seed), then a
  // silent bar: 100 points, enough for the empty table.
  const std::string game = "--seed 1 --player none --press 3:D --name NEW --summary";
  const Sim kept = RunSim(game, folder);
  ASSERT_EQ(kept.Status, 0) << kept.Output;
  std::ifstream untouched(folder / "PELMORA.BTS", std::ios::binary);
  EXPECT_EQ(std::vector<uint8_t>((std::istreambuf_iterator<char>(untouched)), {}),
            EmptyBestScores());

  const Sim written = RunSim(game + " --write-scores", folder);
  ASSERT_EQ(written.Status, 0) << written.Output;
  std::ifstream in(folder / "PELMORA.BTS", std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  ASSERT_EQ(bytes.size(), 114u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "PMSC");
  // Rank 1, and the first run's entry is not there: it went to the copy.
  EXPECT_EQ(le::U16(bytes, 4), 10);
  EXPECT_EQ(bytes[6], 3);
  EXPECT_EQ(std::string(bytes.begin() + 7, bytes.begin() + 10), "NEW");
  EXPECT_EQ(le::U16(bytes, 4 + 11), 0);
}

TEST(Replay, AJapaneseNameIsStoredInShiftJis) {
  const fs::path folder = PairFolder("sjisname");
  const Sim sim =
      RunSim("--seed 1 --player none --press 3:D --name ぺる --summary --write-scores", folder);
  ASSERT_EQ(sim.Status, 0) << sim.Output;
  std::ifstream in(folder / "PELMORA.BTS", std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  ASSERT_EQ(bytes.size(), 114u);
  const std::string sjis = plat::Utf8ToSjis("ぺる");
  ASSERT_EQ(sjis.size(), 4u);
  EXPECT_EQ(bytes[6], sjis.size());
  EXPECT_EQ(std::string(bytes.begin() + 7, bytes.begin() + 11), sjis);
}

TEST(Replay, BadArgumentsAreRefusedWithUsage) {
  const fs::path folder = PairFolder("usage");
  for (const char* args :
       {"--player fast", "--press 3", "--press 3:L@9", "--until-level 4", "--log ticks"}) {
    const Sim sim = RunSim(std::string(args) + " 2>&1", folder);
    EXPECT_EQ(sim.Status, 2) << args;
    EXPECT_NE(sim.Output.find("Usage: pelmora-sim"), std::string::npos) << args;
  }
  const Sim missing = RunSim("2>/dev/null", folder / "nowhere");
  EXPECT_EQ(missing.Status, 1);
}

// The folder the simulator's temporary folders go into, as $TMPDIR.
struct SimTemporaryFolder {
  fs::path Path = fixtures::TempFolder("tmpdir");
  std::string Shell() const { return "TMPDIR='" + Path.string() + "'"; }
  bool Empty() const { return fs::is_empty(Path); }
};

std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// A pair beside a file of many gigabytes (sparse, so it takes no disk here)
// is played in place: under a limit of a megabyte on any file it writes,
// the simulator neither copies nor leaves anything.
TEST(Replay, ThePairsAreReadWhereTheyLieAndNothingIsLeftBehind) {
  const fs::path folder = PairFolder("inplace");
  fixtures::WriteFile(folder / "ZZBIG.PMD", {});
  fs::resize_file(folder / "ZZBIG.PMD", 50ull << 30);
  const SimTemporaryFolder tmp;
  const Sim sim = RunSim("--seed 1 --player none --press 3:D --name NEW --log step", folder,
                         tmp.Shell() + "; ulimit -f 2048;");
  ASSERT_EQ(sim.Status, 0) << sim.Output;
  // The copy of the best scores was the game's: 100 points entered them.
  EXPECT_EQ(CountMatching(sim.Output, " dialog name=\"NEW\" enter$"), 1) << sim.Output;
  EXPECT_EQ(CountMatching(sim.Output, "^result level=1 score=100 .* end_action=9$"), 1);
  EXPECT_EQ(Names(folder), (std::vector<std::string>{"PELMORA.BTS", "REPLAY.PMD", "ZZBIG.PMD"}));
  EXPECT_EQ(fixtures::ReadFile(folder / "PELMORA.BTS"), EmptyBestScores());
  EXPECT_TRUE(tmp.Empty());
}

// An error after the temporary folder is made (here the copy of the best
// scores cannot be written) ends the run with a message and no leftovers.
TEST(Replay, AFailedStartLeavesNothingBehind) {
  const fs::path folder = PairFolder("failed");
  const SimTemporaryFolder tmp;
  const Sim sim = RunSim("--summary", folder, tmp.Shell() + "; trap '' XFSZ; ulimit -f 0;");
  EXPECT_EQ(sim.Status, 1);
  EXPECT_EQ(sim.Output, "");
  EXPECT_TRUE(tmp.Empty());
}

// A run the test ends with a signal once the game plays.
class BackgroundSim {
 public:
  BackgroundSim(const fs::path& folder, const fs::path& tmp) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return;
    std::fflush(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(fds[1], STDOUT_FILENO);
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, STDERR_FILENO);
      ::setenv("TMPDIR", tmp.c_str(), 1);
      const std::string sim = std::string(PELMORA_BIN_DIR) + "/pelmora-sim";
      ::execl(sim.c_str(), sim.c_str(), "--log", "all", folder.c_str(), nullptr);
      ::_exit(127);
    }
    ::close(fds[1]);
    out_ = fds[0];
  }
  ~BackgroundSim() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) ::close(out_);
  }
  // True once the transcript has begun, within a minute.
  bool Playing() {
    pollfd p{out_, POLLIN, 0};
    char c = 0;
    return pid_ > 0 && ::poll(&p, 1, 60000) == 1 && ::read(out_, &c, 1) == 1;
  }
  // Ends the run with the signal (a closed pipe for SIGPIPE); the signal
  // that ended it, or 0.
  int End(int signal) {
    if (signal == SIGPIPE) {
      ::close(out_);
      out_ = -1;
    } else {
      ::kill(pid_, signal);
    }
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
};

TEST(Replay, ASignalEndsTheRunWithoutLeftoversAndAKilledRunsAreSweptNextTime) {
  const fs::path folder = PairFolder("signals");
  const SimTemporaryFolder tmp;
  for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGPIPE}) {
    SCOPED_TRACE(::strsignal(signal));
    BackgroundSim sim(folder, tmp.Path);
    ASSERT_TRUE(sim.Playing());
    EXPECT_EQ(sim.End(signal), signal);
    EXPECT_TRUE(tmp.Empty()) << Names(tmp.Path).front();
  }
  {
    BackgroundSim sim(folder, tmp.Path);
    ASSERT_TRUE(sim.Playing());
    EXPECT_EQ(sim.End(SIGKILL), SIGKILL);
    EXPECT_EQ(Names(tmp.Path).size(), 1u);
  }
  const Sim next = RunSim("--until-bar 2 --summary", folder, tmp.Shell());
  EXPECT_EQ(next.Status, 0) << next.Output;
  EXPECT_TRUE(tmp.Empty());
}

}  // namespace
