// The window menu: layout, painting, keys and pointer.
#include "platform/ui/WindowMenu.h"

#include <algorithm>

#include "platform/Text.h"
#include "platform/ui/Look.h"

namespace plat {

namespace {

// Relayout counts the edge on both sides of the menu, so each item's rectangle starts 3 pixels
// inside the bounds.
constexpr int kEdge = 3;     // raised edge and a pixel of face
constexpr int kGutter = 18;  // room for the check mark
constexpr int kSeparatorHeight = 8;

// Grows with the font, with 18 as the floor. Relayout uses it both for the total height and for
// each rectangle, so the two agree.
int ItemHeight() {
  return std::max(TextHeight(look::UiFont()) + 6, 18);
}

// Draws 3-pixel-high columns, three stepping down and four stepping up, in a 7 by 7 box whose
// corner is (x, y).
void CheckMark(Bitmap& t, int x, int y, Color ink, const Rect& clip) {
  for (int i = 0; i < 3; ++i) look::Fill(t, {x + i, y + 2 + i, x + i + 1, y + 5 + i}, ink, clip);
  for (int i = 0; i < 4; ++i)
    look::Fill(t, {x + 3 + i, y + 3 - i, x + 4 + i, y + 6 - i}, ink, clip);
}

}  // namespace

// Keeps the asked-for place unclamped, so that each Relayout fits the menu anew from it. Relayout
// must come before Step, which finds nothing to highlight while rects_ is empty.
WindowMenu::WindowMenu(Form& owner, DesktopWindow& window, int x, int y, bool byKeyboard)
    : owner_(owner), window_(window), x_(x), y_(y) {
  Relayout();
  if (byKeyboard) Step(1);
}

// Marks the menu's area for repainting, so the window must outlive the menu.
WindowMenu::~WindowMenu() {
  Dirty();
}

void WindowMenu::Dirty() {
  window_.Dirty = window_.Dirty.Union(bounds_);
}

void WindowMenu::Relayout() {
  // The old bounds are marked before they change and the new ones at the end; otherwise a menu
  // that shrinks would leave its old rim on the window.
  Dirty();
  const std::vector<MenuItem>& items = owner_.SystemMenu();
  const FontSpec font = look::UiFont();
  int width = 100;
  int height = 2 * kEdge;
  for (const MenuItem& item : items) {
    if (item.Separator) {
      height += kSeparatorHeight;
      continue;
    }
    // A text 60 wide needs 18 + 60 + 20 = 98; a shortcut 40 wide makes it 162, and the edges 168.
    int w = kGutter + look::AccelWidth(item.Text, font) + 20;
    if (!item.Shortcut.empty()) w += 24 + TextWidth(item.Shortcut, font);
    width = std::max(width, w + 2 * kEdge);
    height += ItemHeight();
  }
  // Inside the window, which is all the desktop we draw on.
  const int left = std::max(std::min(x_, window_.Image.Width() - width), 0);
  const int top = std::max(std::min(y_, window_.Image.Height() - height), 0);
  bounds_ = {left, top, left + width, top + height};
  rects_.clear();
  int y = top + kEdge;
  for (const MenuItem& item : items) {
    const int h = item.Separator ? kSeparatorHeight : ItemHeight();
    rects_.push_back({left + kEdge, y, left + width - kEdge, y + h});
    y += h;
  }
  // After the list has shrunk, the highlight may lie past its end; -1 means none.
  if (hot_ >= int(rects_.size())) hot_ = -1;
  Dirty();
}

void WindowMenu::Paint(Bitmap& target, const Rect& clip) const {
  look::Fill(target, bounds_, look::kFace, clip);
  look::RaisedEdge(target, bounds_, clip);
  const std::vector<MenuItem>& items = owner_.SystemMenu();
  const FontSpec font = look::UiFont();
  const int textHeight = TextHeight(font);
  // The items are read from the owner now, the rectangles date from the last Relayout: both limits
  // hold, as the counts may differ.
  for (size_t i = 0; i < items.size() && i < rects_.size(); ++i) {
    const MenuItem& item = items[i];
    const Rect& r = rects_[i];
    if (item.Separator) {
      // Of the 8 rows, row 3 is dark and row 4 light, which looks like a groove.
      const int mid = r.Top + kSeparatorHeight / 2 - 1;
      look::Fill(target, {r.Left + 1, mid, r.Right - 1, mid + 1}, look::kShadow, clip);
      look::Fill(target, {r.Left + 1, mid + 1, r.Right - 1, mid + 2}, look::kHighlight, clip);
      continue;
    }
    const bool hot = int(i) == hot_;
    if (hot) look::Fill(target, r, look::kSelection, clip);
    const int y = r.Top + (r.Height() - textHeight) / 2;
    FontSpec ink = font;
    ink.Ink = !item.Enabled ? look::kGrayText : hot ? kWhite : kBlack;
    if (item.Checked) CheckMark(target, r.Left + 5, r.Top + r.Height() / 2 - 4, ink.Ink, clip);
    const int x = r.Left + kGutter;
    // A disabled item under the highlight is drawn in plain gray instead.
    if (!item.Enabled && !hot) {
      look::DisabledAccelText(target, x, y, item.Text, font, clip);
    } else {
      look::AccelText(target, x, y, item.Text, ink, clip);
    }
    if (!item.Shortcut.empty()) {
      const int sx = r.Right - 12 - TextWidth(item.Shortcut, font);
      if (!item.Enabled && !hot) {
        look::DisabledAccelText(target, sx, y, item.Shortcut, font, clip);
      } else {
        look::Text(target, sx, y, item.Shortcut, ink, clip);
      }
    }
  }
}

// Gives -1 for separators and the edge too, which SetHot takes as no highlight and Choose as no
// choice.
int WindowMenu::ItemAt(int x, int y) const {
  const std::vector<MenuItem>& items = owner_.SystemMenu();
  for (size_t i = 0; i < rects_.size() && i < items.size(); ++i) {
    if (rects_[i].Contains(x, y)) return items[i].Separator ? -1 : int(i);
  }
  return -1;
}

void WindowMenu::SetHot(int i) {
  // Pointer moves within one item cause no repaint.
  if (i == hot_) return;
  hot_ = i;
  Dirty();
}

void WindowMenu::Step(int direction) {
  const std::vector<MenuItem>& items = owner_.SystemMenu();
  const int count = int(std::min(items.size(), rects_.size()));
  int i = hot_;
  for (int tries = 0; tries < count; ++tries) {
    // With 5 items, up from 0 gives (0 - 1 + 5) % 5 = 4; with no highlight, down starts at 0 and
    // up at 4. Separators are skipped, disabled items are not, and the count of tries ends the
    // search when all are separators.
    i = i < 0 ? (direction > 0 ? 0 : count - 1) : (i + direction + count) % count;
    if (!items[size_t(i)].Separator) {
      SetHot(i);
      return;
    }
  }
}

WindowMenu::Outcome WindowMenu::Choose(int i) const {
  const std::vector<MenuItem>& items = owner_.SystemMenu();
  if (i < 0 || size_t(i) >= items.size() || items[size_t(i)].Separator ||
      !items[size_t(i)].Enabled) {
    // An empty outcome leaves the menu open.
    return {};
  }
  return {true, items[size_t(i)].Command, false};
}

WindowMenu::Outcome WindowMenu::HandleInput(const InputEvent& e, DesktopWindow* w) {
  using Kind = InputEvent::Kind;
  const bool here = w == &window_;
  switch (e.Type) {
    case Kind::MouseMove:
      if (here) SetHot(ItemAt(e.X, e.Y));
      return {};
    case Kind::MouseDown:
      // A press outside dismisses the menu and goes no further.
      if (!here || !bounds_.Contains(e.X, e.Y)) return {true, 0, false};
      pressedInside_ = true;
      SetHot(ItemAt(e.X, e.Y));
      return {};
    case Kind::MouseUp:
      // Unlike a press, a release outside leaves the menu open.
      if (!here || !bounds_.Contains(e.X, e.Y)) return {};
      return Choose(ItemAt(e.X, e.Y));
    case Kind::KeyDown:
      break;
    case Kind::CloseRequest:
    case Kind::QuitRequest:
      // The menu closes, but the request itself is still for the windows to answer.
      return {true, 0, true};
    default:
      return {};
  }
  switch (e.Key) {
    case vk::Up:
      Step(-1);
      return {};
    case vk::Down:
      Step(1);
      return {};
    case vk::Return:
      return Choose(hot_);
    case vk::Escape:
    case vk::Menu:
    case vk::F10:
      return {true, 0, false};
    default:
      break;
  }
  const uint32_t letter = uint32_t(e.Key);
  const std::vector<MenuItem>& items = owner_.SystemMenu();
  for (size_t i = 0; i < items.size(); ++i) {
    // Disabled items are passed over, so a later enabled one with the same letter can answer; the
    // first match wins.
    if (!items[i].Separator && items[i].Enabled && look::ParseAccel(items[i].Text).Key == letter) {
      return Choose(int(i));
    }
  }
  return {};
}

}  // namespace plat
