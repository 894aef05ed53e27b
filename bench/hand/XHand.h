// A hand at the keyboard for the benchmarks: presses keys through the X
// server (XTest), so they reach the program's window as a player's do.
// Apart from the benchmarks' sources, as Xlib's names clash with the game's.
#pragma once

#include "hand/ThreadedHand.h"

namespace bench {

class XHand final : public ThreadedHand {
 public:
  // Opens its own connection to the display; unavailable without one or
  // without the XTest extension.
  XHand();
  ~XHand() override;

  bool Available() const { return display_ != nullptr; }
  // Gives the keyboard to this process's shown window; false when it has none.
  bool FocusOwnWindow();

 private:
  void Send(char letter) override;

  void* display_;
};

}  // namespace bench
