// preview: one picture of a whole pair, every action's frames drawn by the
// game's own composing code, with the sound's waveform and length.
#include <algorithm>
#include <filesystem>

#include "Commands.h"
#include "LoadedFile.h"
#include "Manifest.h"
#include "Messages.h"
#include "data/Roles.h"
#include "data/Wave.h"
#include "platform/Files.h"
#include "platform/PathText.h"
#include "platform/Text.h"
#include "platform/authoring/MediaConvert.h"
#include "playback/ActionView.h"

namespace pmd {

namespace {

// Draws an accepted pair as one picture and saves it as PNG or BMP. PreviewCommand loads the file,
// checks the output name, builds the pair action and hands the data to Preview. Its Layout works
// down the page: the title, a row for each action with both members side by side, then the pair
// action. Action and Pair compose full-size views, which DrawHalf copies at half size, and
// DrawWave puts the sound below them. Both take a top y and return the bottom of what they drew,
// which is how the page height is found.
constexpr int kFrame = kViewSize / 2;  // frames at half size
constexpr int kGap = 6;
constexpr int kFramesPerRow = 6;
// Each frame brings its own gap. The page is two such columns with a margin before, between and
// after them.
constexpr int kColumn = kFramesPerRow * (kFrame + kGap);
constexpr int kMargin = 10;
constexpr int kWaveHeight = 30;
// Pair sets its second view 2 pixels right of the first, so with a kGap of 6 this step leaves 10
// pixels before the next pair.
constexpr int kPairStepWidth = 2 * kFrame + 2 * kGap;
constexpr plat::Color kPage = plat::Rgb(236, 236, 236);
constexpr plat::Color kWaveInk = plat::Rgb(40, 60, 150);
constexpr plat::Color kKeyMark = plat::Rgb(220, 30, 30);
constexpr plat::Color kMuted = plat::Rgb(110, 110, 110);
const plat::FontSpec kLabel{12, false, plat::kBlack};
const plat::FontSpec kTitle{14, true, plat::kBlack};
const plat::FontSpec kSmall{11, false, kMuted};

int LineHeight(const plat::FontSpec& f) {
  return plat::TextHeight(f) + 2;
}

// A view at half size: every second pixel of every second row.
void DrawHalf(plat::Bitmap& page, int x, int y, const plat::Bitmap& view) {
  for (int row = 0; row < view.Height() / 2; ++row) {
    for (int col = 0; col < view.Width() / 2; ++col) {
      page.SetPixel(x + col, y + row, view.Pixel(2 * col, 2 * row));
    }
  }
}

// The waveform across `width` pixels, `span` ms wide, with the keys marked.
void DrawWave(plat::Bitmap& page, int x, int y, int width, std::span<const uint8_t> image,
              const std::vector<uint16_t>& keys, int32_t lengthMs) {
  page.FillRect({x, y, x + width, y + kWaveHeight}, plat::kWhite);
  const wave::View w(image);
  // The scale covers the sound and the last key, whichever ends later, so keys must be in time
  // order for back() to be the latest. The 1 keeps the divisions below from dividing by zero.
  const int64_t span =
      std::max<int64_t>({int64_t(lengthMs), keys.empty() ? 0 : int64_t(keys.back()), 1});
  const std::span<const uint8_t> samples = w.Samples();
  // A block align of 0 would make the next line divide by zero.
  const size_t align = std::max<size_t>(w.BlockAlign(), 1);
  const size_t frames = samples.size() / align;
  const int mid = y + kWaveHeight / 2;
  if (w.BitsPerSample() == 8 && frames > 0) {
    // Frames per pixel, as far as the sound reaches on the time scale.
    const int soundWidth = int(int64_t(width) * lengthMs / span);
    for (int px = 0; px < soundWidth; ++px) {
      // Each pixel covers its share of the frames: 8000 frames on 100 pixels give 0 to 79 for the
      // first. With fewer frames than pixels the share rounds to nothing, so last is forced to
      // first + 1 and lo and hi always receive a sample.
      const size_t first = size_t(int64_t(frames) * px / std::max(soundWidth, 1));
      const size_t last =
          std::max(first + 1, size_t(int64_t(frames) * (px + 1) / std::max(soundWidth, 1)));
      int lo = 255, hi = 0;
      for (size_t f = first; f < last && f < frames; ++f) {
        for (size_t c = 0; c < align; ++c) {
          lo = std::min<int>(lo, samples[f * align + c]);
          hi = std::max<int>(hi, samples[f * align + c]);
        }
      }
      // 8-bit samples are unsigned with silence at 128. A kWaveHeight of 30 scales by 14: a sample
      // of 255 reaches 13 rows above mid, 0 reaches 14 below, and silence still gets one row
      // because the rectangle ends at bottom + 1.
      const int top = mid - (hi - 128) * (kWaveHeight / 2 - 1) / 128;
      const int bottom = mid - (lo - 128) * (kWaveHeight / 2 - 1) / 128;
      page.FillRect({x + px, top, x + px + 1, bottom + 1}, kWaveInk);
    }
  }
  for (uint16_t k : keys) {
    // width - 1 puts a key at the very end of the scale on the last pixel column instead of just
    // past it.
    const int kx = x + int(int64_t(width - 1) * k / span);
    page.FillRect({kx, y, kx + 1, y + kWaveHeight}, kKeyMark);
  }
}

std::string KeyTimes(const std::vector<uint16_t>& keys) {
  if (keys.empty()) return "no keyframes";
  std::string s = "keys at";
  for (uint16_t k : keys) s += " " + std::to_string(k);
  return s + " ms";
}

// Works on the caller's data by reference, which must outlive it, and expects BuildPairAction to
// have run before Draw.
class Preview {
 public:
  Preview(TMemberData& d, std::string title) : d_(d), title_(std::move(title)) {}

