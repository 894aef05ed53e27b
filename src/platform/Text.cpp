/*
 * Measures and draws single lines of text with SDL_ttf, from one cache of open fonts. Drawing
 * renders the line to a temporary surface and passes its ink pixels to a callback, which paints a
 * new sprite or an existing bitmap. Measuring takes its font from the same cache, so both work
 * from the same face and size. Empty text returns before any font is opened, except where a height
 * is needed.
 */
#include "platform/Text.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <map>
#include <utility>

namespace plat {

namespace {

// Open fonts by height and weight, kept for the whole run.
class FontCache {
 public:
  // The fonts go first, since TTF_Quit shuts down the library they belong to.
  ~FontCache() {
    for (auto& [key, font] : fonts_) TTF_CloseFont(font);
    if (initialised_) TTF_Quit();
  }

  TTF_Font* Get(const FontSpec& wanted) {
    const int height = std::clamp(wanted.Height, 1, 1000);
    // The key holds the clamped height, so heights 0 and 1 share one font. Ink is left out because
    // it is applied only when pixels are painted.
    const auto key = std::make_pair(height, wanted.Bold);
    if (auto found = fonts_.find(key); found != fonts_.end()) return found->second;
    const std::string& path = JapaneseFontPath();
    if (!initialised_) {
      if (TTF_Init() != 0) throw FontError(std::string("SDL_ttf: ") + TTF_GetError());
      // Set only after a successful start, so a failed one is tried again at the next call and is
      // not matched by a TTF_Quit.
      initialised_ = true;
    }
    // SDL_ttf measures point sizes at 72 dpi, so points are pixels.
    TTF_Font* font = TTF_OpenFont(path.c_str(), height);
    if (!font) throw FontError("cannot open the font " + path + ": " + TTF_GetError());
    TTF_SetFontHinting(font, TTF_HINTING_MONO);
    if (wanted.Bold) TTF_SetFontStyle(font, TTF_STYLE_BOLD);
    fonts_.emplace(key, font);
    return font;
  }

 private:
  bool initialised_ = false;
  std::map<std::pair<int, bool>, TTF_Font*> fonts_;
};

TTF_Font* FontFor(const FontSpec& wanted) {
  static FontCache cache;
  return cache.Get(wanted);
}

// Calls ink(x, y) for every ink pixel of one rendered line.
template <typename InkFn>
void ForEachInkPixel(std::string_view utf8, const FontSpec& font, InkFn ink) {
  if (utf8.empty()) return;
  // SDL_ttf wants a zero-terminated string, which a view need not be.
  const std::string text(utf8);
  SDL_Surface* surface = TTF_RenderUTF8_Solid(FontFor(font), text.c_str(), SDL_Color{0, 0, 0, 255});
  if (!surface) return;
  // A solid rendering is 8-bit: index 0 is the background, others are ink.
  if (surface->format->BytesPerPixel == 1 && SDL_LockSurface(surface) == 0) {
    for (int y = 0; y < surface->h; ++y) {
      // Rows lie pitch bytes apart, which can be more than the width.
      const auto* row = static_cast<const uint8_t*>(surface->pixels) + size_t(y) * surface->pitch;
      for (int x = 0; x < surface->w; ++x) {
        if (row[x] != 0) ink(x, y);
      }
    }
    SDL_UnlockSurface(surface);
  }
  SDL_FreeSurface(surface);
}

}  // namespace

int TextWidth(std::string_view utf8, const FontSpec& font) {
  if (utf8.empty()) return 0;
  int width = 0, height = 0;
  if (TTF_SizeUTF8(FontFor(font), std::string(utf8).c_str(), &width, &height) != 0) return 0;
  return width;
}

int TextHeight(const FontSpec& font) {
  return TTF_FontHeight(FontFor(font));
}

Bitmap RenderTextSprite(std::string_view utf8, const FontSpec& font) {
  Bitmap sprite(TextWidth(utf8, font), TextHeight(font), kWhite);
  ForEachInkPixel(utf8, font, [&](int x, int y) { sprite.SetPixel(x, y, kBlack); });
  return sprite;
}

void Bitmap::DrawText(int x, int y, std::string_view utf8, const FontSpec& font) {
  ForEachInkPixel(utf8, font, [&](int px, int py) {
    // The sums are 64-bit so that an offset near the limits of int cannot overflow before the
    // clipping test.
    const int64_t tx = int64_t(x) + px, ty = int64_t(y) + py;
    if (tx >= 0 && ty >= 0 && tx < width_ && ty < height_) SetPixel(int(tx), int(ty), font.Ink);
  });
}

void Bitmap::DrawCentredText(const Rect& r, std::string_view utf8, const FontSpec& font) {
  if (utf8.empty()) return;
  // Text wider than the rectangle spills over both sides: a width of 100 and a text of 120 start
  // it at Left - 10.
  const int x = r.Left + (r.Width() - TextWidth(utf8, font)) / 2;
  const int y = r.Top + (r.Height() - TextHeight(font)) / 2;
  DrawText(x, y, utf8, font);
}

}  // namespace plat
