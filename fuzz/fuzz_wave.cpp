// Arbitrary bytes as the sounds the game rewrites: the halving of a 44.1 kHz
// sound at load time, the one-sided stereo of a member's sound and the mix
// of the pair action's sound. None may step outside its block, and each
// result must describe exactly the samples it holds.
//
// Input: one flag byte (bit 0: the member whose side is panned to; bit 1:
// member 1 has no pair keyframes), the sizes of the first two sounds as two
// little-endian 16-bit numbers, then the first sound, the second and, to
// the end, the backing.
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "data/ByteOrder.h"
#include "data/HeadlessHost.h"
#include "data/MemberData.h"
#include "game/GameRules.h"
#include "platform/Clock.h"
#include "platform/ScratchFolder.h"
#include "platform/SoundOut.h"

namespace {

constexpr size_t kHeader = 44;

uint32_t DataSize(const TDataBlock& b) {
  return le::U32(b.Data, 40);
}

// The canonical layout the rewrites rely on: the samples lie in the block.
bool Canonical(const TDataBlock& b) {
  return b.Data.size() >= kHeader && DataSize(b) <= b.Data.size() - kHeader;
}

// A rewritten sound's header agrees with its size.
void CheckSizes(const TDataBlock& b) {
  if (DataSize(b) != b.Data.size() - kHeader) abort();
  if (le::U32(b.Data, 4) != DataSize(b) + 36) abort();
}

void CheckHalved(const TDataBlock& before, const TDataBlock& after) {
  if (!Canonical(before)) {
    if (after.Data != before.Data) abort();
    return;
  }
  const uint32_t n = DataSize(before) / 2;
  if (after.Data.size() != kHeader + n) abort();
  CheckSizes(after);
  for (uint32_t i = 0; i < n; ++i) {
    const uint8_t p = before.Data[kHeader + 2 * i], q = before.Data[kHeader + 2 * i + 1];
    const uint8_t s = after.Data[kHeader + i];
    if (s < std::min(p, q) || s > std::max(p, q)) abort();
  }
}

void CheckPanned(int m, const TDataBlock& before, const TDataBlock& after, bool unchanged) {
  if (unchanged || before.Absent()) {
    if (after.Data != before.Data) abort();
    return;
  }
  const size_t n = std::min<size_t>(DataSize(before), before.Data.size() - kHeader);
  if (after.Data.size() != kHeader + 2 * n) abort();
  CheckSizes(after);
  if (le::U16(after.Data, 22) != 2 || le::U16(after.Data, 32) != 2) abort();
  for (size_t i = 0; i < n; ++i) {
    if (after.Data[kHeader + 2 * i + size_t(m)] != before.Data[kHeader + i]) abort();
    if (after.Data[kHeader + 2 * i + size_t(1 - m)] != 128) abort();
  }
}

void CheckPair(const TMemberData& d, bool failed) {
  const TPairAction& pair = d.PairAction;
  if (failed) {
    if (!pair.Sound.Absent()) abort();
    return;
  }
  CheckSizes(pair.Sound);
  if (le::U16(pair.Sound.Data, 22) != 2 || le::U16(pair.Sound.Data, 32) != 2) abort();
  // As many frames as the largest source block (the first of equals) has
  // samples.
  const TDataBlock* longest = nullptr;
  for (const TDataBlock* s :
       {&d.Members[0].Actions[role::kPairAction].Sound,
        &d.Members[1].Actions[role::kPairAction].Sound, &d.SharedSounds[role::kBackingSound]}) {
    if (!Canonical(*s)) abort();
    if (!longest || s->Size() > longest->Size()) longest = s;
  }
  if (DataSize(pair.Sound) != 2 * DataSize(*longest)) abort();
  if (!std::is_sorted(pair.Keyframes.begin(), pair.Keyframes.end(),
                      [](const auto& a, const auto& b) { return a.Time < b.Time; })) {
    abort();
  }
}

TDataBlock Take(std::span<const uint8_t>& rest, size_t size) {
  size = std::min(size, rest.size());
  TDataBlock b;
  b.Data.assign(rest.begin(), rest.begin() + std::ptrdiff_t(size));
  rest = rest.subspan(size);
  return b;
}

// Loading sounds needs an object with a folder; an empty one will do.
struct Rig {
  plat::ScratchFolder folder{"pelmora-fuzz"};
  THeadlessHost host;
  plat::VirtualClock clock;
  plat::RecordingSoundOut sound{clock, /*supports44k=*/false};
  std::unique_ptr<TMemberData> data =
      std::make_unique<TMemberData>(host, sound, folder.Path().string() + "/", 0);
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  static Rig rig;
  if (size < 5) return 0;
  std::span<const uint8_t> rest(bytes + 5, size - 5);
  const int m = bytes[0] & 1;
  const bool rightSilent = (bytes[0] & 2) != 0;
  const TDataBlock first = Take(rest, le::U16({bytes, size}, 1));
  const TDataBlock second = Take(rest, le::U16({bytes, size}, 3));
  const TDataBlock backing = Take(rest, rest.size());

  TDataBlock halved = first;
  TMemberData::HalveSampleRate(halved);
  CheckHalved(first, halved);

  // As a load on an output without 44.1 kHz, then panned as a game starts.
  TDataBlock adapted = first;
  rig.data->AdaptSoundRate(adapted);
  if (adapted.Data != first.Data) CheckHalved(first, adapted);
  TDataBlock panned = adapted;
  CheckPanned(m, adapted, panned, TMemberData::PanSoundToSide(m, panned));
  TMemberData::WaveDuration(panned.Bytes());

  TMemberData& d = *rig.data;
  d.Members[0].Actions[role::kPairAction].Sound = first;
  d.Members[1].Actions[role::kPairAction].Sound = second;
  d.SharedSounds[role::kBackingSound] = backing;
  d.Members[0].Actions[role::kPairAction].Keyframes = {TKeyframe{0, {1, 0, 0, 0}},
                                                       TKeyframe{300, {2, 0, 0, 0}}};
  d.Members[1].Actions[role::kPairAction].Keyframes.clear();
  if (!rightSilent) {
    d.Members[1].Actions[role::kPairAction].Keyframes = {TKeyframe{0, {1, 0, 0, 0}},
                                                         TKeyframe{150, {3, 0, 0, 0}}};
  }
  const bool failed = d.BuildPairAction();
  if (rightSilent && !failed) abort();
  CheckPair(d, failed);
  TMemberData::WaveDuration(d.PairAction.Sound.Bytes());
  return 0;
}
