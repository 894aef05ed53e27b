#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/Bitmap.h"
#include "platform/Input.h"
#include "platform/ui/Control.h"

namespace plat {

// One-line edit box with input-method support: committed text is inserted,
// the composition is shown in place. The text is kept as Shift-JIS bytes so
// the byte limit is the game's own.
class Edit : public Control {
 public:
  using Control::Control;
  std::string Text() const;  // UTF-8
  void SetText(const std::string& utf8);
  const std::string& SjisText() const { return sjis_; }
  int MaxLength = 0;  // in Shift-JIS bytes; 0 means no limit
  FontSpec Font;
  // Before a character is inserted; set ch to 0 to swallow it.
  std::function<void(Control& sender, uint32_t& ch)> OnKeyPress;

  // The caret and the selection, as byte offsets into SjisText() on
  // character boundaries.
  size_t CaretPos() const { return caret_; }
  size_t SelStart() const { return std::min(anchor_, caret_); }
  size_t SelLength() const { return anchor_ > caret_ ? anchor_ - caret_ : caret_ - anchor_; }
  void SelectAll();
  const std::string& Composition() const { return composition_; }

  bool CanFocus() const override { return true; }
  bool WantsChars() const override { return true; }
  bool WantsTextInput() const override { return true; }
  void KeyDown(int& key, ShiftState shift, bool repeat) override;
  void KeyPress(uint32_t& ch) override;
  void TextInput(const std::string& utf8) override;
  void TextEditing(const std::string& utf8) override;
  void MouseDown(MouseButton button, ShiftState shift, int x, int y) override;
  void MouseMove(int x, int y) override;
  void MouseUp(MouseButton button, ShiftState shift, int x, int y) override;
  // Where the input method's window should appear, in form coordinates.
  Rect CaretRectInForm() const;

 protected:
  void PaintSelf(Bitmap& target, int ox, int oy, const Rect& clip) override;
  void FocusChanged(bool focused) override;

 private:
  bool Insert(const std::string& utf8);  // whole characters that fit
  void DeleteSelection();
  void MoveCaret(size_t to, bool extend);
  size_t OffsetAt(int x) const;  // the character boundary nearest to x
  int XOf(size_t offset) const;  // from the text's left edge
  std::string sjis_;
  std::string composition_;  // UTF-8
  size_t caret_ = 0, anchor_ = 0;
  int scroll_ = 0;  // pixels of text hidden on the left
  bool selecting_ = false;
};

}  // namespace plat
