// Forms on the screen: the main form's run, windows of their own, and modal
// boxes drawn over their owner with a nested loop that keeps timers going.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FormsHarness.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Control.h"
#include "platform/ui/Form.h"
#include "platform/ui/Image.h"

namespace {

using namespace forms_test;
using plat::Rect;

constexpr plat::TimeUs kMs = 1000;

// The main window: 632x408 with a full-size image that records the pointer.
struct MainWindow : Headless {
  plat::Form main{app};
  plat::Image back{&main};
  // One counter for presses, key-downs and characters. Releases are not counted, so one click on
  // the image adds 1.
  int mainInput = 0;

  MainWindow() {
    main.SetClientSize(632, 408);
    back.SetBounds(0, 0, 632, 408);
    // The drawing tests look for this colour to tell the main form's own picture from a box drawn
    // over it.
    back.SetPicture(plat::Bitmap(632, 408, 0x336699));
    back.OnMouseDown = [this](plat::Control&, plat::MouseButton, plat::ShiftState, int, int) {
      ++mainInput;
    };
    main.OnKeyDown = [this](int&, plat::ShiftState, bool) { ++mainInput; };
    main.OnKeyPress = [this](uint32_t&) { ++mainInput; };
    main.Show();
  }
  // Schedules work for later. ShowModal and Run block their caller, so whatever is to happen
  // during them must be registered through here first.
  void At(plat::TimeUs t, std::function<void()> fn) { app.Loop().AddDeadline(t, std::move(fn)); }
};

// A dialog box with one OK button at (20, 20) of its client area.
struct Box {
  plat::Form form;
  plat::Button ok{&form};
  explicit Box(plat::Application& app, plat::BorderStyle border = plat::BorderStyle::Dialog)
      : form(app) {
    form.Border = border;
    form.Caption = "確認";
    form.SetClientSize(200, 80);
    ok.Caption = "OK";
    // Pressing the button ends ShowModal with this value; the tests need no click handler for it.
    ok.ModalResult = plat::mrOk;
    ok.SetBounds(20, 20, 75, 23);
  }
  // Where a point of the box's client area lies in the owner's window.
  int X(plat::Application& app, int x) const {
    // Half the difference between outer and client width is the border on one side. With an outer
    // width of 206 and a client width of 200, the client area would begin 3 pixels in from the
    // box's left edge.
    return app.BoxBounds(form).Left + (form.OuterWidth() - form.Width()) / 2 + x;
  }
  int Y(plat::Application& app, int y) const {
    // Works up from the bottom edge, because the top also has the caption bar, whose height would
    // otherwise be needed. The bottom border is taken to be as thick as the side ones.
    return app.BoxBounds(form).Bottom - (form.OuterWidth() - form.Width()) / 2 - form.Height() + y;
  }
};

TEST(FormsModal, TimersRunInsideTheModalLoopWhileTheOwnerTakesNoInput) {
  MainWindow t;
  plat::WindowTimer timer(t.app.Loop());
  int ticks = 0;
  timer.SetOnTimer([&] { ++ticks; });
  timer.SetInterval(100);
  timer.SetEnabled(true);
  Box box(t.app);
  // Input aimed at the owner while the box is open: a click in the window's corner, away from the
  // box, and a key the box has no use for.
  t.At(1000 * kMs, [&] {
    t.Post(Down(5, 5));
    t.Post(Up(5, 5));
    t.Post(KeyDown('Z'));
    t.Post(Char('z'));
  });
  t.At(1500 * kMs, [&] {
    t.Post(KeyDown(plat::vk::Return));
    t.Post(Char(13));
  });
  EXPECT_EQ(box.form.ShowModal(), plat::mrOk);
  // At one tick per 100 ms, about 15 fit into the 1500 ms the box stays open; asking for 14 leaves
  // room for the one at the very end.
  EXPECT_GE(ticks, 14);
  EXPECT_EQ(t.mainInput, 0);
  // The Enter character that followed the key that closed the box is the
  // box's, not the main window's.
  timer.SetEnabled(false);
  t.Drain();
  EXPECT_EQ(t.mainInput, 0);
  EXPECT_FALSE(box.form.Showing());
  EXPECT_EQ(t.app.TopModal(), nullptr);
  // The owner takes input again.
  t.Post(Char('z'));
  t.Drain();
  EXPECT_EQ(t.mainInput, 1);
}

TEST(FormsModal, TheBoxStandsWhereTheFormPlacedItselfClampedIntoTheWindow) {
  MainWindow t;
  // Without a border the outer size equals the client size, which is what the expected rectangles
  // below rely on.
  Box box(t.app, plat::BorderStyle::None);
  box.form.SetClientSize(260, 133);
  std::vector<Rect> seen;
  // As the skinned dialogs do: centre on the main window by outer sizes.
  box.form.OnShow = [&] {
    box.form.SetScreenPos(t.main.ScreenLeft() + (t.main.OuterWidth() - box.form.OuterWidth()) / 2,
                          t.main.ScreenTop() + (t.main.OuterHeight() - box.form.OuterHeight()) / 2);
  };
  t.At(10 * kMs, [&] {
    seen.push_back(t.app.BoxBounds(box.form));
    // Moves the open box far outside the window. The bounds are read straight afterwards, so the
    // clamping must not wait for a repaint.
    box.form.SetScreenPos(-500, 5000);
    seen.push_back(t.app.BoxBounds(box.form));
    box.form.SetModalResult(plat::mrOk);
  });
  box.form.ShowModal();
  ASSERT_EQ(seen.size(), 2u);
  // The main window's caption bar makes the outer centre sit higher than the
  // client's centre, as on the desktop the game was made for.
  const int x = (632 - 260) / 2, y = (408 + 24 - 133) / 2 - 21;
  // Here x is (632 - 260) / 2 = 186 and y is 299 / 2 - 21 = 149 - 21 = 128, with integer division.
  // Centring on the client area alone would have given y = 137.
  EXPECT_EQ(seen[0], (Rect{x, y, x + 260, y + 133}));
  // The left edge is held at 0, and the top at 408 - 133 = 275, so that the whole box stays inside
  // the window.
  EXPECT_EQ(seen[1], (Rect{0, 408 - 133, 260, 408}));
}

TEST(FormsModal, TheBoxIsDrawnOverTheOwnersWindowAndGoneAfterwards) {
  MainWindow t;
  Box box(t.app);
  box.form.BackColor = 0x00FF00;
  // Kept outside the lambda because the same spot is looked at again once the box has closed.
  Rect bounds;
  t.At(10 * kMs, [&] {
    t.app.PresentAll();
    bounds = t.app.BoxBounds(box.form);
    const plat::Bitmap* window = t.app.WindowPicture(t.main);
    ASSERT_NE(window, nullptr);
    // The caption bar at the top, the form's own client below it.
    EXPECT_EQ(window->Pixel(bounds.Left + 10, bounds.Top + 5), 0x000080u);
    EXPECT_EQ(window->Pixel(bounds.Left + 150, bounds.Bottom - 10), 0x00FF00u);
    // The main form's own frame never holds the box.
    EXPECT_EQ(t.main.Frame().Pixel(bounds.Left + 150, bounds.Bottom - 10), 0x336699u);
    box.form.SetModalResult(plat::mrOk);
  });
  box.form.ShowModal();
  // The owner's window picture must be composed again before the spot can show the main form's
  // colour.
  t.app.PresentAll();
  EXPECT_EQ(t.app.WindowPicture(t.main)->Pixel(bounds.Left + 150, bounds.Bottom - 10), 0x336699u);
}

TEST(FormsModal, ThePointerReachesTheBoxThroughTheOwnersWindow) {
  MainWindow t;
  Box box(t.app);
  t.At(10 * kMs, [&] {
    // Client point (30, 30) is inside the OK button, which covers columns 20 to 94 and rows 20 to
    // 42.
    const int x = box.X(t.app, 30), y = box.Y(t.app, 30);
    t.Post(Down(x, y));
    t.Post(Up(x, y));
  });
  EXPECT_EQ(box.form.ShowModal(), plat::mrOk);
  EXPECT_EQ(t.mainInput, 0);
}

TEST(FormsModal, TheCaptionsCloseBoxCancelsButTheOwnersCloseRequestWaits) {
  MainWindow t;
  Box box(t.app);
  t.At(10 * kMs, [&] {
    // Posted ahead of the click, so the request is already waiting when the box is cancelled. The
    // main form must still be showing when ShowModal returns.
    t.Post(CloseRequest());
    const Rect b = t.app.BoxBounds(box.form);
    // The close box sits at the right end of the caption bar.
    t.Post(Down(b.Right - 12, b.Top + 10));
    t.Post(Up(b.Right - 12, b.Top + 10));
  });
  EXPECT_EQ(box.form.ShowModal(), plat::mrCancel);
  EXPECT_TRUE(t.main.Showing());
  EXPECT_FALSE(t.app.Loop().QuitRequested());
}

// What a box shows at a point of its outer rectangle, each time it changes.
struct BoxWatch {
  MainWindow& t;
  const Box& box;
  int dx, dy;
  std::vector<plat::Color> seen;
  void Every10MsUntil(plat::TimeUs end) {
    for (plat::TimeUs at = 5 * kMs; at < end; at += 10 * kMs) t.At(at, [this] { Sample(); });
  }
  void Sample() {
    const Rect b = t.app.BoxBounds(box.form);
    const plat::Color c = t.app.WindowPicture(t.main)->Pixel(b.Left + dx, b.Top + dy);
    if (seen.empty() || seen.back() != c) seen.push_back(c);
  }
};

// The pixels of a part of two pictures that differ, as a fraction.
double Changed(const plat::Bitmap& a, const plat::Bitmap& b, const Rect& r) {
  int changed = 0;
  for (int y = r.Top; y < r.Bottom; ++y) {
    for (int x = r.Left; x < r.Right; ++x) changed += a.Pixel(x, y) != b.Pixel(x, y);
  }
  return r.Empty() ? 0 : double(changed) / (r.Width() * r.Height());
}

// As a window system flashes a modal box whose owner was asked to close:
// its whole frame and its caption, a few times, the box left open.
TEST(FormsModal, TheOwnersCloseRequestFlashesTheBoxsWholeFrameAndCaptionAndLeavesItOpen) {
  struct Case {
    plat::BorderStyle border;
    int band;     // the edge that flashes: the frame, or a band of a box without one
    int caption;  // the caption bar's height under the frame
  };
  for (const Case c : {Case{plat::BorderStyle::Dialog, plat::kFrameWidth, plat::kCaptionHeight},
                       Case{plat::BorderStyle::None, 6, 0}}) {
    SCOPED_TRACE(int(c.border));
    MainWindow t;
    Box box(t.app, c.border);
    std::vector<plat::Bitmap> pictures;  // each different picture, in turn
    Rect o;                              // the box's outer rectangle
    for (plat::TimeUs at = 5 * kMs; at < 1500 * kMs; at += 10 * kMs) {
      t.At(at, [&] {
        o = t.app.BoxBounds(box.form);
        const plat::Bitmap& now = *t.app.WindowPicture(t.main);
        if (pictures.empty() || !(pictures.back() == now)) pictures.push_back(now);
      });
    }
    t.At(20 * kMs, [&] { t.Post(CloseRequest()); });
    t.At(1500 * kMs, [&] { box.form.SetModalResult(plat::mrOk); });
    EXPECT_EQ(box.form.ShowModal(), plat::mrOk);
    EXPECT_TRUE(t.main.Showing());
    // Four flashes: lit, flashed, lit... and lit at the end.
    ASSERT_EQ(pictures.size(), 9u);
    const plat::Bitmap& lit = pictures[0];
    const plat::Bitmap& flashed = pictures[1];
    for (size_t i = 2; i < pictures.size(); ++i) EXPECT_TRUE(pictures[i] == pictures[i - 2]) << i;
    const Rect sides[] = {{o.Left, o.Top, o.Right, o.Top + c.band},
                          {o.Left, o.Bottom - c.band, o.Right, o.Bottom},
                          {o.Left, o.Top, o.Left + c.band, o.Bottom},
                          {o.Right - c.band, o.Top, o.Right, o.Bottom}};
    for (const Rect& side : sides) {
      EXPECT_EQ(Changed(lit, flashed, side), 1.0)
          << side.Left << "," << side.Top << " " << side.Width() << "x" << side.Height();
    }
    const Rect inside{o.Left + c.band, o.Top + c.band + c.caption, o.Right - c.band,
                      o.Bottom - c.band};
    EXPECT_EQ(Changed(lit, flashed, inside), 0.0);
    if (c.caption > 0) {
      const Rect bar{o.Left + c.band, o.Top + c.band, o.Right - c.band,
                     o.Top + c.band + c.caption - 1};
      EXPECT_GT(Changed(lit, flashed, bar), 0.9);
    }
    // Nothing outside the box flashes.
    EXPECT_EQ(Changed(lit, flashed, {0, 0, 632, o.Top}), 0.0);
  }
}

TEST(FormsModal, ABoxAnsweredWhileItBlinksLeavesNoBlinkBehind) {
  MainWindow t;
  {
    Box first(t.app);
    t.At(10 * kMs, [&] { t.Post(CloseRequest()); });
    t.At(50 * kMs, [&] { first.form.SetModalResult(plat::mrOk); });
    EXPECT_EQ(first.form.ShowModal(), plat::mrOk);
  }
  Box second(t.app);
  BoxWatch watch{t, second, 4, 5, {}};
  watch.Every10MsUntil(600 * kMs);
  t.At(600 * kMs, [&] { second.form.SetModalResult(plat::mrOk); });
  second.form.ShowModal();
  EXPECT_EQ(watch.seen, std::vector<plat::Color>{0x000080});
}

TEST(FormsModal, TheDesktopsQuitCancelsEachOpenBoxThenClosesTheMainWindow) {
  MainWindow t;
  bool asked = false;
  t.main.OnCloseQuery = [&](bool&) { asked = true; };
  std::vector<int> results;
  t.At(5 * kMs, [&] {
    // A box, and another once it is answered, as a game's end asks.
    Box first(t.app), second(t.app);
    // The second box opens only after the first has returned. A single quit request is posted, yet
    // it has to cancel both, so the quit must still be in force when the second one appears.
    results.push_back(first.form.ShowModal());
    results.push_back(second.form.ShowModal());
  });
  t.At(10 * kMs, [&] { t.Post(QuitRequest()); });
  t.app.Run();
  EXPECT_EQ(results, (std::vector<int>{plat::mrCancel, plat::mrCancel}));
  // The main form is asked like on any close. The handler leaves its argument alone, and the form
  // closes.
  EXPECT_TRUE(asked);
  EXPECT_FALSE(t.main.Showing());
}

// A folder of damaged member files opens a box for each, one after another.
TEST(FormsModal, TheDesktopsQuitCancelsEveryBoxThatComesHoweverManyThenClosesTheMainWindow) {
  MainWindow t;
  bool asked = false;
  t.main.OnCloseQuery = [&](bool&) { asked = true; };
  std::vector<int> results;
  t.At(5 * kMs, [&] {
    for (int i = 0; i < 40; ++i) {
      Box box(t.app);
      // Nobody answers in time but the quit.
      const auto answer = t.app.Loop().AddDeadline(t.app.Loop().Now() + 1000 * kMs,
                                                   [&] { box.form.SetModalResult(plat::mrOk); });
      results.push_back(box.form.ShowModal());
      t.app.Loop().CancelDeadline(answer);
    }
  });
  t.At(10 * kMs, [&] { t.Post(QuitRequest()); });
  t.app.Run();
  EXPECT_EQ(results, std::vector<int>(40, plat::mrCancel));
  EXPECT_TRUE(asked);
  EXPECT_FALSE(t.main.Showing());
  EXPECT_LT(t.app.Loop().Now(), 1000 * kMs);
}

TEST(FormsModal, ABoxThatWillNotCloseHoldsTheDesktopsQuitBackUntilItGoes) {
  MainWindow t;
  int refused = 0;
  int result = plat::mrNone;
  t.At(5 * kMs, [&] {
    Box stubborn(t.app);
    stubborn.form.OnCloseQuery = [&](bool& canClose) {
      canClose = stubborn.form.ModalResult() == plat::mrOk;
      if (!canClose) ++refused;
    };
    t.At(100 * kMs, [&] { stubborn.form.SetModalResult(plat::mrOk); });
    result = stubborn.form.ShowModal();
  });
  t.At(10 * kMs, [&] { t.Post(QuitRequest()); });
  t.app.Run();
  EXPECT_EQ(result, plat::mrOk);
  // Asked a few times, not in a loop for ever; then the quit goes on.
  EXPECT_GT(refused, 0);
  EXPECT_LT(refused, 100);
  EXPECT_FALSE(t.main.Showing());
  EXPECT_LT(t.app.Loop().Now(), 200 * kMs);
}

TEST(FormsModal, AGamepadsStartAnswersABoxAsEnterDoes) {
  MainWindow t;
  plat::Form box(t.app);
  box.SetClientSize(200, 80);
  std::string seen;
  box.OnKeyDown = [&](int& key, plat::ShiftState, bool) {
    seen += "down " + std::to_string(key) + ";";
  };
  box.OnKeyPress = [&](uint32_t& c) {
    seen += "char " + std::to_string(c) + ";";
    if (c == 13) box.SetModalResult(plat::mrOk);
  };
  t.At(10 * kMs, [&] { t.Post(KeyDown(plat::vk::GamepadMenu)); });
  EXPECT_EQ(box.ShowModal(), plat::mrOk);
  EXPECT_EQ(seen, "down 13;char 13;");
  EXPECT_EQ(t.mainInput, 0);
  // Without a box the key is the window's own, not Enter.
  seen.clear();
  int mainKey = 0;
  t.main.OnKeyDown = [&](int& key, plat::ShiftState, bool) { mainKey = key; };
  t.Post(KeyDown(plat::vk::GamepadMenu));
  t.app.Loop().RunOnce();
  EXPECT_EQ(mainKey, plat::vk::GamepadMenu);
}

TEST(FormsModal, CloseQueryCanKeepTheBoxOpen) {
  MainWindow t;
  Box box(t.app);
  int asked = 0;
  // The first call compares 1 > 1 and refuses, the second 2 > 1 and agrees. After a refusal the
  // box must stay usable, so that the next Enter can try again.
  box.form.OnCloseQuery = [&](bool& canClose) { canClose = ++asked > 1; };
  t.At(10 * kMs, [&] { t.Post(KeyDown(plat::vk::Return)); });
  t.At(20 * kMs, [&] {
    EXPECT_TRUE(box.form.Showing());
    t.Post(KeyDown(plat::vk::Return));
  });
  EXPECT_EQ(box.form.ShowModal(), plat::mrOk);
  EXPECT_EQ(asked, 2);
}

TEST(FormsModal, ABoxWithNothingLeftToHappenEndsCancelledInsteadOfHanging) {
  MainWindow t;
  Box box(t.app);
  // No event, timer or deadline is pending, so nothing could ever answer the box. A test that
  // forgets to schedule an answer therefore gets mrCancel back.
  EXPECT_EQ(box.form.ShowModal(), plat::mrCancel);
  EXPECT_FALSE(box.form.Showing());
}

TEST(FormsModal, ActivationMovesToTheBoxAndBack) {
  MainWindow t;
  std::vector<std::string> log;
  // MainWindow has already shown the form, so its first activation is over and does not appear in
  // the log.
  t.main.OnActivate = [&] { log.push_back("main+"); };
  t.main.OnDeactivate = [&] { log.push_back("main-"); };
  Box box(t.app);
  box.form.OnShow = [&] { log.push_back("box show"); };
  box.form.OnActivate = [&] { log.push_back("box+"); };
  box.form.OnDeactivate = [&] { log.push_back("box-"); };
  t.At(10 * kMs, [&] { box.form.SetModalResult(plat::mrOk); });
  box.form.ShowModal();
  // OnShow runs before the activation moves, and the form losing it is told before the one gaining
  // it, both on the way in and on the way out.
  EXPECT_EQ(log, (std::vector<std::string>{"box show", "main-", "box+", "box-", "main+"}));
}

TEST(FormsRun, TheMainFormShowsActivatesClosesAndIsDestroyedInOrder) {
  Headless h;
  plat::Form splash(h.app), main(h.app);
  // Named explicitly because the splash form was created first.
  h.app.SetMainForm(&main);
  std::vector<std::string> log;
  splash.Border = plat::BorderStyle::None;
  splash.OnDeactivate = [&] { log.push_back("splash deactivate"); };
  splash.OnDestroy = [&] { log.push_back("splash destroy"); };
  main.OnShow = [&] { log.push_back("show"); };
  main.OnActivate = [&] { log.push_back("activate"); };
  main.OnCloseQuery = [&](bool&) { log.push_back("close query"); };
  main.OnDestroy = [&] { log.push_back("destroy"); };
  splash.Show();
  // Waits in the queue until Run has shown and activated the main form, so the close is not
  // handled too early.
  h.Post(CloseRequest());
  h.app.Run();
  // The test never shows the main form itself; Run does. At the end the main form's OnDestroy
  // comes before the splash's, although the splash was made first.
  EXPECT_EQ(log, (std::vector<std::string>{"show", "splash deactivate", "activate", "close query",
                                           "destroy", "splash destroy"}));
  EXPECT_FALSE(main.Showing());
}

TEST(FormsRun, CloseQueryCanRefuseAndAltF4AlsoCloses) {
  Headless h;
  plat::Form main(h.app);
  bool allow = false;
  int destroyed = 0;
  main.OnCloseQuery = [&](bool& canClose) { canClose = allow; };
  main.OnDestroy = [&] { ++destroyed; };
  // This first request is refused because allow is still false, and Run has to carry on
  // afterwards.
  h.Post(CloseRequest());
  h.app.Loop().AddDeadline(10 * kMs, [&] {
    EXPECT_TRUE(main.Showing());
    allow = true;
    // The second attempt comes by keyboard and is accepted. It goes through the same close query
    // as the request did.
    h.Post(KeyDown(115, kAlt));
  });
  h.app.Run();
  EXPECT_FALSE(main.Showing());
  EXPECT_EQ(destroyed, 1);
}

TEST(FormsRun, ASecondFormGetsAWindowOfItsOwnAndItsOwnInput) {
  MainWindow t;
  plat::Form help(t.app);
  help.SetClientSize(100, 100);
  int helpKeys = 0;
  help.OnKeyPress = [&](uint32_t&) { ++helpKeys; };
  help.Show();
  ASSERT_NE(t.app.WindowPicture(help), nullptr);
  EXPECT_NE(help.WindowId(), 0u);
  // The main form's window has id 0, which is why events posted without an id reach it.
  EXPECT_EQ(t.main.WindowId(), 0u);
  t.Post(Char('a', help.WindowId()));
  t.Post(Char('a'));
  t.Drain();
  EXPECT_EQ(helpKeys, 1);
  EXPECT_EQ(t.mainInput, 1);
  help.Hide();
  // Hiding the form gives up its window, so its picture is null until then-valid pointers are
  // fetched anew; do not keep one across Hide.
  EXPECT_EQ(t.app.WindowPicture(help), nullptr);
}

}  // namespace
