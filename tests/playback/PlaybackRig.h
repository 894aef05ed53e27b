// A member data object wired as the window wires it, on a virtual clock,
// with a pair made in code whose every cell has its own colour, so a test
// can read back which cell each layer shows.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "data/Globals.h"
#include "data/HeadlessHost.h"
#include "data/MemberData.h"
#include "platform/EventLoop.h"
#include "platform/PathText.h"
#include "platform/SoundOut.h"
#include "platform/ui/Image.h"
#include "playback/uTimer.h"
#include "support/Fixtures.h"

namespace rig {

using Cells = std::array<int8_t, kLayerCount>;
using Shown4 = std::array<int, kLayerCount>;

constexpr plat::TimeUs kMs = 1000;
constexpr int kCellSize = 24;
constexpr int kStripCells = 3;

constexpr plat::Color Backdrop(int m) {
  return plat::Rgb(20, uint8_t(40 + 100 * m), 160);
}
constexpr plat::Color CellColor(int m, int layer, int n) {
  return plat::Rgb(uint8_t(60 + 50 * layer), uint8_t(30 * n), uint8_t(90 + 100 * m));
}
// Layers side by side in the view's upper half, so none covers another.
constexpr int LayerX(int layer) {
  return 10 + 70 * layer;
}
constexpr int kLayerY = 20;
// A point of the balloon's grey bottom edge, as it lies in the view.
constexpr int kBalloonEdgeX = 4 + 150, kBalloonEdgeY = 276 + 24;
constexpr plat::Color kGrey = plat::Rgb(128, 128, 128);

inline TMember MakeMember(int m) {
  TMember member;
  member.Backdrop = std::make_unique<plat::Bitmap>(kViewSize, kViewSize, Backdrop(m));
  for (int i = 0; i < kLayerCount; ++i) {
    auto strip = std::make_unique<plat::Bitmap>(kCellSize * kStripCells, kCellSize);
    for (int n = 1; n <= kStripCells; ++n) {
      strip->FillRect({kCellSize * (n - 1), 0, kCellSize * n, kCellSize}, CellColor(m, i, n));
    }
    member.Layers[i] = {LayerX(i), kLayerY, kCellSize, kCellSize, std::move(strip)};
  }
  return member;
}

// A sound of `ms` milliseconds as the game times it (22 samples a
// millisecond at 22050 Hz).
inline std::vector<uint8_t> SoundOfMs(int ms, uint8_t value = 150) {
  return fixtures::FlatWave(uint32_t(22 * ms), value);
}

inline void SetAction(TAction& a, std::vector<std::pair<uint16_t, Cells>> keys,
                      std::vector<uint8_t> sound = SoundOfMs(1000), std::string caption = "") {
  a.Sound.Data = std::move(sound);
  a.Caption = std::move(caption);
  a.Keyframes.clear();
  for (const auto& [time, cells] : keys) a.Keyframes.push_back({time, cells});
}

struct Rig {
  plat::VirtualClock clock;
  plat::EventLoop loop{clock};
  plat::WindowTimer timer{loop};
  plat::RecordingSoundOut sound{clock};
  THeadlessHost host;
  plat::Image left{nullptr}, right{nullptr};
  TMemberData data{host, sound, plat::EndWithSeparator(fixtures::TempFolder("playback").string()),
                   1};
  bool savedBalloons = ShowBalloons;

  Rig() {
    InitTimerSlots(loop);
    left.SetBounds(0, 0, kViewSize, kViewSize);
    right.SetBounds(0, 0, kViewSize, kViewSize);
    left.SetPicture(plat::Bitmap(kViewSize, kViewSize));
    right.SetPicture(plat::Bitmap(kViewSize, kViewSize));
    data.ViewImages = {&left, &right};
    data.GameTurnTimer = &timer;
    // As the title demonstration binds them.
    SetSlotCallback(0, [this] { data.LeftActionTick(); });
    SetSlotCallback(1, [this] { data.RightActionTick(); });
    SetSlotCallback(2, [this] { data.SharedSoundEnd(); });
    data.Members[0] = MakeMember(0);
    data.Members[1] = MakeMember(1);
    data.ResumeOnActionEnd = true;
    ShowBalloons = false;
  }
  ~Rig() {
    DoneTimerSlots();
    ShowBalloons = savedBalloons;
  }

  void RunTo(int ms) { loop.RunUntilTime(ms * kMs); }
  int NowMs() const { return int(clock.Now() / kMs); }
  const plat::Bitmap& View(int m) const { return m == 0 ? left.Picture() : right.Picture(); }

  // The cell number layer i shows in member m's view: 0 for the backdrop,
  // -1 for anything else.
  int Shown(int m, int layer) const {
    const plat::Color c = View(m).Pixel(LayerX(layer) + kCellSize / 2, kLayerY + kCellSize / 2);
    if (c == Backdrop(m)) return 0;
    for (int n = 1; n <= kStripCells; ++n) {
      if (c == CellColor(m, layer, n)) return n;
    }
    return -1;
  }
  std::array<int, kLayerCount> ShownCells(int m) const {
    return {Shown(m, 0), Shown(m, 1), Shown(m, 2), Shown(m, 3)};
  }
  bool BalloonInView(int m) const { return View(m).Pixel(kBalloonEdgeX, kBalloonEdgeY) == kGrey; }

  // The sounds played (not stops), in order.
  std::vector<std::vector<uint8_t>> Played() const {
    std::vector<std::vector<uint8_t>> out;
    for (const auto& c : sound.Calls()) {
      if (!c.IsStop) out.push_back(c.Wave);
    }
    return out;
  }
};

}  // namespace rig
