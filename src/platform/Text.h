// Japanese text: the font, measuring and drawing one line.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/Bitmap.h"

namespace plat {

// Thrown when no Japanese font is installed; the message names the package.
class FontError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The proportional Japanese Gothic face found through fontconfig (IPA P
// Gothic, then VL PGothic, then Noto Sans CJK JP). Throws FontError.
const std::string& JapaneseFontPath();

// Size of one line of text as DrawText would draw it.
int TextWidth(std::string_view utf8, const FontSpec& font);
int TextHeight(const FontSpec& font);

// Renders one line as a black-on-white sprite (crisp, not antialiased).
Bitmap RenderTextSprite(std::string_view utf8, const FontSpec& font);

}  // namespace plat
