// Start-up: from exec of the program to its first frame on the screen (any
// of its windows showing drawn pixels) and to the title screen in the main
// window (the blue caption in the information panel), read back from the X
// server. Needs a display (bench/run.sh provides Xvfb).
//
// Usage: bench_startup [runs]
// The program and its pairs are the ones beside this benchmark.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/Clock.h"

namespace {

namespace fs = std::filesystem;
using plat::TimeUs;

constexpr int kMainWidth = 632, kMainHeight = 408;
// Where the title caption is drawn in the main window, in blue ink.
constexpr int kCaptionX = 223, kCaptionY = 334, kCaptionW = 180, kCaptionH = 52;
constexpr TimeUs kGiveUpUs = 20000000;

struct Seen {
  bool drawn = false;  // a window of the program with anything but black
  bool title = false;  // the main window with its caption
};

// Windows come and go while they are looked at (the splash): a failed
// request about one is no reason to stop.
int IgnoreXError(Display*, XErrorEvent*) {
  return 0;
}

bool IsProgramWindow(Display* d, Window w) {
  XClassHint hint{};
  if (XGetClassHint(d, w, &hint) == 0) return false;
  const bool ours = hint.res_name != nullptr && std::strcmp(hint.res_name, "pelmora") == 0;
  if (hint.res_name != nullptr) XFree(hint.res_name);
  if (hint.res_class != nullptr) XFree(hint.res_class);
  return ours;
}

// The fraction of pixels of a part of the window that satisfy `test`.
template <typename Test>
double Fraction(Display* d, Window w, int x, int y, int width, int height, Test test) {
  XImage* img = XGetImage(d, w, x, y, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
  if (img == nullptr) return 0;
  long hits = 0;
  for (int j = 0; j < height; ++j) {
    for (int i = 0; i < width; ++i) {
      const unsigned long p = XGetPixel(img, i, j);
      if (test(int((p >> 16) & 0xff), int((p >> 8) & 0xff), int(p & 0xff))) ++hits;
    }
  }
  XDestroyImage(img);
  return double(hits) / (double(width) * height);
}

Seen Look(Display* d) {
  Seen seen;
  Window root = DefaultRootWindow(d), parent = 0, *children = nullptr;
  unsigned count = 0;
  if (XQueryTree(d, root, &root, &parent, &children, &count) == 0) return seen;
  for (unsigned i = 0; i < count; ++i) {
    const Window w = children[i];
    XWindowAttributes a{};
    if (XGetWindowAttributes(d, w, &a) == 0 || a.map_state != IsViewable) continue;
    if (!IsProgramWindow(d, w)) continue;
    const auto notBlack = [](int r, int g, int b) { return r + g + b > 0; };
    if (Fraction(d, w, 0, 0, std::min(a.width, 64), std::min(a.height, 64), notBlack) > 0.01) {
      seen.drawn = true;
    }
    if (a.width == kMainWidth && a.height == kMainHeight) {
      const auto blue = [](int r, int g, int b) { return r < 26 && g < 26 && b > 230; };
      if (Fraction(d, w, kCaptionX, kCaptionY, kCaptionW, kCaptionH, blue) >= 0.03) {
        seen.title = true;
      }
    }
  }
  if (children != nullptr) XFree(children);
  return seen;
}

// One start: exec, then watch the screen. Times in µs from the fork; -1 when
// not seen before giving up.
bool StartOnce(Display* d, const std::string& program, const fs::path& home, TimeUs& drawn,
               TimeUs& title) {
  plat::RealClock clock;
  drawn = title = -1;
  const TimeUs start = clock.Now();
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  while (clock.Now() - start < kGiveUpUs && title < 0) {
    const Seen seen = Look(d);
    const TimeUs now = clock.Now() - start;
    if (seen.drawn && drawn < 0) drawn = now;
    if (seen.title) title = now;
    if (waitpid(pid, nullptr, WNOHANG) == pid) return false;
    usleep(500);
  }
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  return title >= 0;
}

double Median(std::vector<TimeUs> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : double(v[v.size() / 2]) / 1000.0;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
  Display* d = XOpenDisplay(nullptr);
  if (d == nullptr) {
    std::fprintf(stderr, "bench_startup: no display (run it through bench/run.sh)\n");
    return 1;
  }
  XSetErrorHandler(&IgnoreXError);
  // The program beside this benchmark (X's headers clash with the game's,
  // so the folder is found here rather than through the app's helper).
  const std::string program =
      (fs::read_symlink("/proc/self/exe").parent_path() / "pelmora").string();
  std::string pattern = (fs::temp_directory_path() / "pelmora-start-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) return 1;
  // Sound goes nowhere: the device's own start is not what is measured.
  setenv("SDL_AUDIODRIVER", "dummy", 0);

  std::vector<TimeUs> drawn, title;
  for (int i = 0; i < runs; ++i) {
    TimeUs a = -1, b = -1;
    if (!StartOnce(d, program, pattern, a, b)) {
      std::fprintf(stderr, "bench_startup: run %d: the title screen did not show\n", i + 1);
      continue;
    }
    drawn.push_back(a);
    title.push_back(b);
  }
  XCloseDisplay(d);
  std::error_code ec;
  fs::remove_all(pattern, ec);
  if (title.empty()) return 1;
  std::printf("start-up over %zu runs (exec to pixels read back from the X server):\n",
              title.size());
  std::printf("  first frame of the program   median %7.1f ms   max %7.1f ms\n", Median(drawn),
              double(*std::max_element(drawn.begin(), drawn.end())) / 1000.0);
  std::printf("  title screen in the window   median %7.1f ms   max %7.1f ms   (goal < 300 ms)\n",
              Median(title), double(*std::max_element(title.begin(), title.end())) / 1000.0);
  return 0;
}
