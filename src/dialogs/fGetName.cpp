// The name-entry dialog: "you have entered the top ten", the prompt, an
// edit box of eight Shift-JIS bytes and the record button.
#include "dialogs/fGetName.h"

#include "dialogs/AtlasRegions.h"
#include "platform/ColorMask.h"

namespace {

constexpr plat::Rect kMsgBounds{20, 20, 20 + 217, 20 + 25};
constexpr plat::Rect kNameBounds{59, 83, 59 + 137, 83 + 35};
constexpr int kPromptX = 22, kPromptY = 50;
constexpr int kCaptionX = 26, kCaptionY = 7;
constexpr int kNameFontHeight = 27;

}  // namespace

TFrm_YourName::TFrm_YourName(plat::Application& app, TDialogContext context)
    : TFrm_MessageBox(app, std::move(context), kClientWidth, kClientHeight),
      Img_Msg(this),
      Txt_YourName(this) {
  // Typed keys go to the edit box, not to the form.
  KeyPreview = false;
  Img_Msg.SetBounds(kMsgBounds.Left, kMsgBounds.Top, kMsgBounds.Width(), kMsgBounds.Height());
  Img_Msg.Stretch = true;
  Img_Msg.Transparent = true;
  Img_Msg.SetPicture(DrawLettering("十傑入りしました。", kMsgBounds.Width(), kMsgBounds.Height(),
                                   kDialogBlue, LetteringWeight::Heavy));

  Txt_YourName.SetBounds(kNameBounds.Left, kNameBounds.Top, kNameBounds.Width(),
                         kNameBounds.Height());
  Txt_YourName.MaxLength = kNameMaxBytes;
  Txt_YourName.Font = plat::FontSpec{kNameFontHeight, true, plat::kBlack};
  Txt_YourName.OnKeyPress = [this](plat::Control& sender, uint32_t& key) {
    Txt_YourNameKeyPress(sender, key);
  };
}

void TFrm_YourName::PaintMessage() {
  if (!Context.Atlas) return;
  const plat::Bitmap& art = *Context.Atlas;
  const plat::Rect prompt = atlas::kNamePrompt;  // あなたの名前は？
  plat::ColorMaskBlt(Img_Back.Picture(), kPromptX, kPromptY, prompt.Width(), prompt.Height(), art,
                     prompt.Left, prompt.Top, kDialogBlue, GetPalette());
  const plat::Rect record = atlas::kRecordLabel;  // 登録
  PutButtonCaption(art, record.Left, record.Top, record.Width(), record.Height(), kCaptionX,
                   kCaptionY);
}

void TFrm_YourName::Txt_YourNameKeyPress(plat::Control&, uint32_t& key) {
  // Enter records the name; the button keeps its up face.
  if (key == '\r') Img_ButtonClick(Img_Button);
}
