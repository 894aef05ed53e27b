// The game sequencer: the opening of each level (level message, pause,
// introduction actions answered by the pair action, beat set-up) and the
// steps after a miss, up to the return to the title screen.
#include "data/MemberData.h"
#include "game/GameRules.h"
#include "game/GameWindow.h"
#include "platform/ColorMask.h"
#include "platform/EventLoop.h"
#include "platform/SoundOut.h"
#include "platform/ui/Image.h"
#include "platform/ui/Panel.h"
#include "playback/uTimer.h"

namespace {

// The level message picture and where it is cut from the atlas.
constexpr int kMsgWidth = 209, kMsgHeight = 85;
constexpr int kFrameX = 400, kFrameY = 54;
constexpr int kBoardX = 214, kBoardY = 324, kBoardWidth = 197, kBoardHeight = 73, kBoardAt = 6;
constexpr int kGlyphSize = 29, kGlyphRow = 274;
constexpr int kGradeGlyphX = 175, kPartGlyphX = 204;
constexpr plat::Color kRed = plat::Rgb(255, 0, 0);

}  // namespace

void TMemberData::GameTick() {
  GameTurnTimer->SetEnabled(false);
  // An action that is not played (no sound) must not leave the sequence
  // waiting for an end that never comes.
  auto resumeNow = [this] { GameTurnTimer->SetEnabled(true); };
  // An introduction action that is not played takes its pair step with it.
  auto introAction = [&](int action) {
    if (PlayAction(Turn, action)) {
      ++SeqStep;
      resumeNow();
    }
  };

  switch (SeqStep) {
    case 0:
      Window->DrawLevelIcon();
      ComposeLevelMessage();
      Window->LevelMsgPanel().Show();
      GameTurnTimer->SetInterval(game::kLevelMessageMs);
      resumeNow();
      break;
    case 1:
      Window->LevelMsgPanel().Hide();
      GameTurnTimer->SetInterval(game::kPauseMs);
      resumeNow();
      break;
    case 2:
      GameTurnTimer->SetInterval(game::kStepMs);
      introAction(game::kIntroFirst);
      break;
    case 3:
    case 5:
    case 7:
      if (PlayAction(Turn, game::kPairAction)) resumeNow();
      break;
    case 4:
      introAction(Level + 1);
      break;
    case 6:
      introAction(game::kIntroLast);
      break;
    case 8:
      ResumeOnActionEnd = false;
      SetSlotInterval(3, game::TickInterval(Level));
      Window->ResetTempoGauge();
      Answered = false;
      CallAction = game::kFirstCall;
      BarInPhrase = game::kFirstBarInPhrase;
      PhraseLength = game::kFirstPhraseLength;
      resumeNow();
      break;
    case game::kBeatStep:
      // From here slot 3 drives the game; the step stays put.
      SetSlotCallback(3, [this] { BeatTick(); });
      StartSlot(3);
      return;
    case game::kGameOverFirstStep:
      // Wait for every call, press sound and animation to end.
      resumeNow();
      if (IsSlotActive(0) || IsSlotActive(1) || IsSlotActive(2)) return;
      break;
    case 101:
      ResetView(0);
      ResetView(1);
      PlayRandomMember(EndAction);
      break;
    case 102:
      Sound().Play(SharedSounds[game::kGameOverSound].Bytes());
      Window->ShowGameOverMessage();
      Window->EnterBestScore();
      resumeNow();
      break;
    case 103:
      PlayRandomMember(game::kGameOverActionBase + Level);
      break;
    case 104:
      PlayRandomMember(game::kClosingAction);
      break;
    case 105:
      // The title demonstration takes the timer over and restarts the count
      // at 0; the increment below makes its first step the left greeting.
      ResumeOnActionEnd = false;
      Window->FormShow();
      break;
    default:
      break;
  }
  ++SeqStep;
}

void TMemberData::BeginGameOver() {
  StopSlot(3);  // the gauge keeps its lit cells
  GameTurnTimer->SetInterval(game::kStepMs);
  SeqStep = game::kGameOverFirstStep;
  ResumeOnActionEnd = true;
  GameTurnTimer->SetEnabled(true);
}

void TMemberData::PlayRandomMember(int action) {
  const int first = game::RandomBit(Random());
  if (PlayAction(first, action) && PlayAction(1 - first, action)) {
    GameTurnTimer->SetEnabled(true);
  }
}

void TMemberData::ComposeLevelMessage() {
  plat::Image& image = Window->LevelMsgImage();
  plat::Bitmap& pic = image.Picture();
  if (pic.Width() != kMsgWidth || pic.Height() != kMsgHeight) pic.SetSize(kMsgWidth, kMsgHeight);
  const plat::Bitmap& atlas = Window->Atlas();
  const plat::PalettePtr palette = Window->CurrentPalette();

  pic.Blt(0, 0, kMsgWidth, kMsgHeight, atlas, kFrameX, kFrameY);
  pic.Blt(kBoardAt, kBoardAt, kBoardWidth, kBoardHeight, atlas, kBoardX, kBoardY);
  auto glyph = [&](int x, int y, int atlasX) {
    plat::ColorMaskBlt(pic, x, y, kGlyphSize, kGlyphSize, atlas, atlasX, kGlyphRow, kRed, palette);
  };
  glyph(50, 28, 59 + kGlyphSize * Level);  // 初, 中 or 上
  glyph(90, 27, kGradeGlyphX);             // 級
  glyph(130, 27, kPartGlyphX);             // 編

  // A raised frame: light on the top and left, dark on the right and bottom.
  pic.SetPen(plat::kWhite);
  pic.MoveTo(0, kMsgHeight - 1);
  pic.LineTo(0, 0);
  pic.LineTo(kMsgWidth - 1, 0);
  pic.SetPen(plat::kBlack);
  pic.LineTo(kMsgWidth - 1, kMsgHeight - 1);
  pic.LineTo(0, kMsgHeight - 1);
  image.Invalidate();
}
