// How a member's view is drawn: the game's views and pmdtool's preview both
// draw through these, so an author sees exactly what the game shows.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "data/MemberData.h"

constexpr int kBalloonX = 4, kBalloonY = 276;

// One frame of a member: the backdrop (white where there is none), the
// cells of the four layers in order, opaque, and the balloon when given.
void ComposeMemberView(const TMember& member, const std::array<int8_t, kLayerCount>& cells,
                       const plat::Bitmap* balloon, plat::Bitmap& view);
// The view at rest: the backdrop alone.
void PaintBackdrop(const TMember& member, plat::Bitmap& view);
// A 296 x 25 balloon showing a Shift-JIS caption centred in textRect.
void DrawBalloon(plat::Bitmap& balloon, const plat::Rect& textRect, const std::string& captionSjis);
