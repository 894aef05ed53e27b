// Playing members' actions, the pair action and the shared sounds on the
// timer slots, and telling the sequences when a playback has ended.

#include <algorithm>
#include <cstdint>
#include <limits>

#include "data/Globals.h"
#include "data/MemberData.h"
#include "data/Roles.h"
#include "data/Wave.h"
#include "platform/EventLoop.h"
#include "platform/SoundOut.h"
#include "playback/uTimer.h"

namespace {

// The delay between two keyframes. Falling times (which the loader refuses,
// but a pair built in code could hold) count as due at once.
int32_t StepDelay(uint16_t from, uint16_t to) {
  return std::max(0, int32_t(to) - int32_t(from));
}

}  // namespace

bool TMemberData::PlayAction(int who, int action) {
  if (action == role::kPairAction) {
    if (PairAction.Sound.Absent()) return true;
    CurrentAction[0] = &Members[0].Actions[role::kPairAction];
    CurrentAction[1] = &Members[1].Actions[role::kPairAction];
    PrepareBalloon(0);
    PrepareBalloon(1);
    StopSlot(kLeftSlot);
    SetSlotCallback(kLeftSlot, [this] { PairActionTick(); });
    // The members' opening keyframes, at most one each, are drawn at once.
    const auto& keys = PairAction.Keyframes;
    int32_t index = 0;
    while (index < 2 && index < int32_t(keys.size()) && keys[index].Time == 0) {
      ComposeView(keys[index].Member, keys[index].Cells);
      ++index;
    }
    KeyframeIndex[0] = index;
    // With nothing left to schedule the pair ends through its slot: after
    // its sound when it has no keyframes, at once when all are drawn.
    int32_t delay = 0;
    if (keys.empty()) {
      delay = WaveDuration(PairAction.Sound.Bytes());
    } else if (index < int32_t(keys.size())) {
      delay = keys[index].Time;
    }
    SetSlotInterval(kLeftSlot, delay);
    sound_.Play(PairAction.Sound.Bytes());
    StartSlot(kLeftSlot);
    return false;
  }

  if (who == role::kSharedSounds) {
    const int k = role::SharedSoundOfCall(action);
    if (k < 0 || k >= kSharedSoundCount || SharedSounds[k].Absent()) return true;
    // A pending slot is restarted, so a new sound always gets its full length.
    SetSlotInterval(kSharedSoundSlot, WaveDuration(SharedSounds[k].Bytes()));
    sound_.Play(SharedSounds[k].Bytes());
    StartSlot(kSharedSoundSlot);
    return false;
  }

  if (who < 0 || who > 1 || action < 0 || action >= kActionCount) return true;
  const int m = who;
  const TAction& a = Members[m].Actions[action];
  CurrentAction[m] = &a;
  if (a.Sound.Absent()) return true;
  PrepareBalloon(m);
  StopSlot(m);
  // Slot 0 may still carry the pair action's tick.
  if (m == 0) SetSlotCallback(kLeftSlot, [this] { LeftActionTick(); });
  KeyframeIndex[m] = 0;
  if (!a.Keyframes.empty() && a.Keyframes[0].Time == 0) {
    ComposeView(m, a.Keyframes[0].Cells);
    KeyframeIndex[m] = 1;
  }
  // Without keyframes the action lasts as long as its sound; with its only
  // keyframe already drawn it ends at once, through the slot as usual.
  int32_t delay = 0;
  if (a.Keyframes.empty()) {
    delay = WaveDuration(a.Sound.Bytes());
  } else if (KeyframeIndex[m] < a.KeyframeCount()) {
    delay = a.Keyframes[KeyframeIndex[m]].Time;
  }
  SetSlotInterval(m, delay);
  sound_.Play(a.Sound.Bytes());
  StartSlot(m);
  return false;
}

void TMemberData::StopAll() {
  GameTurnTimer->SetEnabled(false);
  StopSlot(kBeatSlot);
  StopSlot(kLeftSlot);
  StopSlot(kRightSlot);
  StopSlot(kSharedSoundSlot);
  sound_.Stop();
}

