// The help viewer: a window with the topic list on the left and the chosen
// topic's text, wrapped and scrollable, on the right.
#include <algorithm>
#include <memory>

#include "platform/Text.h"
#include "platform/ui/Application.h"
#include "platform/ui/Help.h"
#include "platform/ui/Look.h"

namespace plat {

namespace {

// kGap separates the controls from each other and from the window's edge: the list is 170 by 408
// pixels, the text 600 - 18 - 170 = 412 by 408.
constexpr int kClientWidth = 600, kClientHeight = 420;
constexpr int kListWidth = 170;
constexpr int kGap = 6;
constexpr int kBar = 16;  // the scroll bar's width and its arrows' height

const FontSpec kListFont{12, false, kBlack};
const FontSpec kTitleFont{18, true, kBlack};
const FontSpec kBodyFont{14, false, kBlack};

// Two pixels of padding above and below the text. Painting, clicks and scrolling share this
// height, so a click lands on the row it appears to hit.
int RowHeight() {
  return TextHeight(kListFont) + 4;
}

}  // namespace

// Holds the titles with one selected row and the first visible row. The two move separately: the
// wheel scrolls without selecting, while Select also scrolls its row into view. The selection is
// -1 only while there are no titles.
class HelpTopicList : public Control {
 public:
  using Control::Control;
  std::function<void(int)> OnSelect;

  // Selects the first row without calling OnSelect, so the caller has to show the first topic
  // itself, as Open does.
  void SetItems(std::vector<std::string> titles) {
    titles_ = std::move(titles);
    selected_ = titles_.empty() ? -1 : 0;
    top_ = 0;
    Invalidate();
  }
  int Selected() const { return selected_; }
  void Select(int i) {
    if (titles_.empty()) return;
    i = std::clamp(i, 0, int(titles_.size()) - 1);
    const int visible = std::max((Height() - 4) / RowHeight(), 1);
    // Scrolls only as far as needed: with 5 visible rows and top_ 0, row 7 gives clamp(0, 3, 7) =
    // 3, making it the last visible row.
    top_ = std::clamp(top_, i - visible + 1, i);
    // OnSelect reports changes only; selecting the current row again leaves the text and its
    // scroll position alone.
    if (i != selected_) {
      selected_ = i;
      if (OnSelect) OnSelect(i);
    }
    Invalidate();
  }

  bool CanFocus() const override { return true; }
  void KeyDown(int& key, ShiftState, bool) override {
    if (key == vk::Up) {
      Select(selected_ - 1);
    } else if (key == vk::Down) {
      Select(selected_ + 1);
    } else {
      return;
    }
    key = 0;
  }
  void MouseDown(MouseButton button, ShiftState shift, int x, int y) override {
    const int row = top_ + (y - 2) / RowHeight();
    // The check on y is needed because division truncates towards zero: y = 1 would otherwise
    // count as the first visible row.
    if (button == MouseButton::Left && y >= 2 && row < int(titles_.size())) Select(row);
    Control::MouseDown(button, shift, x, y);
  }
  bool MouseWheel(int notches) override {
    const int visible = std::max((Height() - 4) / RowHeight(), 1);
    top_ = std::clamp(top_ - notches, 0, std::max(int(titles_.size()) - visible, 0));
    Invalidate();
    return true;
  }

 protected:
  void PaintSelf(Bitmap& target, int ox, int oy, const Rect& clip) override {
    const Rect r{ox, oy, ox + Width(), oy + Height()};
    look::Fill(target, r, kWhite, clip);
    look::SunkenEdge(target, r, clip);
    const Rect inner = clip.Intersect({r.Left + 2, r.Top + 2, r.Right - 2, r.Bottom - 2});
    const int rowHeight = RowHeight();
    for (int i = top_; i < int(titles_.size()); ++i) {
      const Rect row{r.Left + 2, r.Top + 2 + (i - top_) * rowHeight, r.Right - 2,
                     r.Top + 2 + (i - top_ + 1) * rowHeight};
      if (row.Top >= r.Bottom) break;
      FontSpec font = kListFont;
      if (i == selected_) {
        look::Fill(target, row, Focused() ? look::kSelection : look::kShadow, inner);
        font.Ink = kWhite;
        if (Focused()) look::FocusRect(target, row, inner);
      }
      look::Text(target, row.Left + 4, row.Top + 2, titles_[size_t(i)], font, inner);
    }
  }
  void FocusChanged(bool) override { Invalidate(); }

 private:
  std::vector<std::string> titles_;
  int selected_ = -1;
  int top_ = 0;
};

// Lays the topic out once in SetTopic, giving each wrapped line a fixed Y in the content;
// scrolling then changes only scroll_, which painting subtracts.
class HelpTopicText : public Control {
 public:
  using Control::Control;

