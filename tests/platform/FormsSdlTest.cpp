// The SDL desktop itself, on SDL's dummy video driver whatever display
// there is: a unit test never opens a window on the user's own screen. The
// journeys in tests/gui run the game on real X and Wayland servers.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "FormsHarness.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Control.h"
#include "platform/ui/Form.h"
#include "platform/ui/SdlDesktop.h"

namespace {

using namespace forms_test;

// The dummy video driver for one test, and the old choice back after it.
class VideoDriver {
 public:
  VideoDriver() {
    if (const char* old = std::getenv("SDL_VIDEODRIVER")) old_ = old;
    setenv("SDL_VIDEODRIVER", "dummy", 1);
  }
  ~VideoDriver() {
    if (old_) {
      setenv("SDL_VIDEODRIVER", old_->c_str(), 1);
    } else {
      unsetenv("SDL_VIDEODRIVER");
    }
  }

 private:
  std::optional<std::string> old_;
};

TEST(FormsSdl, AWindowOpensDrawsTakesInputAndCloses) {
  VideoDriver driver;
  plat::RealClock clock;
  plat::Application app(clock, plat::AppOptions{.Headless = false, .Scale = 2});
  plat::Form main(app);
  main.Caption = "ぺるもら smoke test";
  main.SetClientSize(160, 100);
  plat::Button button(&main);
  button.Caption = "閉じる(&C)";
  button.SetBounds(40, 40, 75, 25);
  int clicks = 0;
  button.OnClick = [&](plat::Control&) { ++clicks; };
  int destroyed = 0;
  main.OnDestroy = [&] { ++destroyed; };
  main.Show();

  const plat::Bitmap* window = app.WindowPicture(main);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->Width(), 160);
  EXPECT_EQ(window->Height(), 100);
  EXPECT_EQ(window->Pixel(5, 5), main.BackColor);

  app.SetBusyCursor(true);
  app.SetBusyCursor(false);
  EXPECT_FALSE(app.BusyCursor());

  // The button covers x 40 to 114 and y 40 to 64, so the click lands inside it.
  app.Loop().Post(Down(50, 50));
  app.Loop().Post(Up(50, 50));
  // Ends as soon as the click arrives; the two-second limit keeps a lost click from hanging the
  // test.
  EXPECT_TRUE(app.Loop().RunUntil([&] { return clicks == 1; }, clock.Now() + 2000000));

  app.Loop().Post(CloseRequest());
  // The close request is already queued, which is what lets Run return.
  app.Run();
  EXPECT_FALSE(main.Showing());
  EXPECT_EQ(app.WindowPicture(main), nullptr);
  EXPECT_EQ(destroyed, 1);
}

TEST(FitPicture, LargestWholeFactorCentredInTheWindow) {
  struct Case {
    int WindowW, WindowH, PictureW, PictureH;
    plat::PicturePlace Expected;
  };
  const Case cases[] = {
      {1920, 1080, 632, 408, {2, 328, 132}},  // height decides
      {632, 408, 632, 408, {1, 0, 0}},
      {2560, 1440, 632, 408, {3, 332, 108}},
      {4000, 820, 632, 408, {2, 1368, 2}},
      {600, 400, 632, 408, {1, -16, -4}},  // too small: 1, cut evenly
  };
  for (const Case& c : cases) {
    const plat::PicturePlace p = plat::FitPicture(c.WindowW, c.WindowH, c.PictureW, c.PictureH);
    EXPECT_EQ(p.Factor, c.Expected.Factor) << c.WindowW << "x" << c.WindowH;
    EXPECT_EQ(p.Left, c.Expected.Left) << c.WindowW << "x" << c.WindowH;
    EXPECT_EQ(p.Top, c.Expected.Top) << c.WindowW << "x" << c.WindowH;
  }
}

TEST(FittingScale, TheLargestThatFitsWithRoomUnlessLessIsAsked) {
  struct Case {
    int Asked, UsableW, UsableH, Expected;
  };
  const Case cases[] = {
      {0, 1024, 768, 1},  {0, 1366, 768, 1},   {0, 1280, 1024, 1}, {0, 1920, 1080, 2},
      {0, 1920, 1040, 2}, {0, 2560, 1440, 3},  {0, 3840, 2160, 5}, {0, 800, 600, 1},
      {1, 1920, 1080, 1}, {2, 1920, 1080, 2},  {3, 1920, 1080, 2}, {2, 1024, 768, 1},
      {0, 9000, 9000, 8}, {20, 9000, 9000, 8},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(plat::FittingScale(c.Asked, 632, 408, c.UsableW, c.UsableH), c.Expected)
        << "asked " << c.Asked << " on " << c.UsableW << "x" << c.UsableH;
  }
}

