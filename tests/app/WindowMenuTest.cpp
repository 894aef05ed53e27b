// The window menu's three added commands, help on F1, the about box and
// the splash.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>

#include "AppRig.h"
#include "app/fSplash.h"
#include "data/Globals.h"
#include "platform/ui/Application.h"
#include "platform/ui/Form.h"
#include "platform/ui/Help.h"

namespace {

using apprig::Rig;

// Drives the window menu, the help window, the about box and the splash without a real display, on
// a clock the tests control. Menu commands go straight to FormSysCommand, and their effect is read
// from SystemMenu, through FindItem, and from the global ShowBalloons. The about box holds its
// caller in a modal loop, so a deadline set beforehand inspects and closes it. The splash tests
// follow it from ShowSplash through deactivation to its release, which needs one more turn of the
// message loop.
const plat::MenuItem* FindItem(TFormMain& form, int command) {
  for (const plat::MenuItem& item : form.SystemMenu()) {
    if (item.Command == command && !item.Separator) return &item;
  }
  return nullptr;
}

TEST(WindowMenu, AddsItsThreeCommandsAndASeparatorJustBeforeClose) {
  Rig rig{0};
  TFormMain& form = rig.Create();
  const std::vector<plat::MenuItem>& menu = form.SystemMenu();
  EXPECT_EQ(FindItem(form, plat::SC_MAXIMIZE), nullptr);
  EXPECT_EQ(FindItem(form, plat::SC_SIZE), nullptr);
  // The places below are counted back from the end, and an unsigned n - 5 would wrap round on a
  // shorter menu.
  ASSERT_GE(menu.size(), 5u);
  const size_t n = menu.size();
  EXPECT_EQ(menu[n - 1].Command, plat::SC_CLOSE);
  EXPECT_TRUE(menu[n - 2].Separator);
  EXPECT_EQ(menu[n - 3].Command, kCmdHelp);
  EXPECT_EQ(menu[n - 3].Text, "遊び方(&H)");
  EXPECT_EQ(menu[n - 4].Command, kCmdAbout);
  EXPECT_EQ(menu[n - 4].Text, "バージョン情報(&A)");
  EXPECT_EQ(menu[n - 5].Command, kCmdBalloons);
  EXPECT_EQ(menu[n - 5].Text, "セリフの表示(&S)");
  EXPECT_FALSE(menu[n - 5].Checked);  // nothing stored: balloons off
}

TEST(WindowMenu, TheBalloonCheckMarkFollowsTheSettingAcrossRuns) {
  // Shared by both rigs, so that the second one starts with the store the first one left.
  const std::filesystem::path folder = fixtures::TempFolder("balloons");
  {
    Rig rig{0, false, folder};
    TFormMain& form = rig.Create();
    ASSERT_FALSE(ShowBalloons);
    form.FormSysCommand(kCmdBalloons);
    EXPECT_TRUE(ShowBalloons);
    EXPECT_TRUE(FindItem(form, kCmdBalloons)->Checked);
    form.FormSysCommand(kCmdBalloons);
    EXPECT_FALSE(ShowBalloons);
    EXPECT_FALSE(FindItem(form, kCmdBalloons)->Checked);
    // The third switch leaves the balloons on (off, on, off, on), so the value to be stored
    // differs from the default of a first run.
    form.FormSysCommand(kCmdBalloons);
    // Starts as false so that the permission to close has to come from FormCloseQuery.
    bool canClose = false;
    form.FormCloseQuery(canClose);
    EXPECT_TRUE(canClose);
  }
  // The global outlives the first rig. Without this reset it would still be true and the next run
  // would pass without reading the store.
  ShowBalloons = false;
  Rig next{0, false, folder};
  TFormMain& form = next.Create();
  EXPECT_TRUE(ShowBalloons);
  EXPECT_TRUE(FindItem(form, kCmdBalloons)->Checked);
}

TEST(WindowMenu, AboutBoxIsModalWhileTheTitleGoesOnBehindIt) {
  Rig rig{2};
  TFormMain& form = rig.CreateAndShow();
  const size_t soundsBefore = rig.sound.Calls().size();
  int shownResult = -1;
  bool sawBox = false;
  // Looks at the box a few seconds into its modal loop, then presses its
  // button.
  rig.app.Loop().AddDeadline(rig.clock.Now() + 5000 * apprig::kMs, [&] {
    // The cast gives null both when no box is open and when the open one is of another kind.
    auto* about = dynamic_cast<TFrm_Splash*>(rig.app.TopModal());
    if (about == nullptr) {
      ADD_FAILURE() << "no about box";
      // A wrong box is dismissed as well, or its modal loop would keep FormSysCommand from
      // returning and the test would hang.
      if (rig.app.TopModal()) rig.app.TopModal()->SetModalResult(plat::mrCancel);
      return;
    }
    sawBox = true;
    EXPECT_EQ(about->Caption, "バージョン情報");
    EXPECT_EQ(about->Border, plat::BorderStyle::Dialog);
    EXPECT_EQ(about->Width(), 273);
    // The splash is the same form at a height of 89; the about box is 35 taller and shows the
    // button.
    EXPECT_EQ(about->Height(), 124);
    EXPECT_TRUE(about->Btn_Close.Visible());
    EXPECT_EQ(about->Btn_Close.Caption, "閉じる(&C)");
    EXPECT_EQ(about->Label1.Caption(), "ぺるもら");
    EXPECT_EQ(about->Label3.Caption(), "Version 1.1");
    // Unlike the splash, the about box must stay when it loses activation and go only by its
    // result.
    EXPECT_FALSE(about->ReleaseOnDeactivate);
    EXPECT_GT(rig.sound.Calls().size(), soundsBefore);  // the members went on greeting
    about->Btn_Close.Click();
    // Noted here because the box is reached only through this callback's local pointer.
    shownResult = about->ModalResult();
  });
  // Returns only when the box has closed, so the deadline has to be set before this call.
  form.FormSysCommand(kCmdAbout);
  // Proves that the callback found the box; its expectations would otherwise be skipped without a
  // failure.
  EXPECT_TRUE(sawBox);
  EXPECT_EQ(shownResult, plat::mrOk);
  EXPECT_EQ(rig.app.TopModal(), nullptr);
  EXPECT_TRUE(form.Showing());
}

TEST(Help, MenuCommandAndF1OpenTheHelpFile) {
  Rig rig{2};
  std::filesystem::copy_file(
      std::filesystem::path(PELMORA_TEST_DATA_DIR) / ".." / "assets" / "Pelmora.hlp",
      rig.folder / "Pelmora.hlp");
  rig.app.SetHelpFile(rig.folder / "Pelmora.hlp");
  TFormMain& form = rig.CreateAndShow();
  rig.AnswerBoxes();  // a help file that cannot be read would warn
  rig.KeyDown(plat::vk::F1);
  ASSERT_NE(rig.app.HelpWindow(), nullptr);
  EXPECT_TRUE(rig.app.HelpWindow()->Showing());
  EXPECT_TRUE(rig.boxCaptions.empty());
  // Closed first, so that the window showing again is the work of the menu command and not left
  // over from F1.
  rig.app.HelpWindow()->Close();
  form.FormSysCommand(kCmdHelp);
  EXPECT_TRUE(rig.app.HelpWindow()->Showing());
  EXPECT_TRUE(rig.boxCaptions.empty());
}

TEST(Help, TheHelpTextOpensOnHowToPlayAndCoversTheGame) {
  std::ifstream in(std::filesystem::path(PELMORA_TEST_DATA_DIR) / ".." / "assets" / "Pelmora.hlp",
                   std::ios::binary);
  ASSERT_TRUE(in);
  const std::string text{std::istreambuf_iterator<char>(in), {}};
  const std::vector<plat::HelpTopic> topics = plat::ParseHelpText(text);
  ASSERT_FALSE(topics.empty());
  EXPECT_EQ(topics.front().Context, 1);
  EXPECT_EQ(topics.front().Title, "遊び方");
  std::set<int> contexts;
  for (const plat::HelpTopic& t : topics) {
    // A context number must lead to one topic only; insert reports false for a number already
    // seen.
    EXPECT_TRUE(contexts.insert(t.Context).second) << "context " << t.Context << " twice";
    EXPECT_FALSE(t.Paragraphs.empty()) << t.Title;
  }
  for (const char* word : {"掛け声", "得点", "上級編", "Enter", "スペース"}) {
    EXPECT_NE(text.find(word), std::string::npos) << word;
  }
}

TEST(Splash, ShowsBorderlessWithoutItsButtonAndGoesWhenDeactivated) {
  plat::VirtualClock clock;
  plat::Application app(clock, apprig::Headless());
  std::unique_ptr<TFrm_Splash> splash = ShowSplash(app);
  EXPECT_TRUE(splash->Showing());
  EXPECT_EQ(splash->Border, plat::BorderStyle::None);
  EXPECT_EQ(splash->Width(), 273);
  EXPECT_EQ(splash->Height(), 89);
  EXPECT_FALSE(splash->Btn_Close.Visible());
  EXPECT_TRUE(splash->ReleaseOnDeactivate);
  bool released = false;
  // The form does not free itself: this handler, run on release, destroys it by emptying the
  // pointer that owns it.
  splash->OnRelease = [&] {
    released = true;
    splash.reset();
  };
  // Hides the splash at once but only queues the release. The next two checks still use the object
  // or its flag, and RunOnce then carries the release out.
  splash->OnDeactivate();
  EXPECT_FALSE(splash->Showing());
  EXPECT_FALSE(released);  // freed after the current message, not inside it
  app.Loop().RunOnce();
  EXPECT_TRUE(released);
  EXPECT_EQ(splash, nullptr);
}

// Start-up as the program does it: the splash first, then the window; the
// splash goes once the window has become the active one.
TEST(Splash, GoesOnceTheMainWindowIsShown) {
  plat::VirtualClock clock;
  plat::Application app(clock, apprig::Headless());
  plat::RecordingSoundOut sound(clock);
  const std::filesystem::path folder = fixtures::TempFolder("startup");
  apprig::WriteMemberFiles(folder, 1);
  plat::Registry registry(folder / "registry.txt");
  // Declared before the window, since the start-up callback fills it and the release handler
  // empties it through references.
  std::unique_ptr<TFrm_Splash> splash;
  bool splashBeforeCreate = false;
  // The last argument is called from inside the constructor. It reads form.MemberData while the
  // window is still being built, so that member must already be initialised by then; null shows
  // that the creation work has not begun.
  TFormMain form(
      app, sound, registry,
      {.Program = folder.string(), .BestScores = {}, .PlayerPairs = {}, .BestScoreSeed = {}}, 1,
      [&] {
        splash = ShowSplash(app);
        splash->OnRelease = [&] { splash.reset(); };
        // Painted before the window's creation work begins.
        splashBeforeCreate = splash->Showing() && form.MemberData == nullptr;
      });
  EXPECT_TRUE(splashBeforeCreate);
  EXPECT_EQ(app.MainForm(), &form);
  ASSERT_NE(splash, nullptr);
  EXPECT_TRUE(splash->Showing());
  form.Show();
  // Showing the window takes activation from the splash, but the splash is freed only in this turn
  // of the loop.
  app.Loop().RunOnce();
  EXPECT_EQ(splash, nullptr);
  EXPECT_TRUE(form.Showing());
}

TEST(Splash, EmblemIsThirtyTwoSquareInSixteenColoursWithATransparentCorner) {
  const plat::Bitmap emblem = EmblemPicture();
  ASSERT_EQ(emblem.Width(), 32);
  ASSERT_EQ(emblem.Height(), 32);
  const std::set<plat::Color> desktop16 = {
      0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
      0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
  std::set<plat::Color> used(emblem.Pixels().begin(), emblem.Pixels().end());
  EXPECT_LE(used.size(), 16u);
  for (plat::Color c : used) EXPECT_TRUE(desktop16.count(c)) << std::hex << c;
  // The bottom left pixel gives the transparent colour. The top right corner must share it and the
  // centre must not, so the emblem has a see-through surround and a solid middle.
  const plat::Color key = emblem.Pixel(0, 31);
  EXPECT_EQ(emblem.Pixel(31, 0), key);
  EXPECT_NE(emblem.Pixel(16, 16), key);
  // A lower bound too, as a blank or nearly plain picture would meet the limit of sixteen.
  EXPECT_GE(used.size(), 4u);
}

}  // namespace
