// A hand at the keyboard for the Windows benchmark: presses keys through
// SendInput, the system's own input path (as XTest is on X), so they reach
// the game's window as a player's do. Apart from the benchmark's sources,
// as the system's names clash with the game's.
#pragma once

#include "hand/ThreadedHand.h"

namespace bench {

class WinHand final : public ThreadedHand {
 public:
  ~WinHand() override { Stop(); }

  // Brings this process's shown window to the front, where the keys go;
  // false when it has none.
  bool FocusOwnWindow();

 private:
  void Send(char letter) override;
};

}  // namespace bench