TEST(PadButtonKey, FaceShoulderAndDpadButtonsAreTheBeatKeysAndStartAKeyOfItsOwn) {
  const std::pair<int, int> cases[] = {
      {SDL_CONTROLLER_BUTTON_X, 'Z'},
      {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 'Z'},
      {SDL_CONTROLLER_BUTTON_DPAD_LEFT, 'Z'},
      {SDL_CONTROLLER_BUTTON_B, 'X'},
      {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, 'X'},
      {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 'X'},
      {SDL_CONTROLLER_BUTTON_START, plat::vk::GamepadMenu},
      {SDL_CONTROLLER_BUTTON_A, 0},
      {SDL_CONTROLLER_BUTTON_Y, 0},
      {SDL_CONTROLLER_BUTTON_BACK, 0},
      {SDL_CONTROLLER_BUTTON_DPAD_UP, 0},
  };
  for (const auto& [button, key] : cases) EXPECT_EQ(plat::PadButtonKey(button), key) << button;
}

// A termination asks the main window to close, so the game keeps what it
// keeps; a hangup (the terminal gone) must do the same, not end the process.
TEST(FormsSdl, AHangupAsksTheMainWindowToCloseAsATerminationDoes) {
  for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(sig);
    // As a program started from a shell has them.
    signal(SIGHUP, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    signal(SIGINT, SIG_DFL);
    VideoDriver driver;
    plat::RealClock clock;
    plat::Application app(clock, plat::AppOptions{});
    plat::Form main(app);
    main.SetClientSize(160, 100);
    int asked = 0;
    main.OnCloseQuery = [&](bool&) { ++asked; };
    main.Show();
    const plat::TimeUs start = clock.Now();
    // A deadline far off: the signal alone must end the run.
    app.Loop().AddDeadline(start + 5000000, [&] { app.Terminate(); });
    app.Loop().AddDeadline(start + 50000, [sig] { raise(sig); });
    app.Run();
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(main.Showing());
    EXPECT_LT(clock.Now() - start, 2000000);
  }
}

// What reaches a form from the keyboard, in order.
struct KeyLog {
  explicit KeyLog(plat::Form& f) {
    f.OnKeyDown = [this](int& key, plat::ShiftState, bool) {
      text += "down " + std::to_string(key) + ";";
    };
    f.OnKeyPress = [this](uint32_t& c) { text += "char " + std::to_string(c) + ";"; };
  }
  std::string text;
};

// Sets an SDL hint for one test.
struct Hint {
  Hint(const char* name, const char* value) : name_(name) { SDL_SetHint(name, value); }
  ~Hint() { SDL_ResetHint(name_); }
  const char* name_;
};

