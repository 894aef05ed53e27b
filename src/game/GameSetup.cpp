// Setting up a game: the full load, one-sided member sounds, the pair action
// and the hand-over to the game sequencer.
#include <algorithm>
#include <array>
#include <cstring>

#include "data/MemberData.h"
#include "data/Wave.h"
#include "game/GameRules.h"
#include "platform/EventLoop.h"

namespace {

// 8-bit mono in the canonical layout, with its samples inside the block. A
// data size that runs past the block would make the mix read beyond it, so
// such a sound is refused like any other that does not fit.
bool IsMixableWave(const TDataBlock& b) {
  const wave::View w(b.Bytes());
  return w.DataFits() && w.Channels() == 1 && w.BlockAlign() == 1;
}

uint8_t ClampSample(int v) {
  return uint8_t(std::clamp(v, -128, 127) + 128);
}

// Both members' action-6 keyframes in time order; on equal times member 0's
// comes first.
std::vector<TPairKeyframe> MergeKeyframes(const TAction& a0, const TAction& a1) {
  std::vector<TPairKeyframe> out;
  out.reserve(a0.Keyframes.size() + a1.Keyframes.size());
  size_t i0 = 0, i1 = 0;
  while (i0 < a0.Keyframes.size() || i1 < a1.Keyframes.size()) {
    const bool takeRight =
        i0 == a0.Keyframes.size() ||
        (i1 < a1.Keyframes.size() && a1.Keyframes[i1].Time < a0.Keyframes[i0].Time);
    const TKeyframe& k = takeRight ? a1.Keyframes[i1++] : a0.Keyframes[i0++];
    out.push_back(TPairKeyframe{k.Time, uint8_t(takeRight ? 1 : 0), k.Cells});
  }
  return out;
}

// Member 0's voice on the left, member 1's on the right, the backing at half
// strength on both; as long as the longest source. False: not built.
bool MixPairSound(const std::array<const TDataBlock*, 3>& sources, TDataBlock& out) {
  for (const TDataBlock* s : sources) {
    if (!IsMixableWave(*s)) return false;
  }
  const uint32_t rate = wave::View(sources[0]->Bytes()).SampleRate();
  for (const TDataBlock* s : sources) {
    if (wave::View(s->Bytes()).SampleRate() != rate) return false;
  }
  const TDataBlock* longest = sources[0];
  for (const TDataBlock* s : sources) {
    if (s->Size() > longest->Size()) longest = s;
  }
  const uint32_t frames = wave::View(longest->Bytes()).DataSize();
  if (AllocBlock(out, int64_t(wave::kHeaderSize) + 2 * int64_t(frames))) return false;

  std::memcpy(out.Data.data(), longest->Data.data(), wave::kHeaderSize);
  wave::Editor pair(out.Data);
  pair.SetChannels(2);
  pair.SetBlockAlign(2);

  std::array<std::span<const uint8_t>, 3> samples;
  for (size_t k = 0; k < sources.size(); ++k)
    samples[k] = wave::View(sources[k]->Bytes()).Samples();
  auto sample = [&](size_t k, size_t i) {
    return i < samples[k].size() ? int(samples[k][i]) - 128 : 0;
  };
  uint8_t* frame = pair.SampleBytes().data();
  for (size_t i = 0; i < frames; ++i) {
    const int backing = sample(2, i) / 2;  // toward zero
    *frame++ = ClampSample(sample(0, i) + backing);
    *frame++ = ClampSample(sample(1, i) + backing);
  }
  pair.SetDataSize(2 * frames);
  pair.SetBytesPerSecond(rate * 2);
  return true;
}

}  // namespace

bool TMemberData::StartGame() {
  ResetView(role::kLeftMember);
  ResetView(role::kRightMember);
  if (FullLoad(GetMemberFilePath())) return true;

  // Each member is heard on its own side; the pair action stays mono for the mix.
  for (int m = 0; m < 2; ++m) {
    for (int a = 1; a < kActionCount; ++a) {
      if (a != role::kPairAction) PanSoundToSide(m, Members[m].Actions[a].Sound);
    }
  }
  BuildPairAction();  // a pair action without sound is skipped when due

  Turn = game::RandomBit(Random());
  ResumeOnActionEnd = true;
  GameTurnTimer->SetOnTimer([this] { GameTick(); });
  SeqStep = 0;
  GameTurnTimer->SetInterval(game::kStepMs);
  GameTurnTimer->SetEnabled(true);
  return false;
}

bool TMemberData::BuildPairAction() {
  // Never keep a pair action of an earlier build.
  FreeBlock(PairAction.Sound);
  PairAction.Keyframes.clear();

  const TAction& a0 = Members[0].Actions[role::kPairAction];
  const TAction& a1 = Members[1].Actions[role::kPairAction];
  if (a0.Keyframes.empty() || a1.Keyframes.empty()) return true;
  PairAction.Keyframes = MergeKeyframes(a0, a1);

  return !MixPairSound({&a0.Sound, &a1.Sound, &SharedSounds[role::kBackingSound]},
                       PairAction.Sound);
}
