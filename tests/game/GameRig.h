// A game on a virtual clock: the real member data, loaded from a member file
// written in code, against a small window with real panels.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "data/Globals.h"
#include "data/HeadlessHost.h"
#include "data/MemberData.h"
#include "game/GameWindow.h"
#include "platform/EventLoop.h"
#include "platform/PathText.h"
#include "platform/SoundOut.h"
#include "platform/ui/Image.h"
#include "platform/ui/Panel.h"
#include "playback/uTimer.h"
#include "support/Fixtures.h"

namespace rig {

constexpr plat::TimeUs kMs = 1000;

class Rig;

// The window side of the game, kept small: the score, the gauge count and
// what the game asked of it, with real panels for the views and the level
// message.
class TestWindow : public TGameWindow {
 public:
  explicit TestWindow(Rig& rig);

  int32_t& Score() override { return score; }
  void DrawScore() override { ++drawScoreCalls; }
  void DrawLevelIcon() override;
  void ResetTempoGauge() override;
  void StepTempoGauge() override;
  void ShowLevelMessage(int32_t level) override;
  void HideLevelMessage() override { levelPanel.Hide(); }
  void ShowTitleMember(int member) override;
  // The dialog stays open for a while, as a player reads it.
  void ShowGameOverMessage() override;
  void EnterBestScore() override;
  // Back to the title, as the main window does it.
  void FormShow() override;

  Rig& rig;
  int32_t score = 0;
  int drawScoreCalls = 0;
  std::vector<int32_t> levelIcons;     // Level at each DrawLevelIcon
  std::vector<int32_t> levelMessages;  // the level of each message shown
  int gaugeSteps = 0, gaugeResets = 0;
  plat::Panel leftPanel{nullptr}, rightPanel{nullptr}, levelPanel{nullptr};
  int dialogMs = 1500;
  std::vector<std::string> events;  // "gameover@ms", "bestscore:score@ms", "formshow@ms"
  bool deadlineDueInDialog = false;
};

// Which playback a recorded sound is.
struct Sound {
  int Member;  // 0, 1; 2 shared; 3 the pair action
  int Action;  // action number, or shared sound number
  int AtMs;
  bool operator==(const Sound&) const = default;
};
inline std::ostream& operator<<(std::ostream& os, const Sound& s) {
  return os << "{" << s.Member << "," << s.Action << "@" << s.AtMs << "}";
}

class Rig {
 public:
  // The pair a test plays; ValidPair unless the test changes it.
  explicit Rig(const fixtures::MemberFileRecipe& recipe = fixtures::ValidPair(), uint32_t seed = 1)
      : folder(fixtures::TempFolder("game")),
        data(host, sound, WriteMember(folder, recipe), seed),
        window(*this) {
    InitTimerSlots(loop);
    for (auto* image : {&left, &right}) {
      image->SetBounds(0, 0, kViewSize, kViewSize);
      image->SetPicture(plat::Bitmap(kViewSize, kViewSize));
    }
    data.ViewImages = {&left, &right};
    data.GameTurnTimer = &timer;
    data.Window = &window;
    ShowBalloons = false;
  }
  ~Rig() {
    DoneTimerSlots();
    ShowBalloons = savedBalloons;
  }

  // As the title screen leaves things, then the main window's entry into play.
  bool Start() {
    EXPECT_FALSE(data.StartTitleDemo());
    data.StopAll();
    data.Level = 1;
    window.score = 0;
    window.ResetTempoGauge();
    return data.StartGame();
  }

  int NowMs() const { return int(clock.Now() / kMs); }
  void RunTo(int ms) { loop.RunUntilTime(plat::TimeUs(ms) * kMs); }
  void RunFor(int ms) { RunTo(NowMs() + ms); }
  // Runs until pred holds; false if it did not within limitMs.
  bool RunUntil(const std::function<bool()>& pred, int limitMs = 600000) {
    return loop.RunUntil(pred, clock.Now() + plat::TimeUs(limitMs) * kMs);
  }
  bool RunToStep(int32_t step, int limitMs = 600000) {
    return RunUntil([&] { return data.SeqStep == step; }, limitMs);
  }

  // Runs to the next tempo tick; false when none came.
  bool Tick() {
    const int steps = window.gaugeSteps, resets = window.gaugeResets;
    const int32_t seq = data.SeqStep;
    return RunUntil(
        [&] {
          return window.gaugeSteps != steps || window.gaugeResets != resets || data.SeqStep != seq;
        },
        1000);
  }
  // Ticks until the gauge shows `gauge` lit cells in a bar of `turn`.
  bool TickTo(int32_t turn, uint16_t gauge, int maxTicks = 100) {
    for (int i = 0; i < maxTicks; ++i) {
      if (!Tick()) return false;
      if (data.SeqStep != 9) return false;
      if (data.Turn == turn && data.Gauge == gauge) return true;
    }
    return false;
  }

