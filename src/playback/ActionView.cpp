// Drawing a member's view: backdrop, layer cells and the speech balloon.

#include "playback/ActionView.h"

#include <cstdint>

#include "data/Globals.h"
#include "data/MemberData.h"
#include "platform/ShiftJis.h"
#include "platform/ui/Image.h"

namespace {

constexpr plat::Color kBalloonEdge = plat::Rgb(128, 128, 128);
const plat::FontSpec kBalloonFont{16, true, plat::kBlack};

}  // namespace

// Paints the backdrop over the whole view. A view that lost its size is made
// whole again, and whatever a short backdrop leaves uncovered is white.
void PaintBackdrop(const TMember& member, plat::Bitmap& view) {
  if (view.Width() != kViewSize || view.Height() != kViewSize) view.SetSize(kViewSize, kViewSize);
  const plat::Bitmap* backdrop = member.Backdrop.get();
  if (backdrop != nullptr && backdrop->Width() == kViewSize && backdrop->Height() == kViewSize) {
    // The usual case, and most of a frame's cost: one copy of the whole picture.
    view.Pixels() = backdrop->Pixels();
    return;
  }
  if (backdrop == nullptr || backdrop->Width() < kViewSize || backdrop->Height() < kViewSize) {
    view.FillRect(view.Bounds(), plat::kWhite);
  }
  if (backdrop != nullptr) view.Draw(0, 0, *backdrop);
}

namespace {

// Draws cell n (1-based) of a layer. A cell of an absent strip, or one that
// does not lie wholly across the strip's width, is left out rather than
// drawn from outside the picture.
void PaintCell(const TLayer& layer, int n, plat::Bitmap& view) {
  if (layer.Strip == nullptr || layer.Width <= 0 || layer.Height <= 0) return;
  const int64_t left = int64_t(layer.Width) * (n - 1);
  if (left + layer.Width > layer.Strip->Width()) return;
  view.Blt(layer.X, layer.Y, layer.Width, layer.Height, *layer.Strip, int(left), 0);
}

}  // namespace

void ComposeMemberView(const TMember& member, const std::array<int8_t, kLayerCount>& cells,
                       const plat::Bitmap* balloon, plat::Bitmap& view) {
  PaintBackdrop(member, view);
  // Opaque copies in layer order: later layers cover earlier ones.
  for (int i = 0; i < kLayerCount; ++i) {
    if (cells[i] > 0) PaintCell(member.Layers[i], cells[i], view);
  }
  if (balloon != nullptr) view.Draw(kBalloonX, kBalloonY, *balloon);
}

void DrawBalloon(plat::Bitmap& balloon, const plat::Rect& textRect,
                 const std::string& captionSjis) {
  if (balloon.Width() != kBalloonWidth || balloon.Height() != kBalloonHeight) {
    balloon.SetSize(kBalloonWidth, kBalloonHeight);
  }
  // The outline's left and top sides fall outside the bitmap: what is left
  // is a white strip with a grey line along its right and bottom edges.
  balloon.SetPen(kBalloonEdge);
  balloon.Rectangle({-1, -1, kBalloonWidth, kBalloonHeight}, plat::kWhite);
  balloon.DrawCentredText(textRect, plat::SjisToUtf8(captionSjis), kBalloonFont);
}

void TMemberData::ComposeView(int m, const std::array<int8_t, kLayerCount>& cells) {
  if (m < 0 || m > 1) return;
  plat::Image& image = *ViewImages[m];
  ComposeMemberView(Members[m], cells,
                    ShowBalloons && BalloonShown[m] ? &BalloonBitmaps[m] : nullptr,
                    image.Picture());
  image.Repaint();
}

void TMemberData::ResetView(int m) {
  if (m < 0 || m > 1) return;
  plat::Image& image = *ViewImages[m];
  PaintBackdrop(Members[m], image.Picture());
  image.Invalidate();
}

void TMemberData::PrepareBalloon(int m) {
  const TAction* action = CurrentAction[m];
  if (action == nullptr || action->Caption.empty()) {
    BalloonShown[m] = false;
    return;
  }
  BalloonShown[m] = true;
  DrawBalloon(BalloonBitmaps[m], BalloonTextRect, action->Caption);
}
