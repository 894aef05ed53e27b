// The message box: answered by keys and by the mouse, drawn over the main
// window.
#include <gtest/gtest.h>

#include <vector>

#include "FormsHarness.h"
#include "platform/ui/Button.h"
#include "platform/ui/Control.h"
#include "platform/ui/Form.h"
#include "platform/ui/MessageBox.h"

namespace {

using namespace forms_test;

// Loop times are in microseconds, so 10 * kMs is 10 milliseconds.
constexpr plat::TimeUs kMs = 1000;

struct KeysCase {
  // Used as the test's name suffix, so it must be unique among the rows and hold only letters and
  // digits.
  const char* name;
  plat::MsgButtons buttons;
  std::vector<plat::InputEvent> keys;
  int expected;
};

class MessageBoxKeys : public ::testing::TestWithParam<KeysCase> {};

TEST_P(MessageBoxKeys, GiveTheResultOfTheButtonChosen) {
  Headless h;
  plat::Form main(h.app);
  main.SetClientSize(632, 408);
  int mainKeys = 0;
  main.OnKeyPress = [&](uint32_t&) { ++mainKeys; };
  main.OnKeyDown = [&](int&, plat::ShiftState, bool) { ++mainKeys; };
  main.Show();
  // MessageBox returns only after an answer, so the keys are posted from a deadline that fires
  // inside its own loop.
  h.app.Loop().AddDeadline(10 * kMs, [&] {
    for (const plat::InputEvent& e : GetParam().keys) h.Post(e);
  });
  EXPECT_EQ(plat::MessageBox(h.app, "ベストスコアを書き込めません。", "警告", GetParam().buttons,
                             plat::MsgIcon::Warning),
            GetParam().expected);
  // A key-down can close the box while its character is still queued, as with Return followed by
  // 13. Draining now shows that such a leftover does not fall through to the main window.
  h.Drain();
  EXPECT_EQ(mainKeys, 0) << "a key of the box reached the main window";
}

const plat::MsgButtons kRetry = plat::MsgButtons::CancelRetry;
const plat::MsgButtons kOk = plat::MsgButtons::Ok;

// Escape and Alt+F4 give mrCancel even in the box that has only an OK button, so callers must
// expect that result from either kind.
INSTANTIATE_TEST_SUITE_P(
    Cases, MessageBoxKeys,
    ::testing::Values(
        // Enter presses the first button, which has the focus.
        KeysCase{"EnterCancels", kRetry, {KeyDown(plat::vk::Return), Char(13)}, plat::mrCancel},
        KeysCase{"EscapeCancels", kRetry, {KeyDown(plat::vk::Escape), Char(27)}, plat::mrCancel},
        KeysCase{"LetterRetries", kRetry, {KeyDown('R'), Char('r')}, plat::mrRetry},
        KeysCase{"AltLetterRetries", kRetry, {KeyDown('R', kAlt)}, plat::mrRetry},
        KeysCase{"ArrowThenEnterRetries",
                 kRetry,
                 {KeyDown(plat::vk::Right), KeyDown(plat::vk::Return), Char(13)},
                 plat::mrRetry},
        KeysCase{"TabThenSpaceRetries",
                 kRetry,
                 {KeyDown(plat::vk::Tab), KeyDown(plat::vk::Space), Char(' ')},
                 plat::mrRetry},
        KeysCase{"OkByEnter", kOk, {KeyDown(plat::vk::Return), Char(13)}, plat::mrOk},
        KeysCase{"OkBoxEscapeCancels", kOk, {KeyDown(plat::vk::Escape)}, plat::mrCancel},
        KeysCase{"AltF4Cancels", kOk, {KeyDown(115, kAlt)}, plat::mrCancel}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FormsMessageBox, ButtonsAreCancelThenRetryAndAClickChooses) {
  Headless h;
  plat::Form main(h.app);
  main.SetClientSize(632, 408);
  main.Show();
  std::vector<std::string> captions;
  h.app.Loop().AddDeadline(10 * kMs, [&] {
    plat::Form* box = h.app.TopModal();
    // A failed ASSERT leaves only this lambda, not the whole test.
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->Caption, "警告");
    EXPECT_EQ(box->Border, plat::BorderStyle::Dialog);
    plat::Button* retry = nullptr;
    for (plat::Control* c : box->Children()) {
      if (auto* b = dynamic_cast<plat::Button*>(c)) {
        captions.push_back(b->Caption);
        // Overwritten at each button, so after the loop it points to the last one, which is the
        // retry button.
        retry = b;
      }
    }
    ASSERT_NE(retry, nullptr);
    // A click at the middle of the second button, through the main window.
    const plat::Rect outer = h.app.BoxBounds(*box);
    const plat::Rect b = retry->BoundsInForm();
    // The 3 is the frame's width, which separates the outer rectangle from the client area that
    // the button's bounds are measured in.
    const int x = outer.Left + 3 + (b.Left + b.Right) / 2;
    // Measured up from the bottom edge, so the caption bar's height is not needed. With
    // outer.Bottom 250, a client height of 100 and a button from 60 to 83, y is 250 - 3 - 100 + 71
    // = 218.
    const int y = outer.Bottom - 3 - box->Height() + (b.Top + b.Bottom) / 2;
    h.Post(Down(x, y));
    h.Post(Up(x, y));
  });
  EXPECT_EQ(plat::MessageBox(h.app, "ベストスコアを書き込めません。", "警告",
                             plat::MsgButtons::CancelRetry, plat::MsgIcon::Warning),
            plat::mrRetry);
  EXPECT_EQ(captions, (std::vector<std::string>{"ｷｬﾝｾﾙ", "再試行(&R)"}));
}

TEST(FormsMessageBox, TheBoxIsCentredOverTheMainWindowWithItsIcon) {
  Headless h;
  plat::Form main(h.app);
  main.SetClientSize(632, 408);
  main.BackColor = 0x123456;
  main.Show();
  h.app.Loop().AddDeadline(10 * kMs, [&] {
    plat::Form* box = h.app.TopModal();
    ASSERT_NE(box, nullptr);
    const plat::Rect outer = h.app.BoxBounds(*box);
    // Left plus right is twice the centre, hence the full width of 632. An odd size cannot be
    // centred exactly: 301 wide from 165 to 466 sums to 631, so one pixel is allowed.
    EXPECT_NEAR(outer.Left + outer.Right, 632, 1);
    EXPECT_NEAR(outer.Top + outer.Bottom, 408, 1);
    // Drawn explicitly, because the pixels are read right after this, before the loop goes on.
    h.app.PresentAll();
    // The warning triangle is yellow somewhere in the box's top-left corner.
    int yellow = 0;
    for (int y = 0; y < 48; ++y) {
      // Each exact match adds one, out of 48 * 48 = 2304 pixels looked at.
      for (int x = 0; x < 48; ++x) yellow += box->Frame().Pixel(x, y) == 0xFFFF00u;
    }
    EXPECT_GT(yellow, 50);
    // Enter answers the box, which lets MessageBox return and the test end.
    h.Post(KeyDown(plat::vk::Return));
  });
  plat::MessageBox(h.app, "使用可能なデータファイルが見つかりません。", "ぺるもら",
                   plat::MsgButtons::Ok, plat::MsgIcon::Warning);
}

TEST(FormsMessageBox, WithoutAMainWindowTheBoxIsAWindowOfItsOwn) {
  Headless h;
  h.app.Loop().AddDeadline(10 * kMs, [&] {
    plat::Form* box = h.app.TopModal();
    ASSERT_NE(box, nullptr);
    // With no main window to be drawn over, the box has a picture of its own.
    EXPECT_NE(h.app.WindowPicture(*box), nullptr);
    // The key carries the box's window id, since here the box receives input through its own
    // window and not through an owner's.
    h.Post(KeyDown(plat::vk::Return, {}, box->WindowId()));
  });
  EXPECT_EQ(plat::MessageBox(h.app, "テスト", "ぺるもら", plat::MsgButtons::Ok,
                             plat::MsgIcon::Information),
            plat::mrOk);
}

}  // namespace
