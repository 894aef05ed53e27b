// A hand at the keyboard for the benchmarks: presses a key through the
// system's own input, so it reaches the game as a player's press does.
#pragma once

#include "platform/Clock.h"

namespace bench {

class KeyHand {
 public:
  virtual ~KeyHand() = default;
  // Presses and releases the key of a lower-case letter soon; returns at once.
  virtual void Press(char letter) = 0;
  // When the latest press was sent, once; -1 when none was since.
  virtual plat::TimeUs TakeSentAt() = 0;
};

}  // namespace bench
