// Feeds arbitrary bytes to the game as its best-score file: loading must
// take the file's first 114 bytes when they begin with the magic and the
// defaults otherwise, and drawing the board must cope with any scores and
// names (lengths past eight, broken Shift-JIS).

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <span>
#include <string>

#include "app/Atlas.h"
#include "dialogs/BestScores.h"
#include "platform/ScratchFolder.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"

namespace {

struct Harness {
  // The board's image and labels need no window to be drawn into.
  Harness() : board(nullptr) {
    board.SetBounds(500, 58, 120, 250);
    TBestScores::Parts parts;
    parts.Folder = folder.Path();
    parts.Atlas = &atlas;
    parts.BoardImage = &board;
    for (size_t k = 0; k < labels.size(); ++k) {
      labels[k] = std::make_unique<plat::Label>(nullptr);
      parts.NameLabels[k] = labels[k].get();
    }
    TBestScores::Parts namesOnly = parts;
    namesOnly.BoardImage = nullptr;
    table = std::make_unique<TBestScores>(std::move(parts));
    table->PrepareBestScoreBoard();
    table->LoadBestScores();
    defaults = table->BestScores;
    names = std::make_unique<TBestScores>(std::move(namesOnly));
  }

  // The board's pixels depend only on the ten scores, and shrinking the
  // digits is slow under the sanitizers; scores drawn once before are
  // drawn again only into the labels, which keeps the fuzzer fast.
  TBestScores& BoardFor(const TBestScoreTable& loaded) {
    std::array<uint16_t, 10> scores{};
    for (size_t k = 0; k < scores.size(); ++k) scores[k] = loaded.Entries[k].ScoreDiv10;
    if (drawn.size() > 100000) drawn.clear();
    return drawn.insert(scores).second ? *table : *names;
  }
  plat::Image board;
  std::array<std::unique_ptr<plat::Label>, 10> labels;
  plat::Bitmap atlas = LoadBackgroundAtlas();
  plat::ScratchFolder folder{"pelmora-fuzz"};
  std::unique_ptr<TBestScores> table;  // draws the board and the names
  std::unique_ptr<TBestScores> names;  // the names only
  std::set<std::array<uint16_t, 10>> drawn;
  TBestScoreTable defaults;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Harness h;
  const std::span<const uint8_t> bytes(data, size);
  {
    std::ofstream out(h.table->FilePath(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
  }
  // Each input starts from what start-up would hold.
  h.table->BestScores = TBestScoreTable{};
  h.table->LoadBestScores();
  TBestScores& board = h.BoardFor(h.table->BestScores);
  board.BestScores = h.table->BestScores;
  board.DrawBestScores();

  const auto image = h.table->BestScores.ToBytes();
  const bool magic =
      size >= 4 && bytes[0] == 'P' && bytes[1] == 'M' && bytes[2] == 'S' && bytes[3] == 'C';
  if (magic) {
    for (size_t i = 0; i < std::min(size, image.size()); ++i) {
      if (image[i] != bytes[i]) std::abort();
    }
    for (size_t i = size; i < image.size(); ++i) {
      if (image[i] != 0) std::abort();
    }
  } else {
    for (size_t k = 0; k < h.defaults.Entries.size(); ++k) {
      if (h.table->BestScores.Entries[k].ScoreDiv10 != h.defaults.Entries[k].ScoreDiv10 ||
          h.table->BestScores.Entries[k].NameBytes() != h.defaults.Entries[k].NameBytes()) {
        std::abort();
      }
    }
  }
  const plat::Bitmap& picture = h.board.Picture();
  if (picture.Width() != 120 || picture.Height() != 250) std::abort();
  for (const auto& label : h.labels) {
    if (label->Caption().size() > 8 * 3) std::abort();
  }
  return 0;
}
