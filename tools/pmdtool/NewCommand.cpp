// new: a starter pair an author can pack and play at once, then replace
// piece by piece: plain pictures and sounds made here, and a manifest that
// says when the game plays each action.
#include <cmath>
#include <filesystem>
#include <set>

#include "Commands.h"
#include "Manifest.h"
#include "Messages.h"
#include "data/Wave.h"
#include "platform/Files.h"
#include "platform/PathText.h"
#include "platform/Text.h"

namespace pmd {

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kRate = 22050;
constexpr double kPi = 3.14159265358979323846;

// The body layer: one cell a pose, side by side; the mouth layer: closed,
// open. Both stand in the middle of the view.
constexpr int kBodyX = 92, kBodyY = 96, kBodyW = 120, kBodyH = 176;
constexpr int kMouthX = 136, kMouthY = 150, kMouthW = 32, kMouthH = 16;
constexpr int kPoses = 4;  // standing, leaning left, leaning right, arms up

struct Look {
  plat::Color Body, Dark, Sky, Ground;
};
const Look kLooks[2] = {
    {plat::Rgb(236, 120, 120), plat::Rgb(120, 40, 40), plat::Rgb(200, 225, 250),
     plat::Rgb(150, 200, 120)},
    {plat::Rgb(110, 150, 230), plat::Rgb(30, 50, 120), plat::Rgb(250, 225, 200),
     plat::Rgb(200, 180, 130)},
};

void FillCircle(plat::Bitmap& b, int cx, int cy, int r, plat::Color c) {
  for (int y = -r; y <= r; ++y) {
    const int half = int(std::sqrt(double(r * r - y * y)));
    b.FillRect({cx - half, cy + y, cx + half + 1, cy + y + 1}, c);
  }
}

// A figure in pose p, its top-left at (x, y) of a body-sized area.
void DrawFigure(plat::Bitmap& b, int x, int y, int pose, const Look& look) {
  const int lean = pose == 1 ? -10 : pose == 2 ? 10 : 0;
  FillCircle(b, x + kBodyW / 2 + lean, y + 44, 36, look.Body);  // head
  b.FillRect({x + 30 + lean / 2, y + 84, x + 90 + lean / 2, y + 150}, look.Body);
  b.FillRect({x + 34, y + 150, x + 50, y + 176}, look.Dark);  // legs
  b.FillRect({x + 70, y + 150, x + 86, y + 176}, look.Dark);
  FillCircle(b, x + kBodyW / 2 - 12 + lean, y + 38, 4, look.Dark);  // eyes
  FillCircle(b, x + kBodyW / 2 + 12 + lean, y + 38, 4, look.Dark);
  const bool up = pose == 3;
  const bool leftUp = up || pose == 1, rightUp = up || pose == 2;
  b.FillRect({x + 12, y + (leftUp ? 50 : 90), x + 28, y + (leftUp ? 90 : 140)}, look.Body);
  b.FillRect({x + 92, y + (rightUp ? 50 : 90), x + 108, y + (rightUp ? 90 : 140)}, look.Body);
}

// Every distinct colour of a picture, for its 8-bit colour table.
std::vector<uint8_t> AsBmp8(const plat::Bitmap& b) {
  std::set<plat::Color> colours(b.Pixels().begin(), b.Pixels().end());
  return b.ToBmp8(std::vector<plat::Color>(colours.begin(), colours.end()));
}

const plat::FontSpec kCellNumber{12, true, plat::kBlack};

// The cell's number in its corner, so the author sees what a key shows.
void Number(plat::Bitmap& b, int x, int y, int n) {
  b.DrawText(x + 2, y + 1, std::to_string(n), kCellNumber);
}

plat::Bitmap BodyStrip(const Look& look) {
  plat::Bitmap strip(kBodyW * kPoses, kBodyH, look.Sky);
  for (int p = 0; p < kPoses; ++p) {
    strip.FillRect({p * kBodyW, kBodyH - 20, (p + 1) * kBodyW, kBodyH}, look.Ground);
    DrawFigure(strip, p * kBodyW, 0, p, look);
    Number(strip, p * kBodyW, 0, p + 1);
  }
  return strip;
}

plat::Bitmap MouthStrip(const Look& look) {
  plat::Bitmap strip(2 * kMouthW, kMouthH, look.Body);
  strip.FillRect({6, 7, kMouthW - 6, 9}, look.Dark);                          // 1: closed
  strip.FillRect({kMouthW + 8, 3, 2 * kMouthW - 8, kMouthH - 3}, look.Dark);  // 2: open
  return strip;
}

// The backdrop shows the member standing, as the view returns to it after
// the pair action.
plat::Bitmap Backdrop(const Look& look) {
  plat::Bitmap b(kViewSize, kViewSize, look.Sky);
  b.FillRect({0, kBodyY + kBodyH - 20, kViewSize, kViewSize}, look.Ground);
  DrawFigure(b, kBodyX, kBodyY, 0, look);
  b.FillRect({kMouthX + 6, kMouthY + 7, kMouthX + kMouthW - 6, kMouthY + 9}, look.Dark);
  return b;
}

// A plain tone: `hz` falling to `toHz`, fading in and out.
std::vector<uint8_t> Tone(int ms, double hz, double toHz, double loud = 0.6) {
  const size_t n = size_t(kRate) * size_t(ms) / 1000;
  std::vector<uint8_t> s(n);
  double phase = 0;
  for (size_t i = 0; i < n; ++i) {
    const double t = double(i) / double(n);
    phase += 2 * kPi * (hz + (toHz - hz) * t) / kRate;
    const double fade = std::min({1.0, t * 20, (1 - t) * 10});
    s[i] = uint8_t(128 + std::lround(127 * loud * fade * std::sin(phase)));
  }
  return s;
}

struct StarterAction {
  int Ms;           // the sound's length
  double Pitch;     // times the member's own
  const char* Say;  // the caption
  std::vector<std::pair<uint16_t, std::array<int8_t, 4>>> Keys;
};

// Keys: pose (1 to 4) and mouth (1 closed, 2 open); the last before the end.
std::vector<StarterAction> Actions() {
  auto talk = [](int ms, int pose) {
    std::vector<std::pair<uint16_t, std::array<int8_t, 4>>> k;
    for (int t = 0; t + 100 < ms; t += 150) {
      k.push_back({uint16_t(t), {int8_t(pose), int8_t(t % 300 == 0 ? 2 : 1), -1, -1}});
    }
    k.push_back({uint16_t(ms - 50), {1, 1, -1, -1}});
    return k;
  };
  return {
      {900, 1.0, "こんにちは！", talk(900, 4)},
      {700, 1.1, "いくよー！", talk(700, 4)},
      {700, 1.0, "しょきゅう！", talk(700, 1)},
      {700, 1.0, "ちゅうきゅう！", talk(700, 2)},
      {700, 1.0, "じょうきゅう！", talk(700, 4)},
      {700, 1.2, "リズムにのってね！", talk(700, 1)},
      {1200, 1.0, "せーの！", talk(1200, 4)},
      {250, 1.5, "ひだり！", {{0, {2, 2, -1, -1}}, {200, {1, 1, -1, -1}}}},
      {250, 1.8, "みぎ！", {{0, {3, 2, -1, -1}}, {200, {1, 1, -1, -1}}}},
      {700, 0.8, "あれれ？", talk(700, 1)},
      {700, 0.8, "まだだよ！", talk(700, 2)},
      {700, 0.8, "はやすぎ！", talk(700, 3)},
      {700, 0.8, "ひだりだよ！", talk(700, 2)},
      {700, 0.8, "みぎだよ！", talk(700, 3)},
      {900, 0.7, "ざんねん…", talk(900, 1)},
      {900, 0.7, "おしい！", talk(900, 1)},
      {900, 0.7, "すごい！", talk(900, 4)},
      {800, 1.0, "またね！", talk(800, 4)},
  };
}

}  // namespace