  plat::Bitmap Draw() {
    // Drawn twice: once to learn the page's height, once on it.
    page_ = plat::Bitmap(1, 1);
    const int height = Layout();
    page_ = plat::Bitmap(2 * kColumn + 3 * kMargin, height, kPage);
    Layout();
    return std::move(page_);
  }

 private:
  int Layout() {
    int y = kMargin;
    page_.DrawText(kMargin, y, title_, kTitle);
    y += LineHeight(kTitle) + kGap;
    for (int a = 0; a < kActionCount; ++a) {
      // Both members start at the same y, and the next action starts below the taller of the two.
      int bottom = y;
      for (int m = 0; m < 2; ++m)
        bottom = std::max(bottom, Action(m, a, kMargin + m * (kColumn + kMargin), y));
      y = bottom + kMargin;
      page_.FillRect({kMargin, y - kMargin / 2, page_.Width() - kMargin, y - kMargin / 2 + 1},
                     kMuted);
    }
    return Pair(y) + kMargin;
  }

  // One member's action at (x, y); returns the bottom of what it drew.
  int Action(int m, int a, int x, int y) {
    const TAction& act = d_.Members[m].Actions[a];
    page_.DrawText(
        x, y,
        "member " + std::to_string(m) + " action " + std::to_string(a) + ": " + kActionRoles[a],
        kLabel);
    y += LineHeight(kLabel);
    std::vector<uint16_t> keys;
    for (const TKeyframe& k : act.Keyframes) keys.push_back(k.Time);
    // An action without sound gets no frames, but its key times are still listed.
    if (act.Sound.Absent()) {
      page_.DrawText(x, y, "no sound: the game skips this action; " + KeyTimes(keys), kSmall);
      return y + LineHeight(kSmall);
    }
    const int32_t length = TMemberData::WaveDuration(act.Sound.Bytes());
    page_.DrawText(x, y, KeyTimes(keys) + "; sound " + std::to_string(length) + " ms", kSmall);
    y += LineHeight(kSmall);
    // The frames as the game shows them while the action plays.
    plat::Bitmap balloon;
    const bool withBalloon = !act.Caption.empty();
    if (withBalloon) DrawBalloon(balloon, d_.BalloonTextRect, act.Caption);
    plat::Bitmap view(kViewSize, kViewSize);
    int fx = x;
    for (size_t i = 0; i < act.Keyframes.size(); ++i) {
      // The seventh frame, i = 6, opens the second row. This step pays for the row just filled;
      // the one after the loop pays for the last row, so 7 keys add two row heights in all.
      if (i > 0 && i % kFramesPerRow == 0) {
        fx = x;
        y += kFrame + LineHeight(kSmall) + kGap;
      }
      ComposeMemberView(d_.Members[m], act.Keyframes[i].Cells, withBalloon ? &balloon : nullptr,
                        view);
      DrawHalf(page_, fx, y, view);
      page_.DrawText(fx, y + kFrame + 1, std::to_string(keys[i]) + " ms", kSmall);
      fx += kFrame + kGap;
    }
    if (!act.Keyframes.empty()) y += kFrame + LineHeight(kSmall) + kGap;
    DrawWave(page_, x, y, kColumn - kGap, act.Sound.Bytes(), keys, length);
    return y + kWaveHeight;
  }

