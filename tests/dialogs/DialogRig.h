// A headless application on a virtual clock with a plain main window to
// centre over, a small atlas drawn in code, and a script that answers each
// modal box as it opens.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dialogs/BestScores.h"
#include "dialogs/fMsgBase.h"
#include "platform/Bitmap.h"
#include "platform/Clock.h"
#include "platform/EventLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Control.h"
#include "platform/ui/Form.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"

namespace dialogrig {

constexpr plat::TimeUs kMs = 1000;

// Wood that differs from pixel to pixel, so a copy from the wrong place or
// a missing copy shows.
inline plat::Color Wood(int x, int y) {
  return plat::Rgb(uint8_t(150 + (x * 7 + y * 3) % 50), uint8_t(100 + (x + y * 5) % 40), 60);
}

inline void PutWord(plat::Bitmap& atlas, const plat::Rect& box, const char* utf8, int height) {
  atlas.FillRect(box, plat::kWhite);
  atlas.DrawCentredText(box, utf8, plat::FontSpec{height, true, plat::kBlack});
}

// The atlas regions the dialogs and the board cut, black-on-white words
// and digits from the font, wood everywhere else.
inline plat::Bitmap FixtureAtlas() {
  plat::Bitmap atlas(632, 408);
  for (int y = 0; y < atlas.Height(); ++y) {
    for (int x = 0; x < atlas.Width(); ++x) atlas.SetPixel(x, y, Wood(x, y));
  }
  for (int d = 0; d <= 9; ++d) {
    PutWord(atlas, {288, 8 + 25 * d, 288 + 24, 8 + 25 * d + 25}, std::to_string(d).c_str(), 22);
  }
  PutWord(atlas, {88, 249, 88 + 180, 249 + 25}, "あなたの名前は？", 20);
  PutWord(atlas, {233, 274, 233 + 48, 274 + 25}, "登録", 20);
  return atlas;
}

struct Rig {
  Rig() : app(clock, Options()), main(app), board(&main) {
    main.Caption = "main";
    main.SetClientSize(632, 408);
    main.SetScreenPos(40, 30);
    board.SetBounds(500, 58, 120, 250);
    for (size_t k = 0; k < labels.size(); ++k) {
      labels[k] = std::make_unique<plat::Label>(&main);
      labels[k]->SetBounds(362, 57 + 25 * int(k), 135, 25);
    }
    main.Show();
  }
  ~Rig() {
    if (watcher_) app.Loop().CancelDeadline(watcher_);
  }

  static plat::AppOptions Options() {
    plat::AppOptions o;
    o.Headless = true;
    return o;
  }

  TDialogContext Context(plat::PalettePtr palette = nullptr) {
    return TDialogContext{
        .Atlas = &atlas, .Palette = [palette] { return palette; }, .MainForm = &main};
  }

  TBestScores::Parts BoardParts(const std::filesystem::path& folder) {
    TBestScores::Parts parts;
    parts.Folder = folder;
    parts.Atlas = &atlas;
    parts.BoardImage = &board;
    for (size_t k = 0; k < labels.size(); ++k) parts.NameLabels[k] = labels[k].get();
    parts.App = &app;
    return parts;
  }

  // Input as the desktop delivers it, in the main window's coordinates.
  void Post(plat::InputEvent e) { app.Loop().Post(std::move(e)); }
  static plat::InputEvent Event(plat::InputEvent::Kind kind) {
    plat::InputEvent e;
    e.Type = kind;
    return e;
  }
  void KeyDown(int key) {
    plat::InputEvent e = Event(plat::InputEvent::Kind::KeyDown);
    e.Key = key;
    Post(e);
  }
  void KeyPress(uint32_t ch) {
    plat::InputEvent e = Event(plat::InputEvent::Kind::KeyPress);
    e.Char = ch;
    Post(e);
  }
  void Enter() {
    KeyDown(plat::vk::Return);
    KeyPress('\r');
  }
  void Text(const std::string& utf8) {
    plat::InputEvent e = Event(plat::InputEvent::Kind::TextInput);
    e.Text = utf8;
    Post(e);
  }
  void Mouse(plat::InputEvent::Kind kind, int x, int y,
             plat::MouseButton button = plat::MouseButton::Left) {
    plat::InputEvent e = Event(kind);
    e.X = x;
    e.Y = y;
    e.Button = button;
    Post(e);
  }

  // Runs fn `ms` milliseconds from now, from the loop.
  void At(int ms, std::function<void()> fn) {
    app.Loop().AddDeadline(clock.Now() + ms * kMs, std::move(fn));
  }

  // Each millisecond that a modal box is open and unanswered, the next step
  // runs with it. A box left open when the steps run out is cancelled and
  // the test fails, so no test can hang in a modal loop.
  using Step = std::function<void(plat::Form& box)>;
  void Script(std::vector<Step> steps) {
    steps_.assign(steps.begin(), steps.end());
    // A step may set the next script while the watcher runs it.
    if (!watcher_) Watch();
  }
  size_t StepsLeft() const { return steps_.size(); }

  // Shows a box and closes it as soon as it is up.
  void ShowAndClose(plat::Form& box) {
    Script({[](plat::Form& f) { f.SetModalResult(plat::mrOk); }});
    box.ShowModal();
  }

  // A message box's buttons, in order.
  static std::vector<std::string> ButtonCaptions(plat::Form& box) {
    std::vector<std::string> captions;
    for (plat::Control* c : box.Children()) {
      if (auto* b = dynamic_cast<plat::Button*>(c)) captions.push_back(b->Caption);
    }
    return captions;
  }

  plat::VirtualClock clock;
  plat::Application app;
  plat::Form main;
  plat::Image board;
  std::array<std::unique_ptr<plat::Label>, 10> labels;
  plat::Bitmap atlas = FixtureAtlas();

 private:
  void Watch() {
    watcher_ = app.Loop().AddDeadline(clock.Now() + kMs, [this] {
      plat::Form* box = app.TopModal();
      if (box && box->ModalResult() == plat::mrNone) {
        if (steps_.empty()) {
          ADD_FAILURE() << "a box \"" << box->Caption
                        << "\" opened that the script does not answer";
          box->SetModalResult(plat::mrCancel);
        } else {
          Step step = std::move(steps_.front());
          steps_.pop_front();
          step(*box);
        }
      }
      Watch();
    });
  }
  std::deque<Step> steps_;
  plat::EventLoop::DeadlineId watcher_ = 0;
};

}  // namespace dialogrig