int NewCommand(const std::string& dirName, std::ostream& out, std::ostream& err) {
  const fs::path dir = plat::PathOf(dirName);
  if (const std::string refused = ManifestAlreadyIn(dir); !refused.empty()) {
    err << refused << "\n";
    return 1;
  }
  std::error_code why;
  fs::create_directories(dir, why);
  try {
    auto save = [&](const std::string& name, const std::vector<uint8_t>& bytes) {
      if (const std::error_code e = plat::SaveFile(dir / name, bytes)) {
        throw std::runtime_error(At(plat::TextOf(dir / name)) + "cannot be written (" +
                                 e.message() + "); check the folder and the free space");
      }
      return name;
    };
    Manifest m;
    const double base[2] = {440, 330};
    m.Shared[0].File = save("shared0.wav", wave::MakeImage(Tone(1200, 110, 110, 0.5), kRate));
    m.Shared[1].File = save("shared1.wav", wave::MakeImage(Tone(80, 880, 660), kRate));
    m.Shared[2].File = save("shared2.wav", wave::MakeImage(Tone(80, 990, 740), kRate));
    m.Shared[3].File = save("shared3.wav", wave::MakeImage(Tone(1500, 440, 110), kRate));
    const std::vector<StarterAction> actions = Actions();
    for (int mi = 0; mi < 2; ++mi) {
      ManifestMember& mm = m.Members[mi];
      const Look& look = kLooks[mi];
      const std::string p = "m" + std::to_string(mi) + "_";
      mm.Layers[0] = {
          true, kBodyX, kBodyY, kBodyW, kBodyH, save(p + "body.bmp", AsBmp8(BodyStrip(look))), 0};
      mm.Layers[1] = {true,    kMouthX, kMouthY,
                      kMouthW, kMouthH, save(p + "mouth.bmp", AsBmp8(MouthStrip(look))),
                      0};
      mm.Layers[2].Declared = mm.Layers[3].Declared = true;
      mm.Backdrop = save(p + "backdrop.bmp", AsBmp8(Backdrop(look)));
      for (int a = 0; a < kActionCount; ++a) {
        const StarterAction& s = actions[size_t(a)];
        ManifestAction& act = mm.Actions[a];
        act.Declared = true;
        char name[32];
        std::snprintf(name, sizeof name, "%saction%02d.wav", p.c_str(), a);
        const double hz = base[mi] * s.Pitch;
        act.Sound.File = save(name, wave::MakeImage(Tone(s.Ms, hz, hz * 0.8), kRate));
        act.CaptionUtf8 = s.Say;
        for (const auto& [t, cells] : s.Keys) act.Keys.push_back({t, cells});
      }
    }
    const std::string text = WriteManifest(
        m,
        "a starter pair written by pmdtool new: replace the pictures and sounds with your own "
        "and pack it with\n#   pmdtool pack manifest.txt MYPAIR.PMD\n# The guide to making "
        "pairs (pmdtool --help says where it is) says what each line means.");
    save(kManifestName, std::vector<uint8_t>(text.begin(), text.end()));
    out << At(dirName) << "a starter pair is there; pack it with: pmdtool pack "
        << plat::TextOf(dir / kManifestName) << " MYPAIR.PMD\n";
    return 0;
  } catch (const std::exception& e) {
    err << e.what() << "\n";
    return 1;
  }
}

}  // namespace pmd
