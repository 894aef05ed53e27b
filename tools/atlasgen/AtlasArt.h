// Our own art for the background atlas, drawn in PltData entries.
#pragma once

#include "Canvas.h"

namespace atlasgen {

// The whole 632 x 408 atlas: the window's backdrop with the sprites.
Canvas DrawAtlas();

// Parts of it, each drawing over what is already there.
void DrawBackdrop(Canvas& canvas);     // frames, boards, panels, button tray
void DrawSpriteSheet(Canvas& canvas);  // faces, labels, words, digits, gauge
void DrawTitleLogo(Canvas& canvas, const plat::Rect& area);

}  // namespace atlasgen
