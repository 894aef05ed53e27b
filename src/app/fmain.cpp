// The main window: creation, the screen states and what the beat buttons,
// keys and window-menu commands do in each. Drawing is in fmainDraw.cpp,
// the palette in uPalette.cpp.
#include "app/fmain.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

#include "app/Atlas.h"
#include "app/Settings.h"
#include "app/fSplash.h"
#include "data/Globals.h"
#include "dialogs/AtlasRegions.h"
#include "dialogs/fGameOver.h"
#include "dialogs/fGetName.h"
#include "platform/ProgramFolder.h"
#include "platform/ui/Application.h"
#include "platform/ui/MessageBox.h"
#include "playback/uTimer.h"

// Makes a folder that file names can be appended to directly; an empty one stands for the
// program's own folder.
std::string TFormMain::WithTrailingSlash(std::string folder) {
  if (folder.empty()) folder = plat::ProgramFolder();
  if (folder.back() != '/') folder += '/';
  return folder;
}

namespace {

void PlaceImage(plat::Image& image, const plat::Rect& r) {
  image.SetBounds(r.Left, r.Top, r.Width(), r.Height());
}

void PlacePanel(plat::Panel& panel, int left, int top, int width, int height, bool visible = true) {
  panel.SetBounds(left, top, width, height);
  panel.BackColor = plat::kWhite;
  panel.Bevel = plat::BevelStyle::None;
  panel.SetVisible(visible);
}

}  // namespace

TFormMain::TFormMain(plat::Application& app, plat::SoundOut& sound, plat::Registry& registry,
                     const TFormFolders& folders, uint32_t randomSeed,
                     const std::function<void()>& beforeCreate)
    : plat::Form(app),
      Img_BackGround(this),
      Img_Info(this),
      Img_BestScores(this),
      Lbl_BS_Name1(this),
      Lbl_BS_Name2(this),
      Lbl_BS_Name3(this),
      Lbl_BS_Name4(this),
      Lbl_BS_Name5(this),
      Lbl_BS_Name6(this),
      Lbl_BS_Name7(this),
      Lbl_BS_Name8(this),
      Lbl_BS_Name9(this),
      Lbl_BS_Name10(this),
      Pnl_Left_Animation(this),
      Img_ViewLeft(&Pnl_Left_Animation),
      Pnl_Left_Button(this),
      Img_Left_Button(&Pnl_Left_Button),
      Pnl_Right_Button(this),
      Img_Right_Button(&Pnl_Right_Button),
      Pnl_Right_Animation(this),
      Img_ViewRight(&Pnl_Right_Animation),
      Pnl_LevelMsg(this),
      Img_LevelMsg(&Pnl_LevelMsg),
      GameTurnTimer(app.Loop()),
      NameLabels{&Lbl_BS_Name1, &Lbl_BS_Name2, &Lbl_BS_Name3, &Lbl_BS_Name4, &Lbl_BS_Name5,
                 &Lbl_BS_Name6, &Lbl_BS_Name7, &Lbl_BS_Name8, &Lbl_BS_Name9, &Lbl_BS_Name10},
      BestScoreList(TBestScores::Parts{
          .Folder =
              WithTrailingSlash(folders.BestScores.empty() ? folders.Program : folders.BestScores),
          .SeedFolder = folders.BestScoreSeed,
          .Atlas = &Img_BackGround.Picture(),
          .BoardImage = &Img_BestScores,
          .NameLabels = NameLabels,
          .ApplyPalette = [this](plat::Bitmap& b) { ApplyPalette(b); },
          .App = &app}),
      sound_(sound),
      registry_(registry),
      folder_(WithTrailingSlash(folders.Program)),
      playerPairs_(folders.PlayerPairs),
      randomSeed_(randomSeed) {
  // The window as designed; FormCreate then fits it to the background.
  Caption = kMainCaption;
  Border = plat::BorderStyle::Single;
  Font = plat::FontSpec{12, false, plat::kBlack};
  SetClientSize(kClientWidth, 416);

  PlaceImage(Img_BackGround, atlas::Region(0, 0, kClientWidth, kClientHeight));
  PlaceImage(Img_Info, atlas::kInfoPanel);
  PlaceImage(Img_BestScores, atlas::kBestScoreBoard);
  // Row k of the board gets label k, so the order of NameLabels is the order of the places.
  for (size_t k = 0; k < NameLabels.size(); ++k) {
    plat::Label& label = *NameLabels[k];
    const plat::Rect r = atlas::NameLabel(int(k));
    label.SetBounds(r.Left, r.Top, r.Width(), r.Height());
    label.Font = plat::FontSpec{27, true, plat::kBlack};
    label.Transparent = true;
  }
  PlacePanel(Pnl_Left_Animation, 8, 8, kViewSize, kViewSize);
  Img_ViewLeft.SetBounds(0, 0, kViewSize, kViewSize);
  PlacePanel(Pnl_Left_Button, 423, 319, 100, 82);
  // The image is 200 wide in a panel of 100, so only part of it shows. Img_ButtonMouseDown slides
  // it left to bring the other face into view, and Img_ButtonMouseUp slides it back.
  Img_Left_Button.SetBounds(0, 0, 200, 82);
  PlacePanel(Pnl_Right_Button, 525, 319, 100, 82);
  Img_Right_Button.SetBounds(0, 0, 200, 82);
  PlacePanel(Pnl_Right_Animation, 320, 8, kViewSize, kViewSize);
  Img_ViewRight.SetBounds(0, 0, kViewSize, kViewSize);
  PlacePanel(Pnl_LevelMsg, 212, 140, 209, 85, false);
  Img_LevelMsg.SetBounds(0, 0, 209, 85);
  GameTurnTimer.SetEnabled(false);

  for (plat::Image* button : {&Img_Left_Button, &Img_Right_Button}) {
    button->OnMouseDown = [this](plat::Control& s, plat::MouseButton b, plat::ShiftState sh, int x,
                                 int y) { Img_ButtonMouseDown(s, b, sh, x, y); };
    button->OnMouseUp = [this](plat::Control& s, plat::MouseButton b, plat::ShiftState sh, int x,
                               int y) { Img_ButtonMouseUp(s, b, sh, x, y); };
  }
  Img_Left_Button.OnClick = [this](plat::Control& s) { Img_Left_ButtonClick(s); };
  Img_Right_Button.OnClick = [this](plat::Control& s) { Img_Right_ButtonClick(s); };
  OnShow = [this] { FormShow(); };
  OnCloseQuery = [this](bool& canClose) { FormCloseQuery(canClose); };
  OnDestroy = [this] { FormDestroy(); };
  OnKeyDown = [this](int& key, plat::ShiftState shift, bool repeat) {
    FormKeyDown(key, shift, repeat);
  };
  OnKeyPress = [this](uint32_t& key) { FormKeyPress(key); };
  OnSysCommand = [this](int command) { FormSysCommand(command); };

  // The best-score list was given the address of this picture in the initialiser list, so the
  // atlas has to be loaded before FormCreate prepares the board.
  Img_BackGround.SetPicture(LoadBackgroundAtlas());

  // The optional hook runs when the controls and handlers are in place but MemberData does not
  // exist yet.
  if (beforeCreate) beforeCreate();
  FormCreate();
}

