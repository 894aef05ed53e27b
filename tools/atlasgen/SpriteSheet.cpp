#include <string>
#include <vector>

#include "AtlasArt.h"
#include "Lettering.h"
#include "Wood.h"
#include "app/Atlas.h"
#include "app/uPltData.h"
#include "dialogs/AtlasRegions.h"

namespace atlasgen {

namespace {

using atlas::Region;

// A beat button face: amber wood with a three-ring bevel. The pressed face
// is a little darker and lit from the other side.
void DrawButtonFace(Canvas& canvas, const plat::Rect& face, uint32_t seed, bool pressed) {
  FillWood(canvas, face,
           {plt::kAmberFirst, plt::kAmberCount, pressed ? 0.5f : 0.62f, 0.9f, 7.0f, seed});
  const std::vector<uint8_t> light = {plt::kHighlight, plt::kSoftHighlight,
                                      uint8_t(plt::kAmberFirst + plt::kAmberCount - 1)};
  const std::vector<uint8_t> dark = {plt::kDeepShadow, plt::kShadow, uint8_t(plt::kAmberFirst + 2)};
  if (pressed) {
    canvas.Bevel(face, dark, light);
  } else {
    canvas.Bevel(face, light, dark);
  }
}

void DrawButtonFaces(Canvas& canvas, const plat::Rect& faces, uint32_t seed) {
  const int w = atlas::kButtonFaceWidth;
  DrawButtonFace(canvas, Region(faces.Left, faces.Top, w, faces.Height()), seed, false);
  DrawButtonFace(canvas, Region(faces.Left + w, faces.Top, w, faces.Height()), seed, true);
}

// A verb on a button: its kanji large on the left, the kana small and
// stacked on the right.
std::vector<GlyphBox> VerbLabel(const std::string& kanji, const std::string& kana1,
                                const std::string& kana2) {
  return {{kanji, Region(0, 2, 52, 66)},
          {kana1, Region(52, 6, 28, 30)},
          {kana2, Region(52, 36, 28, 30)}};
}

// A gauge cell: flat colour sunk into the panel.
void DrawGaugeCell(Canvas& canvas, const plat::Rect& cell, uint8_t colour) {
  canvas.Fill(cell, colour);
  canvas.Bevel(cell, {plt::kGaugeEdgeDark}, {plt::kGaugeEdgeLight});
}

}  // namespace

void DrawSpriteSheet(Canvas& canvas) {
  // The left view always covers this part of the backdrop.
  canvas.Fill(atlas::kLeftView, plt::kWhite);

  DrawButtonFaces(canvas, atlas::kLeftButtonFaces, 101);
  DrawButtonFaces(canvas, atlas::kRightButtonFaces, 202);

  // Large words are bold; small kanji take the medium weight, which keeps
  // their strokes apart.
  constexpr Weight kBold = Weight::Bold, kMedium = Weight::Medium;
  DrawGlyphSprite(canvas, atlas::kStartLabel, VerbLabel("始", "め", "る"), kBold, 1);
  DrawGlyphSprite(canvas, atlas::kEndLabel, VerbLabel("終", "わ", "る"), kBold, 1);
  DrawGlyphSprite(
      canvas, atlas::kNextPairLabel,
      {{"次", Region(0, 6, 28, 30)}, {"の", Region(0, 36, 28, 30)}, {"組", Region(28, 2, 52, 66)}},
      kBold, 1);
  DrawGlyphSprite(canvas, atlas::kDecideLabel,
                  {{"決", Region(0, 8, 40, 54)}, {"定", Region(40, 8, 40, 54)}}, kBold, 1);
  DrawGlyphSprite(canvas, atlas::kLeftPlayLabel, {{"左", Region(0, 0, 80, 70)}}, kBold, 4);
  DrawGlyphSprite(canvas, atlas::kRightPlayLabel, {{"右", Region(0, 0, 80, 70)}}, kBold, 4);

  DrawLinesSprite(canvas, atlas::kTitleCaption, {"「始める」を", "押して下さい。"}, kBold, 1);
  DrawLinesSprite(canvas, atlas::kSelectionCaption, {"対戦相手は？"}, kMedium, 1);
  DrawLinesSprite(canvas, atlas::kNamePrompt, {"あなたの名前は？"}, kMedium, 1);
  DrawLinesSprite(canvas, atlas::kRecordLabel, {"登録"}, kMedium, 1);
  DrawGlyphSprite(canvas, atlas::kPointsSign, {{"点", Region(0, 0, 24, 25)}}, kMedium, 1);

  // The five level glyphs share one strip and one font height.
  const std::vector<std::string> levelWords = {"初", "中", "上", "級", "編"};
  const plat::Rect strip{atlas::LevelGlyph(1).Left, atlas::LevelGlyph(1).Top,
                         atlas::kPartGlyph.Right, atlas::kPartGlyph.Bottom};
  std::vector<GlyphBox> levelGlyphs;
  for (size_t i = 0; i < levelWords.size(); ++i) {
    levelGlyphs.push_back({levelWords[i], Region(int(i) * atlas::kGlyphSize, 0, atlas::kGlyphSize,
                                                 atlas::kGlyphSize)});
  }
  DrawGlyphSprite(canvas, strip, levelGlyphs, kMedium, 1);

  std::vector<GlyphBox> digits;
  for (int d = 0; d <= 9; ++d) {
    digits.push_back({std::to_string(d),
                      Region(0, d * atlas::kDigitHeight, atlas::kDigitWidth, atlas::kDigitHeight)});
  }
  const plat::Rect digitStrip{atlas::Digit(0).Left, atlas::Digit(0).Top, atlas::Digit(9).Right,
                              atlas::Digit(9).Bottom};
  DrawGlyphSprite(canvas, digitStrip, digits, kBold, 1);

  const uint8_t gaugeColours[] = {plt::kGaugeUnlit, plt::kGaugeYellow, plt::kGaugeGreen,
                                  plt::kGaugeRed};
  for (int row = 0; row < 4; ++row) DrawGaugeCell(canvas, atlas::GaugeCell(row), gaugeColours[row]);
}

Canvas DrawAtlas() {
  Canvas canvas(kAtlasWidth, kAtlasHeight, plt::kWhite);
  DrawBackdrop(canvas);
  DrawSpriteSheet(canvas);
  return canvas;
}

}  // namespace atlasgen
