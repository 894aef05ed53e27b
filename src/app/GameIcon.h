// The game's icon: the first letter of the title logo on its wood, cut from
// the background atlas. The build draws the desktop's icons with it and the
// window shows the same picture.
#pragma once

#include <array>

#include "platform/Bitmap.h"

// The sizes the desktop's icon theme is given.
inline constexpr std::array<int, 6> kIconSizes = {16, 32, 48, 64, 128, 256};
// The size the window shows.
constexpr int kWindowIconSize = 64;

// The icon at size x size pixels: whole multiples of the art's own size
// keep sharp pixels, smaller sizes average the pixels they cover.
plat::Bitmap DrawGameIcon(const plat::Bitmap& atlas, int size);