// OnDestroy may already have run the same clean-up; FormDestroy then returns at once.
TFormMain::~TFormMain() {
  FormDestroy();
}

void TFormMain::FormCreate() {
  // Read before the menu is built, because BuildSystemMenu takes the check mark from ShowBalloons.
  ShowBalloons = LoadShowBalloons(registry_);
  BuildSystemMenu();
  // Help context 1 is what F1 and the menu's help command open.
  isPaletteDevice_ = App().IsPaletteDevice();
  if (isPaletteDevice_) FillGamePalette();
  SetClientSize(kClientWidth, kClientHeight);
  ProgramFolder = folder_;

  MemberData =
      std::make_unique<TMemberData>(*this, sound_, ProgramFolder, randomSeed_, playerPairs_);
  // MemberData borrows the images, the timer and the window from the form. FormDestroy frees it
  // from the destructor's body at the latest, while these members still exist.
  MemberData->ViewImages = {&Img_ViewLeft, &Img_ViewRight};
  MemberData->GameTurnTimer = &GameTurnTimer;
  MemberData->Window = this;

  BestScoreList.PrepareBestScoreBoard();
  BestScoreList.LoadBestScores();
  // Paired with DoneTimerSlots in FormDestroy, which relies on MemberData to tell whether creation
  // got this far.
  InitTimerSlots(App().Loop());

  // One blank picture, resized for each image; every image gets a copy.
  plat::Bitmap blank(kViewSize, kViewSize);
  ApplyPalette(blank);
  Img_ViewLeft.SetPicture(blank);
  Img_ViewRight.SetPicture(blank);
  blank.SetSize(Img_Info.Width(), Img_Info.Height());
  Img_Info.SetPicture(blank);
  blank.SetSize(Img_BestScores.Width(), Img_BestScores.Height());
  Img_BestScores.SetPicture(blank);
  blank.SetSize(Img_LevelMsg.Width(), Img_LevelMsg.Height());
  Img_LevelMsg.SetPicture(std::move(blank));

  CentreOnScreen();
}

