// Golden images: pictures the game must keep drawing exactly. Each case has
// a folder under tests/golden/ with the expected picture (expected.png, any
// image viewer opens it) and a README.txt that says what the case shows and
// when to look at it.
#pragma once

#include <string>

#include "platform/Bitmap.h"

namespace golden {

// Compares `picture` with tests/golden/<name>/expected.png, pixel for pixel.
// With PELMORA_UPDATE_GOLDEN=1 in the environment it writes the picture
// there instead: for a change of look that is intended, looked at, and
// committed with the code that makes it.
void ExpectMatches(const plat::Bitmap& picture, const std::string& name);

}  // namespace golden
