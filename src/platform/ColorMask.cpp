#include "platform/ColorMask.h"

namespace plat {

void ColorMaskBlt(Bitmap& dest, int x, int y, int width, int height, const Bitmap& src, int srcX,
                  int srcY, Color color, const PalettePtr& palette) {
  // Only the part that both pictures cover is painted: a sprite pixel that
  // does not exist must not let the colour through.
  if (!ClipTransfer(x, y, width, height, dest.Bounds(), srcX, srcY, src.Bounds())) return;
  dest.Blt(x, y, width, height, src, srcX, srcY, Rop::SrcAnd);
  Bitmap temp(width, height, color);
  temp.SetPalette(palette);
  temp.InvertRect(temp.Bounds());
  temp.Blt(0, 0, width, height, src, srcX, srcY, Rop::NotSrcErase);
  dest.Blt(x, y, width, height, temp, 0, 0, Rop::SrcPaint);
}

}  // namespace plat
