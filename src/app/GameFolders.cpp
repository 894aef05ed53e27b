/*
 * Works out which folders and files a run uses for pairs, scores, settings and help.
 * GatherFolderFacts asks the disk and the environment, WorkOutFolders turns those facts into paths
 * without touching the disk itself, and DescribeFolders lists the result as text. The choice
 * therefore depends on nothing but the facts passed in.
 */
#include "app/GameFolders.h"

#include <system_error>

#include "app/fmain.h"
#include "dialogs/BestScores.h"
#include "platform/Files.h"
#include "platform/ProgramFolder.h"
#include "platform/Registry.h"
#include "platform/UserFolders.h"

#ifndef PELMORA_DATA_FROM_BIN
#define PELMORA_DATA_FROM_BIN "../share/pelmora"
#endif

namespace fs = std::filesystem;

namespace {

constexpr const char* kHelpFileName = "Pelmora.hlp";

// With the error code overload, a path that is missing or cannot be examined counts as no file
// instead of throwing.
bool IsFile(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}

}  // namespace

TGameFolders WorkOutFolders(const TFolderFacts& facts) {
  TGameFolders f;
  f.SettingsFile = facts.SettingsFile;
  // A writable folder is the program's own, unless it is the install's
  // program folder (as root): the help file then lies in the data folder only.
  f.Installed =
      !facts.ProgramFolderWritable || (facts.InstalledDataHasHelp && !facts.ProgramFolderHasHelp);
  if (!f.Installed) {
    f.GameFolder = facts.ProgramFolder;
    f.BestScoreFile = facts.ProgramFolder / kBestScoreFileName;
    f.HelpFile = facts.ProgramFolder / kHelpFileName;
    return f;
  }
  // A read-only copy without an install's layout keeps its data beside the
  // program.
  f.GameFolder = facts.InstalledDataHasHelp ? facts.InstalledData : facts.ProgramFolder;
  f.HelpFile = f.GameFolder / kHelpFileName;
  // Without a data home there is no player folder: scores stay beside the game's data, and the
  // seed is left empty because it would be the same file.
  if (facts.DataHome.empty()) {
    f.BestScoreFile = f.GameFolder / kBestScoreFileName;
    return f;
  }
  f.PlayerFolder = facts.DataHome / "pelmora";
  f.BestScoreFile = f.PlayerFolder / kBestScoreFileName;
  f.BestScoreSeed = f.GameFolder / kBestScoreFileName;
  return f;
}

TFolderFacts GatherFolderFacts() {
  TFolderFacts facts;
  // parent_path turns "/usr/bin/" into "/usr/bin"; a text without the closing slash would lose a
  // whole folder level here.
  facts.ProgramFolder = fs::path(plat::ProgramFolder()).parent_path();
  facts.ProgramFolderWritable = plat::FolderWritable(facts.ProgramFolder);
  facts.ProgramFolderHasHelp = IsFile(facts.ProgramFolder / kHelpFileName);
  // With the default value, "/usr/bin" gives "/usr/bin/../share/pelmora", which is normalised to
  // "/usr/share/pelmora" by text alone.
  facts.InstalledData = (facts.ProgramFolder / PELMORA_DATA_FROM_BIN).lexically_normal();
  facts.InstalledDataHasHelp = IsFile(facts.InstalledData / kHelpFileName);
  facts.DataHome = plat::XdgBaseFolder("XDG_DATA_HOME", ".local/share");
  facts.SettingsFile = plat::Registry::DefaultPath();
  return facts;
}

std::string DescribeFolders(const TGameFolders& f) {
  std::string text = "Files of this run:\n";
  text += "  pairs (*.PMD)      " + f.GameFolder.string() + "/\n";
  if (!f.PlayerFolder.empty()) {
    text += "  your own pairs     " + f.PlayerFolder.string() + "/\n";
  }
  text += "  best scores        " + f.BestScoreFile.string() + "\n";
  text += "  settings           " + f.SettingsFile.string() + "\n";
  text += "  help               " + f.HelpFile.string() + "\n";
  return text;
}
