// gui-probe: quick reads of a window's pixels, and key presses, for the GUI
// journeys. On a busy machine starting a program (import, xdotool) can take
// longer than a tempo tick; this one runs a whole short script of waits,
// shots and presses in one process, so a press follows the moment a gauge
// cell lights within a few milliseconds.
//
//   gui-probe WID STEP...
//
// Steps, run in order:
//   within MS      later waits give up after MS ms (default 10000)
//   after EPOCH_MS sleep until this wall-clock time (ms since the epoch)
//   by EPOCH_MS    fail when this time has passed already
//   wait COND...   poll until every COND holds; COND is X,Y=RRGGBB (each
//                  channel within 48) or X,Y!=RRGGBB, in window pixels
//   count COND...  print how many of the CONDs hold now
//   snap           remember the window's pixels
//   changed GEOM...
//                  poll until at least 1% of the pixels of one of the parts
//                  (WxH+X+Y) differ from the snap; print each part's fraction
//   time           print the wall-clock time in ms
//   key KEYSYM     press and release a key (XTest) in the focused window
//   shot FILE      write the window's pixels as a binary PPM
//   close          ask the window to close, as a window manager's close
//                  button does (WM_DELETE_WINDOW)
//   destroy        destroy the window from outside, as a desktop tool or a
//                  crashed window manager can
//   kill           end the connection of the window's program to the X
//                  server, as xkill and xdotool windowkill do
//
// Exit status: 0 when every step ran, 1 when a wait timed out or the window
// could not be read (the message names what the pixels showed), 2 for a bad
// script.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

constexpr int kTolerance = 48;
constexpr int64_t kDefaultWithinMs = 10000;

struct Rgb {
  int R = 0, G = 0, B = 0;
};

struct Condition {
  int X = 0, Y = 0;
  Rgb Want;
  bool Equal = true;
};

int64_t NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// A whole number written in full in the given base, nothing else.
std::optional<int64_t> ParseNumber(std::string_view s, int base = 10) {
  int64_t v = 0;
  const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), v, base);
  if (s.empty() || error != std::errc() || end != s.data() + s.size() || v < 0) {
    return std::nullopt;
  }
  return v;
}

std::optional<Rgb> ParseColour(std::string_view hex) {
  const auto v = hex.size() == 6 ? ParseNumber(hex, 16) : std::nullopt;
  if (!v) return std::nullopt;
  return Rgb{int(*v >> 16) & 0xFF, int(*v >> 8) & 0xFF, int(*v) & 0xFF};
}

std::optional<Condition> ParseCondition(std::string_view s) {
  const size_t comma = s.find(',');
  const size_t eq = s.find('=');
  if (comma == std::string_view::npos || eq == std::string_view::npos || eq <= comma + 1) {
    return std::nullopt;
  }
  Condition c;
  size_t yEnd = eq;
  if (s[eq - 1] == '!') {
    c.Equal = false;
    --yEnd;
  }
  const auto x = ParseNumber(s.substr(0, comma));
  const auto y = ParseNumber(s.substr(comma + 1, yEnd - comma - 1));
  const auto want = ParseColour(s.substr(eq + 1));
  if (!x || !y || !want || *x >= 4096 || *y >= 4096) return std::nullopt;
  c.X = int(*x);
  c.Y = int(*y);
  c.Want = *want;
  return c;
}

struct Part {
  int X = 0, Y = 0, W = 0, H = 0;
};

std::optional<Part> ParsePart(std::string_view s) {
  const size_t x = s.find('x'), plus1 = s.find('+'), plus2 = s.rfind('+');
  if (x == std::string_view::npos || plus1 == std::string_view::npos || plus1 == plus2 ||
      plus1 < x) {
    return std::nullopt;
  }
  const auto w = ParseNumber(s.substr(0, x));
  const auto h = ParseNumber(s.substr(x + 1, plus1 - x - 1));
  const auto left = ParseNumber(s.substr(plus1 + 1, plus2 - plus1 - 1));
  const auto top = ParseNumber(s.substr(plus2 + 1));
  if (!w || !h || !left || !top || *w == 0 || *h == 0 || *left + *w > 4096 || *top + *h > 4096) {
    return std::nullopt;
  }
  return Part{int(*left), int(*top), int(*w), int(*h)};
}

