// Where the game finds its files for this run. Run from a folder the player
// can write (a build folder, an unpacked copy) everything sits beside the
// program. Installed, the game's own data comes from the installed data
// folder and the player's files from $XDG_DATA_HOME/pelmora/.
#pragma once

#include <filesystem>
#include <string>

// What the choice depends on, gathered from the system by GatherFolderFacts.
struct TFolderFacts {
  std::filesystem::path ProgramFolder;  // the running program's folder
  bool ProgramFolderWritable = false;   // for the real user
  bool ProgramFolderHasHelp = false;    // the help file lies beside the program
  std::filesystem::path InstalledData;  // the install's data folder
  bool InstalledDataHasHelp = false;    // ... and it holds the help file
  std::filesystem::path DataHome;       // $XDG_DATA_HOME or its default
  std::filesystem::path SettingsFile;   // the settings store
};

struct TGameFolders {
  bool Installed = false;
  std::filesystem::path GameFolder;    // the game's pairs (and, not installed, everything)
  std::filesystem::path PlayerFolder;  // the player's pairs and scores; empty: none
  std::filesystem::path BestScoreFile;
  // Read while BestScoreFile does not exist yet; empty: none.
  std::filesystem::path BestScoreSeed;
  std::filesystem::path SettingsFile;
  std::filesystem::path HelpFile;
};

TGameFolders WorkOutFolders(const TFolderFacts& facts);

// The facts of this run: the program's own folder, the install's data folder
// beside it, the environment.
TFolderFacts GatherFolderFacts();

// The folders and files in effect, a line each, for --help.
std::string DescribeFolders(const TGameFolders& folders);
