// The one-line edit box. Its text is Shift-JIS bytes, so the length limit
// counts what the game stores: a full-width character takes two bytes and is
// refused whole when only one is left.
#include "platform/ui/Edit.h"

#include <cstdlib>

#include "platform/ShiftJis.h"
#include "platform/Text.h"
#include "platform/Utf8.h"
#include "platform/ui/Look.h"

namespace plat {

namespace {
// CaretRectInForm and PaintSelf add this inset and OffsetAt takes it away, so the drawn text, the
// caret and a click agree on where the text starts.
constexpr int kPad = 3;  // the sunken edge and a pixel of air
}

std::string Edit::Text() const {
  return SjisToUtf8(sjis_);
}

// MaxLength is not applied here, nor is OnKeyPress asked; both act only on characters that come in
// through KeyPress.
void Edit::SetText(const std::string& utf8) {
  sjis_ = Utf8ToSjis(utf8);
  composition_.clear();
  caret_ = anchor_ = sjis_.size();
  scroll_ = 0;
  Invalidate();
}

void Edit::SelectAll() {
  anchor_ = 0;
  caret_ = sjis_.size();
  Invalidate();
}

// The offset must be a character boundary, since the bytes before it are converted on their own.
// Neither scroll_ nor the composition is counted.
int Edit::XOf(size_t offset) const {
  return TextWidth(SjisToUtf8(std::string_view(sjis_).substr(0, offset)), Font);
}

size_t Edit::OffsetAt(int x) const {
  // From control coordinates to pixels from the text's start, the measure XOf uses.
  const int target = x - kPad + scroll_;
  size_t best = 0;
  int bestDistance = std::abs(target);
  for (size_t i = 0; i < sjis_.size();) {
    i += SjisCharLength(sjis_, i);
    const int distance = std::abs(XOf(i) - target);
    // A tie keeps the earlier boundary. With characters 8 pixels wide and no scroll, x = 7 gives
    // target 4, as far from 0 as from 8, and the result is 0; x = 8 gives offset 1.
    if (distance < bestDistance) {
      best = i;
      bestDistance = distance;
    }
  }
  return best;
}

void Edit::MoveCaret(size_t to, bool extend) {
  caret_ = to;
  if (!extend) anchor_ = to;
  // Keep the caret in sight when the text is wider than the box.
  const int caretX = XOf(caret_) + TextWidth(composition_, Font);
  // The last pixel is left for the caret itself. A box 100 wide has room 93: a caret at 120
  // scrolls to 27, and moving it back to 20 scrolls to 20.
  const int room = std::max(Width() - 2 * kPad - 1, 1);
  if (caretX - scroll_ > room) scroll_ = caretX - room;
  if (caretX < scroll_) scroll_ = caretX;
  Invalidate();
}

void Edit::DeleteSelection() {
  // Taken before the erase; MoveCaret then brings both caret and anchor to it, so neither points
  // past the shortened text.
  const size_t from = SelStart();
  sjis_.erase(from, SelLength());
  MoveCaret(from, false);
}

bool Edit::Insert(const std::string& utf8) {
  const std::string bytes = Utf8ToSjis(utf8);
  // The selection is going to be replaced, so its bytes don't count. With a limit of 8 and 7 bytes
  // held, a two-byte character is refused, but fits if 2 bytes are selected. The test comes before
  // the deletion, so a refusal leaves text and selection alone.
  const size_t kept = sjis_.size() - SelLength();
  if (MaxLength > 0 && kept + bytes.size() > size_t(MaxLength)) return false;
  if (SelLength() > 0) DeleteSelection();
  sjis_.insert(caret_, bytes);
  MoveCaret(caret_ + bytes.size(), false);
  return true;
}

void Edit::KeyPress(uint32_t& ch) {
  if (OnKeyPress) OnKeyPress(*this, ch);
  if (ch == 0) return;
  if (ch == 8) {
    if (SelLength() > 0) {
      DeleteSelection();
    } else if (caret_ > 0) {
      const size_t from = SjisPrevious(sjis_, caret_);
      sjis_.erase(from, caret_ - from);
      MoveCaret(from, false);
    }
    // Zero tells the caller the key was used, even when there was nothing to delete.
    ch = 0;
    return;
  }
  // Enter, Escape, Tab and other control characters are not text.
  if (ch < 32 || ch == 127) return;
  // A character refused by the limit still counts as used.
  Insert(EncodeUtf8(ch));
  ch = 0;
}

void Edit::TextInput(const std::string& utf8) {
  // Committed input-method text goes in character by character, each one
  // seen by OnKeyPress and held to the limit on its own.
  composition_.clear();
  Invalidate();
  for (size_t i = 0; i < utf8.size();) {
    uint32_t ch = NextCodepoint(utf8, i);
    KeyPress(ch);
  }
}

void Edit::TextEditing(const std::string& utf8) {
  if (utf8 == composition_) return;
  composition_ = utf8;
  // The caret stays and the anchor is kept; the call is for the scrolling, which takes in the
  // composition's new width.
  MoveCaret(caret_, true);
}

// A key handled here is set to 0. Others return early with key unchanged, so Form::HandleKeyDown
// can still use Tab or an Alt accelerator.
void Edit::KeyDown(int& key, ShiftState shift, bool) {
  const size_t size = sjis_.size();
  switch (key) {
    case vk::Left:
      // Without Shift, an arrow first collapses a selection to its edge on that side instead of
      // stepping a character.
      if (SelLength() > 0 && !shift.Shift) {
        MoveCaret(SelStart(), false);
      } else if (caret_ > 0) {
        MoveCaret(SjisPrevious(sjis_, caret_), shift.Shift);
      }
      break;
    case vk::Right:
      if (SelLength() > 0 && !shift.Shift) {
        MoveCaret(SelStart() + SelLength(), false);
      } else if (caret_ < size) {
        MoveCaret(caret_ + SjisCharLength(sjis_, caret_), shift.Shift);
      }
      break;
    case vk::Home:
      MoveCaret(0, shift.Shift);
      break;
    case vk::End:
      MoveCaret(size, shift.Shift);
      break;
    case vk::Delete:
      if (SelLength() > 0) {
        DeleteSelection();
      } else if (caret_ < size) {
        sjis_.erase(caret_, SjisCharLength(sjis_, caret_));
        MoveCaret(caret_, false);
      }
      break;
    case 'A':
      if (!shift.Ctrl) return;
      SelectAll();
      break;
    default:
      return;
  }
  key = 0;
}

void Edit::MouseDown(MouseButton button, ShiftState shift, int x, int y) {
  if (button == MouseButton::Left) {
    // The form moves the focus before it passes the press on, so a click entering the box first
    // selects everything; this then drops that selection, unless Shift keeps the anchor.
    MoveCaret(OffsetAt(x), shift.Shift);
    selecting_ = true;
  }
  Control::MouseDown(button, shift, x, y);
}

void Edit::MouseMove(int x, int) {
  if (selecting_) MoveCaret(OffsetAt(x), true);
}

void Edit::MouseUp(MouseButton button, ShiftState shift, int x, int y) {
  if (button == MouseButton::Left) selecting_ = false;
  Control::MouseUp(button, shift, x, y);
}

void Edit::FocusChanged(bool focused) {
  if (focused) {
    // Entering the box selects what it holds, so typing replaces it.
    SelectAll();
  } else {
    // Text still being composed is dropped, not inserted, when the focus leaves.
    composition_.clear();
    selecting_ = false;
  }
  Invalidate();
}

Rect Edit::CaretRectInForm() const {
  const Rect b = BoundsInForm();
  // The composition's width is left out, so the place stays at the composition's start while it
  // grows.
  const int x = b.Left + kPad - scroll_ + XOf(caret_);
  return {x, b.Top, x + 1, b.Bottom};
}

void Edit::PaintSelf(Bitmap& target, int ox, int oy, const Rect& clip) {
  const Rect r{ox, oy, ox + Width(), oy + Height()};
  look::Fill(target, r, Enabled() ? look::kHighlight : look::kFace, clip);
  look::SunkenEdge(target, r, clip);
  // Keeps text, selection and caret off the two-pixel sunken edge.
  const Rect inner = clip.Intersect({r.Left + 2, r.Top + 2, r.Right - 2, r.Bottom - 2});
  if (inner.Empty()) return;

  const std::string_view bytes(sjis_);
  const std::string before = SjisToUtf8(bytes.substr(0, caret_));
  const int lineHeight = TextHeight(Font);
  const int x0 = ox + kPad - scroll_;
  const int y = oy + (Height() - lineHeight) / 2;
  FontSpec font = Font;
  if (!Enabled()) font.Ink = look::kGrayText;

  int x = x0;
  look::Text(target, x, y, before, font, inner);
  x += TextWidth(before, font);
  if (!composition_.empty()) {
    // The composition stands where it will go in, underlined.
    look::Text(target, x, y, composition_, font, inner);
    const int width = TextWidth(composition_, font);
    look::Fill(target, {x, y + lineHeight - 1, x + width, y + lineHeight}, font.Ink, inner);
    x += width;
  }
  const int caretX = x;
  look::Text(target, x, y, SjisToUtf8(bytes.substr(caret_)), font, inner);

  if (!Focused()) return;
  // The selected part is drawn again over the plain text. XOf knows nothing of the composition,
  // which shifts the text after the caret, so no selection is shown while there is one.
  if (SelLength() > 0 && composition_.empty()) {
    const int from = x0 + XOf(SelStart());
    const int to = x0 + XOf(SelStart() + SelLength());
    look::Fill(target, {from, y, to, y + lineHeight}, look::kSelection, inner);
    FontSpec selected = font;
    selected.Ink = kWhite;
    look::Text(target, from, y, SjisToUtf8(bytes.substr(SelStart(), SelLength())), selected, inner);
  }
  look::Fill(target, {caretX, y, caretX + 1, y + lineHeight}, font.Ink, inner);
}

}  // namespace plat