// Splits a pixel by the image's channel masks.
Rgb PixelOf(XImage* image, int x, int y) {
  const unsigned long p = XGetPixel(image, x, y);
  auto channel = [p](unsigned long mask) {
    if (mask == 0) return 0;
    int shift = 0;
    while (((mask >> shift) & 1) == 0) ++shift;
    return int(((p & mask) >> shift) * 255 / (mask >> shift));
  };
  return {channel(image->red_mask), channel(image->green_mask), channel(image->blue_mask)};
}

bool Matches(const Rgb& seen, const Rgb& want) {
  return std::abs(seen.R - want.R) <= kTolerance && std::abs(seen.G - want.G) <= kTolerance &&
         std::abs(seen.B - want.B) <= kTolerance;
}

class Probe {
 public:
  Probe(Display* display, Window window) : display_(display), window_(window) {}

  bool Shot(const std::string& path) const {
    std::vector<Rgb> pixels;
    int width = 0, height = 0;
    if (!GrabAll(pixels, width, height)) return false;
    std::vector<unsigned char> bytes;
    bytes.reserve(pixels.size() * 3);
    for (const Rgb& p : pixels)
      bytes.insert(bytes.end(), {uint8_t(p.R), uint8_t(p.G), uint8_t(p.B)});
    // Written beside and renamed, so a reader never sees half a picture.
    const std::string temp = path + ".part";
    FILE* out = std::fopen(temp.c_str(), "wb");
    if (!out) return Fail("cannot write " + path);
    std::fprintf(out, "P6\n%d %d\n255\n", width, height);
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    if (std::fclose(out) != 0 || !written || std::rename(temp.c_str(), path.c_str()) != 0) {
      return Fail("cannot write " + path);
    }
    return true;
  }

  // Which conditions hold now; nullopt when the window cannot be read.
  // `seen` describes the pixels for a message.
  std::optional<std::vector<bool>> Read(const std::vector<Condition>& conditions,
                                        std::string& seen) const {
    int left = 4096, top = 4096, right = 0, bottom = 0;
    for (const Condition& c : conditions) {
      left = std::min(left, c.X);
      top = std::min(top, c.Y);
      right = std::max(right, c.X + 1);
      bottom = std::max(bottom, c.Y + 1);
    }
    XImage* image = Grab(left, top, right - left, bottom - top);
    if (!image) return std::nullopt;
    std::vector<bool> holds;
    seen.clear();
    for (const Condition& c : conditions) {
      const Rgb p = PixelOf(image, c.X - left, c.Y - top);
      holds.push_back(Matches(p, c.Want) == c.Equal);
      char text[40];
      std::snprintf(text, sizeof text, " %d,%d=%02x%02x%02x", c.X, c.Y, p.R, p.G, p.B);
      seen += text;
    }
    XDestroyImage(image);
    return holds;
  }

