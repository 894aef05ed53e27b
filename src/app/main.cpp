// Program start: the splash, the application, the main window, the
// name-entry dialog, then the loop until the main window closes.
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/fSplash.h"
#include "app/fmain.h"
#include "platform/Clock.h"
#include "platform/Registry.h"
#include "platform/SoundOut.h"
#include "platform/Text.h"
#include "platform/ui/Application.h"

namespace {

constexpr int kMaxScale = 8;

void PrintUsage(std::FILE* out) {
  std::fprintf(out,
               "Usage: pelmora [options]\n"
               "\n"
               "  --help             show this help and exit\n"
               "  --scale N          draw the window N times larger with sharp pixels\n"
               "                     (1 to %d, default 1)\n"
               "  --palette-display  present every frame through the game's 256-colour palette\n"
               "\n"
               "Keys: Z or Space for the left beat button, X or Enter for the right one;\n"
               "F1 for help; a right click outside the beat buttons, Shift+F10 or Alt+Space\n"
               "opens the window menu.\n",
               kMaxScale);
}

std::optional<int> ParseScale(std::string_view text) {
  if (text.empty() || text.size() > 2) return std::nullopt;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value < 1 || value > kMaxScale) return std::nullopt;
  return value;
}

// nullopt: the program should end with the returned code instead.
std::optional<plat::AppOptions> ParseOptions(int argc, char** argv, int& exitCode) {
  plat::AppOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      PrintUsage(stdout);
      exitCode = EXIT_SUCCESS;
      return std::nullopt;
    }
    if (arg == "--palette-display") {
      options.PaletteDisplay = true;
      continue;
    }
    std::optional<std::string_view> scale;
    if (arg == "--scale" && i + 1 < argc) {
      scale = argv[++i];
    } else if (arg.starts_with("--scale=")) {
      scale = arg.substr(8);
    }
    if (scale) {
      const std::optional<int> n = ParseScale(*scale);
      if (!n) {
        std::fprintf(stderr, "pelmora: --scale needs a whole number from 1 to %d\n", kMaxScale);
        exitCode = 2;
        return std::nullopt;
      }
      options.Scale = *n;
      continue;
    }
    std::fprintf(stderr, "pelmora: unknown option '%s'\n\n", argv[i]);
    PrintUsage(stderr);
    exitCode = 2;
    return std::nullopt;
  }
  return options;
}

uint32_t SeedFromClock() {
  return uint32_t(std::chrono::system_clock::now().time_since_epoch().count());
}

int RunGame(const plat::AppOptions& options) {
  plat::RealClock clock;
  plat::Application app(clock, options);
  plat::SdlSoundOut sound;
  plat::Registry registry(plat::Registry::DefaultPath());
  const std::string folder = ExecutableFolder();

  std::unique_ptr<TFrm_Splash> splash;
  // Pairs and best scores beside the program, as the game always had them.
  const TFormFolders folders{.Program = folder, .BestScores = folder};
  TFormMain form(app, sound, registry, folders, SeedFromClock(), [&] {
    splash = ShowSplash(app);
    splash->OnRelease = [&splash] { splash.reset(); };
    app.SetTitle(kMainCaption);
    app.SetHelpFile(folder + "Pelmora.hlp");
  });
  form.NameDialog();
  if (plat::RaiseThreadPriority() == plat::ThreadPriority::Realtime) sound.AskRealtime();
  app.Run();
  return EXIT_SUCCESS;
}

}  // namespace

int main(int argc, char** argv) {
  // The desktop's window titles are written in the user's character set.
  std::setlocale(LC_CTYPE, "");
  int exitCode = EXIT_SUCCESS;
  const std::optional<plat::AppOptions> options = ParseOptions(argc, argv, exitCode);
  if (!options) return exitCode;
  try {
    plat::JapaneseFontPath();
    return RunGame(*options);
  } catch (const std::exception& e) {
    // A missing Japanese font (plat::FontError) names the package to install.
    std::fprintf(stderr, "pelmora: %s\n", e.what());
  }
  return EXIT_FAILURE;
}
