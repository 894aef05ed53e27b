// The background atlas: the window's 632 x 408 backdrop and the source of
// every interface sprite, compiled into the program.
#pragma once

#include <cstdint>
#include <span>

#include "platform/Bitmap.h"

constexpr int kAtlasWidth = 632;
constexpr int kAtlasHeight = 408;

// The compiled-in 8-bit BMP image; its colour table starts with PltData.
std::span<const uint8_t> BackgroundAtlasBmp();

// The atlas decoded into a picture of kAtlasWidth x kAtlasHeight. Throws
// std::runtime_error if the compiled-in image cannot be decoded (a broken
// build, never a player's file).
plat::Bitmap LoadBackgroundAtlas();
