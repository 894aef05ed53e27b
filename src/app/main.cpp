// Program start: the splash, the application, the main window, the
// name-entry dialog, then the loop until the main window closes.
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "app/GameFolders.h"
#include "app/GameIcon.h"
#include "app/Settings.h"
#include "app/fSplash.h"
#include "app/fmain.h"
#include "platform/Clock.h"
#include "platform/PathText.h"
#include "platform/ProgramArguments.h"
#include "platform/ProgramOutput.h"
#include "platform/Registry.h"
#include "platform/SoundOut.h"
#include "platform/Text.h"
#include "platform/ui/Application.h"

namespace {

#ifndef PELMORA_VERSION
// Stands in only when the build passes no version of its own; --version prints it.
#define PELMORA_VERSION "0"
#endif

constexpr const char* kUsage =
    "Usage: pelmora [options]\n"
    "\n"
    "  --help             show this help and exit\n"
    "  --version          show the version and exit\n"
    "  --scale N          draw the window N times larger with sharp pixels\n"
    "                     (default: the largest that fits the screen)\n"
    "  --palette-display  present every frame through the game's 256-colour palette\n"
    "\n"
    "Keys: Z or Space for the left beat button, X or Enter for the right one;\n"
    "F1 for help; F11 or Alt+Enter to fill the screen; a right click outside the\n"
    "beat buttons, Shift+F10 or Alt+Space opens the window menu.\n"
    "A gamepad: left face button, left shoulder or D-pad left for the left beat\n"
    "button; right face button, right shoulder or D-pad right for the right one;\n"
    "Start: start from the title, decide in the selection, answer a box.\n";

// Accepts one or two decimal digits and gives 1 to 99: "12" runs 1, then 1 * 10 + 2 = 12, and "07"
// gives 7. The length limit also keeps the sum far from overflow. Empty text, signs, spaces, "0"
// and "00" all give nullopt, which the caller reports as a usage error.
std::optional<int> ParseScale(std::string_view text) {
  if (text.empty() || text.size() > 2) return std::nullopt;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value < 1) return std::nullopt;
  return value;
}

// nullopt: the program should end with the returned code instead.
std::optional<plat::AppOptions> ParseOptions(const std::vector<std::string>& args,
                                             const TGameFolders& folders, int& exitCode) {
  plat::AppOptions options;
  // The window as large as fits the screen, unless asked otherwise.
  options.Scale = 0;
  options.FitWidth = kClientWidth;
  options.FitHeight = kClientHeight;
  // Starts at 1 to skip the program's name. Arguments are taken left to right, so the first
  // --help, --version or bad argument ends the scan, and a repeated --scale overrides the earlier
  // one.
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (arg == "--help" || arg == "-h") {
      plat::SayToUser(std::string(kUsage) + "\n" + DescribeFolders(folders), false);
      exitCode = EXIT_SUCCESS;
      return std::nullopt;
    }
    if (arg == "--version") {
      plat::SayToUser(std::string("pelmora ") + PELMORA_VERSION + "\n", false);
      exitCode = EXIT_SUCCESS;
      return std::nullopt;
    }
    if (arg == "--palette-display") {
      options.PaletteDisplay = true;
      continue;
    }
    if (arg == "--scale" || arg.starts_with("--scale=")) {
      const bool joined = arg != "--scale";
      if (!joined && i + 1 >= args.size()) {
        plat::SayToUser("pelmora: --scale needs a number (--scale N)\n", true);
        // Usage errors leave with 2, apart from the EXIT_FAILURE that main returns for an
        // exception.
        exitCode = 2;
        return std::nullopt;
      }
      // The 8 is the length of "--scale=", so "--scale=3" leaves "3" and a bare "--scale=" leaves
      // empty text, which ParseScale refuses. In the separate form, ++i consumes the number, or
      // the loop would next take it for an unknown option.
      const std::string_view text = joined ? arg.substr(8) : std::string_view(args[++i]);
      const std::optional<int> n = ParseScale(text);
      if (!n) {
        plat::SayToUser(
            "pelmora: --scale needs a whole number of 1 or more, not '" + std::string(text) + "'\n",
            true);
        exitCode = 2;
        return std::nullopt;
      }
      options.Scale = *n;
      continue;
    }
    plat::SayToUser("pelmora: unknown option '" + std::string(arg) + "'\n\n" + kUsage, true);
    exitCode = 2;
    return std::nullopt;
  }
  return options;
}

