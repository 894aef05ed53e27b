// A hand at the keyboard for the benchmarks: presses keys through the X
// server (XTest), so they reach the program's window as a player's do, from
// a thread of its own, so they land while the program's loop sleeps. Apart
// from the benchmarks' sources, as Xlib's names clash with the game's.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "hand/KeyHand.h"
#include "platform/Clock.h"

namespace bench {

class XHand final : public KeyHand {
 public:
  // Opens its own connection to the display; unavailable without one or
  // without the XTest extension.
  XHand();
  ~XHand() override;
  XHand(const XHand&) = delete;
  XHand& operator=(const XHand&) = delete;

  bool Available() const { return display_ != nullptr; }
  // Gives the keyboard to this process's shown window; false when it has none.
  bool FocusOwnWindow();
  // Presses and releases the key of a lower-case letter soon, on the hand's
  // thread; returns at once.
  void Press(char letter) override;
  // When the latest press was sent, once; -1 when none was since.
  plat::TimeUs TakeSentAt() override { return sentAt_.exchange(-1); }

 private:
  void Serve();

  void* display_;
  plat::RealClock clock_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable wake_;
  char letter_ = 0;
  bool stop_ = false;
  std::atomic<plat::TimeUs> sentAt_{-1};
};

}  // namespace bench
