// The game palette on displays that draw through a palette: the interface
// colours at creation, the member colours of the last loaded picture in
// front of them after each merge. Elsewhere nothing here does anything.
#include <algorithm>

#include "app/fmain.h"
#include "app/uPltData.h"

plat::PalettePtr MakePaletteObject(const TLogPalette& description) {
  auto palette = std::make_shared<plat::Palette>();
  const int count = std::min<int>(description.Count, kMaxPaletteEntries);
  palette->Entries.reserve(size_t(count));
  for (int i = 0; i < count; ++i) {
    const TPaletteEntry& e = description.Entries[size_t(i)];
    palette->Entries.push_back(plat::Rgb(e.Red, e.Green, e.Blue));
  }
  return palette;
}

namespace {

void PutInterfaceColors(TLogPalette& palette, int first) {
  for (int i = 0; i < kInterfaceColorCount; ++i) {
    const TPltColor& c = PltData[size_t(i)];
    palette.Entries[size_t(first + i)] = TPaletteEntry{c.Red, c.Green, c.Blue, 0};
  }
}

}  // namespace

void TFormMain::FillGamePalette() {
  gamePalette_.Version = kPaletteVersion;
  gamePalette_.Count = kInterfaceColorCount;
  PutInterfaceColors(gamePalette_, 0);
  paletteObject_.reset();
  ApplyPalette(Img_BackGround.Picture());
}

void TFormMain::MergeMemberPalette(const TPaletteColors& colors, int32_t count) {
  if (!isPaletteDevice_) return;
  const int n = std::clamp<int32_t>(count, 0, kMaxMemberColorCount);
  gamePalette_.Count = uint16_t(n + kInterfaceColorCount);
  for (int i = 0; i < n; ++i) {
    // The colour table holds blue, green, red; the palette red, green, blue.
    const TBmpColor& c = colors[size_t(i)];
    gamePalette_.Entries[size_t(i)] = TPaletteEntry{c.Red, c.Green, c.Blue, 0};
  }
  PutInterfaceColors(gamePalette_, n);
  paletteObject_.reset();
  ApplyPalette(Img_BackGround.Picture());
}

void TFormMain::ApplyPalette(plat::Bitmap& picture) {
  if (isPaletteDevice_) picture.SetPalette(GetPalette());
}

// One palette object per content of the description, shared by every
// picture made until the next change, so they do not pile up.
plat::PalettePtr TFormMain::GetPalette() {
  if (!isPaletteDevice_) return nullptr;
  if (!paletteObject_) paletteObject_ = MakePaletteObject(gamePalette_);
  return paletteObject_;
}
