// Painting a black-on-white sprite in one colour, the way the game's
// interface draws its coloured words.
#pragma once

#include "platform/Bitmap.h"

namespace plat {

// D' = (D AND S) OR (Color AND NOT S), done as the raster operations SRCAND,
// a solid fill, DSTINVERT, NOTSRCERASE and SRCPAINT through a temporary
// picture that is given `palette` first (palette displays only).
void ColorMaskBlt(Bitmap& dest, int x, int y, int width, int height, const Bitmap& src, int srcX,
                  int srcY, Color color, const PalettePtr& palette = nullptr);

}  // namespace plat
