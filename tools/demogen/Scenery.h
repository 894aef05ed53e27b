// The members' backdrops: one scene per pair, each member's in its own sky
// and with its own motif.
#pragma once

#include "PairSource.h"
#include "platform/Bitmap.h"

namespace demogen {

// Throws SourceError when the scene lacks colours it needs.
plat::Bitmap DrawBackdrop(const PairSource& pair, int member);
// The colour of a member's shadow on the scene's ground.
plat::Color ShadowColour(const PairSource& pair);

}  // namespace demogen
