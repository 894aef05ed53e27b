// Input inside a form: the pointer reaches the topmost control that takes
// it, with capture from press to release; keys reach a previewing form
// before its focused control.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FormsHarness.h"
#include "platform/ui/Button.h"
#include "platform/ui/Control.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Form.h"
#include "platform/ui/Image.h"
#include "platform/ui/Panel.h"

namespace {

using namespace forms_test;
using plat::MouseButton;

// A form with a 100x82 panel clipping a 200x82 image, like a beat button,
// recording what reaches the image.
struct ButtonForm : Headless {
  // The base Headless is built first, so app exists when form takes it. Members are then built top
  // to bottom, parent before child, and destroyed in reverse, so keep this order.
  plat::Form form{app};
  plat::Panel panel{&form};
  plat::Image image{&panel};
  std::vector<std::string> log;

  // The panel covers x 100 to 199 and y 50 to 131 of the form. The image starts at the same corner
  // but runs on to x 299, so its right half is clipped.
  ButtonForm() {
    form.SetClientSize(300, 200);
    panel.SetBounds(100, 50, 100, 82);
    image.SetBounds(0, 0, 200, 82);
    // Each call builds a handler that keeps only the pointer to its label, which is fine for
    // string literals. An entry reads label, button letter, space, then the position the control
    // was given, such as "downL 10,10".
    const auto record = [this](const char* what) {
      return [this, what](plat::Control&, MouseButton b, plat::ShiftState, int x, int y) {
        log.push_back(std::string(what) + (b == MouseButton::Right ? "R" : "L") + " " +
                      std::to_string(x) + "," + std::to_string(y));
      };
    };
    image.OnMouseDown = record("down");
    image.OnMouseUp = record("up");
    image.OnClick = [this](plat::Control&) { log.push_back("click"); };
    form.Show();
  }
};

TEST(FormsMouse, PressAndReleaseOnTheControlClickItInItsOwnCoordinates) {
  ButtonForm t;
  t.Post(Down(110, 60));
  t.Post(Up(120, 70));
  t.Drain();
  // The positions are relative to the image, whose corner is at (100, 50): 110 - 100 = 10 and 60 -
  // 50 = 10. The click comes after the release.
  EXPECT_EQ(t.log, (std::vector<std::string>{"downL 10,10", "upL 20,20", "click"}));
}

TEST(FormsMouse, ReleaseElsewhereGoesToTheCapturingControlWithoutAClick) {
  ButtonForm t;
  t.Post(Down(110, 60));
  t.Post(Up(10, 10));
  t.Drain();
  // The release at (10, 10) is outside the image, yet it still arrives there, as 10 - 100 = -90
  // and 10 - 50 = -40. Negative positions are therefore normal for a handler under capture.
  EXPECT_EQ(t.log, (std::vector<std::string>{"downL 10,10", "upL -90,-40"}));
}

TEST(FormsMouse, TheRightButtonPressesButNeverClicks) {
  ButtonForm t;
  t.Post(Down(110, 60, MouseButton::Right));
  t.Post(Up(110, 60, MouseButton::Right));
  t.Drain();
  EXPECT_EQ(t.log, (std::vector<std::string>{"downR 10,10", "upR 10,10"}));
}

TEST(FormsMouse, ThePartOfAnImageTheParentHidesTakesNoPointer) {
  ButtonForm t;
  // The image's right half lies outside its panel.
  t.Post(Down(250, 60));
  t.Post(Up(250, 60));
  t.Drain();
  EXPECT_TRUE(t.log.empty());
}

TEST(FormsMouse, MovingTheImageUnderAHeldButtonStillEndsInAClick) {
  ButtonForm t;
  // The beat buttons show their pressed face by moving the picture left.
  t.image.OnMouseDown = [&](plat::Control& c, MouseButton, plat::ShiftState, int, int) {
    // At left -100 the image still covers the pointer, but the same form point is now 150 in image
    // coordinates instead of 50. The click must not depend on that shift.
    c.SetLeft(-100);
  };
  t.image.OnMouseUp = [&](plat::Control& c, MouseButton, plat::ShiftState, int, int) {
    c.SetLeft(0);
  };
  t.Post(Down(150, 60));
  t.Post(Up(150, 60));
  t.Drain();
  EXPECT_EQ(t.log, (std::vector<std::string>{"click"}));
  // Left is back at 0 only if the release handler ran as well.
  EXPECT_EQ(t.image.Left(), 0);
}

TEST(FormsMouse, ControlsWithoutHandlersLetThePointerThroughToTheOneBelow) {
  ButtonForm t;
  // Declared after t, so it is destroyed before the form that is its parent.
  plat::Image cover(&t.form);  // made later, so above the panel
  cover.SetBounds(0, 0, 300, 200);
  t.Post(Down(110, 60));
  t.Post(Up(110, 60));
  t.Drain();
  // The image's three entries are down, up and click, just as if the cover were not there.
  EXPECT_EQ(t.log.size(), 3u);

  t.log.clear();
  // A click handler alone is enough to make the cover take the pointer. The image below then gets
  // neither the press nor the release.
  cover.OnClick = [&](plat::Control&) { t.log.push_back("cover"); };
  t.Post(Down(110, 60));
  t.Post(Up(110, 60));
  t.Drain();
  EXPECT_EQ(t.log, (std::vector<std::string>{"cover"}));
}

TEST(FormsMouse, DisabledOrHiddenControlsTakeNoPointer) {
  ButtonForm t;
  t.image.SetEnabled(false);
  t.Post(Down(110, 60));
  t.Post(Up(110, 60));
  t.image.SetEnabled(true);
  t.panel.Hide();
  t.Post(Down(110, 60));
  t.Post(Up(110, 60));
  t.Drain();
  EXPECT_TRUE(t.log.empty());
}

// A previewing form with an edit box focused, recording the order in which
// keys arrive.
struct PreviewForm : Headless {
  plat::Form form{app};
  plat::Edit edit{&form};
  std::vector<std::string> log;

