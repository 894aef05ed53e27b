/*
 * Records changes on five independent tracks and turns them into a short list of whole-figure
 * keyframes. At reads the tracks at one moment and passes the combination through Settled; Keys
 * does this at each change time, skipping repeats and merging crowded ones.
 */
#include "Timeline.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace demogen {

void Timeline::Speak(double at, const std::vector<std::pair<double, Mouth>>& mouth) {
  for (const auto& [t, m] : mouth) mouth_.Set(at + t, m);
}

FigureState Timeline::At(double t) const {
  FigureState s;
  s.pose = pose_.At(t);
  s.arms = arms_.At(t);
  s.face = {expr_.At(t), mouth_.At(t)};
  s.effect = effect_.At(t);
  return Settled(s);
}

std::vector<Keyframe> Timeline::Keys(double end) const {
  const int endMs = int(std::lround(end * 1000));
  // Keyframe times are 16-bit milliseconds, so 65.535 s is the longest action.
  if (endMs < kMinGap || endMs > 65535) throw std::length_error("an action of unusable length");
  std::vector<int> times{0, endMs};
  auto collect = [&](const auto& track) {
    for (const auto& [t, v] : track.changes) {
      const int ms = int(std::lround(t * 1000));
      if (ms > 0 && ms < endMs) times.push_back(ms);
    }
  };
  collect(pose_);
  collect(arms_);
  collect(expr_);
  collect(mouth_);
  collect(effect_);
  std::sort(times.begin(), times.end());
  times.erase(std::unique(times.begin(), times.end()), times.end());

  std::vector<Keyframe> keys;
  for (int ms : times) {
    const FigureState s = At(ms / 1000.0);
    if (!keys.empty() && keys.back().state == s && ms != endMs) continue;
    if (!keys.empty() && ms - keys.back().ms < kMinGap) {
      // Too soon after the last one: that one shows this picture instead.
      if (ms == endMs && keys.size() > 1) {
        keys.back().state = s;
        continue;
      }
      // With keyframes due at 100 and 120 ms, the one at 100 takes over the later state. If that
      // makes it equal to its predecessor, it no longer marks a change and is dropped.
      keys.back().state = s;
      if (keys.size() > 1 && keys[keys.size() - 2].state == s) keys.pop_back();
      continue;
    }
    keys.push_back({uint16_t(ms), s});
  }
  // The end is marked by a keyframe near the sound's end.
  if (keys.size() == 1) keys.push_back({uint16_t(endMs), keys[0].state});
  return keys;
}

}  // namespace demogen
