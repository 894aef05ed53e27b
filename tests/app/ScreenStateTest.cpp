// The three screen states and what the beat buttons, the keys and the mouse
// do in each; the title entry and its warning.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "AppRig.h"
#include "data/Globals.h"
#include "dialogs/fGetName.h"
#include "platform/ShiftJis.h"

namespace {

using apprig::Rig;
using Kind = plat::InputEvent::Kind;

constexpr int kLX = Rig::kLeftButtonX, kRX = Rig::kRightButtonX, kBY = Rig::kButtonY;

bool Closed(Rig& rig) {
  return !rig.form->Showing() && rig.app.Loop().QuitRequested();
}

void Click(Rig& rig, int x, int y) {
  rig.Mouse(Kind::MouseDown, x, y);
  rig.Mouse(Kind::MouseUp, x, y);
}

// Plays into the beat phase of level 1, where presses are judged.
void RunToBeatPhase(Rig& rig) {
  ASSERT_TRUE(rig.RunUntil([&] { return rig.form->MemberData->SeqStep == 9; }, 60000));
}

TEST(TitleEntry, OpensOnTheTitleWithTheDemonstrationRunning) {
  Rig rig{2};
  TFormMain& form = rig.CreateAndShow();
  EXPECT_EQ(form.ScreenState, kStateTitle);
  EXPECT_EQ(form.Score(), 0);
  EXPECT_EQ(form.MemberData->MemberFiles.size(), 2u);
  EXPECT_TRUE(form.GameTurnTimer.Enabled());
  EXPECT_EQ(ProgramFolder, rig.folder.string() + "/");
  // The left member greets a second or so later.
  rig.RunFor(2500);
  EXPECT_FALSE(rig.sound.Calls().empty());
}

TEST(TitleEntry, NoMemberFileWarnsOnceThenClosesAndStoresTheSetting) {
  Rig rig{0};
  rig.AnswerBoxes();
  rig.CreateAndShow();
  EXPECT_EQ(rig.boxCaptions, std::vector<std::string>{kWarningCaption});
  EXPECT_TRUE(Closed(rig));
  EXPECT_EQ(rig.registry->ReadString("Software\\Lanternix\\PelmoraGame", "IsFukidashi"), "0");
}

TEST(TitleEntry, FilesThatAllFailLeaveTheListAndTheWarningFollows) {
  Rig rig{0};
  apprig::WriteBrokenMemberFile(rig.folder / "A.PMD");
  apprig::WriteBrokenMemberFile(rig.folder / "B.PMD");
  rig.AnswerBoxes();
  rig.CreateAndShow();
  EXPECT_TRUE(rig.form->MemberData->MemberFiles.empty());
  EXPECT_EQ(rig.boxCaptions.size(), 1u);
  EXPECT_TRUE(Closed(rig));
}

TEST(TitleEntry, OneGoodFileAmongBadOnesStartsTheDemonstration) {
  Rig rig{0};
  apprig::WriteBrokenMemberFile(rig.folder / "A.PMD");
  fixtures::WriteFile(rig.folder / "B.PMD", fixtures::MemberFileBytes(fixtures::ValidPair()));
  apprig::WriteBrokenMemberFile(rig.folder / "C.PMD");
  rig.AnswerBoxes();
  TFormMain& form = rig.CreateAndShow();
  EXPECT_TRUE(rig.boxCaptions.empty());
  EXPECT_TRUE(form.Showing());
  EXPECT_EQ(form.ScreenState, kStateTitle);
  EXPECT_TRUE(form.GameTurnTimer.Enabled());
}

TEST(TitleButtons, LeftWithTwoFilesOpensTheSelection) {
  Rig rig{2};
  TFormMain& form = rig.CreateAndShow();
  rig.RunFor(1500);
  Click(rig, kLX, kBY);
  EXPECT_EQ(form.ScreenState, kStateSelection);
  EXPECT_TRUE(form.Pnl_Right_Animation.Visible());
  EXPECT_EQ(form.Pnl_Right_Animation.Left(), 320);
  EXPECT_EQ(form.MemberData->MemberFileIndex, 0);  // the pair of the demonstration
  EXPECT_TRUE(form.GameTurnTimer.Enabled());
  EXPECT_EQ(form.GameTurnTimer.Interval(), 1000);
}

TEST(TitleButtons, LeftWithOneFileGoesStraightToPlay) {
  Rig rig{1};
  TFormMain& form = rig.CreateAndShow();
  Click(rig, kLX, kBY);
  EXPECT_EQ(form.ScreenState, kStatePlay);
  EXPECT_EQ(form.MemberData->Level, 1);
  // The game sequencer runs: first the level message.
  EXPECT_EQ(form.GameTurnTimer.Interval(), 60);
  rig.RunFor(100);
  EXPECT_TRUE(form.Pnl_LevelMsg.Visible());
}

TEST(TitleButtons, RightEndsTheProgram) {
  Rig rig{2};
  rig.CreateAndShow();
  Click(rig, kRX, kBY);
  EXPECT_TRUE(Closed(rig));
}

TEST(TitleKeys, CharactersActAsTheButtons) {
  struct Case {
    uint32_t Char;
    bool Closes;
  };
  const Case cases[] = {{'\r', true}, {'x', true},  {'X', true},
                        {' ', false}, {'z', false}, {'Z', false}};
  for (const Case& c : cases) {
    Rig rig{2, false, fixtures::TempFolder("keys")};
    TFormMain& form = rig.CreateAndShow();
    rig.KeyPress(c.Char);
    if (c.Closes) {
      EXPECT_TRUE(Closed(rig)) << c.Char;
    } else {
      EXPECT_EQ(form.ScreenState, kStateSelection) << c.Char;
    }
  }
}

TEST(TitleKeys, KeyDownAndOtherCharactersDoNothingOutsidePlay) {
  Rig rig{2};
  TFormMain& form = rig.CreateAndShow();
  for (int key : {plat::vk::Return, plat::vk::Space, int('X'), int('Z')}) rig.KeyDown(key);
  rig.KeyPress('a');
  rig.KeyPress('1');
  EXPECT_EQ(form.ScreenState, kStateTitle);
  EXPECT_TRUE(form.Showing());
}

// A pad player presses Start to go on: it must never be the title's 終わる.
TEST(TitleKeys, GamepadStartStartsFromTheTitleAndDecidesInTheSelection) {
  Rig rig{2};
  TFormMain& form = rig.CreateAndShow();
  rig.KeyDown(plat::vk::GamepadMenu);
  ASSERT_EQ(form.ScreenState, kStateSelection);
  EXPECT_TRUE(form.Showing());
  EXPECT_EQ(form.MemberData->MemberFileIndex, 0);
  rig.KeyDown(plat::vk::GamepadMenu);
  EXPECT_EQ(form.ScreenState, kStatePlay);
  EXPECT_EQ(form.MemberData->MemberFileIndex, 0);
  // In play it is no beat button.
  RunToBeatPhase(rig);
  rig.KeyDown(plat::vk::GamepadMenu);
  EXPECT_NE(form.MemberData->SeqStep, 100);
  EXPECT_EQ(form.ScreenState, kStatePlay);

  Rig single{1};
  TFormMain& alone = single.CreateAndShow();
  single.KeyDown(plat::vk::GamepadMenu);
  EXPECT_EQ(alone.ScreenState, kStatePlay);
}

TEST(ButtonFaces, MouseDownShowsThePressedFaceAndOnlyACompletedClickActs) {
  Rig rig{2};
  TFormMain& form = rig.CreateAndShow();
  rig.Mouse(Kind::MouseDown, kLX, kBY);
  EXPECT_EQ(form.Img_Left_Button.Left(), -100);
  EXPECT_EQ(form.ScreenState, kStateTitle);
  // Released away from the button: the face comes back, nothing happens.
  rig.Mouse(Kind::MouseMove, 100, 100);
  rig.Mouse(Kind::MouseUp, 100, 100);
  EXPECT_EQ(form.Img_Left_Button.Left(), 0);
  EXPECT_EQ(form.ScreenState, kStateTitle);

  // Any mouse button moves the face; only the left one clicks.
  rig.Mouse(Kind::MouseDown, kRX, kBY, plat::MouseButton::Right);
  EXPECT_EQ(form.Img_Right_Button.Left(), -100);
  rig.Mouse(Kind::MouseUp, kRX, kBY, plat::MouseButton::Right);
  EXPECT_EQ(form.Img_Right_Button.Left(), 0);
  EXPECT_TRUE(form.Showing());
}

TEST(Selection, LeftStepsToTheNextPairAndRightStartsTheGame) {
  Rig rig{3};
  TFormMain& form = rig.CreateAndShow();
  Click(rig, kLX, kBY);
  ASSERT_EQ(form.ScreenState, kStateSelection);
  Click(rig, kLX, kBY);
  EXPECT_EQ(form.ScreenState, kStateSelection);
  EXPECT_EQ(form.MemberData->MemberFileIndex, 1);
  rig.KeyPress(' ');
  EXPECT_EQ(form.MemberData->MemberFileIndex, 2);
  rig.KeyPress('z');
  EXPECT_EQ(form.MemberData->MemberFileIndex, 0);

  rig.KeyPress('x');
  EXPECT_EQ(form.ScreenState, kStatePlay);
  EXPECT_EQ(form.MemberData->MemberFileIndex, 0);
  EXPECT_EQ(form.Score(), 0);
  EXPECT_EQ(form.GameTurnTimer.Interval(), 60);
}

TEST(Selection, WhenEveryRemainingFileFailsTheWarningEndsTheProgram) {
  Rig rig{2};
  TFormMain& form = rig.CreateAndShow();
  rig.KeyPress(' ');
  ASSERT_EQ(form.ScreenState, kStateSelection);
  apprig::WriteBrokenMemberFile(rig.folder / "A.PMD");
  apprig::WriteBrokenMemberFile(rig.folder / "B.PMD");
  rig.AnswerBoxes();
  rig.KeyPress(' ');
  EXPECT_TRUE(form.MemberData->MemberFiles.empty());
  EXPECT_EQ(rig.boxCaptions, std::vector<std::string>{kWarningCaption});
  EXPECT_TRUE(Closed(rig));
}

TEST(Play, APressGoesToTheGameOnTheWayDownWithAnyMouseButton) {
  Rig rig{1};
  TFormMain& form = rig.CreateAndShow();
  rig.KeyPress(' ');
  ASSERT_EQ(form.ScreenState, kStatePlay);
  RunToBeatPhase(rig);
  // The first bar of a level is a member's: any press there is a miss.
  rig.Mouse(Kind::MouseDown, kRX, kBY, plat::MouseButton::Right);
  EXPECT_EQ(form.Img_Right_Button.Left(), -100);
  EXPECT_EQ(form.MemberData->SeqStep, 100);
  EXPECT_EQ(form.MemberData->EndAction, 10);
  rig.Mouse(Kind::MouseUp, kRX, kBY, plat::MouseButton::Right);
  EXPECT_EQ(form.Img_Right_Button.Left(), 0);
  EXPECT_EQ(form.ScreenState, kStatePlay);
}

TEST(Play, KeysPressOnTheWayDownAndTheirCharactersDoNothing) {
  const int keys[] = {plat::vk::Return, int('X'), plat::vk::Space, int('Z')};
  for (int key : keys) {
    Rig rig{1, false, fixtures::TempFolder("playkeys")};
    TFormMain& form = rig.CreateAndShow();
    rig.KeyPress(' ');
    RunToBeatPhase(rig);
    // Characters never act in play, not even Enter or x, which end the
    // program on the title screen.
    for (uint32_t ch : {uint32_t('\r'), uint32_t('x'), uint32_t(' '), uint32_t('z')}) {
      rig.KeyPress(ch);
    }
    EXPECT_EQ(form.MemberData->SeqStep, 9) << key;
    EXPECT_TRUE(form.Showing());
    rig.KeyDown(key);
    EXPECT_EQ(form.MemberData->SeqStep, 100) << key;
    // Keys move no button face.
    EXPECT_EQ(form.Img_Left_Button.Left(), 0);
    EXPECT_EQ(form.Img_Right_Button.Left(), 0);
  }
}

TEST(Play, HeldKeyRepeatsReachTheGame) {
  Rig rig{1};
  TFormMain& form = rig.CreateAndShow();
  rig.KeyPress(' ');
  RunToBeatPhase(rig);
  rig.KeyDown('Z', /*repeat=*/true);
  EXPECT_EQ(form.MemberData->SeqStep, 100);
}

TEST(Play, ClicksInPlayDoNothing) {
  Rig rig{1};
  TFormMain& form = rig.CreateAndShow();
  rig.KeyPress(' ');
  ASSERT_EQ(form.ScreenState, kStatePlay);
  // Before the beat phase a press is ignored by the game, and its click is
  // ignored by the window.
  Click(rig, kRX, kBY);
  Click(rig, kLX, kBY);
  EXPECT_EQ(form.ScreenState, kStatePlay);
  EXPECT_TRUE(form.Showing());
  EXPECT_NE(form.MemberData->SeqStep, 100);
}

// A whole lost game through the real window and dialogs: the final score
// stays on the panel through the game-over steps, enters the best scores
// through the name dialog, and the title returns. The best-score file lies
// beside the pairs, or in a folder of its own when the window is given one.
TEST(Play, ALostGameEntersItsScoreAndReturnsToTheTitle) {
  for (const bool ownFolder : {false, true}) {
    SCOPED_TRACE(ownFolder ? "best scores in their own folder" : "best scores beside the pairs");
    Rig rig{1};
    if (ownFolder) rig.bestScoreFolder = fixtures::TempFolder("scores");
    TFormMain& form = rig.CreateAndShow();
    const plat::Bitmap titlePanel = form.Img_Info.Picture();
    rig.KeyPress(' ');
    RunToBeatPhase(rig);
    form.Score() = 40000;
    form.DrawScore();
    const plat::Bitmap finalPanel = form.Img_Info.Picture();
    form.NameDialog().Txt_YourName.SetText("ぺる");
    rig.AnswerBoxes();
    rig.KeyDown('Z');  // out of turn: the game is lost
    ASSERT_EQ(form.MemberData->SeqStep, 100);

    ASSERT_TRUE(rig.RunUntil([&] { return form.MemberData->SeqStep >= 103; }, 60000));
    EXPECT_EQ(form.ScreenState, kStatePlay);
    EXPECT_EQ(form.Score(), 40000);
    EXPECT_TRUE(form.Img_Info.Picture() == finalPanel);
    EXPECT_EQ(rig.boxCaptions.size(), 2u);  // game over, then the name

    ASSERT_TRUE(rig.RunUntil([&] { return form.ScreenState == kStateTitle; }, 60000));
    EXPECT_EQ(form.Score(), 0);
    EXPECT_TRUE(form.Img_Info.Picture() == titlePanel);
    EXPECT_FALSE(form.Pnl_Right_Animation.Visible());
    EXPECT_TRUE(form.GameTurnTimer.Enabled());

    std::ifstream in((ownFolder ? rig.bestScoreFolder : rig.folder) / "PELMORA.BTS",
                     std::ios::binary);
    ASSERT_TRUE(in);
    const std::vector<uint8_t> file{std::istreambuf_iterator<char>(in), {}};
    ASSERT_EQ(file.size(), 114u);
    TBestScoreTable table;
    table.ReadBytes(file);
    EXPECT_EQ(table.Entries[0].ScoreDiv10, 4000);
    EXPECT_EQ(table.Entries[0].NameLength, 4);  // two Shift-JIS characters
    EXPECT_EQ(form.Lbl_BS_Name1.Caption(), "ぺる");
    if (ownFolder) {
      EXPECT_FALSE(std::filesystem::exists(rig.folder / "PELMORA.BTS"));
    }
  }
}

// The window destroyed or its connection gone (the desktop asks the program
// to end) while a box of the game's end is open: a score is saved only
// under a name the player saw in the name box.
TEST(Play, AnEndFromOutsideSavesTheScoreOnlyFromANameBoxThePlayerSaw) {
  const struct {
    const char* Label;
    bool AtNameBox;
  } cases[] = {{"with the game-over box open", false}, {"with the name box open", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Label);
    Rig rig{1};
    TFormMain& form = rig.CreateAndShow();
    rig.KeyPress(' ');
    RunToBeatPhase(rig);
    form.Score() = 40000;
    form.NameDialog().Txt_YourName.SetText("ぺる");  // the last player's name
    bool ended = false;
    std::vector<bool> nameBoxes;  // for each box, whether it was the name box
    rig.OnBoxes([&](plat::Form& box) {
      if (ended) return;
      nameBoxes.push_back(&box == &form.NameDialog());
      if (nameBoxes.back() != c.AtNameBox) {
        box.SetModalResult(plat::mrOk);
        return;
      }
      plat::InputEvent quit;
      quit.Type = Kind::QuitRequest;
      rig.app.Loop().Post(quit);
      ended = true;
    });
    rig.KeyDown('Z');  // out of turn: the game is lost
    ASSERT_TRUE(rig.RunUntil([&] { return Closed(rig); }, 60000));
    const std::filesystem::path file = rig.folder / "PELMORA.BTS";
    if (!c.AtNameBox) {
      EXPECT_EQ(nameBoxes, std::vector<bool>{false});
      EXPECT_FALSE(std::filesystem::exists(file)) << "a score was saved under a name nobody saw";
      continue;
    }
    EXPECT_EQ(nameBoxes, (std::vector<bool>{false, true}));
    std::ifstream in(file, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    TBestScoreTable table;
    table.ReadBytes(bytes);
    EXPECT_EQ(table.Entries[0].ScoreDiv10, 4000);
    EXPECT_EQ(plat::SjisToUtf8(table.Entries[0].NameBytes()), "ぺる") << "what the box held";
  }
}

TEST(Closing, ClosingStopsEverythingAndStoresTheSetting) {
  Rig rig{2};
  TFormMain& form = rig.CreateAndShow();
  rig.RunFor(1500);
  ShowBalloons = true;
  form.Close();
  EXPECT_TRUE(Closed(rig));
  EXPECT_FALSE(form.GameTurnTimer.Enabled());
  EXPECT_EQ(rig.registry->ReadString("Software\\Lanternix\\PelmoraGame", "IsFukidashi"), "1");
  const size_t calls = rig.sound.Calls().size();
  ASSERT_GT(calls, 0u);
  EXPECT_TRUE(rig.sound.Calls().back().IsStop);
}

}  // namespace