void TFormMain::BuildSystemMenu() {
  std::vector<plat::MenuItem>& menu = SystemMenu();
  std::erase_if(menu, [](const plat::MenuItem& m) {
    return m.Command == plat::SC_MAXIMIZE || m.Command == plat::SC_SIZE;
  });
  // Looked up only after the erase, which would have made an earlier iterator invalid. The new
  // items go in front of Close, or at the end when the menu has no Close item.
  auto close = std::find_if(menu.begin(), menu.end(),
                            [](const plat::MenuItem& m) { return m.Command == plat::SC_CLOSE; });
  std::vector<plat::MenuItem> added(4);
  added[0].Command = kCmdBalloons;
  added[0].Text = kMenuBalloons;
  added[0].Checked = ShowBalloons;
  added[1].Command = kCmdAbout;
  added[1].Text = kMenuAbout;
  added[2].Command = kCmdHelp;
  added[2].Text = kMenuHelp;
  added[3].Separator = true;
  menu.insert(close, added.begin(), added.end());
  RedrawMenu();
}

// Also the way back to the title from a selection whose files all fail, which is why state and
// score are set again on each pass. StartTitleDemo returns true on failure, and the loop then
// tries once more. It relies on a failed start taking files off MemberFiles: once the list is
// empty the player is warned and the window closes.
void TFormMain::FormShow() {
  for (;;) {
    if (MemberData->MemberFiles.empty()) {
      WarnNoMemberFileAndClose();
      return;
    }
    ScreenState = kStateTitle;
    FScore = 0;
    UpdateScreen();
    // The last action of a game may still sound from data the load frees.
    MemberData->StopAll();
    if (!MemberData->StartTitleDemo()) break;
  }
  App().CloseInputMethod();
}

void TFormMain::WarnNoMemberFileAndClose() {
  plat::MessageBox(App(), kMsgNoMemberFile, kWarningCaption, plat::MsgButtons::Ok,
                   plat::MsgIcon::Warning);
  Close();
}

// Closing is never refused. The balloon choice is stored here and not when the menu changes it.
// MemberData is tested because the handler is connected before FormCreate makes it.
void TFormMain::FormCloseQuery(bool& canClose) {
  if (MemberData) MemberData->StopAll();
  SaveShowBalloons(registry_, ShowBalloons);
  canClose = true;
}

void TFormMain::FormDestroy() {
  if (destroyed_) return;
  destroyed_ = true;
  // Noted before the reset empties the pointer, so that the timer slots are given back only if
  // they were set up, and after MemberData is gone.
  const bool created = MemberData != nullptr;
  MemberData.reset();
  if (created) DoneTimerSlots();
}

void TFormMain::TitleStart() {
  MemberData->StopAll();
  // With a single pair there is nothing to choose, so the selection screen is skipped and play
  // begins directly.
  if (MemberData->MemberFiles.size() > 1) {
    ScreenState = kStateSelection;
    UpdateScreen();
    MemberData->StartSelection();
  } else {
    EnterPlay();
  }
}

void TFormMain::TitleQuit() {
  Close();
}

void TFormMain::SelectNext() {
  MemberData->StopAll();
  // When every remaining file fails to load, this returns through FormShow,
  // which warns and closes the window.
  MemberData->NextMemberFile();
}

void TFormMain::SelectDecide() {
  MemberData->StopAll();
  EnterPlay();
}

// A failed start leaves the window in play with nothing running; the
// player can still close it.
void TFormMain::EnterPlay() {
  // Set before StartGame, because the mouse and key handlers pass beats on only while the state is
  // play.
  ScreenState = kStatePlay;
  UpdateScreen();
  MemberData->StartGame();
}

// Serves mouse clicks, FormKeyPress and the pad's Start button alike. In play it starts nothing:
// the beat was already given when the button or key went down.
void TFormMain::Img_Left_ButtonClick(plat::Control&) {
  App().CloseInputMethod();
  if (ScreenState == kStateTitle) {
    TitleStart();
  } else if (ScreenState == kStateSelection) {
    SelectNext();
  }
}

void TFormMain::Img_Right_ButtonClick(plat::Control&) {
  App().CloseInputMethod();
  if (ScreenState == kStateTitle) {
    TitleQuit();
  } else if (ScreenState == kStateSelection) {
    SelectDecide();
  }
}

// Any mouse button moves the face; in play the press is the answer.
void TFormMain::Img_ButtonMouseDown(plat::Control& sender, plat::MouseButton, plat::ShiftState, int,
                                    int) {
  sender.SetLeft(-atlas::kButtonFaceWidth);
  if (ScreenState != kStatePlay) return;
  // Told apart by address: a sender other than the left button counts as the right one.
  if (&sender == &Img_Left_Button) {
    MemberData->LeftBeat();
  } else {
    MemberData->RightBeat();
  }
}

