// The main window: the two views, the beat buttons, the information panel,
// the best-score board, and the three screen states (title, opponent
// selection, play).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/uPalette.h"
#include "data/MemberData.h"
#include "dialogs/BestScores.h"
#include "dialogs/fMsgBase.h"
#include "game/GameWindow.h"
#include "platform/EventLoop.h"
#include "platform/ui/Form.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/Panel.h"

namespace plat {
class Registry;
class SoundOut;
}  // namespace plat
class TFrm_YourName;
class TFrm_GameOverMsg;

// Screen states.
constexpr int32_t kStateTitle = 0;
constexpr int32_t kStateSelection = 1;
constexpr int32_t kStatePlay = 2;

// Commands the window menu gains.
constexpr int kCmdHelp = 1;
constexpr int kCmdBalloons = 2;
constexpr int kCmdAbout = 3;

inline constexpr const char* kMainCaption = "ぺるもら";
inline constexpr const char* kMsgNoMemberFile = "使用可能なデータファイルが見つかりません。";
inline constexpr const char* kWarningCaption = "警告";
inline constexpr const char* kMenuBalloons = "セリフの表示(&S)";
inline constexpr const char* kMenuAbout = "バージョン情報(&A)";
inline constexpr const char* kMenuHelp = "遊び方(&H)";

constexpr int kClientWidth = 632;
constexpr int kClientHeight = 408;

// Where the window finds its files; an empty folder is the program's own.
struct TFormFolders {
  std::string Program;        // the member files
  std::string BestScores;     // the best-score file; empty: the Program folder
  std::string PlayerPairs;    // more member files, hiding the same names; empty: none
  std::string BestScoreSeed;  // read until the first save; empty: none
};

class TFormMain : public plat::Form, public TMemberDataHost, public TGameWindow {
 public:
  // beforeCreate runs once the window object exists and before FormCreate:
  // start-up shows its splash there.
  TFormMain(plat::Application& app, plat::SoundOut& sound, plat::Registry& registry,
            const TFormFolders& folders, uint32_t randomSeed,
            const std::function<void()>& beforeCreate = {});
  ~TFormMain() override;

  // Components, in creation order (later ones lie above earlier ones).
  plat::Image Img_BackGround;
  plat::Image Img_Info;
  plat::Image Img_BestScores;
  plat::Label Lbl_BS_Name1, Lbl_BS_Name2, Lbl_BS_Name3, Lbl_BS_Name4, Lbl_BS_Name5;
  plat::Label Lbl_BS_Name6, Lbl_BS_Name7, Lbl_BS_Name8, Lbl_BS_Name9, Lbl_BS_Name10;
  plat::Panel Pnl_Left_Animation;
  plat::Image Img_ViewLeft;
  plat::Panel Pnl_Left_Button;
  plat::Image Img_Left_Button;
  plat::Panel Pnl_Right_Button;
  plat::Image Img_Right_Button;
  plat::Panel Pnl_Right_Animation;
  plat::Image Img_ViewRight;
  plat::Panel Pnl_LevelMsg;
  plat::Image Img_LevelMsg;
  plat::WindowTimer GameTurnTimer;

  // Fields.
  int32_t ScreenState = kStateTitle;
  std::array<plat::Label*, 10> NameLabels{};
  TBestScores BestScoreList;  // holds BestScores, the 114-byte table
  std::unique_ptr<TMemberData> MemberData;

  // Handlers.
  void FormShow() override;
  void FormCloseQuery(bool& canClose);
  void FormDestroy();
  void FormKeyDown(int& key, plat::ShiftState shift, bool repeat);
  void FormKeyPress(uint32_t& key);
  void FormSysCommand(int command);
  void Img_Left_ButtonClick(plat::Control& sender);
  void Img_Right_ButtonClick(plat::Control& sender);
  void Img_ButtonMouseDown(plat::Control& sender, plat::MouseButton button, plat::ShiftState shift,
                           int x, int y);
  void Img_ButtonMouseUp(plat::Control& sender, plat::MouseButton button, plat::ShiftState shift,
                         int x, int y);

  // Screen-state changes.
  void TitleStart();
  void TitleQuit();
  void SelectNext();
  void SelectDecide();

  // Interface drawing.
  void UpdateScreen();
  void BuildButtonPictures();
  void DrawScore() override;
  void DrawLevelIcon() override;
  void ResetTempoGauge() override;
  void StepTempoGauge() override;
  // The background atlas every picture of the window is cut from.
  const plat::Bitmap& Atlas() const { return Img_BackGround.Picture(); }

  // The palette.
  bool IsPaletteDevice() const override { return isPaletteDevice_; }
  const TLogPalette& GamePalette() const { return gamePalette_; }
  void MergeMemberPalette(const TPaletteColors& colors, int32_t count) override;
  void ApplyPalette(plat::Bitmap& picture) override;
  plat::PalettePtr GetPalette() override;

  // The rest of what the member data needs of the window.
  void ShowDataMessage(const std::string& textUtf8) override;
  void SetBusyCursor(bool busy) override;

  // The rest of what the game needs of the window.
  int32_t& Score() override { return FScore; }
  void ShowLevelMessage(int32_t level) override;
  void HideLevelMessage() override;
  void ShowTitleMember(int member) override;
  void ShowGameOverMessage() override;
  void EnterBestScore() override;

  // What a skinned dialog needs of this window.
  TDialogContext DialogContext();
  // The name-entry dialog, made once and kept for the whole run.
  TFrm_YourName& NameDialog();

 private:
  void FormCreate();
  void BuildSystemMenu();
  void EnterPlay();
  void FillGamePalette();
  // Warns that no member file is left and closes the window.
  void WarnNoMemberFileAndClose();

  static std::string WithTrailingSlash(std::string folder);

  plat::SoundOut& sound_;
  plat::Registry& registry_;
  std::string folder_;
  std::string playerPairs_;
  uint32_t randomSeed_;
  int32_t FScore = 0;
  bool isPaletteDevice_ = false;
  TLogPalette gamePalette_;
  plat::PalettePtr paletteObject_;  // made from gamePalette_, dropped when it changes
  std::unique_ptr<TFrm_YourName> nameDialog_;
  std::unique_ptr<TFrm_GameOverMsg> gameOverMsg_;  // the last one, kept hidden
  bool destroyed_ = false;
};
