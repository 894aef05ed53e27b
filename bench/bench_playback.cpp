// The cost of one frame of a member's action: the step on its timer slot,
// which recomposes the whole 304x304 view from the backdrop, four layer
// cells and, with balloons shown, the speech balloon. Goal: 0.1 ms a frame.
//
// The view is a control without a window, so the repaint that follows on
// screen (the renderer's work) is not counted here.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "data/Globals.h"
#include "data/HeadlessHost.h"
#include "data/MemberData.h"
#include "platform/EventLoop.h"
#include "platform/ShiftJis.h"
#include "platform/SoundOut.h"
#include "platform/ui/Image.h"
#include "playback/uTimer.h"

namespace {

// A member as large as a view allows: four layers of 96x128 cells.
TMember MakeMember() {
  TMember m;
  m.Backdrop = std::make_unique<plat::Bitmap>(kViewSize, kViewSize, plat::Rgb(200, 180, 150));
  for (int i = 0; i < kLayerCount; ++i) {
    auto strip = std::make_unique<plat::Bitmap>(96 * 3, 128, plat::Rgb(uint8_t(50 * i), 90, 40));
    m.Layers[i] = {20 + 60 * i, 30 + 30 * i, 96, 128, std::move(strip)};
  }
  return m;
}

void BM_ActionFrame(benchmark::State& state) {
  const bool balloon = state.range(0) != 0;
  plat::VirtualClock clock;
  plat::EventLoop loop(clock);
  plat::WindowTimer timer(loop);
  plat::RecordingSoundOut sound(clock);
  THeadlessHost host;
  plat::Image view(nullptr), other(nullptr);
  view.SetPicture(plat::Bitmap(kViewSize, kViewSize));
  other.SetPicture(plat::Bitmap(kViewSize, kViewSize));
  TMemberData data(host, sound, "/nonexistent-pelmora-bench/", 1);
  data.ViewImages = {&view, &other};
  data.GameTurnTimer = &timer;
  InitTimerSlots(loop);
  SetSlotCallback(0, [&data] { data.LeftActionTick(); });
  data.Members[0] = MakeMember();
  TAction& action = data.Members[0].Actions[1];
  action.Sound.Data.assign(44 + 2205, 128);
  action.Caption = balloon ? plat::Utf8ToSjis("ぺるもらの ふきだし") : "";
  action.Keyframes = {{0, {1, 2, 3, 1}}, {60, {2, 3, 1, 2}}};
  ShowBalloons = balloon;
  data.PlayAction(0, 1);  // prepares the balloon once, as an action does

  for (auto _ : state) {
    // Each step draws the first keyframe and schedules the second.
    data.KeyframeIndex[0] = 0;
    data.LeftActionTick();
    benchmark::DoNotOptimize(view.Picture().Pixels().data());
  }
  DoneTimerSlots();
}
BENCHMARK(BM_ActionFrame)->Arg(0)->Arg(1)->ArgName("balloon")->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