bool TMemberData::StepAction(int m) {
  const TAction* a = CurrentAction[m];
  const int32_t count = a != nullptr ? a->KeyframeCount() : 0;
  int32_t index = KeyframeIndex[m];
  // The index is checked against the action it now reads: a soundless action
  // started on this member meanwhile has replaced CurrentAction but not the
  // pending step, so the index may belong to the old one.
  if (index >= 0 && index < count) {
    ComposeView(m, a->Keyframes[index].Cells);
    KeyframeIndex[m] = ++index;
    if (index < count) {
      SetSlotInterval(m, StepDelay(a->Keyframes[index - 1].Time, a->Keyframes[index].Time));
      StartSlot(m);
      return false;
    }
  }
  // The end: the balloon leaves with the last frame, which stays in view.
  if (ShowBalloons && BalloonShown[m] && index > 0 && index <= count) {
    BalloonShown[m] = false;
    ComposeView(m, a->Keyframes[index - 1].Cells);
  }
  return true;
}

void TMemberData::LeftActionTick() {
  if (StepAction(0) && ResumeOnActionEnd) GameTurnTimer->SetEnabled(true);
}

void TMemberData::RightActionTick() {
  if (StepAction(1) && ResumeOnActionEnd) GameTurnTimer->SetEnabled(true);
}

void TMemberData::PairActionTick() {
  const auto& keys = PairAction.Keyframes;
  const int32_t count = PairAction.KeyframeCount();
  int32_t index = std::max(KeyframeIndex[0], 0);
  // Keyframes due at the same moment, typically one per member, are drawn
  // in one expiry.
  while (index < count) {
    ComposeView(keys[index].Member, keys[index].Cells);
    ++index;
    if (index < count && keys[index].Time != keys[index - 1].Time) {
      KeyframeIndex[0] = index;
      SetSlotInterval(kLeftSlot, StepDelay(keys[index - 1].Time, keys[index].Time));
      StartSlot(kLeftSlot);
      return;
    }
  }
  KeyframeIndex[0] = index;
  if (ShowBalloons) {
    ResetView(role::kLeftMember);
    ResetView(role::kRightMember);
  }
  // The pair action always hands back to the sequence.
  GameTurnTimer->SetEnabled(true);
}

void TMemberData::SharedSoundEnd() {
  // Off and on again restarts the interval from the sound's end.
  GameTurnTimer->SetEnabled(false);
  if (ResumeOnActionEnd) GameTurnTimer->SetEnabled(true);
}

bool TMemberData::PanSoundToSide(int m, TDataBlock& block) {
  if (block.Absent()) return false;
  // Only mono 8-bit images are converted; a converted one is stereo and is
  // never converted twice.
  const wave::View mono(block.Data);
  if (block.Data.size() < wave::kHeaderSize || mono.Channels() != 1 || mono.BlockAlign() != 1) {
    return true;
  }
  // A data size that claims more than the image holds converts the samples
  // that are there.
  const uint32_t n = uint32_t(mono.Samples().size());
  if (ResizeBlock(block, int64_t(wave::kHeaderSize) + 2 * int64_t(n))) return true;
  wave::Editor w(block.Data);
  w.SetChannels(2);
  w.SetBlockAlign(2);
  const std::span<uint8_t> d = w.SampleBytes();
  const size_t own = m == 0 ? 0 : 1;
  // From the last sample to the first, so the frames never overwrite a
  // sample still to be read.
  for (size_t i = n; i-- > 0;) {
    const uint8_t s = d[i];
    d[2 * i + own] = s;
    d[2 * i + (1 - own)] = 128;
  }
  w.SetDataSize(2 * n);
  w.SetBytesPerSecond(w.SampleRate() * 2);
  return false;
}

int32_t TMemberData::WaveDuration(std::span<const uint8_t> image) {
  const wave::View w(image);
  // Only the samples the block holds count, whatever its header claims.
  const uint64_t dataSize = w.Samples().size();
  // A block align of 0 would divide by zero; one byte per frame is the
  // nearest sense it can make.
  const uint64_t blockAlign = std::max<uint32_t>(w.BlockAlign(), 1);
  const uint64_t rate = w.SampleRate();
  const uint64_t frames = dataSize / blockAlign;
  uint64_t ms = 0;
  if (rate >= 1000) {
    // Kilohertz truncated first: 22050 Hz counts as 22, so a second of
    // sound lasts 1002 ms, as the game has always timed it.
    ms = frames / (rate / 1000);
  } else if (rate > 0) {
    ms = frames * 1000 / rate;
  }
  return int32_t(std::min<uint64_t>(ms, std::numeric_limits<int32_t>::max()));
}
