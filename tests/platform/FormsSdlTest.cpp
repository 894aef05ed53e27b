// The SDL desktop itself: a real window when a display is there, SDL's
// dummy video driver otherwise.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "FormsHarness.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Control.h"
#include "platform/ui/Form.h"

namespace {

using namespace forms_test;

// Chooses the video driver for one test and puts the old choice back.
class VideoDriver {
 public:
  VideoDriver() {
    if (const char* old = std::getenv("SDL_VIDEODRIVER")) old_ = old;
    if (std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY")) {
      unsetenv("SDL_VIDEODRIVER");
    } else {
      setenv("SDL_VIDEODRIVER", "dummy", 1);
    }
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

  app.Loop().Post(Down(50, 50));
  app.Loop().Post(Up(50, 50));
  EXPECT_TRUE(app.Loop().RunUntil([&] { return clicks == 1; }, clock.Now() + 2000000));

  app.Loop().Post(CloseRequest());
  app.Run();
  EXPECT_FALSE(main.Showing());
  EXPECT_EQ(app.WindowPicture(main), nullptr);
  EXPECT_EQ(destroyed, 1);
}

}  // namespace
