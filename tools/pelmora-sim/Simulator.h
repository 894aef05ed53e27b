// Headless runs of the real game: the main window and its member data on a
// virtual clock, a recording sound output and a scripted player whose
// presses go through the loop as key events, as a hand's would.
#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TFormMain;

namespace sim {

enum class Player { Perfect, Early, Late, None };

// A press of the script: in a bar (game-wide bar number, from 1) when the
// gauge shows `Gauge` lit cells, or at a time in ms from the start. The hand
// presses nothing in a bar that the script presses in.
struct ScriptedPress {
  int Bar = 0;          // 0: timed
  int Gauge = 4;        // 1..7
  int64_t TimeMs = -1;  // timed presses
  char Side = 'D';      // 'L', 'R', 'D' the due side, 'W' the wrong side
};

// Which lines the transcript carries.
enum LogClass : unsigned {
  kLogTick = 1,    // every tempo tick
  kLogPress = 2,   // every press with its judgement
  kLogAction = 4,  // every action and shared sound started
  kLogStep = 8,    // sequencer steps, level message, dialogs, the title
  kLogLevel = 16,  // level-ups and game over
  kLogTempo = 32,  // tempo changes
  kLogAll = 63,
};

struct Options {
  std::filesystem::path Folder;  // the member files
  uint32_t Seed = 1;
  Player Hand = Player::Perfect;
  std::vector<ScriptedPress> Presses;
  int Pair = 0;              // which pair of the sorted list to play
  std::string Name = "SIM";  // typed into the name dialog (UTF-8)
  int AnswerDelayMs = 1000;  // how long a dialog stays before Enter
  bool WriteScores = false;  // keep PELMORA.BTS in Folder itself
  unsigned Log = kLogAll;
  bool ResultOnly = false;  // print nothing but the result line
};

// When Run stops, besides the end of the game.
struct Stop {
  int Level = 0;       // when this level is reached
  int Bars = 0;        // after this many bars of the game
  int64_t Ticks = 0;   // after this many tempo ticks
  int64_t TimeMs = 0;  // at this time from the start
};

struct Result {
  int Level = 1;
  int32_t Score = 0;
  int Bars = 0;
  int64_t Ticks = 0;
  int EndAction = 0;  // 0: the game did not end
  int64_t TimeMs = 0;
  bool Ended = false;    // the title screen is back
  bool Stalled = false;  // nothing could happen any more (the game did not start)
};

class Simulator {
 public:
  // Makes the window on the member files of the folder, with its best
  // scores in a temporary copy unless WriteScores, and starts a game on the
  // chosen pair. Throws std::runtime_error when the folder cannot be used.
  Simulator(Options options, std::ostream& out);
  ~Simulator();
  Simulator(const Simulator&) = delete;
  Simulator& operator=(const Simulator&) = delete;

  // Runs until a stop condition, the end of the game, or a stall.
  Result Run(const Stop& stop);
  // The player from now on.
  void SetPlayer(Player p);
  // The last line of a transcript.
  void PrintResult(const Result& r);

  TFormMain& Form();
  int64_t NowMs() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Parses "12:L", "12:R@6", "30:W", "t5120:D" and lists of them separated by
// commas. nullopt on a malformed list.
std::optional<std::vector<ScriptedPress>> ParsePresses(const std::string& text);
std::optional<Player> ParsePlayer(const std::string& text);
std::optional<unsigned> ParseLog(const std::string& text);

}  // namespace sim