  bool Wait(const std::vector<Condition>& conditions, int64_t withinMs) const {
    const int64_t deadline = NowMs() + withinMs;
    std::string seen = " nothing: the window could not be read";
    for (;;) {
      const int64_t now = NowMs();
      const auto holds = Read(conditions, seen);
      if (holds && std::find(holds->begin(), holds->end(), false) == holds->end()) return true;
      if (now >= deadline) return Fail("timed out; last seen:" + seen);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }

  bool Count(const std::vector<Condition>& conditions) const {
    std::string seen;
    const auto holds = Read(conditions, seen);
    if (!holds) return Fail("the window could not be read");
    std::printf("%d\n", int(std::count(holds->begin(), holds->end(), true)));
    std::fflush(stdout);
    return true;
  }

  bool Snap() { return GrabAll(snap_, snapWidth_, snapHeight_); }

  bool Changed(const std::vector<Part>& parts, int64_t withinMs) const {
    for (const Part& p : parts) {
      if (p.X + p.W > snapWidth_ || p.Y + p.H > snapHeight_)
        return Fail("a part lies outside the snap");
    }
    const int64_t deadline = NowMs() + withinMs;
    for (;;) {
      const int64_t now = NowMs();
      std::vector<double> fractions;
      bool any = false;
      for (const Part& p : parts) {
        XImage* image = Grab(p.X, p.Y, p.W, p.H);
        if (!image) return Fail("the window could not be read");
        int differ = 0;
        for (int y = 0; y < p.H; ++y) {
          for (int x = 0; x < p.W; ++x) {
            const Rgb a = PixelOf(image, x, y);
            const Rgb& b = snap_[size_t((p.Y + y) * snapWidth_ + p.X + x)];
            if (std::max({std::abs(a.R - b.R), std::abs(a.G - b.G), std::abs(a.B - b.B)}) > 24) {
              ++differ;
            }
          }
        }
        XDestroyImage(image);
        fractions.push_back(double(differ) / (double(p.W) * p.H));
        any = any || fractions.back() >= 0.01;
      }
      if (any) {
        for (double f : fractions) std::printf("%.4f\n", f);
        std::fflush(stdout);
        return true;
      }
      if (now >= deadline) return Fail("timed out: nothing changed");
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  bool Key(const std::string& name) const {
    const KeySym sym = XStringToKeysym(name.c_str());
    const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(display_, sym);
    if (code == 0) return Fail("no key " + name);
    XTestFakeKeyEvent(display_, code, True, CurrentTime);
    XTestFakeKeyEvent(display_, code, False, CurrentTime);
    XFlush(display_);
    return true;
  }

  bool Close() const {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window_;
    e.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(display_, window_, False, NoEventMask, &e);
    XFlush(display_);
    return true;
  }

  bool Destroy() const {
    XDestroyWindow(display_, window_);
    XSync(display_, False);
    return true;
  }

  bool Kill() const {
    XKillClient(display_, window_);
    XSync(display_, False);
    return true;
  }

 private:
  // The whole window, row by row.
  bool GrabAll(std::vector<Rgb>& pixels, int& width, int& height) const {
    XWindowAttributes a;
    if (!XGetWindowAttributes(display_, window_, &a)) return Fail("the window is gone");
    XImage* image = Grab(0, 0, a.width, a.height);
    if (!image) return Fail("the window could not be read");
    pixels.clear();
    pixels.reserve(size_t(a.width) * size_t(a.height));
    for (int y = 0; y < a.height; ++y) {
      for (int x = 0; x < a.width; ++x) pixels.push_back(PixelOf(image, x, y));
    }
    XDestroyImage(image);
    width = a.width;
    height = a.height;
    return true;
  }

  XImage* Grab(int x, int y, int w, int h) const {
    return XGetImage(display_, window_, x, y, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
  }

  static bool Fail(const std::string& why) {
    std::fprintf(stderr, "gui-probe: %s\n", why.c_str());
    return false;
  }

  Display* display_;
  Window window_;
  std::vector<Rgb> snap_;
  int snapWidth_ = 0, snapHeight_ = 0;
};

bool IsStep(std::string_view word) {
  return word == "within" || word == "after" || word == "by" || word == "wait" || word == "count" ||
         word == "snap" || word == "changed" || word == "time" || word == "key" || word == "shot" ||
         word == "close" || word == "destroy" || word == "kill";
}

// The operands of the step at argv[i]: the words up to the next step, each
// parsed; nullopt when there is none or one does not parse. Leaves i on the
// last operand.
template <typename Parse>
auto Operands(int argc, char** argv, int& i, Parse parse)
    -> std::optional<std::vector<typename decltype(parse(std::string_view()))::value_type>> {
  std::vector<typename decltype(parse(std::string_view()))::value_type> items;
  while (i + 1 < argc && !IsStep(argv[i + 1])) {
    const auto item = parse(argv[++i]);
    if (!item) return std::nullopt;
    items.push_back(*item);
  }
  if (items.empty()) return std::nullopt;
  return items;
}

// Checks the whole script before anything runs, so a typo cannot leave a
// journey half done.
bool Valid(int argc, char** argv) {
  for (int i = 2; i < argc; ++i) {
    const std::string_view step = argv[i];
    if (step == "time" || step == "snap" || step == "close" || step == "destroy" ||
        step == "kill") {
      continue;
    }
    if (step == "changed") {
      if (!Operands(argc, argv, i, ParsePart)) return false;
      continue;
    }
    if (step == "wait" || step == "count") {
      if (!Operands(argc, argv, i, ParseCondition)) return false;
      continue;
    }
    if (!IsStep(step) || i + 1 >= argc) return false;
    const std::string_view value = argv[++i];
    if ((step == "within" || step == "after" || step == "by") && !ParseNumber(value)) return false;
  }
  return true;
}

int Run(Probe& probe, int argc, char** argv) {
  int64_t withinMs = kDefaultWithinMs;
  for (int i = 2; i < argc; ++i) {
    const std::string_view step = argv[i];
    bool ok = true;
    if (step == "time") {
      std::printf("%lld\n", static_cast<long long>(NowMs()));
      std::fflush(stdout);
    } else if (step == "snap") {
      ok = probe.Snap();
    } else if (step == "close") {
      ok = probe.Close();
    } else if (step == "destroy") {
      ok = probe.Destroy();
    } else if (step == "kill") {
      ok = probe.Kill();
    } else if (step == "changed") {
      ok = probe.Changed(*Operands(argc, argv, i, ParsePart), withinMs);
    } else if (step == "wait" || step == "count") {
      const auto conditions = *Operands(argc, argv, i, ParseCondition);
      ok = step == "wait" ? probe.Wait(conditions, withinMs) : probe.Count(conditions);
    } else {
      const std::string value = argv[++i];
      if (step == "within") {
        withinMs = *ParseNumber(value);
      } else if (step == "after") {
        const int64_t at = *ParseNumber(value);
        while (NowMs() < at) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      } else if (step == "by") {
        if (NowMs() > *ParseNumber(value)) {
          std::fprintf(stderr, "gui-probe: started too late, %lld ms after %s\n",
                       static_cast<long long>(NowMs() - *ParseNumber(value)), value.c_str());
          ok = false;
        }
      } else if (step == "key") {
        ok = probe.Key(value);
      } else {
        ok = probe.Shot(value);
      }
    }
    if (!ok) return 1;
  }
  return 0;
}

// A window that goes away while it is read is an answer, not a crash.
int IgnoreXErrors(Display*, XErrorEvent*) {
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<int64_t> id = argc >= 3 ? ParseNumber(argv[1]) : std::nullopt;
  if (!id || !Valid(argc, argv)) {
    std::fprintf(stderr,
                 "usage: gui-probe WID STEP...   (steps: within MS, after EPOCH_MS, by EPOCH_MS,\n"
                 "       wait COND..., count COND..., snap, changed WxH+X+Y..., time,\n"
                 "       key KEYSYM, shot FILE, close, destroy, kill;\n"
                 "       COND is X,Y=RRGGBB or X,Y!=RRGGBB)\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "gui-probe: cannot open the display\n");
    return 1;
  }
  int event = 0, error = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(display, &event, &error, &major, &minor)) {
    std::fprintf(stderr, "gui-probe: the display has no XTest extension\n");
    XCloseDisplay(display);
    return 1;
  }
  XSetErrorHandler(IgnoreXErrors);
  Probe probe(display, Window(*id));
  const int status = Run(probe, argc, argv);
  XCloseDisplay(display);
  return status;
}