  // A press as the window passes it on; 'L' or 'R', or 'D' for the due side.
  void Press(char side) {
    if (side == 'D') side = data.CallAction == 7 ? 'L' : 'R';
    side == 'L' ? data.LeftBeat() : data.RightBeat();
  }
  // Answers every player's bar at the green cell until the level changes or
  // the game ends. Returns the number of ticks.
  int PlayPerfectly() {
    const int32_t level = data.Level;
    int ticks = 0;
    while (data.SeqStep == 9 && data.Level == level && Tick()) {
      ++ticks;
      if (data.SeqStep == 9 && data.Turn == 2 && data.Gauge == 4) Press('D');
    }
    return ticks;
  }

  // The sounds played since the last Clear, identified.
  std::vector<Sound> Played() const;
  std::vector<Sound> PlayedOf(int member) const {
    std::vector<Sound> out;
    for (const Sound& s : Played()) {
      if (s.Member == member) out.push_back(s);
    }
    return out;
  }

  plat::VirtualClock clock;
  plat::EventLoop loop{clock};
  plat::WindowTimer timer{loop};
  plat::RecordingSoundOut sound{clock};
  THeadlessHost host;
  plat::Image left{nullptr}, right{nullptr};
  std::filesystem::path folder;
  TMemberData data;
  TestWindow window;
  bool savedBalloons = ShowBalloons;

 private:
  static std::string WriteMember(const std::filesystem::path& folder,
                                 const fixtures::MemberFileRecipe& recipe) {
    fixtures::WriteFile(folder / "PAIR.PMD", fixtures::MemberFileBytes(recipe));
    return plat::EndWithSeparator(folder.string());
  }
};

inline TestWindow::TestWindow(Rig& r) : rig(r) {
  levelPanel.SetBounds(212, 140, 209, 85);
  levelPanel.Hide();
}

inline void TestWindow::ShowLevelMessage(int32_t level) {
  levelMessages.push_back(level);
  levelPanel.Show();
}
inline void TestWindow::ShowTitleMember(int member) {
  (member == 0 ? leftPanel : rightPanel).Show();
  (member == 0 ? rightPanel : leftPanel).Hide();
}

inline void TestWindow::DrawLevelIcon() {
  levelIcons.push_back(rig.data.Level);
}
inline void TestWindow::ResetTempoGauge() {
  ++gaugeResets;
  rig.data.Gauge = 0;
}
inline void TestWindow::StepTempoGauge() {
  ++gaugeSteps;
  ++rig.data.Gauge;
}

inline void TestWindow::ShowGameOverMessage() {
  events.push_back("gameover@" + std::to_string(rig.NowMs()));
  // Nothing of the game may run while the dialog is up.
  const plat::TimeUs next = rig.loop.NextDeadline();
  const plat::TimeUs until = rig.clock.Now() + plat::TimeUs(dialogMs) * kMs;
  deadlineDueInDialog = next >= 0 && next <= until;
  rig.clock.AdvanceTo(until);
}

inline void TestWindow::EnterBestScore() {
  events.push_back("bestscore:" + std::to_string(score) + "@" + std::to_string(rig.NowMs()));
}

inline void TestWindow::FormShow() {
  events.push_back("formshow@" + std::to_string(rig.NowMs()));
  score = 0;
  rig.data.StopAll();
  rig.data.StartTitleDemo();
}

inline std::vector<Sound> Rig::Played() const {
  std::vector<Sound> out;
  for (const auto& call : sound.Calls()) {
    if (call.IsStop) continue;
    const int at = int(call.At / kMs);
    auto same = [&](const TDataBlock& b) { return !b.Absent() && b.Data == call.Wave; };
    std::optional<Sound> found;
    for (int m = 0; m < 2 && !found; ++m) {
      for (int a = 0; a < kActionCount && !found; ++a) {
        if (same(data.Members[m].Actions[a].Sound)) found = Sound{m, a, at};
      }
    }
    for (int k = 0; k < kSharedSoundCount && !found; ++k) {
      if (same(data.SharedSounds[k])) found = Sound{2, k, at};
    }
    if (!found && same(data.PairAction.Sound)) found = Sound{3, 6, at};
    out.push_back(found.value_or(Sound{-1, -1, at}));
  }
  return out;
}

}  // namespace rig
