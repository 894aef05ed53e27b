// desktopart: the pictures the desktop shows of the game, drawn at build
// time from the game itself: the icon at every size of the icon theme, cut
// from the background atlas, and screenshots of a game played headless on
// the demo pairs.
//
//   desktopart ICON_FOLDER SHOT_FOLDER PAIR_FOLDER
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "Simulator.h"
#include "ToolMain.h"
#include "app/Atlas.h"
#include "app/GameIcon.h"
#include "app/fmain.h"
#include "data/Globals.h"
#include "platform/authoring/MediaConvert.h"
#include "platform/ui/Application.h"

namespace fs = std::filesystem;

namespace {

void WritePng(const fs::path& file, const plat::Bitmap& picture) {
  const std::vector<uint8_t> png = plat::EncodePng(picture);
  fs::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
  out.close();
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

void WriteWindow(sim::Simulator& game, const fs::path& file) {
  const plat::Bitmap* picture = game.Form().App().WindowPicture(game.Form());
  if (!picture) throw std::runtime_error("the window shows nothing");
  WritePng(file, *picture);
}

}  // namespace

int main(int argc, char** argv) {
  return RunTool("desktopart", [&] {
    if (argc != 4) {
      std::fprintf(stderr, "usage: desktopart ICON_FOLDER SHOT_FOLDER PAIR_FOLDER\n");
      return 2;
    }
    const plat::Bitmap atlas = LoadBackgroundAtlas();
    for (int size : kIconSizes) {
      WritePng(fs::path(argv[1]) / (std::to_string(size) + ".png"), DrawGameIcon(atlas, size));
    }

    std::ostringstream transcript;
    sim::Options options;
    options.Folder = argv[3];
    options.Log = 0;
    sim::Simulator game(options, transcript);
    ShowBalloons = true;
    // A few bars into the first level, then the second level's message.
    game.Run(sim::Stop{.Bars = 14});
    WriteWindow(game, fs::path(argv[2]) / "play.png");
    game.Run(sim::Stop{.Level = 2});
    game.Run(sim::Stop{.TimeMs = game.NowMs() + 1000});
    WriteWindow(game, fs::path(argv[2]) / "level.png");
    return 0;
  });
}
