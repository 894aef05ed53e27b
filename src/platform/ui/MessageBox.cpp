// The desktop's message box as a form of our own: icon, wrapped text and
// a row of buttons, answered with the mouse, Enter, Escape or an
// accelerator.
#include "platform/ui/MessageBox.h"

#include <algorithm>
#include <memory>

#include "platform/Text.h"
#include "platform/ui/Button.h"
#include "platform/ui/Form.h"
#include "platform/ui/Label.h"
#include "platform/ui/Look.h"

namespace plat {

namespace {

// Builds a modal form sized to its content and returns the result of the button that closed it.
// The constructor does all the layout in one pass: it wraps and measures the text, places one
// label per line, then derives the button row and client size from those measures. Painting adds
// only the icon, in the space the layout kept for it. Keys reach the box through a handler that
// cancels on Escape and moves the focus on arrows.
constexpr int kMargin = 12;
constexpr int kIconSize = 32;
constexpr int kTextWidth = 360;
constexpr int kButtonWidth = 75, kButtonHeight = 23, kButtonGap = 6;

class MessageBoxForm : public Form {
 public:
  MessageBoxForm(Application& app, const std::string& text, const std::string& caption,
                 MsgButtons buttons, MsgIcon icon)
      : Form(app), icon_(icon) {
    Caption = caption;
    Border = BorderStyle::Dialog;
    KeyPreview = true;
    // Set before the text is wrapped, since every measurement below uses this font.
    Font = look::UiFont();
    BackColor = look::kFace;
    const std::vector<std::string> lines = look::Wrap(text, kTextWidth, Font);
    const int lineHeight = TextHeight(Font);
    int textWidth = 0;
    for (const std::string& line : lines) textWidth = std::max(textWidth, TextWidth(line, Font));
    const int textHeight = int(lines.size()) * lineHeight;
    const int textX = icon_ == MsgIcon::None ? kMargin + 4 : kMargin * 2 + kIconSize;
    const int top = icon_ == MsgIcon::None ? 0 : kIconSize;
    // A short text stands level with the middle of the icon.
    const int textY = kMargin + std::max(0, (top - textHeight) / 2);
    for (size_t i = 0; i < lines.size(); ++i) {
      auto label = std::make_unique<Label>(this);
      label->Font = Font;
      label->SetBounds(textX, textY + int(i) * lineHeight, textWidth, lineHeight);
      label->SetCaption(lines[i]);
      labels_.push_back(std::move(label));
    }
    const int buttonsTop = std::max(textY + textHeight, kMargin + top) + kMargin + 4;

    if (buttons == MsgButtons::Ok) {
      AddButton("OK", mrOk);
    } else {
      AddButton("ｷｬﾝｾﾙ", mrCancel);
      AddButton("再試行(&R)", mrRetry);
    }
    const int rowWidth = int(buttons_.size()) * (kButtonWidth + kButtonGap) - kButtonGap;
    // Two buttons make a row of 2 * 81 - 6 = 156, so the box is at least 180 wide; a lone button
    // falls back to the minimum of 160.
    const int width = std::max({textX + textWidth + kMargin + 4, rowWidth + 2 * kMargin, 160});
    int x = (width - rowWidth) / 2;
    for (auto& b : buttons_) {
      b->SetBounds(x, buttonsTop, kButtonWidth, kButtonHeight);
      x += kButtonWidth + kButtonGap;
    }
    // Both branches above add a button, so front() exists; with two buttons the default is the
    // cancelling one.
    buttons_.front()->Default = true;
    SetClientSize(width, buttonsTop + kButtonHeight + kMargin);
    OnKeyDown = [this](int& key, ShiftState, bool) { BoxKeyDown(key); };
  }

 protected:
  void PaintSelf(Bitmap& target, int ox, int oy, const Rect& clip) override {
    Form::PaintSelf(target, ox, oy, clip);
    if (icon_ == MsgIcon::Warning) look::WarningIcon(target, ox + kMargin, oy + kMargin, clip);
    if (icon_ == MsgIcon::Information) {
      look::InformationIcon(target, ox + kMargin, oy + kMargin, clip);
    }
  }

 private:
  void AddButton(const char* caption, int result) {
    auto b = std::make_unique<Button>(this);
    b->Caption = caption;
    b->ModalResult = result;
    buttons_.push_back(std::move(b));
  }

  // Named apart from the control's virtual KeyDown: the box takes its keys
  // through OnKeyDown.
  void BoxKeyDown(int& key) {
    // Escape gives mrCancel even when the box has only an OK button.
    if (key == vk::Escape) {
      SetModalResult(mrCancel);
      key = 0;
    } else if (key == vk::Left || key == vk::Right || key == vk::Up || key == vk::Down) {
      // Arrows walk the row of buttons, as in the desktop's boxes.
      auto it = std::find_if(buttons_.begin(), buttons_.end(),
                             [this](const auto& b) { return b.get() == ActiveControl(); });
      const int count = int(buttons_.size());
      int i = it == buttons_.end() ? 0 : int(it - buttons_.begin());
      // Going back adds count - 1 rather than -1, so the remainder never turns negative: from 0 of
      // 2, Left gives 1. With no button active, the walk starts from the first.
      i = (i + ((key == vk::Left || key == vk::Up) ? count - 1 : 1)) % count;
      SetActiveControl(buttons_[size_t(i)].get());
      key = 0;
    }
  }

  MsgIcon icon_;
  std::vector<std::unique_ptr<Label>> labels_;  // one per line of the text
  // Destroyed before the Form base, so the controls go while their form still exists.
  std::vector<std::unique_ptr<Button>> buttons_;
};

}  // namespace

int MessageBox(Application& app, const std::string& textUtf8, const std::string& captionUtf8,
               MsgButtons buttons, MsgIcon icon) {
  MessageBoxForm box(app, textUtf8, captionUtf8, buttons, icon);
  return box.ShowModal();
}

}  // namespace plat