  void SetTopic(const HelpTopic& topic) {
    lines_.clear();
    // Wrapping uses the current width, so the bounds must be set first. At 412 pixels wide this
    // leaves 412 - 16 - 16 = 380.
    const int width = Width() - kBar - 2 * 8;
    int y = 6;
    const auto add = [&](const std::string& text, const FontSpec& font) {
      // Wrap returns one empty string for empty text, so a topic without a title still takes up a
      // title line.
      for (std::string& line : look::Wrap(text, width, font)) {
        lines_.push_back({std::move(line), font, y});
        y += TextHeight(font) + 2;
      }
    };
    add(topic.Title, kTitleFont);
    const int blank = TextHeight(kBodyFont) + 2;
    for (const auto& paragraph : topic.Paragraphs) {
      y += blank;
      for (const std::string& line : paragraph) add(line, kBodyFont);
    }
    height_ = y + 6;
    scroll_ = 0;
    Invalidate();
  }

  // Clamping here lets callers ask for too much: Home and End pass the whole content height. With
  // height_ 1000 and a control 408 high, the limit is 1000 - 404 = 596.
  void ScrollBy(int pixels) {
    const int limit = std::max(height_ - (Height() - 4), 0);
    const int to = std::clamp(scroll_ + pixels, 0, limit);
    if (to == scroll_) return;
    scroll_ = to;
    Invalidate();
  }
  // One line of the old page stays visible after paging.
  int Page() const { return std::max(Height() - 4 - LineStep(), LineStep()); }
  int ScrollPos() const { return scroll_; }

  bool CanFocus() const override { return true; }
  void KeyDown(int& key, ShiftState, bool) override {
    switch (key) {
      case vk::Up:
        ScrollBy(-LineStep());
        break;
      case vk::Down:
        ScrollBy(LineStep());
        break;
      case vk::Home:
        ScrollBy(-height_);
        break;
      case vk::End:
        ScrollBy(height_);
        break;
      default:
        return;
    }
    key = 0;
  }
  bool MouseWheel(int notches) override {
    ScrollBy(-notches * 3 * LineStep());
    return true;
  }
  void MouseDown(MouseButton button, ShiftState shift, int x, int y) override {
    if (button == MouseButton::Left && x >= Width() - 2 - kBar) {
      const Rect thumb = Thumb();
      if (y < 2 + kBar) {
        ScrollBy(-LineStep());
      } else if (y >= Height() - 2 - kBar) {
        ScrollBy(LineStep());
      } else if (thumb.Empty()) {
      } else if (y < thumb.Top) {
        ScrollBy(-Page());
      } else if (y >= thumb.Bottom) {
        ScrollBy(Page());
      } else {
        // Both the pointer and the scroll position at the press are kept, so MouseMove computes
        // from the start and rounding does not add up.
        dragFrom_ = y;
        dragScroll_ = scroll_;
      }
    }
    Control::MouseDown(button, shift, x, y);
  }
  void MouseMove(int, int y) override {
    if (dragFrom_ < 0) return;
    const int track = Height() - 4 - 2 * kBar - Thumb().Height();
    const int range = std::max(height_ - (Height() - 4), 0);
    // Scales thumb travel to content. With a control 408 high and height_ 808, the thumb is 186
    // long and can travel 186 over a range of 404, so 93 pixels of drag scroll 202. Subtracting
    // scroll_ turns the target into the step ScrollBy expects.
    if (track > 0) ScrollBy(dragScroll_ + (y - dragFrom_) * range / track - scroll_);
  }
  void MouseUp(MouseButton button, ShiftState shift, int x, int y) override {
    dragFrom_ = -1;
    Control::MouseUp(button, shift, x, y);
  }

 protected:
  void PaintSelf(Bitmap& target, int ox, int oy, const Rect& clip) override {
    const Rect r{ox, oy, ox + Width(), oy + Height()};
    look::Fill(target, r, kWhite, clip);
    look::SunkenEdge(target, r, clip);
    const Rect text = clip.Intersect({r.Left + 2, r.Top + 2, r.Right - 2 - kBar, r.Bottom - 2});
    for (const Line& line : lines_) {
      const int y = r.Top + 2 + line.Y - scroll_;
      if (y >= text.Bottom || y + TextHeight(line.Font) <= text.Top) continue;
      look::Text(target, r.Left + 10, y, line.Text, line.Font, text);
    }
    PaintBar(target, r, clip);
  }

 private:
  struct Line {
    std::string Text;
    FontSpec Font;
    int Y;
  };

  int LineStep() const { return TextHeight(kBodyFont) + 2; }

