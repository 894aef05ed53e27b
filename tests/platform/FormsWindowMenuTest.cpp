// The window menu: the desktop's usual commands, opened by keyboard or a
// right click where no control takes the pointer, chosen by accelerator,
// arrows and Enter, or the mouse.
#include <gtest/gtest.h>

#include <vector>

#include "FormsHarness.h"
#include "platform/ui/Control.h"
#include "platform/ui/Form.h"
#include "platform/ui/Image.h"

namespace {

using namespace forms_test;

// A window with one control that takes the mouse, recording what gets past the menu: the commands
// chosen and the keys that reached the form. The base class is built first, so app exists when
// main is constructed from it.
struct MenuWindow : Headless {
  plat::Form main{app};
  plat::Image button{&main};
  std::vector<int> commands;
  // Counts key downs and typed characters together, so 0 means that neither reached the form.
  int keys = 0;

  MenuWindow() {
    main.SetClientSize(632, 408);
    button.SetBounds(423, 319, 100, 82);
    // The handler does nothing, but having one makes the image take the pointer, so a right click
    // on it opens no menu.
    button.OnMouseDown = [](plat::Control&, plat::MouseButton, plat::ShiftState, int, int) {};
    main.OnSysCommand = [this](int command) { commands.push_back(command); };
    main.OnKeyDown = [this](int&, plat::ShiftState, bool) { ++keys; };
    main.OnKeyPress = [this](uint32_t&) { ++keys; };
    main.Show();
  }
  bool MenuOpen() const { return app.OpenMenuOwner() == &main; }
};

TEST(FormsWindowMenu, StartsWithTheDesktopsCommandsInJapanese) {
  MenuWindow t;
  const std::vector<plat::MenuItem>& items = t.main.SystemMenu();
  ASSERT_EQ(items.size(), 7u);
  const std::vector<std::pair<int, std::string>> expected = {
      {61728, "元のサイズに戻す(&R)"},   {61456, "移動(&M)"},
      {plat::SC_SIZE, "サイズ変更(&S)"}, {61472, "最小化(&N)"},
      {plat::SC_MAXIMIZE, "最大化(&X)"}, {0, ""},
      {plat::SC_CLOSE, "閉じる(&C)"}};
  for (size_t i = 0; i < items.size(); ++i) {
    EXPECT_EQ(items[i].Command, expected[i].first) << i;
    EXPECT_EQ(items[i].Text, expected[i].second) << i;
  }
  EXPECT_FALSE(items[0].Enabled);
  EXPECT_FALSE(items[1].Enabled);
  EXPECT_TRUE(items[3].Enabled);
  EXPECT_TRUE(items[5].Separator);
  EXPECT_EQ(items[6].Shortcut, "Alt+F4");
}

TEST(FormsWindowMenu, ShiftF10ThenAnAcceleratorRunsTheCommand) {
  MenuWindow t;
  // As the main window does: the game's commands before Close.
  auto& items = t.main.SystemMenu();
  plat::MenuItem balloons;
  balloons.Command = 2;
  balloons.Text = "セリフの表示(&S)";
  // The new item goes just before the last one, Close.
  items.insert(items.end() - 1, balloons);
  // The size command also has S as its accelerator. With it gone, S can only mean the new item.
  std::erase_if(items, [](const plat::MenuItem& i) { return i.Command == plat::SC_SIZE; });
  t.main.RedrawMenu();

  t.Post(KeyDown(plat::vk::F10, kShift));
  t.Drain();
  ASSERT_TRUE(t.MenuOpen());
  t.Post(KeyDown('S'));
  // A real key press sends both events. The key down already chooses the item and closes the menu,
  // yet the character that follows must not reach the form either.
  t.Post(Char('s'));
  t.Drain();
  EXPECT_EQ(t.commands, (std::vector<int>{2}));
  EXPECT_FALSE(t.MenuOpen());
  EXPECT_EQ(t.keys, 0) << "the menu's keys reached the window";
}

TEST(FormsWindowMenu, CloseRunsTheCommandThenClosesTheForm) {
  MenuWindow t;
  t.Post(KeyDown(plat::vk::Space, kAlt));
  t.Post(KeyDown('C'));
  t.Drain();
  EXPECT_EQ(t.commands, (std::vector<int>{plat::SC_CLOSE}));
  EXPECT_FALSE(t.main.Showing());
  // Closing the main form also ends the message loop.
  EXPECT_TRUE(t.app.Loop().QuitRequested());
}

TEST(FormsWindowMenu, DisabledItemsCannotBeChosenAndEscapeClosesWithoutACommand) {
  MenuWindow t;
  t.Post(KeyDown(plat::vk::F10, kShift));
  t.Post(KeyDown('R'));  // 元のサイズに戻す: disabled
  t.Drain();
  EXPECT_TRUE(t.MenuOpen());
  t.Post(KeyDown(plat::vk::Escape));
  t.Drain();
  EXPECT_FALSE(t.MenuOpen());
  // Neither the disabled item nor Escape may report a command.
  EXPECT_TRUE(t.commands.empty());
  EXPECT_TRUE(t.main.Showing());
}

TEST(FormsWindowMenu, ArrowsSkipTheSeparatorAndEnterChooses) {
  MenuWindow t;
  t.Post(KeyDown(plat::vk::F10, kShift));  // the first item is highlighted
  t.Post(KeyDown(plat::vk::Up));           // wraps to Close
  t.Post(KeyDown(plat::vk::Up));           // over the separator to Maximize
  t.Post(KeyDown(plat::vk::Return));
  // The four keys are handled in order here, moving the highlight from item 0 to 6, then past the
  // separator at 5 to item 4.
  t.Drain();
  EXPECT_EQ(t.commands, (std::vector<int>{plat::SC_MAXIMIZE}));
  EXPECT_TRUE(t.main.Showing());
}

TEST(FormsWindowMenu, ARightClickOutsideControlsOpensItAtThePointer) {
  MenuWindow t;
  // The image covers columns 423 to 522 and rows 319 to 400, so this point is on it, while (40,
  // 30) below is bare form.
  t.Post(Down(450, 350, plat::MouseButton::Right));  // on the button: no menu
  t.Post(Up(450, 350, plat::MouseButton::Right));
  t.Drain();
  EXPECT_FALSE(t.MenuOpen());

  t.Post(Down(40, 30, plat::MouseButton::Right));
  t.Post(Up(40, 30, plat::MouseButton::Right));
  t.Drain();
  ASSERT_TRUE(t.MenuOpen());
  const std::vector<plat::Rect> rects = t.app.OpenMenuItemRects();
  ASSERT_EQ(rects.size(), 7u);
  // The first item may start up to 5 pixels from the pointer, which leaves room for the menu's
  // border.
  EXPECT_LE(rects[0].Left, 45);
  EXPECT_LE(rects[0].Top, 35);
  EXPECT_GE(rects[0].Top, 30);

  // A click on 最小化 chooses it.
  const plat::Rect minimize = rects[3];
  // Item rectangles are in the same coordinates as mouse events, so they can be used for clicking
  // directly.
  t.Post(Move(minimize.Left + 5, minimize.Top + 3));
  t.Post(Down(minimize.Left + 5, minimize.Top + 3));
  t.Post(Up(minimize.Left + 5, minimize.Top + 3));
  t.Drain();
  EXPECT_EQ(t.commands, (std::vector<int>{plat::SC_MINIMIZE}));
  EXPECT_FALSE(t.MenuOpen());
}

TEST(FormsWindowMenu, APressOutsideTheMenuDismissesItAndGoesNoFurther) {
  MenuWindow t;
  int presses = 0;
  // Replaces the empty handler, so a press that got through the menu would be counted.
  t.button.OnMouseDown = [&](plat::Control&, plat::MouseButton, plat::ShiftState, int, int) {
    ++presses;
  };
  t.Post(KeyDown(plat::vk::F10, kShift));
  t.Post(Down(450, 350));
  t.Post(Up(450, 350));
  t.Drain();
  EXPECT_FALSE(t.MenuOpen());
  EXPECT_TRUE(t.commands.empty());
  EXPECT_EQ(presses, 0);
}

TEST(FormsWindowMenu, TheOpenMenuIsDrawnOverTheWindowWithItsCheckMark) {
  MenuWindow t;
  t.main.SystemMenu()[3].Checked = true;
  t.Post(KeyDown(plat::vk::F10, kShift));
  t.Drain();
  t.app.PresentAll();
  const plat::Bitmap* window = t.app.WindowPicture(t.main);
  ASSERT_NE(window, nullptr);
  const std::vector<plat::Rect> rects = t.app.OpenMenuItemRects();
  // The first item is highlighted; the checked one carries a mark in its
  // gutter.
  EXPECT_EQ(window->Pixel(rects[0].Right - 3, rects[0].Top + 2), 0x000080u);
  int ink = 0;
  for (int y = rects[3].Top; y < rects[3].Bottom; ++y) {
    // Only the leftmost 16 pixels of the item are searched for black, which keeps its text out of
    // the count.
    for (int x = rects[3].Left; x < rects[3].Left + 16; ++x) ink += window->Pixel(x, y) == 0;
  }
  EXPECT_GT(ink, 5);
  // The menu is drawn into the window's picture only; the form's own frame stays as it was.
  EXPECT_EQ(t.main.Frame().Pixel(rects[0].Right - 3, rects[0].Top + 2), t.main.BackColor);

  t.Post(KeyDown(plat::vk::Escape));
  t.Drain();
  t.app.PresentAll();
  // The pointer fetched earlier is read again: the same bitmap must now show the form without the
  // menu.
  EXPECT_EQ(window->Pixel(rects[0].Right - 3, rects[0].Top + 2), t.main.BackColor);
}

TEST(FormsWindowMenu, NoMenuWhileABoxIsOpen) {
  MenuWindow t;
  plat::Form box(t.app);
  box.SetClientSize(100, 50);
  // ShowModal() does not return until the box has a result, so the key is posted from a deadline
  // that runs inside it. The second deadline gives the key time to be handled, checks that no menu
  // opened, then closes the box.
  t.app.Loop().AddDeadline(1000, [&] {
    t.Post(KeyDown(plat::vk::F10, kShift));
    t.app.Loop().AddDeadline(2000, [&] {
      EXPECT_EQ(t.app.OpenMenuOwner(), nullptr);
      box.SetModalResult(plat::mrOk);
    });
  });
  box.ShowModal();
  EXPECT_TRUE(t.commands.empty());
}

}  // namespace
