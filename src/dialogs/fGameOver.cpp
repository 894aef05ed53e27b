// The game-over dialog: GAME OVER in red over the wood, and a close button.
#include "dialogs/fGameOver.h"

namespace {

// The top of 16 is provisional: PaintMessage moves the image at each showing, so only the left
// edge and the size last.
constexpr plat::Rect kMsgBounds{16, 16, 16 + 230, 16 + 29};
constexpr int kCloseWidth = 72, kCloseHeight = 25;
// Centres the caption on a 100x40 button face: (100 - 72) / 2 = 14 across and (40 - 25) / 2 = 7
// down.
constexpr int kCaptionX = 14, kCaptionY = 7;

}  // namespace

TFrm_GameOverMsg::TFrm_GameOverMsg(plat::Application& app, TDialogContext context)
    : TFrm_MessageBox(app, std::move(context), kClientWidth, kClientHeight),
      Img_Msg(this),
      Img_Close(this) {
  Img_Msg.SetBounds(kMsgBounds.Left, kMsgBounds.Top, kMsgBounds.Width(), kMsgBounds.Height());
  Img_Msg.Stretch = true;
  Img_Msg.Transparent = true;
  Img_Msg.SetPicture(DrawLettering("GAME OVER", kMsgBounds.Width(), kMsgBounds.Height(), kDialogRed,
                                   LetteringWeight::Heavy));

  Img_Close.SetBounds(0, 0, kCloseWidth, kCloseHeight);
  Img_Close.Hide();
  Img_Close.SetPicture(
      DrawLettering("閉じる", kCloseWidth, kCloseHeight, plat::kBlack, LetteringWeight::Light));
}

// FormShow calls this after recutting both button faces from the wood, so captions ANDed on at
// earlier showings do not pile up. At height 136 the sunken area runs from 8 to 80, which puts the
// message top at (72 - 29) / 2 + 8 = 29.
void TFrm_GameOverMsg::PaintMessage() {
  // Centred in the sunken message area.
  Img_Msg.SetTop((Height() - 64 - Img_Msg.Height()) / 2 + 8);
  const plat::Bitmap& caption = Img_Close.Picture();
  PutButtonCaption(caption, 0, 0, caption.Width(), caption.Height(), kCaptionX, kCaptionY);
}