  // The pair action: both views side by side at each moment a key is due.
  int Pair(int y) {
    const int x = kMargin;
    page_.DrawText(x, y, "pair action: action 6 of both members, mixed with the backing (shared 0)",
                   kLabel);
    y += LineHeight(kLabel);
    const TPairAction& pair = d_.PairAction;
    std::vector<uint16_t> keys;
    for (const TPairKeyframe& k : pair.Keyframes) keys.push_back(k.Time);
    if (pair.Sound.Absent()) {
      page_.DrawText(x, y, "no pair sound: the game skips the pair action; " + KeyTimes(keys),
                     kSmall);
      return y + LineHeight(kSmall);
    }
    const int32_t length = TMemberData::WaveDuration(pair.Sound.Bytes());
    page_.DrawText(x, y,
                   KeyTimes(keys) + "; sound " + std::to_string(length) +
                       " ms (member 0 left, member 1 right, the backing on both)",
                   kSmall);
    y += LineHeight(kSmall);
    // The views live across the whole loop, so a member with no key at a moment keeps its last
    // picture, or its backdrop before its first key. With member 0 due at 0 and 500 and member 1
    // only at 0, the second step shows member 1 unchanged.
    std::array<plat::Bitmap, 2> balloons, views;
    std::array<bool, 2> withBalloon{};
    for (int m = 0; m < 2; ++m) {
      const std::string& caption = d_.Members[m].Actions[role::kPairAction].Caption;
      withBalloon[m] = !caption.empty();
      if (withBalloon[m]) DrawBalloon(balloons[m], d_.BalloonTextRect, caption);
      views[m] = plat::Bitmap(kViewSize, kViewSize);
      PaintBackdrop(d_.Members[m], views[m]);
    }
    // This is 12 * (kFrame + 6) + 10 over 2 * (kFrame + 6), which comes to 6 pairs a row.
    const int perRow = (2 * kColumn + kMargin) / kPairStepWidth;
    int step = 0, fx = x;
    for (size_t i = 0; i < pair.Keyframes.size(); ++i) {
      const TPairKeyframe& k = pair.Keyframes[i];
      const int m = k.Member == 0 ? 0 : 1;
      ComposeMemberView(d_.Members[m], k.Cells, withBalloon[m] ? &balloons[m] : nullptr, views[m]);
      // Keys due at one moment are drawn together, as the game does.
      if (i + 1 < pair.Keyframes.size() && pair.Keyframes[i + 1].Time == k.Time) continue;
      if (step > 0 && step % perRow == 0) {
        fx = x;
        y += kFrame + LineHeight(kSmall) + kGap;
      }
      DrawHalf(page_, fx, y, views[0]);
      DrawHalf(page_, fx + kFrame + 2, y, views[1]);
      page_.DrawText(fx, y + kFrame + 1, std::to_string(k.Time) + " ms", kSmall);
      fx += kPairStepWidth;
      ++step;
    }
    if (step > 0) y += kFrame + LineHeight(kSmall) + kGap;
    DrawWave(page_, x, y, 2 * kColumn, pair.Sound.Bytes(), keys, length);
    return y + kWaveHeight;
  }

  TMemberData& d_;
  std::string title_;
  plat::Bitmap page_;  // what Layout draws on
};

// Compares from the back and ignores case, so "A.PNG" ends with ".png". The size check keeps the
// comparison inside s.
bool EndsWith(const std::string& s, const std::string& tail) {
  if (s.size() < tail.size()) return false;
  return std::equal(tail.rbegin(), tail.rend(), s.rbegin(),
                    [](char a, char b) { return std::tolower(a) == std::tolower(b); });
}

}  // namespace

int PreviewCommand(const std::string& path, const std::string& outPath, std::ostream& err) {
  try {
    LoadedFile f(path);
    if (!f.Accepted()) {
      err << At(path) << f.Reason() << "\n";
      return 1;
    }
    // Checked before drawing, so a bad name costs no composing. It also lets the choice of encoder
    // below treat everything that is not .png as .bmp.
    if (!EndsWith(outPath, ".png") && !EndsWith(outPath, ".bmp")) {
      err << At(outPath) << "not a picture name; end it in .png or .bmp\n";
      return 1;
    }
    TMemberData& d = f.Data();
    // Pair reads d.PairAction, so this has to come before Draw.
    d.BuildPairAction();
    const plat::Bitmap page = Preview(d, plat::TextOf(plat::PathOf(path).filename()) +
                                             ": every action as the game draws it")
                                  .Draw();
    const std::vector<uint8_t> bytes =
        EndsWith(outPath, ".png") ? plat::EncodePng(page) : page.ToBmp();
    if (const std::error_code why = plat::SaveFile(plat::PathOf(outPath), bytes)) {
      err << At(outPath) << "cannot be written (" << why.message()
          << "); check the folder and the free space\n";
      return 1;
    }
    return 0;
  } catch (const std::bad_alloc&) {
    err << At(path) << "out of memory while drawing the preview; close other programs\n";
  } catch (const std::exception& e) {
    err << At(outPath) << e.what() << "\n";
  }
  return 1;
}

}  // namespace pmd