void TFormMain::Img_ButtonMouseUp(plat::Control& sender, plat::MouseButton, plat::ShiftState, int,
                                  int) {
  sender.SetLeft(0);
}

// Characters arrive in play too, but the click handlers ignore that state, so one press of Z gives
// a single beat, the one from FormKeyDown. Both letter cases are listed because these are typed
// characters and not key codes.
void TFormMain::FormKeyPress(uint32_t& key) {
  switch (key) {
    case '\r':
    case 'X':
    case 'x':
      Img_Right_ButtonClick(Img_Right_Button);
      break;
    case ' ':
    case 'Z':
    case 'z':
      Img_Left_ButtonClick(Img_Left_Button);
      break;
    default:
      break;
  }
}

// Keys answer only in play, on the way down; repeats pass through and the
// game judges them.
void TFormMain::FormKeyDown(int& key, plat::ShiftState, bool repeat) {
  // Handled before the state is looked at, so help opens from the title, the selection and play
  // alike.
  if (key == plat::vk::F1) {
    App().ShowHelp(kCmdHelp);
    return;
  }
  // A pad player presses Start to go on: it starts from the title and
  // decides in the selection, and never ends the program.
  if (key == plat::vk::GamepadMenu && !repeat) {
    // Repeats are kept out by the test above; otherwise holding Start could run from the title
    // through the selection into play in one press.
    if (ScreenState == kStateTitle) {
      Img_Left_ButtonClick(Img_Left_Button);
    } else if (ScreenState == kStateSelection) {
      Img_Right_ButtonClick(Img_Right_Button);
    }
    return;
  }
  // Outside play the letters, Space and Return are left to FormKeyPress; answering them here as
  // well would act twice on one press.
  if (ScreenState != kStatePlay) return;
  switch (key) {
    case plat::vk::Return:
    case 'X':
      MemberData->RightBeat();
      break;
    case plat::vk::Space:
    case 'Z':
      MemberData->LeftBeat();
      break;
    default:
      break;
  }
}

void TFormMain::FormSysCommand(int command) {
  switch (command) {
    case kCmdHelp:
      App().ShowHelp(kCmdHelp);
      break;
    case kCmdBalloons:
      // Changes the flag and the check mark only; FormCloseQuery writes the choice to the store.
      ShowBalloons = !ShowBalloons;
      for (plat::MenuItem& item : SystemMenu()) {
        if (item.Command == kCmdBalloons) item.Checked = ShowBalloons;
      }
      RedrawMenu();
      break;
    case kCmdAbout:
      ShowAboutBox(App());
      break;
    default:
      break;
  }
}

void TFormMain::ShowDataMessage(const std::string& textUtf8) {
  plat::MessageBox(App(), textUtf8, App().Title(), plat::MsgButtons::Ok, plat::MsgIcon::None);
}

void TFormMain::SetBusyCursor(bool busy) {
  App().SetBusyCursor(busy);
}

// The context points into this form and its palette function captures the form, so a dialog that
// keeps it must not outlive the window. Both dialogs made with it are held in members of the form.
TDialogContext TFormMain::DialogContext() {
  return TDialogContext{
      .Atlas = &Img_BackGround.Picture(),
      .Palette = [this] { return GetPalette(); },
      .MainForm = this,
  };
}

// Made on first use and then kept, so later games get the same box again.
TFrm_YourName& TFormMain::NameDialog() {
  if (!nameDialog_) nameDialog_ = std::make_unique<TFrm_YourName>(App(), DialogContext());
  return *nameDialog_;
}

// Has to run before EnterBestScore, which asks this box whether it was answered.
void TFormMain::ShowGameOverMessage() {
  // The previous game's box is kept hidden until now; one at a time is enough.
  gameOverMsg_ = std::make_unique<TFrm_GameOverMsg>(App(), DialogContext());
  // Returns when the box is done with. The object stays in gameOverMsg_ after closing, because its
  // answer is still needed.
  gameOverMsg_->ShowModal();
  gameOverMsg_->Hide();
  gameOverMsg_->Close();
}

void TFormMain::EnterBestScore() {
  // The program's end cancelled the game-over box: the name box would only
  // open behind a window that is going, and no name would be seen in it.
  if (gameOverMsg_ && !gameOverMsg_->Answered()) return;
  // NameDialog is called only past the check above, so a program that is ending does not create
  // the name box for nothing.
  BestScoreList.EnterBestScore(FScore, NameDialog());
}
