// The scenery behind the members: one scene per pair, each member's view in
// its own sky and with its own motif.
#pragma once

#include "PairSource.h"
#include "platform/Bitmap.h"

namespace demogen {

// The scenery of one member's view, without the member. Throws SourceError
// when the scene lacks colours it needs.
plat::Bitmap DrawScene(const PairSource& pair, int member);
// The colour of a member's shadow on the scene's ground.
plat::Color ShadowColour(const PairSource& pair);

}  // namespace demogen