  // The thumb in control coordinates; empty when everything fits.
  Rect Thumb() const {
    const int view = Height() - 4;
    if (height_ <= view) return {};
    const int track = view - 2 * kBar;
    // The thumb's share of the track equals the visible share of the content, but is at least 8
    // pixels so that it can still be grabbed.
    const int size = std::max(track * view / height_, 8);
    // The divisor is positive because of the return above. At the scroll limit the fraction is 1
    // and the thumb touches the lower arrow.
    const int top = 2 + kBar + (track - size) * scroll_ / (height_ - view);
    return {Width() - 2 - kBar, top, Width() - 2, top + size};
  }

  void PaintBar(Bitmap& target, const Rect& r, const Rect& clip) const {
    const int left = r.Right - 2 - kBar;
    look::Fill(target, {left, r.Top + 2, r.Right - 2, r.Bottom - 2}, look::kLight, clip);
    const Rect up{left, r.Top + 2, r.Right - 2, r.Top + 2 + kBar};
    const Rect down{left, r.Bottom - 2 - kBar, r.Right - 2, r.Bottom - 2};
    for (const Rect& b : {up, down}) {
      look::Fill(target, b, look::kFace, clip);
      look::RaisedEdge(target, b, clip);
    }
    // The arrows: small triangles pointing up and down.
    const Color ink = Thumb().Empty() ? look::kGrayText : kBlack;
    for (int i = 0; i < 4; ++i) {
      const int cx = left + kBar / 2;
      look::Fill(target, {cx - i - 1, up.Top + 6 + i, cx + i, up.Top + 7 + i}, ink, clip);
      look::Fill(target, {cx - i - 1, down.Bottom - 7 - i, cx + i, down.Bottom - 6 - i}, ink, clip);
    }
    const Rect thumb = Thumb();
    if (thumb.Empty()) return;
    const Rect t = thumb.Offset(r.Left, r.Top);
    look::Fill(target, t, look::kFace, clip);
    look::RaisedEdge(target, t, clip);
  }

  std::vector<Line> lines_;
  int height_ = 0;
  int scroll_ = 0;
  int dragFrom_ = -1, dragScroll_ = 0;
};

HelpViewer::HelpViewer(Application& app)
    : Form(app),
      list_(std::make_unique<HelpTopicList>(this)),
      text_(std::make_unique<HelpTopicText>(this)) {
  Border = BorderStyle::Single;
  KeyPreview = true;
  BackColor = look::kFace;
  SetClientSize(kClientWidth, kClientHeight);
  list_->SetBounds(kGap, kGap, kListWidth, kClientHeight - 2 * kGap);
  text_->SetBounds(2 * kGap + kListWidth, kGap, kClientWidth - 3 * kGap - kListWidth,
                   kClientHeight - 2 * kGap);
  // The row number indexes topics_ directly, so topics_ has to hold the same topics in the same
  // order as the list's titles.
  list_->OnSelect = [this](int i) { text_->SetTopic(topics_[size_t(i)]); };
  // Neither child handles the page keys, so they can scroll the text even while the list has the
  // focus.
  OnKeyDown = [this](int& key, ShiftState, bool) {
    if (key == vk::Escape) {
      Close();
    } else if (key == vk::PageUp) {
      text_->ScrollBy(-text_->Page());
    } else if (key == vk::PageDown) {
      text_->ScrollBy(text_->Page());
    } else {
      return;
    }
    key = 0;
  };
}

// Defined here because the header only declares the two control classes, and deleting them through
// unique_ptr needs their full definitions.
HelpViewer::~HelpViewer() = default;

// Gives -1 when no topics are open.
int HelpViewer::CurrentTopic() const {
  return list_->Selected();
}

int HelpViewer::ScrollPos() const {
  return text_->ScrollPos();
}

void HelpViewer::Open(std::vector<HelpTopic> topics, int context) {
  topics_ = std::move(topics);
  std::vector<std::string> titles;
  for (const HelpTopic& t : topics_) titles.push_back(t.Title);
  // The first topic of that context; the first topic of all when none has it.
  auto found = std::find_if(topics_.begin(), topics_.end(),
                            [context](const HelpTopic& t) { return t.Context == context; });
  const int start = found == topics_.end() ? 0 : int(found - topics_.begin());
  const std::string& title = App().Title();
  Caption = title.empty() ? "ヘルプ" : title + " ヘルプ";
  list_->SetItems(std::move(titles));
  if (!topics_.empty()) text_->SetTopic(topics_.front());
  // Calls OnSelect only when start is not 0; for 0 the text set just above stands. With contexts
  // 10, 20, 30 and context 20, topic 0 is laid out first and then replaced by topic 1.
  list_->Select(start);
  Show();
  SetActiveControl(list_.get());
}

}  // namespace plat