uint32_t SeedFromClock() {
  // The cast keeps the low 32 bits of the tick count, the part that changes fastest, so runs
  // started at different moments get different seeds.
  return uint32_t(std::chrono::system_clock::now().time_since_epoch().count());
}

std::string FolderText(const std::filesystem::path& folder) {
  return plat::EndWithSeparator(plat::TextOf(folder));
}

// The order of the locals matters: the form keeps references to the registry and the sound output,
// so these are declared first and destroyed after it.
int RunGame(plat::AppOptions options, const TGameFolders& folders) {
  plat::Registry registry(folders.SettingsFile);
  options.FullScreen = LoadFullScreen(registry);
  // Kept apart because the application may settle on a smaller scale. Without --scale this is 0,
  // so the message below stays silent.
  const int asked = options.Scale;
  plat::RealClock clock;
  plat::Application app(clock, options);
  if (asked > app.Scale()) {
    // Said as --help is: a windowed program started by a click shows no
    // error output.
    plat::SayToUser("pelmora: --scale " + std::to_string(asked) +
                        " does not fit the screen; drawing at " + std::to_string(app.Scale()) +
                        "\n",
                    true);
  }
  plat::SdlSoundOut sound;
  if (!folders.PlayerFolder.empty()) {
    // Made at once, so a player who looks finds where to put pairs.
    std::error_code ec;
    // The error_code overload reports failure without throwing, so the game still starts when the
    // folder can't be made.
    std::filesystem::create_directories(folders.PlayerFolder, ec);
  }

  // Declared before the form because the form's constructor runs the callback that fills it.
  std::unique_ptr<TFrm_Splash> splash;
  // The form takes folders, so the two best-score file paths are cut to their parents.
  const TFormFolders formFolders{.Program = FolderText(folders.GameFolder),
                                 .BestScores = FolderText(folders.BestScoreFile.parent_path()),
                                 .PlayerPairs = FolderText(folders.PlayerFolder),
                                 .BestScoreSeed = FolderText(folders.BestScoreSeed.parent_path())};
  TFormMain form(app, sound, registry, formFolders, SeedFromClock(), [&] {
    splash = ShowSplash(app);
    splash->OnRelease = [&splash] { splash.reset(); };
    app.SetTitle(kMainCaption);
    app.SetHelpFile(folders.HelpFile);
  });
  // The icon is drawn from the form's atlas, so this has to wait until the form is built.
  app.SetIcon(DrawGameIcon(form.Atlas(), kWindowIconSize));
  // Called only to build the dialog before the loop starts; the form owns it.
  form.NameDialog();
  plat::RaiseThreadPriority();
  app.Run();
  // Stores the mode in force when the loop ends, for LoadFullScreen to read at the next start.
  SaveFullScreen(registry, app.FullScreen());
  return EXIT_SUCCESS;
}

}  // namespace

int main(int argc, char** argv) {
  // The desktop's window titles are written in the user's character set.
  std::setlocale(LC_CTYPE, "");
  int exitCode = EXIT_SUCCESS;
  // Worked out before the options are parsed, since --help lists these folders.
  const TGameFolders folders = WorkOutFolders(GatherFolderFacts());
  const std::optional<plat::AppOptions> options =
      ParseOptions(plat::ProgramArguments(argc, argv), folders, exitCode);
  if (!options) return exitCode;
  try {
    // The path is dropped; the call is here so that a missing font throws before RunGame creates
    // the application and its window.
    plat::JapaneseFontPath();
    return RunGame(*options, folders);
  } catch (const std::exception& e) {
    // A missing Japanese font (plat::FontError) names the package to install.
    plat::SayToUser(std::string("pelmora: ") + e.what() + "\n", true);
  }
  return EXIT_FAILURE;
}
