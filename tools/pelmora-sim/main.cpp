// pelmora-sim: plays a game headless on a virtual clock and prints what
// happened, for tests, replays and benchmarks.
#include <cstdio>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "Simulator.h"
#include "ToolMain.h"

namespace {

// Upper bound on the virtual time when no --max-ms is given: 6 * 3600 * 1000 = 21600000 ms. The
// help text prints this constant too, so it follows a change made here.
constexpr int64_t kDefaultMaxMs = 6LL * 3600 * 1000;

void PrintUsage(std::FILE* to) {
  std::fprintf(
      to,
      "Usage: pelmora-sim [options] FOLDER\n"
      "\n"
      "Plays one game on the member files (*.PMD) of FOLDER with the real game code,\n"
      "headless, on a virtual clock, and prints a transcript: one line per tempo tick\n"
      "or event, each starting with the time in ms. The last line is\n"
      "  result level=L score=S bars=B ticks=T end_action=A   (A is 0 if the game did not end)\n"
      "\n"
      "FOLDER is only read: the member files are read where they are, and the game\n"
      "keeps its best scores in a copy of PELMORA.BTS in a temporary folder, unless\n"
      "--write-scores is given. The settings store is always a temporary one. The\n"
      "temporary folder goes when the run ends; one left by a run that was killed\n"
      "outright goes at the next run.\n"
      "\n"
      "Options:\n"
      "  --seed N          random seed (default 1): who leads, who reacts\n"
      "  --player P        perfect (presses the due button on the green cell), early\n"
      "                    (one tick before), late (one tick after) or none (default perfect)\n"
      "  --press LIST      extra presses, comma-separated: BAR:SIDE[@GAUGE] presses in bar\n"
      "                    BAR of the game (from 1) when GAUGE cells are lit (default 4);\n"
      "                    tMS:SIDE presses at MS ms. SIDE is L, R, D (due) or W (wrong).\n"
      "                    The player leaves a bar with a BAR press to the script.\n"
      "  --pair N          play the N-th pair of the sorted list (default 0)\n"
      "  --name TEXT       the name typed for a best score (default SIM)\n"
      "  --answer-ms N     how long a dialog stays before Enter is pressed (default 1000)\n"
      "  --until-level L   stop when level L is reached\n"
      "  --until-bar B     stop when bar B of the game begins\n"
      "  --until-tick T    stop after T tempo ticks\n"
      "  --until-ms MS     stop at MS ms\n"
      "  --max-ms MS       stop at MS ms at the latest (default %lld, six hours)\n"
      "  --log LIST        line classes to print: tick, press, action, step, level,\n"
      "                    tempo, all (default all)\n"
      "  --summary         print only the result line\n"
      "  --write-scores    keep the best-score file in FOLDER itself\n"
      "  --help            show this help\n",
      static_cast<long long>(kDefaultMaxMs));
}

// Takes plain decimal digits only: signs, blanks and an empty text give nullopt, while leading
// zeros pass. The limit of 15 characters keeps v below 10^15, well inside an int64_t, so the loop
// needs no overflow test. Both bounds are inclusive: with min 1 and max 3, "3" passes, "0" and "4"
// do not.
std::optional<int64_t> Number(std::string_view text, int64_t min, int64_t max) {
  if (text.empty() || text.size() > 15) return std::nullopt;
  int64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  if (v < min || v > max) return std::nullopt;
  return v;
}

// Hands back exit code 2, so Run can report a bad command line and leave in one statement. Both
// the problem and the help go to stderr, which keeps stdout for the transcript.
int Usage(const std::string& problem) {
  std::fprintf(stderr, "pelmora-sim: %s\n\n", problem.c_str());
  PrintUsage(stderr);
  return 2;
}

// Reads the arguments from left to right, then plays one game. The exit code is 0 for a run that
// did not stall and for --help, 1 for a stall and 2 for a bad command line. Exceptions from the
// simulator pass through to the caller.
int Run(int argc, char** argv) {
  sim::Options options;
  sim::Stop stop;
  int64_t maxMs = kDefaultMaxMs;
  // Stays empty until a folder is seen, which tells a missing argument from a second one.
  std::optional<std::string> folder;
  // Ceiling for ticks and times. It has 13 digits, so it stays within the 15 characters that
  // Number accepts.
  constexpr int64_t kHuge = 1000000000000LL;

  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // Acts as soon as it is reached: a mistake further left is reported first, and what follows is
    // not looked at.
    if (arg == "--help" || arg == "-h") {
      PrintUsage(stdout);
      return 0;
    }
    if (arg == "--summary") {
      options.ResultOnly = true;
      continue;
    }
    if (arg == "--write-scores") {
      options.WriteScores = true;
      continue;
    }
    if (!arg.starts_with("--")) {
      if (folder) return Usage("only one folder may be given");
      folder = std::string(arg);
      continue;
    }
    // The folder and the options without a value are dealt with above, so whatever is left takes
    // the next argument as its value, even one that starts with dashes.
    if (i + 1 >= argc) return Usage(std::string(arg) + " needs a value");
    const std::string value = argv[++i];
    // A lambda cannot return from Run, so a bad number is thrown and the catch below turns it into
    // the usage message, with the option's name and its range.
    auto number = [&](int64_t min, int64_t max) {
      const std::optional<int64_t> n = Number(value, min, max);
      if (!n)
        throw std::invalid_argument(std::string(arg) + " needs a whole number from " +
                                    std::to_string(min) + " to " + std::to_string(max));
      return *n;
    };
    try {
      if (arg == "--seed") {
        // The range given here makes the narrowing cast lossless; the casts to int below rely on
        // their ranges in the same way.
        options.Seed = uint32_t(number(0, 0xFFFFFFFFLL));
      } else if (arg == "--player") {
        const auto p = sim::ParsePlayer(value);
        if (!p) return Usage("--player is perfect, early, late or none");
        options.Hand = *p;
      } else if (arg == "--press") {
        const auto presses = sim::ParsePresses(value);
        if (!presses) return Usage("--press takes BAR:SIDE[@GAUGE] or tMS:SIDE items");
        // Appends, so several --press options add up, whereas repeating one of the other options
        // with a value replaces the earlier value.
        options.Presses.insert(options.Presses.end(), presses->begin(), presses->end());
      } else if (arg == "--pair") {
        options.Pair = int(number(0, 100000));
      } else if (arg == "--name") {
        options.Name = value;
      } else if (arg == "--answer-ms") {
        options.AnswerDelayMs = int(number(0, 3600000));
      } else if (arg == "--until-level") {
        stop.Level = int(number(1, 3));
      } else if (arg == "--until-bar") {
        stop.Bars = int(number(1, 100000000));
      } else if (arg == "--until-tick") {
        stop.Ticks = number(1, kHuge);
      } else if (arg == "--until-ms") {
        stop.TimeMs = number(1, kHuge);
      } else if (arg == "--max-ms") {
        maxMs = number(1, kHuge);
      } else if (arg == "--log") {
        const auto log = sim::ParseLog(value);
        if (!log) return Usage("--log takes tick, press, action, step, level, tempo or all");
        options.Log = *log;
      } else {
        return Usage("unknown option " + std::string(arg));
      }
    } catch (const std::invalid_argument& e) {
      return Usage(e.what());
    }
  }
  if (!folder) return Usage("no folder of member files given");
  options.Folder = *folder;
  // Zero means that --until-ms was not given. The smaller of the two times wins: --until-ms
  // 30000000 under the default cap becomes 21600000. Run therefore gets a time limit in each case,
  // even for a game that would not end by itself.
  if (stop.TimeMs == 0 || stop.TimeMs > maxMs) stop.TimeMs = maxMs;

  sim::Simulator simulator(options, std::cout);
  const sim::Result result = simulator.Run(stop);
  simulator.PrintResult(result);
  // Only a stall counts as failure; reaching a stop condition before the game has ended still
  // gives 0.
  return result.Stalled ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  return RunTool("pelmora-sim", [&] { return Run(argc, argv); });
}
