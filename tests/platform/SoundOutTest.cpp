/*
 * Checks sound output in three settings: a recorder of calls on a virtual clock, SDL writing its
 * frames to a file, and SDL playing to a PulseAudio server that the tests start and kill. Sounds
 * are told apart by channel: a left-only tone and a mono tone leave different frames, so a count
 * of the file shows what played, for how long and in what order. The driver is chosen through
 * environment variables, which are set before an SdlSoundOut is made and restored after it is
 * gone. The server tests poll with a time limit, and skip where the programs are absent or the
 * first server does not start.
 */
#include "platform/SoundOut.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/Fixtures.h"

namespace plat {
namespace {

using std::chrono::milliseconds;

// --- RecordingSoundOut ---

TEST(RecordingSoundOut, RecordsEveryCallWithItsTimeAndACopyOfTheImage) {
  VirtualClock clock(5000);
  RecordingSoundOut out(clock);
  std::vector<uint8_t> wave = fixtures::FlatWave(4, 200);
  out.Play(wave);
  wave[44] = 7;  // the caller may change its block at once
  clock.AdvanceTo(9000);
  out.Play({});
  out.Stop();
  ASSERT_EQ(out.Calls().size(), 3u);
  EXPECT_EQ(out.Calls()[0].At, 5000);
  EXPECT_FALSE(out.Calls()[0].IsStop);
  // Compared with a freshly built image, since the test has altered its own block by now; a
  // recorder that kept a reference would show the 7.
  EXPECT_EQ(out.Calls()[0].Wave, fixtures::FlatWave(4, 200));
  EXPECT_EQ(out.Calls()[1].At, 9000);
  // Playing an empty image counts as a stop, so the second and third calls are both recorded as
  // one.
  EXPECT_TRUE(out.Calls()[1].IsStop);
  EXPECT_TRUE(out.Calls()[2].IsStop);
  EXPECT_TRUE(out.Calls()[2].Wave.empty());
  out.Clear();
  EXPECT_TRUE(out.Calls().empty());
}

TEST(RecordingSoundOut, ReportsTheOutputCapabilityItIsGiven) {
  VirtualClock clock;
  RecordingSoundOut out(clock, false);
  EXPECT_FALSE(out.Supports44kHz8Bit());
  out.SetSupports44kHz8Bit(true);
  EXPECT_TRUE(out.Supports44kHz8Bit());
}

// --- SdlSoundOut on SDL's disk driver ---

// Sets an environment variable for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    const char* old = getenv(name);
    // An unset variable and one set to an empty string are different states, so the flag, not an
    // empty old_, decides between restoring and unsetting.
    had_ = old != nullptr;
    if (had_) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (had_) {
      setenv(name_, old_.c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  // The pointer is kept, not a copy, so the name must outlive the object; the callers pass
  // literals.
  const char* name_;
  bool had_ = false;
  std::string old_;
};

// Four bytes laid out as the raw file holds them, left sample first, so RunOnDisk can copy the
// file's bytes straight into an array of these.
struct Frame {
  int16_t L, R;
};

// Opens the output on the disk driver, runs the script, closes it and
// returns every frame the device was given.
std::vector<Frame> RunOnDisk(const std::function<void(SdlSoundOut&)>& script) {
  const auto dir = fixtures::TempFolder("sound");
  const auto file = dir / "out.raw";
  {
    // Both variables are declared before the output, so they are in force when it opens and are
    // restored only after it closes. The inner block ends before the file is read, so the device
    // is closed by then.
    ScopedEnv driver("SDL_AUDIODRIVER", "disk");
    ScopedEnv path("SDL_DISKAUDIOFILE", file.string());
    SdlSoundOut out;
    EXPECT_TRUE(out.Available());
    EXPECT_EQ(out.DriverName(), "disk");
    EXPECT_EQ(out.DeviceRate(), 44100);
    EXPECT_TRUE(out.Supports44kHz8Bit());
    if (out.Available()) script(out);
  }
  std::ifstream in(file, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The division drops a cut-off last frame: 10 bytes give 2 frames. A file that could not be
  // opened gives none.
  std::vector<Frame> frames(bytes.size() / sizeof(Frame));
  std::memcpy(frames.data(), bytes.data(), frames.size() * sizeof(Frame));
  std::filesystem::remove_all(dir);
  return frames;
}

// 8-bit sine tones at 22050 Hz, as the game's sounds are.
std::vector<uint8_t> Tone(double seconds) {
  std::vector<uint8_t> s(static_cast<size_t>(seconds * 22050));
  for (size_t i = 0; i < s.size(); ++i) {
    // Unsigned 8-bit samples rest at 128, so the tone swings between 28 and 228. The 0.1 offset
    // makes the first sample 138 rather than silence. A later zero crossing can still land on 128
    // and go uncounted, which the tests' tolerances allow for.
    s[i] = static_cast<uint8_t>(128 + std::lround(100 * std::sin(0.1 + i * 0.0628)));
  }
  return s;
}
std::vector<uint8_t> MonoTone(double seconds) {
  return fixtures::Wave(Tone(seconds));
}
// Left channel only, the right one silent: a sound panned to the left.
std::vector<uint8_t> LeftTone(double seconds) {
  std::vector<uint8_t> stereo;
  for (uint8_t s : Tone(seconds)) {
    stereo.push_back(s);
    // 128 is silence in unsigned 8-bit sound, so the right channel should reach the device as 0,
    // which Count relies on.
    stereo.push_back(128);
  }
  return fixtures::Wave(stereo, 22050, 2, 8);
}

struct Tally {
  size_t leftOnly = 0, both = 0, mixed = 0;  // frames by which channels sound
  // These defaults let the order check pass when one kind of frame is absent, so a test must also
  // check the counts.
  size_t lastLeftOnly = 0, firstBoth = SIZE_MAX;
};
Tally Count(const std::vector<Frame>& frames) {
  Tally t;
  for (size_t i = 0; i < frames.size(); ++i) {
    const Frame f = frames[i];
    // For example (500, 0) is left only, (500, 500) is both, and (0, 500) or (500, 300) is mixed.
    // Frames of silence, (0, 0), fall in no group.
    if (f.L != 0 && f.R == 0) {
      ++t.leftOnly;
      t.lastLeftOnly = i;
    } else if (f.L != 0 && f.L == f.R) {
      ++t.both;
      t.firstBoth = std::min(t.firstBoth, i);
    } else if (f.L != 0 || f.R != 0) {
      ++t.mixed;
    }
  }
  return t;
}

// The device rate that RunOnDisk expects. A 0.2 s sound thus makes 8820 frames, and a tolerance of
// 0.02 s is 882.
constexpr size_t kFramesPerSecond = 44100;

TEST(SdlSoundOut, StereoKeepsItsSidesAndMonoSoundsOnBoth) {
  TimeUs beforeSecond = 0;
  TimeUs secondStart = 0;
  const auto frames = RunOnDisk([&](SdlSoundOut& out) {
    out.Play(LeftTone(0.2));
    // Twice the length of the tone, so it plays out before the next Play, which would otherwise
    // cut it.
    std::this_thread::sleep_for(milliseconds(400));
    beforeSecond = RealClock{}.Now();
    out.Play(MonoTone(0.2));
    std::this_thread::sleep_for(milliseconds(400));
    secondStart = out.LastStartInCallback();
  });
  const Tally t = Count(frames);
  EXPECT_EQ(t.mixed, 0u);
  EXPECT_NEAR(double(t.leftOnly), 0.2 * kFramesPerSecond, 0.02 * kFramesPerSecond);
  EXPECT_NEAR(double(t.both), 0.2 * kFramesPerSecond, 0.02 * kFramesPerSecond);
  EXPECT_LT(t.lastLeftOnly, t.firstBoth);
  // A start time left over from the first sound would lie before this moment, so the check shows
  // that the second one updated it.
  EXPECT_GE(secondStart, beforeSecond);
}

TEST(SdlSoundOut, NewSoundEmptyImageUnplayableImageAndStopCutThePlayingSound) {
  const std::vector<uint8_t> garbage = {'R', 'I', 'F', 'F', 1, 2, 3};
  struct Case {
    const char* name;
    std::function<void(SdlSoundOut&)> cut;
    // Frames expected on both channels after the cut: 4410 for the 0.1 s mono tone, none where the
    // cut brings no new sound.
    size_t bothFrames;
  };
  const Case cases[] = {
      {"new sound", [](SdlSoundOut& o) { o.Play(MonoTone(0.1)); }, kFramesPerSecond / 10},
      {"empty image", [](SdlSoundOut& o) { o.Play({}); }, 0},
      {"unplayable image", [&](SdlSoundOut& o) { o.Play(garbage); }, 0},
      {"stop", [](SdlSoundOut& o) { o.Stop(); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto frames = RunOnDisk([&](SdlSoundOut& out) {
      out.Play(LeftTone(3.0));
      std::this_thread::sleep_for(milliseconds(200));
      c.cut(out);
      std::this_thread::sleep_for(milliseconds(300));
    });
    const Tally t = Count(frames);
    EXPECT_GT(t.leftOnly, 0u);
    EXPECT_LT(t.leftOnly, 2 * kFramesPerSecond);  // well short of the 3 s
    EXPECT_NEAR(double(t.both), double(c.bothFrames), 0.02 * kFramesPerSecond);
    EXPECT_EQ(t.mixed, 0u);
  }
}

TEST(SdlSoundOut, WithoutADeviceNothingPlaysAndNothingBreaks) {
  ScopedEnv driver("SDL_AUDIODRIVER", "no-such-driver");
  SdlSoundOut out;
  EXPECT_FALSE(out.Available());
  // A device that opens later converts every sound.
  EXPECT_TRUE(out.Supports44kHz8Bit());
  out.Play(MonoTone(0.1));
  out.Stop();
  // -1 is the answer while no sound has started.
  EXPECT_EQ(out.LastStartInCallback(), -1);
}

// --- SdlSoundOut through a real sound server ---

// A program of the test's own, its output in a file; killed outright (as a
// crash) when the object goes, or before.
class Child {
 public:
  Child(const std::vector<std::string>& argv, const std::filesystem::path& log) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    // Opened for appending, so the log of a restarted server follows that of the first one.
    posix_spawn_file_actions_addopen(&files, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&files, 1, 2);
    // The child inherits the environment as it is at this call, which is how the variables set by
    // Start and Record reach it. On failure the pid is not to be relied on, so it is put back to
    // 0.
    if (posix_spawnp(&pid_, args[0], &files, nullptr, args.data(), environ) != 0) pid_ = 0;
    posix_spawn_file_actions_destroy(&files);
  }
  ~Child() { Kill(); }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  bool Started() const { return pid_ != 0; }
  void Kill() {
    // 0 means no child. The check matters because kill with pid 0 would signal the test's own
    // process group.
    if (pid_ == 0) return;
    kill(pid_, SIGKILL);
    // Waits until the process has really ended and reaps it, so its files can be removed or
    // replaced afterwards.
    waitpid(pid_, nullptr, 0);
    pid_ = 0;
  }

 private:
  pid_t pid_ = 0;
};

bool OnPath(const std::string& program) {
  const char* path = getenv("PATH");
  std::string rest = path ? path : "/usr/bin:/bin";
  for (size_t at = 0; at <= rest.size();) {
    // The last entry has no colon, so the end is capped at the string's length. With "/a:/b" the
    // entries end at 2 and 5; then at becomes 6 and the loop stops.
    const size_t end = std::min(rest.find(':', at), rest.size());
    if (access((rest.substr(at, end - at) + "/" + program).c_str(), X_OK) == 0) return true;
    at = end + 1;
  }
  return false;
}

// Polls a condition for a few seconds (a server starting, a device opening).
bool Within(double seconds, const std::function<bool()>& condition) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  // The condition is tried before the clock is looked at, so it runs at least once. Its own
  // running time counts towards the limit and can overrun it.
  while (!condition()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(milliseconds(20));
  }
  return true;
}

// A PulseAudio of the test's own with one null sink, "out", reached only
// through the socket in its folder; and a recorder of what the sink plays.
class SoundServer {
 public:
  SoundServer() : dir_(fixtures::TempFolder("pulse")) {
    std::filesystem::create_directories(dir_ / "home");
    std::filesystem::create_directories(dir_ / "run");
    {
      // The game's side must never start a server of its own.
      std::ofstream conf(dir_ / "client.conf");
      conf << "autospawn = no\n";
    }
  }
  ~SoundServer() {
    // Both processes must be gone before their folder is removed, as they write their logs and the
    // recording there.
    recorder_.reset();
    server_.reset();
    std::filesystem::remove_all(dir_);
  }
  // The settings that send SDL and the recorder to this server.
  std::vector<std::unique_ptr<ScopedEnv>> ClientEnvironment() const {
    // The settings last as long as the caller keeps this vector. Each names a different variable,
    // so the order in which they are restored does not matter.
    std::vector<std::unique_ptr<ScopedEnv>> env;
    env.push_back(std::make_unique<ScopedEnv>("SDL_AUDIODRIVER", "pulseaudio"));
    env.push_back(std::make_unique<ScopedEnv>("PULSE_SERVER", "unix:" + Socket().string()));
    env.push_back(
        std::make_unique<ScopedEnv>("PULSE_CLIENTCONFIG", (dir_ / "client.conf").string()));
    return env;
  }
  bool Start() {
    // A killed server leaves its socket file behind; with the old one in place the wait below
    // would succeed before the new server listens.
    std::filesystem::remove(Socket());
    ScopedEnv home("HOME", (dir_ / "home").string());
    ScopedEnv runtime("XDG_RUNTIME_DIR", (dir_ / "run").string());
    server_ = std::make_unique<Child>(
        std::vector<std::string>{
            "pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "-L",
            "module-null-sink sink_name=out", "-L",
            "module-native-protocol-unix auth-anonymous=1 socket=" + Socket().string()},
        dir_ / "server.log");
    return server_->Started() && Within(10, [&] { return std::filesystem::exists(Socket()); });
  }
  void Crash() {
    recorder_.reset();
    server_.reset();
  }
  // Records what the sink plays from now on, as 16-bit stereo.
  bool Record() {
    // Peak reads the whole file, so sound recorded from an earlier server must not remain to be
    // taken for the new one's.
    std::filesystem::remove(dir_ / "recorded.raw");
    auto env = ClientEnvironment();
    recorder_ = std::make_unique<Child>(
        std::vector<std::string>{"parec", "-d", "out.monitor", "--raw", "--format=s16le",
                                 "--channels=2", "--rate=44100", (dir_ / "recorded.raw").string()},
        dir_ / "recorder.log");
    // Says only that the program was started, not that it is recording yet; Heard therefore
    // repeats its tone.
    return recorder_->Started();
  }
  // The loudest sample recorded so far.
  int Peak() const {
    std::ifstream in(dir_ / "recorded.raw", std::ios::binary);
    int peak = 0;
    int16_t sample = 0;
    // The file may still be growing: a half-written sample ends the loop, and a missing file gives
    // a peak of 0.
    while (in.read(reinterpret_cast<char*>(&sample), sizeof sample)) {
      peak = std::max(peak, std::abs(int(sample)));
    }
    return peak;
  }
  std::string Log() const {
    std::ifstream in(dir_ / "server.log");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  std::filesystem::path Socket() const { return dir_ / "native"; }
  std::filesystem::path dir_;
  std::unique_ptr<Child> server_;
  std::unique_ptr<Child> recorder_;
};

// Plays a tone now and then until the recorder hears it.
bool Heard(SdlSoundOut& out, SoundServer& server) {
  return Within(10, [&] {
    out.Play(MonoTone(0.2));
    std::this_thread::sleep_for(milliseconds(200));
    return server.Peak() > 1000;
  });
}

// A macro because GTEST_SKIP returns from the function it stands in, which has to be the test
// itself.
#define SKIP_WITHOUT_PULSEAUDIO()                                                            \
  if (!OnPath("pulseaudio") || !OnPath("parec")) {                                           \
    GTEST_SKIP() << "pulseaudio and parec (pulseaudio-utils) are needed for a sound server"; \
  }

TEST(SdlSoundOutServer, ASoundServerThatEndsAndStartsAgainIsPlayedToAgainWithoutARestart) {
  SKIP_WITHOUT_PULSEAUDIO();
  SoundServer server;
  if (!server.Start()) GTEST_SKIP() << "no sound server could start here: " << server.Log();
  // Declared before the output, so the settings outlive it and also hold while it reopens the
  // device.
  auto env = server.ClientEnvironment();
  SdlSoundOut out;
  ASSERT_TRUE(out.Available());
  ASSERT_EQ(out.DriverName(), "pulseaudio");
  ASSERT_TRUE(server.Record());
  ASSERT_TRUE(Heard(out, server)) << "the first server never heard a sound";

  server.Crash();
  // Meanwhile the game goes on, silent.
  EXPECT_TRUE(Within(10, [&] {
    out.Play(MonoTone(0.05));
    return !out.Available();
  }));
  out.Play(MonoTone(0.05));
  out.Stop();

  // The first start showed that a server can run here, so a failure now fails the test instead of
  // skipping it.
  ASSERT_TRUE(server.Start()) << server.Log();
  ASSERT_TRUE(server.Record());
  // Only Available is polled here, so the device has to come back without a call to Play.
  EXPECT_TRUE(Within(10, [&] { return out.Available(); })) << "the device was never reopened";
  EXPECT_TRUE(Heard(out, server)) << "the restarted server heard nothing";
}

TEST(SdlSoundOutServer, ASoundServerThatStartsAfterTheGameIsPlayedTo) {
  SKIP_WITHOUT_PULSEAUDIO();
  SoundServer server;
  // The socket's path is fixed by the folder, so the settings can name it before a server exists.
  auto env = server.ClientEnvironment();
  SdlSoundOut out;
  EXPECT_FALSE(out.Available());
  out.Play(MonoTone(0.05));  // nothing to play to: nothing happens
  if (!server.Start()) GTEST_SKIP() << "no sound server could start here: " << server.Log();
  ASSERT_TRUE(server.Record());
  EXPECT_TRUE(Within(10, [&] { return out.Available(); })) << "no device was opened";
  EXPECT_EQ(out.DriverName(), "pulseaudio");
  EXPECT_TRUE(Heard(out, server)) << "the server heard nothing";
}

}  // namespace
}  // namespace plat
