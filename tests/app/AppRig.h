// The real main window, headless on a virtual clock, with a recording sound
// output, a settings store and a program folder of its own. Member files
// are made in code.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/fmain.h"
#include "platform/Clock.h"
#include "platform/EventLoop.h"
#include "platform/Registry.h"
#include "platform/SoundOut.h"
#include "platform/ui/Application.h"
#include "platform/ui/Form.h"
#include "support/Fixtures.h"

namespace apprig {

constexpr plat::TimeUs kMs = 1000;

inline plat::AppOptions Headless(bool paletteDisplay = false) {
  plat::AppOptions o;
  o.Headless = true;
  o.PaletteDisplay = paletteDisplay;
  return o;
}

// Member files named A.PMD, B.PMD, ... holding the fixtures' valid pair.
inline void WriteMemberFiles(const std::filesystem::path& folder, int count) {
  const std::vector<uint8_t> bytes = fixtures::MemberFileBytes(fixtures::ValidPair());
  for (int i = 0; i < count; ++i) {
    fixtures::WriteFile(folder / (std::string(1, char('A' + i)) + ".PMD"), bytes);
  }
}

// A file with the member-file extension that is no member file.
inline void WriteBrokenMemberFile(const std::filesystem::path& file) {
  fixtures::WriteFile(file, std::vector<uint8_t>(64, 0x5A));
}

struct Rig {
  explicit Rig(int memberFiles = 2, bool paletteDisplay = false,
               std::filesystem::path folderToUse = {})
      : app(clock, Headless(paletteDisplay)),
        folder(folderToUse.empty()
                   ? fixtures::TempFolder(
                         ::testing::UnitTest::GetInstance()->current_test_info()->name())
                   : folderToUse) {
    WriteMemberFiles(folder, memberFiles);
  }

  // Makes the window (FormCreate runs); the store is read now.
  TFormMain& Create() {
    registry = std::make_unique<plat::Registry>(folder / "registry.txt");
    form = std::make_unique<TFormMain>(app, sound, *registry,
                                       TFormFolders{.Program = folder.string(),
                                                    .BestScores = bestScoreFolder.string(),
                                                    .PlayerPairs = {},
                                                    .BestScoreSeed = {}},
                                       7u);
    return *form;
  }
  // Makes and shows the window: the title entry runs.
  TFormMain& CreateAndShow() {
    Create();
    form->Show();
    return *form;
  }

  void RunFor(int ms) { app.Loop().RunUntilTime(clock.Now() + ms * kMs); }
  bool RunUntil(const std::function<bool()>& pred, int limitMs) {
    return app.Loop().RunUntil(pred, clock.Now() + limitMs * kMs);
  }

  // Input as the desktop delivers it, handled at once.
  void Post(plat::InputEvent e) {
    app.Loop().Post(std::move(e));
    while (app.Loop().RunOnce()) {
    }
  }
  void Mouse(plat::InputEvent::Kind kind, int x, int y,
             plat::MouseButton button = plat::MouseButton::Left) {
    plat::InputEvent e;
    e.Type = kind;
    e.X = x;
    e.Y = y;
    e.Button = button;
    Post(e);
  }
  void KeyDown(int key, bool repeat = false) {
    plat::InputEvent e;
    e.Type = plat::InputEvent::Kind::KeyDown;
    e.Key = key;
    e.Repeat = repeat;
    Post(e);
  }
  void KeyPress(uint32_t ch) {
    plat::InputEvent e;
    e.Type = plat::InputEvent::Kind::KeyPress;
    e.Char = ch;
    Post(e);
  }

  // The middle of a beat button's panel, in window coordinates.
  static constexpr int kLeftButtonX = 473, kRightButtonX = 575, kButtonY = 360;

  // Answers every modal box that opens from now on, once it has shown,
  // with `result`, and remembers each box's caption.
  void AnswerBoxes(int result = plat::mrOk) {
    answer_ = result;
    Watch();
  }
  std::vector<std::string> boxCaptions;
  // Hands the open box to `fn` each millisecond from now on, while it is
  // unanswered.
  void OnBoxes(std::function<void(plat::Form&)> fn) {
    app.Loop().AddDeadline(clock.Now() + kMs, [this, fn] {
      plat::Form* box = app.TopModal();
      if (box && box->ModalResult() == plat::mrNone) fn(*box);
      OnBoxes(fn);
    });
  }

  plat::VirtualClock clock;
  plat::Application app;
  plat::RecordingSoundOut sound{clock};
  std::filesystem::path folder;
  std::filesystem::path bestScoreFolder;  // empty: the program folder
  std::unique_ptr<plat::Registry> registry;
  std::unique_ptr<TFormMain> form;

 private:
  void Watch() {
    app.Loop().AddDeadline(clock.Now() + kMs, [this] {
      if (plat::Form* box = app.TopModal()) {
        boxCaptions.push_back(box->Caption);
        box->SetModalResult(answer_);
      }
      Watch();
    });
  }
  int answer_ = plat::mrOk;
};

}  // namespace apprig