  PreviewForm() {
    form.SetClientSize(200, 100);
    edit.SetBounds(10, 10, 150, 24);
    // The edit has no key-down handler here, so a key-down entry in the log can come only from the
    // form.
    form.OnKeyDown = [this](int& key, plat::ShiftState, bool) {
      log.push_back("form down " + std::to_string(key));
    };
    form.OnKeyPress = [this](uint32_t& ch) { log.push_back("form press " + std::to_string(ch)); };
    edit.OnKeyPress = [this](plat::Control&, uint32_t& ch) {
      log.push_back("edit press " + std::to_string(ch));
    };
    form.Show();
    // Focus is given explicitly, so the tests do not rely on which control Show picks.
    form.SetActiveControl(&edit);
  }
};

TEST(FormsKeys, APreviewingFormSeesKeysBeforeItsFocusedControl) {
  PreviewForm t;
  t.form.KeyPreview = true;
  t.Post(KeyDown('A'));
  t.Post(Char('a'));
  t.Drain();
  // 65 is the key code 'A' and 97 the character 'a'. They are separate events, and each passes the
  // form first.
  EXPECT_EQ(t.log, (std::vector<std::string>{"form down 65", "form press 97", "edit press 97"}));
  EXPECT_EQ(t.edit.Text(), "a");
}

TEST(FormsKeys, APreviewingFormCanSwallowACharacter) {
  PreviewForm t;
  t.form.KeyPreview = true;
  // This replaces the recording handler, so the form adds no entries of its own in this test.
  t.form.OnKeyPress = [](uint32_t& ch) {
    // The character is passed by reference, and zero ends its delivery: neither the edit's handler
    // nor its text sees 'x'.
    if (ch == 'x') ch = 0;
  };
  t.Post(Char('x'));
  t.Post(Char('y'));
  t.Drain();
  EXPECT_EQ(t.edit.Text(), "y");
  EXPECT_EQ(t.log, (std::vector<std::string>{"edit press 121"}));
}

TEST(FormsKeys, WithoutPreviewTheFocusedControlAloneGetsTheKeys) {
  PreviewForm t;
  t.Post(KeyDown('A'));
  t.Post(Char('a'));
  t.Drain();
  // KeyPreview is left unset, so the form's handlers stay silent although both are attached.
  EXPECT_EQ(t.log, (std::vector<std::string>{"edit press 97"}));
}

TEST(FormsKeys, AFormWithoutAFocusedControlGetsItsKeysItself) {
  // This form holds only a panel and an image, neither of which takes the focus.
  ButtonForm t;
  std::vector<std::string> log;
  t.form.OnKeyDown = [&](int& key, plat::ShiftState, bool repeat) {
    log.push_back("down " + std::to_string(key) + (repeat ? " repeat" : ""));
  };
  t.form.OnKeyPress = [&](uint32_t& ch) { log.push_back("press " + std::to_string(ch)); };
  t.Post(KeyDown(plat::vk::Return));
  t.Post(Char(13));
  plat::InputEvent repeat = KeyDown('X');
  // The flag travels with the event and reaches the handler as its third argument, giving "down 88
  // repeat".
  repeat.Repeat = true;
  t.Post(repeat);
  t.Post(Char('x'));
  t.Drain();
  EXPECT_EQ(log, (std::vector<std::string>{"down 13", "press 13", "down 88 repeat", "press 120"}));
}

TEST(FormsKeys, TabMovesTheFocusInCreationOrder) {
  Headless h;
  plat::Form form(h.app);
  form.SetClientSize(200, 100);
  plat::Button first(&form), second(&form);
  // Placed between two focusable controls to show that Tab passes over an image in both
  // directions.
  plat::Image picture(&form);
  plat::Edit third(&form);
  form.Show();
  EXPECT_EQ(form.ActiveControl(), &first);
  h.Post(KeyDown(plat::vk::Tab));
  h.Drain();
  EXPECT_EQ(form.ActiveControl(), &second);
  h.Post(KeyDown(plat::vk::Tab));
  h.Drain();
  EXPECT_EQ(form.ActiveControl(), &third);
  h.Post(KeyDown(plat::vk::Tab, kShift));
  h.Drain();
  EXPECT_EQ(form.ActiveControl(), &second);
}

TEST(FormsKeys, AButtonClicksOnEnterSpaceOrItsAcceleratorButNotWhenAnEditHasTheLetters) {
  Headless h;
  plat::Form form(h.app);
  form.SetClientSize(200, 100);
  plat::Button ok(&form), retry(&form);
  plat::Edit edit(&form);
  ok.Caption = "OK";
  // The ampersand marks R as the accelerator.
  retry.Caption = "再試行(&R)";
  std::vector<std::string> log;
  ok.OnClick = [&](plat::Control&) { log.push_back("ok"); };
  retry.OnClick = [&](plat::Control&) { log.push_back("retry"); };
  form.Show();
  h.Post(KeyDown(plat::vk::Return));
  h.Post(Char(13));
  h.Post(KeyDown(plat::vk::Space));
  h.Post(Char(' '));
  h.Post(Char('r'));
  h.Post(KeyDown('R', kAlt));
  h.Drain();
  // Each key-down and its character count as one click together: Enter gives the first "ok" and
  // Space the second. The plain 'r' and Alt+R give one "retry" each.
  EXPECT_EQ(log, (std::vector<std::string>{"ok", "ok", "retry", "retry"}));
  EXPECT_EQ(form.ActiveControl(), &retry);

  log.clear();
  // With the edit focused the same letter is typed as text and no longer works as an accelerator.
  form.SetActiveControl(&edit);
  h.Post(Char('r'));
  h.Drain();
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(edit.Text(), "r");
}

TEST(FormsKeys, AControlFreedWhileFocusedOrCapturedIsForgotten) {
  ButtonForm t;
  // Held by pointer so that the test can destroy the control while its form lives on.
  auto edit = std::make_unique<plat::Edit>(&t.form);
  edit->SetBounds(0, 0, 50, 20);
  t.form.SetActiveControl(edit.get());
  t.Post(Down(10, 10));
  // The press must be delivered before the control goes, or nothing would be captured yet.
  t.Drain();
  edit.reset();
  EXPECT_EQ(t.form.ActiveControl(), nullptr);
  // The release would go to the captured control and the character to the focused one, so these
  // two events exercise both pointers the form might have kept.
  t.Post(Up(10, 10));
  t.Post(Char('a'));
  t.Drain();
  SUCCEED();  // no use of the freed control (the sanitizers would stop here)
}

}  // namespace
