/*
 * Checks two sound outputs. The recording one is driven by a virtual clock, and its list of calls
 * is compared entry by entry. The SDL one plays through SDL's disk driver, which writes the
 * device's samples to a file: RunOnDisk runs a script against it, closes it and reads the file
 * back as stereo frames, and Count sorts these by the channels that sound. A tone on the left only
 * and a tone on both sides can so be told apart and measured. Scripts sleep in real time, because
 * playback goes on outside the calling thread.
 */
#include "platform/SoundOut.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>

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
  EXPECT_EQ(out.Calls()[0].Wave, fixtures::FlatWave(4, 200));
  EXPECT_EQ(out.Calls()[1].At, 9000);
  // Playing an empty image is recorded as a stop, just like the call to Stop.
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
  // The name is kept as a pointer and must outlive the object, as a literal does; the value is
  // copied by setenv. The old value is copied too, and had_ tells a variable that was empty from
  // one that was unset.
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    const char* old = getenv(name);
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
  const char* name_;
  bool had_ = false;
  std::string old_;
};

// Matches the raw file byte for byte, two 16-bit samples with the left one first. RunOnDisk copies
// the bytes straight into it, so its layout must not change.
struct Frame {
  int16_t L, R;
};

// Opens the output on the disk driver, runs the script, closes it and
// returns every frame the device was given.
std::vector<Frame> RunOnDisk(const std::function<void(SdlSoundOut&)>& script) {
  const auto dir = fixtures::TempFolder("sound");
  const auto file = dir / "out.raw";
  {
    // Both variables are set before the output is opened and, being declared first, restored only
    // after it is closed.
    ScopedEnv driver("SDL_AUDIODRIVER", "disk");
    ScopedEnv path("SDL_DISKAUDIOFILE", file.string());
    SdlSoundOut out;
    EXPECT_TRUE(out.Available());
    EXPECT_EQ(out.DriverName(), "disk");
    EXPECT_EQ(out.DeviceRate(), 44100);
    EXPECT_TRUE(out.Supports44kHz8Bit());
    if (out.Available()) script(out);
  }
  // Read only after the block above has ended, as the output's destructor closes the device and
  // with it the file.
  std::ifstream in(file, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The division drops an incomplete frame at the end.
  std::vector<Frame> frames(bytes.size() / sizeof(Frame));
  std::memcpy(frames.data(), bytes.data(), frames.size() * sizeof(Frame));
  std::filesystem::remove_all(dir);
  return frames;
}

// 8-bit sine tones at 22050 Hz, as the game's sounds are.
std::vector<uint8_t> Tone(double seconds) {
  std::vector<uint8_t> s(static_cast<size_t>(seconds * 22050));
  for (size_t i = 0; i < s.size(); ++i) {
    // Swings by 100 around 128, the silent level of 8-bit sound, so it stays within 28 to 228. A
    // step of 0.0628 gives about 100 samples a cycle, some 220 Hz. The phase of 0.1 makes the
    // first sample 138, not silence.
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
    stereo.push_back(128);
  }
  return fixtures::Wave(stereo, 22050, 2, 8);
}

struct Tally {
  size_t leftOnly = 0, both = 0, mixed = 0;  // frames by which channels sound
  // Without any matching frame these stay 0 and SIZE_MAX, so the order check alone proves nothing;
  // the tests check the amounts too.
  size_t lastLeftOnly = 0, firstBoth = SIZE_MAX;
};
// Frames with both channels at zero go uncounted, and so do the points where a tone crosses zero.
// Mixed takes the rest: the right channel alone, or two sides that differ.
Tally Count(const std::vector<Frame>& frames) {
  Tally t;
  for (size_t i = 0; i < frames.size(); ++i) {
    const Frame f = frames[i];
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

constexpr size_t kFramesPerSecond = 44100;

TEST(SdlSoundOut, StereoKeepsItsSidesAndMonoSoundsOnBoth) {
  TimeUs beforeSecond = 0;
  TimeUs secondStart = 0;
  const auto frames = RunOnDisk([&](SdlSoundOut& out) {
    out.Play(LeftTone(0.2));
    // Twice the tone's length, so it has ended before the next one starts.
    std::this_thread::sleep_for(milliseconds(400));
    beforeSecond = RealClock{}.Now();
    out.Play(MonoTone(0.2));
    std::this_thread::sleep_for(milliseconds(400));
    // Has to be read inside the script, while the output still exists.
    secondStart = out.LastStartInCallback();
  });
  const Tally t = Count(frames);
  EXPECT_EQ(t.mixed, 0u);
  // 0.2 s is 8820 frames, give or take 882; the margin also covers the uncounted zero crossings.
  EXPECT_NEAR(double(t.leftOnly), 0.2 * kFramesPerSecond, 0.02 * kFramesPerSecond);
  EXPECT_NEAR(double(t.both), 0.2 * kFramesPerSecond, 0.02 * kFramesPerSecond);
  EXPECT_LT(t.lastLeftOnly, t.firstBoth);
  EXPECT_GE(secondStart, beforeSecond);
}

TEST(SdlSoundOut, NewSoundEmptyImageUnplayableImageAndStopCutThePlayingSound) {
  // Begins like a WAV file but breaks off after seven bytes.
  const std::vector<uint8_t> garbage = {'R', 'I', 'F', 'F', 1, 2, 3};
  struct Case {
    const char* name;
    std::function<void(SdlSoundOut&)> cut;
    // How much of the mono tone should follow the cut: 4410 frames for the new sound, none for the
    // others.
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
      // The long tone is on the left only, so frames with both sides can come only from the sound
      // that replaced it.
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
  // SDL cannot open a driver it does not know, which stands in for a machine without sound.
  ScopedEnv driver("SDL_AUDIODRIVER", "no-such-driver");
  SdlSoundOut out;
  EXPECT_FALSE(out.Available());
  EXPECT_FALSE(out.Supports44kHz8Bit());
  out.Play(MonoTone(0.1));
  out.Stop();
  // The value -1 means that no sound has started.
  EXPECT_EQ(out.LastStartInCallback(), -1);
}

}  // namespace
}  // namespace plat
