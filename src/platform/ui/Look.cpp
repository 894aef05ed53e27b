/*
 * Draws the controls' rectangles, bevels, pictures, icons and text straight into a bitmap,
 * limiting each drawing to the caller's clip rectangle. Text goes through a sprite: it is rendered
 * in black on white, kept in a cache, and Ink then paints its dark pixels in the wanted colour.
 * Captions with accelerators are parsed first and take the same path, with a line filled in under
 * the marked character. Wrap only measures and splits text; painting the lines is left to its
 * callers. The sprite cache is the only state kept between calls.
 */
#include "platform/ui/Look.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <tuple>

#include "platform/Text.h"
#include "platform/Utf8.h"

namespace plat::look {

namespace {

// Rendering a line through the font is the slow part of painting text, and
// the same few captions are painted again and again.
const Bitmap& Sprite(std::string_view utf8, const FontSpec& font) {
  using Key = std::tuple<std::string, int, bool>;
  // The key leaves out the ink colour, since Ink applies it afterwards. A returned reference holds
  // only until the cache is next cleared, so it is to be used at once, as Text does.
  static std::map<Key, Bitmap> cache;
  Key key{std::string(utf8), font.Height, font.Bold};
  auto found = cache.find(key);
  if (found != cache.end()) return found->second;
  if (cache.size() >= 512) cache.clear();
  return cache.emplace(std::move(key), RenderTextSprite(utf8, font)).first->second;
}

// Splits the sprite's greys at the middle: a pixel is either ink or nothing, without blending.
bool IsInk(Color c) {
  return GreenOf(c) < 128;
}

}  // namespace

FontSpec UiFont(bool bold, Color ink) {
  return FontSpec{12, bold, ink};
}

void Fill(Bitmap& t, const Rect& r, Color c, const Rect& clip) {
  const Rect area = r.Intersect(clip);
  if (!area.Empty()) t.FillRect(area, c);
}

void Frame(Bitmap& t, const Rect& r, Color topLeft, Color bottomRight, const Rect& clip) {
  if (r.Empty()) return;
  Fill(t, {r.Left, r.Top, r.Right, r.Top + 1}, topLeft, clip);
  Fill(t, {r.Left, r.Top, r.Left + 1, r.Bottom}, topLeft, clip);
  // Drawn last, the bottom and right lines win the two corners they share with the top and left
  // ones.
  Fill(t, {r.Left, r.Bottom - 1, r.Right, r.Bottom}, bottomRight, clip);
  Fill(t, {r.Right - 1, r.Top, r.Right, r.Bottom}, bottomRight, clip);
}

void RaisedEdge(Bitmap& t, const Rect& r, const Rect& clip) {
  Frame(t, r, kHighlight, kDarkShadow, clip);
  Frame(t, {r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1}, kLight, kShadow, clip);
}

void PushedEdge(Bitmap& t, const Rect& r, const Rect& clip) {
  Frame(t, r, kDarkShadow, kDarkShadow, clip);
  Frame(t, {r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1}, kShadow, kShadow, clip);
}

void SunkenEdge(Bitmap& t, const Rect& r, const Rect& clip) {
  Frame(t, r, kShadow, kHighlight, clip);
  Frame(t, {r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1}, kDarkShadow, kLight, clip);
}

void FocusRect(Bitmap& t, const Rect& r, const Rect& clip) {
  const Rect area = r.Intersect(clip).Intersect(t.Bounds());
  // Dots are counted from the corner of r, not of the clip, so repainting a part puts them on the
  // same pixels.
  for (int x = r.Left; x < r.Right; x += 2) {
    for (int y : {r.Top, r.Bottom - 1}) {
      if (area.Contains(x, y)) t.SetPixel(x, y, kBlack);
    }
  }
  for (int y = r.Top; y < r.Bottom; y += 2) {
    for (int x : {r.Left, r.Right - 1}) {
      if (area.Contains(x, y)) t.SetPixel(x, y, kBlack);
    }
  }
}

void Blit(Bitmap& t, int x, int y, const Bitmap& src, const Rect& clip,
          std::optional<Color> transparent) {
  const Rect area =
      Rect{x, y, x + src.Width(), y + src.Height()}.Intersect(clip).Intersect(t.Bounds());
  if (area.Empty()) return;
  const auto& in = src.Pixels();
  auto& out = t.Pixels();
  for (int row = area.Top; row < area.Bottom; ++row) {
    // With x = -5 and area.Left = 0 the copy starts at source column 5. The area is already
    // clipped, so the index stays inside both bitmaps.
    const Color* s = &in[size_t(row - y) * src.Width() + (area.Left - x)];
    Color* d = &out[size_t(row) * t.Width() + area.Left];
    if (!transparent) {
      std::copy(s, s + area.Width(), d);
      continue;
    }
    for (int i = 0; i < area.Width(); ++i) {
      if (s[i] != *transparent) d[i] = s[i];
    }
  }
}

void Stretch(Bitmap& t, const Rect& dst, const Bitmap& src, const Rect& clip,
             std::optional<Color> transparent) {
  if (dst.Empty() || src.Empty()) return;
  const Rect area = dst.Intersect(clip).Intersect(t.Bounds());
  if (area.Empty()) return;
  const auto& in = src.Pixels();
  auto& out = t.Pixels();
  const int64_t dw = dst.Width(), dh = dst.Height();
  for (int row = area.Top; row < area.Bottom; ++row) {
    // Scaled from dst and not from the clipped area, so a partial repaint picks the same pixels as
    // a full one. For 10 source rows on 30, offset 29 gives 290 / 30 = 9, the last row; 64 bits
    // keep the product from overflowing.
    const int64_t sy = (row - dst.Top) * int64_t(src.Height()) / dh;
    const Color* s = &in[size_t(sy) * src.Width()];
    Color* d = &out[size_t(row) * t.Width()];
    for (int col = area.Left; col < area.Right; ++col) {
      const Color c = s[(col - dst.Left) * int64_t(src.Width()) / dw];
      if (!transparent || c != *transparent) d[col] = c;
    }
  }
}

void Ink(Bitmap& t, int x, int y, const Bitmap& sprite, Color ink, const Rect& clip) {
  const Rect area =
      Rect{x, y, x + sprite.Width(), y + sprite.Height()}.Intersect(clip).Intersect(t.Bounds());
  if (area.Empty()) return;
  const auto& in = sprite.Pixels();
  auto& out = t.Pixels();
  for (int row = area.Top; row < area.Bottom; ++row) {
    const Color* s = &in[size_t(row - y) * sprite.Width()];
    Color* d = &out[size_t(row) * t.Width()];
    for (int col = area.Left; col < area.Right; ++col) {
      if (IsInk(s[col - x])) d[col] = ink;
    }
  }
}

void Text(Bitmap& t, int x, int y, std::string_view utf8, const FontSpec& font, const Rect& clip) {
  // The rectangle runs from (x, y) to the bitmap's far corner. This cheap test skips rendering a
  // sprite that could not show; Ink does the exact clipping.
  if (utf8.empty() || Rect{x, y, t.Width(), t.Height()}.Intersect(clip).Empty()) return;
  Ink(t, x, y, Sprite(utf8, font), font.Ink, clip);
}

// Only the first mark counts; later ones are dropped without an underline. "Save && &Quit" gives
// "Save & Quit" with Underline 7, length 1 and Key 'Q'.
Accel ParseAccel(std::string_view caption) {
  Accel a;
  for (size_t i = 0; i < caption.size(); ++i) {
    // A lone "&" at the very end marks nothing and stays as text.
    if (caption[i] != '&' || i + 1 >= caption.size()) {
      a.Shown += caption[i];
      continue;
    }
    ++i;
    if (caption[i] == '&') {
      a.Shown += '&';
      continue;
    }
    if (a.Underline == std::string::npos) {
      size_t end = i;
      uint32_t cp = NextCodepoint(caption, end);
      a.Underline = a.Shown.size();
      a.UnderlineLength = end - i;
      a.Key = cp < 128 ? uint32_t(std::toupper(int(cp))) : cp;
    }
    // Adds one byte only; the remaining bytes of a longer character follow in the next rounds, as
    // none of them can equal "&".
    a.Shown += caption[i];
  }
  return a;
}

int AccelWidth(std::string_view caption, const FontSpec& font) {
  return TextWidth(ParseAccel(caption).Shown, font);
}

void AccelText(Bitmap& t, int x, int y, std::string_view caption, const FontSpec& font,
               const Rect& clip) {
  const Accel a = ParseAccel(caption);
  Text(t, x, y, a.Shown, font, clip);
  if (a.Underline == std::string::npos) return;
  std::string_view shown(a.Shown);
  const int from = x + TextWidth(shown.substr(0, a.Underline), font);
  const int to = x + TextWidth(shown.substr(0, a.Underline + a.UnderlineLength), font);
  const int base = y + TextHeight(font) - 2;
  Fill(t, {from, base, std::max(to, from + 1), base + 1}, font.Ink, clip);
}

void DisabledAccelText(Bitmap& t, int x, int y, std::string_view caption, const FontSpec& font,
                       const Rect& clip) {
  FontSpec f = font;
  f.Ink = kHighlight;
  // Order matters: the grey text has to cover the white where they overlap.
  AccelText(t, x + 1, y + 1, caption, f, clip);
  f.Ink = kGrayText;
  AccelText(t, x, y, caption, f, clip);
}

void WarningIcon(Bitmap& t, int x, int y, const Rect& clip) {
  // A yellow triangle with a black edge and an exclamation mark.
  const Rect area = Rect{x, y, x + 32, y + 32}.Intersect(clip).Intersect(t.Bounds());
  for (int row = 0; row < 28; ++row) {
    // half grows from 0 in the top row to 27 * 15 / 27 = 15 in the last, so the rows widen from 2
    // to 32 pixels.
    const int half = row * 15 / 27;
    for (int col = 16 - half - 1; col <= 16 + half; ++col) {
      const bool edge = row == 27 || col <= 16 - half || col >= 16 + half - 1;
      const int px = x + col, py = y + 2 + row;
      if (area.Contains(px, py)) t.SetPixel(px, py, edge ? kBlack : Rgb(255, 255, 0));
    }
  }
  Fill(t, {x + 15, y + 11, x + 17, y + 22}, kBlack, clip);
  Fill(t, {x + 15, y + 24, x + 17, y + 26}, kBlack, clip);
}

void InformationIcon(Bitmap& t, int x, int y, const Rect& clip) {
  // A white disc with a black edge and a blue letter i.
  const Rect area = Rect{x, y, x + 32, y + 32}.Intersect(clip).Intersect(t.Bounds());
  for (int row = 0; row < 32; ++row) {
    for (int col = 0; col < 32; ++col) {
      // Doubled coordinates put the centre between pixels 15 and 16: column 0 gives -31, column 31
      // gives 31. The disc's radius is 15 pixels, and the black edge starts at 13.5.
      const int dx = 2 * col - 31, dy = 2 * row - 31;
      const int d2 = dx * dx + dy * dy;  // in half pixels
      if (d2 > 30 * 30 || !area.Contains(x + col, y + row)) continue;
      t.SetPixel(x + col, y + row, d2 > 27 * 27 ? kBlack : kWhite);
    }
  }
  const Color blue = Rgb(0, 0, 255);
  Fill(t, {x + 14, y + 6, x + 18, y + 10}, blue, clip);
  Fill(t, {x + 12, y + 12, x + 18, y + 14}, blue, clip);
  Fill(t, {x + 14, y + 14, x + 18, y + 24}, blue, clip);
  Fill(t, {x + 12, y + 24, x + 20, y + 26}, blue, clip);
}

}  // namespace plat::look