TEST(FormsSdl, AGamepadPluggedInDuringPlayPressesTheBeatKeysOnTheWayDown) {
  VideoDriver driver;
  // The test's window may not have the desktop's focus.
  Hint background(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  plat::RealClock clock;
  plat::Application app(clock, plat::AppOptions{});
  plat::Form main(app);
  main.SetClientSize(160, 100);
  KeyLog log(main);
  main.Show();

  SDL_VirtualJoystickDesc desc{};
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  desc.naxes = SDL_CONTROLLER_AXIS_MAX;
  desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
  desc.name = "virtual pad";
  const int index = SDL_JoystickAttachVirtualEx(&desc);
  ASSERT_GE(index, 0) << SDL_GetError();
  SDL_Joystick* pad = SDL_JoystickOpen(index);
  ASSERT_NE(pad, nullptr) << SDL_GetError();
  const auto settle = [&] { app.Loop().RunUntil([] { return false; }, clock.Now() + 100000); };
  settle();

  const std::pair<int, std::string> presses[] = {
      {SDL_CONTROLLER_BUTTON_X, "down 90;char 122;"},
      {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, "down 90;char 122;"},
      {SDL_CONTROLLER_BUTTON_DPAD_LEFT, "down 90;char 122;"},
      {SDL_CONTROLLER_BUTTON_B, "down 88;char 120;"},
      {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, "down 88;char 120;"},
      {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, "down 88;char 120;"},
      // Start is no Enter: it types nothing.
      {SDL_CONTROLLER_BUTTON_START, "down 207;"},
      {SDL_CONTROLLER_BUTTON_A, ""},
  };
  for (const auto& [button, expected] : presses) {
    log.text.clear();
    SDL_JoystickSetVirtualButton(pad, button, SDL_PRESSED);
    settle();
    // The answer comes with the button going down, before it is let go.
    EXPECT_EQ(log.text, expected) << "button " << button;
    SDL_JoystickSetVirtualButton(pad, button, SDL_RELEASED);
    settle();
    EXPECT_EQ(log.text, expected) << "button " << button << " let go";
  }
  SDL_JoystickClose(pad);
  SDL_JoystickDetachVirtual(index);
  settle();
  app.Loop().Post(CloseRequest());
  app.Run();
}

// The one window the test opened.
SDL_Window* OnlyWindow() {
  for (Uint32 id = 1; id < 1000; ++id) {
    if (SDL_Window* w = SDL_GetWindowFromID(id)) return w;
  }
  return nullptr;
}

SDL_Keysym Key(SDL_Keycode sym, uint16_t mod = KMOD_NONE) {
  SDL_Keysym k{};
  k.sym = sym;
  k.scancode = SDL_GetScancodeFromKey(sym);
  k.mod = mod;
  return k;
}

void PushKey(SDL_Keysym key) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.state = SDL_PRESSED;
  e.key.keysym = key;
  SDL_PushEvent(&e);
}

TEST(FormsSdl, F11AndAltEnterSwitchFullScreenAndMouseInputFollowsThePicture) {
  VideoDriver driver;
  plat::RealClock clock;
  plat::Application app(clock, plat::AppOptions{});
  plat::Form main(app);
  main.SetClientSize(160, 100);
  plat::Button button(&main);
  button.SetBounds(40, 40, 75, 25);
  int clicks = 0;
  button.OnClick = [&](plat::Control&) { ++clicks; };
  KeyLog log(main);
  main.Show();
  const auto settle = [&] { app.Loop().RunUntil([] { return false; }, clock.Now() + 100000); };

  EXPECT_FALSE(app.FullScreen());
  PushKey(Key(SDLK_F11));
  settle();
  EXPECT_TRUE(app.FullScreen());
  SDL_Window* window = OnlyWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP);

  // A click in the middle of the button's scaled, centred picture.
  int width = 0, height = 0;
  SDL_GetWindowSize(window, &width, &height);
  const plat::PicturePlace p = plat::FitPicture(width, height, 160, 100);
  for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
    SDL_Event e{};
    e.type = type;
    e.button.windowID = SDL_GetWindowID(window);
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = p.Left + 50 * p.Factor + p.Factor / 2;
    e.button.y = p.Top + 50 * p.Factor + p.Factor / 2;
    SDL_PushEvent(&e);
  }
  settle();
  EXPECT_EQ(clicks, 1) << "factor " << p.Factor << " at " << p.Left << "," << p.Top;

  PushKey(Key(SDLK_RETURN, KMOD_LALT));
  settle();
  EXPECT_FALSE(app.FullScreen());
  EXPECT_FALSE(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP);
  // Neither switch reaches the game as a key: Alt+Enter is no Enter, which
  // would press the focused button.
  EXPECT_EQ(log.text, "");
  EXPECT_EQ(clicks, 1);
  PushKey(Key(SDLK_RETURN));
  settle();
  EXPECT_EQ(clicks, 2);

  app.Loop().Post(CloseRequest());
  app.Run();
}

// Asked at start, the main window opens filling the screen.
TEST(FormsSdl, TheMainWindowOpensFullScreenWhenAsked) {
  VideoDriver driver;
  plat::RealClock clock;
  plat::Application app(clock, plat::AppOptions{.FullScreen = true});
  plat::Form main(app);
  main.SetClientSize(160, 100);
  main.Show();
  EXPECT_TRUE(app.FullScreen());
  SDL_Window* window = OnlyWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP);
  app.Loop().Post(CloseRequest());
  app.Run();
}

}  // namespace
