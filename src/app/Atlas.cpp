/*
 * Decodes the compiled-in BMP and checks its size, so a caller gets exactly 632 x 408 pixels or an
 * exception.
 */
#include "app/Atlas.h"

#include <stdexcept>

plat::Bitmap LoadBackgroundAtlas() {
  std::optional<plat::Bitmap> atlas = plat::Bitmap::FromBmp(BackgroundAtlasBmp());
  if (!atlas || atlas->Width() != kAtlasWidth || atlas->Height() != kAtlasHeight) {
    throw std::runtime_error("the background atlas built into the program cannot be decoded");
  }
  return std::move(*atlas);
}