namespace plat::look {

namespace {

// Characters that must not start a line.
bool IsClosing(uint32_t cp) {
  static constexpr uint32_t kClosing[] = {0x3001, 0x3002, 0xFF0C, 0xFF0E, 0x300D, 0x300F, 0xFF09,
                                          0x3011, 0xFF01, 0xFF1F, 0x30FC, 0x3063, 0x3083, 0x3085,
                                          0x3087, 0x30C3, 0x30E3, 0x30E5, 0x30E7, ',',    '.',
                                          ')',    '!',    '?',    ':',    ';'};
  return std::find(std::begin(kClosing), std::end(kClosing), cp) != std::end(kClosing);
}

// One paragraph without line feeds into lines.
void WrapLine(std::string_view text, int width, const FontSpec& font,
              std::vector<std::string>& out) {
  // Pieces that stay together: a Latin word with the spaces after it, or
  // one other character with any closing punctuation after it.
  std::vector<std::string_view> pieces;
  // For example, "ab 日本。" becomes the pieces "ab ", "日" and "本。".
  for (size_t i = 0; i < text.size();) {
    const size_t start = i;
    uint32_t cp = NextCodepoint(text, i);
    if (cp < 128 && cp != ' ') {
      while (i < text.size() && uint8_t(text[i]) < 128 && text[i] != ' ') ++i;
    }
    while (i < text.size()) {
      size_t next = i;
      cp = NextCodepoint(text, next);
      if (cp != ' ' && !IsClosing(cp)) break;
      i = next;
    }
    pieces.push_back(text.substr(start, i - start));
  }
  std::string line;
  for (std::string_view piece : pieces) {
    std::string candidate = line + std::string(piece);
    // Trailing spaces do not count against the width.
    std::string_view measured(candidate);
    while (!measured.empty() && measured.back() == ' ') measured.remove_suffix(1);
    // An empty line takes any piece, so a word wider than the width gets a line to itself, uncut.
    if (line.empty() || TextWidth(measured, font) <= width) {
      line = std::move(candidate);
      continue;
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out.push_back(std::move(line));
    line = std::string(piece);
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  // Also runs for empty text, so a blank paragraph yields one empty line and is not lost.
  out.push_back(std::move(line));
}

}  // namespace

std::vector<std::string> Wrap(std::string_view utf8, int width, const FontSpec& font) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (;;) {
    const size_t end = utf8.find('\n', start);
    std::string_view paragraph =
        utf8.substr(start, end == std::string_view::npos ? end : end - start);
    if (!paragraph.empty() && paragraph.back() == '\r') paragraph.remove_suffix(1);
    WrapLine(paragraph, width, font, lines);
    if (end == std::string_view::npos) break;
    // start may now equal the text's length; substr then gives an empty view, so text ending in a
    // line feed yields an empty last line.
    start = end + 1;
  }
  return lines;
}

}  // namespace plat::look
