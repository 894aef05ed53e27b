// Japanese text: the font and Shift-JIS conversion.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/Bitmap.h"

namespace plat {

// Shift-JIS (code page 932) <-> UTF-8. Bytes that cannot be converted become
// "?"; never throws.
std::string SjisToUtf8(std::string_view sjis);
std::string Utf8ToSjis(std::string_view utf8);
// The same, or nothing when the C library's converter cannot be loaded (it
// is missing, or memory ran out), where a "?" for every character would
// lose the text.
std::optional<std::string> TrySjisToUtf8(std::string_view sjis);
std::optional<std::string> TryUtf8ToSjis(std::string_view utf8);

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
