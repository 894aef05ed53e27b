/*
 * Builds up the numbered picture cells from which a figure state can be put together. For settles
 * a state and asks Cell for a number per layer; Cell renders the whole figure and cuts out the
 * layer's rectangle the first time a key turns up. The result is then checked pixel by pixel
 * against a direct rendering, once per state. Strip shows the cells added so far, so it belongs
 * after the last call to For.
 */
#include "Cells.h"

#include <stdexcept>
#include <string>

#include "Layout.h"

namespace demogen {

// The backdrop is rendered from the other members, so it must stay declared after them. The look
// is kept by reference and must outlive the set.
CellSet::CellSet(const Look& look, int side, plat::Bitmap scene, plat::Color shadow)
    : look_(look), side_(side), scene_(std::move(scene)), shadow_(shadow), backdrop_(Render({})) {}

plat::Rect CellSet::LayerRect(int layer, int side) {
  switch (layer) {
    case 0:
      return kBodyRect;
    case 1:
      return kArmsRect;
    case 2:
      return kFaceRect;
    default:
      return EffectRect(side);
  }
}

plat::Bitmap CellSet::Render(const FigureState& s) const {
  plat::Bitmap view = scene_;
  DrawFigure(view, look_, s, side_, shadow_);
  DrawEffect(view, look_, s.effect, side_);
  return view;
}

plat::Bitmap CellSet::Compose(const Cells& cells) const {
  plat::Bitmap view = backdrop_;
  for (int i = 0; i < kLayerCount; ++i) {
    // Numbers start at 1 because 0 means no cell, so number 1 is entry 0 of the layer.
    if (cells[size_t(i)] <= 0) continue;
    const plat::Rect r = LayerRect(i, side_);
    view.Draw(r.Left, r.Top, cells_[size_t(i)][size_t(cells[size_t(i)] - 1)]);
  }
  return view;
}

int8_t CellSet::Cell(int layer, int key, const FigureState& drawn) {
  auto& numbers = numbers_[size_t(layer)];
  if (auto it = numbers.find(key); it != numbers.end()) return it->second;
  auto& cells = cells_[size_t(layer)];
  // Checked before adding, since the new number is the grown size and an int8_t ends at 127.
  if (cells.size() >= 127) throw std::length_error("more than 127 cells in one layer");
  const plat::Rect r = LayerRect(layer, side_);
  const plat::Bitmap whole = Render(drawn);
  plat::Bitmap cell(r.Width(), r.Height());
  cell.Blt(0, 0, r.Width(), r.Height(), whole, r.Left, r.Top);
  cells.push_back(std::move(cell));
  return numbers[key] = int8_t(cells.size());
}

Cells CellSet::For(const FigureState& wanted) {
  const FigureState s = Settled(wanted);
  Cells c{};
  const FigureState still{};  // what the overlays are cut from
  c[0] = Cell(0, int(s.pose), {s.pose, PoseArms(s.pose), PoseFace(s.pose), Effect::None});
  // A moving pose has its arms and face drawn into its layer 0 cell, so it needs no overlays. The
  // still poses share overlays cut from Stand, as tapping moves only a foot.
  if (IsStill(s.pose)) {
    if (s.arms != PoseArms(s.pose)) c[1] = Cell(1, int(s.arms), {Pose::Stand, s.arms, still.face});
    if (s.face != PoseFace(s.pose)) {
      c[2] = Cell(2, int(s.face.expr) * 16 + int(s.face.mouth), {Pose::Stand, Arms::Down, s.face});
    }
  }
  if (s.effect != Effect::None)
    c[3] = Cell(3, int(s.effect), {Pose::Stand, Arms::Down, still.face, s.effect});
  if (!proven_.count(s)) {
    const plat::Bitmap composed = Compose(c), meant = Render(s);
    for (int y = 0; y < kView; ++y) {
      for (int x = 0; x < kView; ++x) {
        if (composed.Pixel(x, y) == meant.Pixel(x, y)) continue;
        throw std::logic_error(
            "pose " + std::to_string(int(s.pose)) + ", arms " + std::to_string(int(s.arms)) +
            ", face " + std::to_string(int(s.face.expr)) + "/" + std::to_string(int(s.face.mouth)) +
            ", effect " + std::to_string(int(s.effect)) +
            ": the cells laid over each other differ from the picture at " + std::to_string(x) +
            "," + std::to_string(y));
      }
    }
    proven_.insert(s);
  }
  return c;
}

plat::Bitmap CellSet::Strip(int layer) const {
  const auto& cells = cells_[size_t(layer)];
  const plat::Rect r = LayerRect(layer, side_);
  // An empty layer still gives a strip one cell wide, so the bitmap has a width.
  plat::Bitmap strip(r.Width() * int(std::max<size_t>(cells.size(), 1)), r.Height());
  for (size_t i = 0; i < cells.size(); ++i) strip.Draw(int(i) * r.Width(), 0, cells[i]);
  return strip;
}

}  // namespace demogen
