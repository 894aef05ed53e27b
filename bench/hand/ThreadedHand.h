// A hand whose presses are sent from a thread of its own, so they land
// while the game's loop sleeps; how a key is sent through the system is the
// subclass's.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "hand/KeyHand.h"
#include "platform/Clock.h"

namespace bench {

class ThreadedHand : public KeyHand {
 public:
  ThreadedHand() : thread_([this] { Serve(); }) {}
  ~ThreadedHand() override { Stop(); }
  ThreadedHand(const ThreadedHand&) = delete;
  ThreadedHand& operator=(const ThreadedHand&) = delete;

  // Presses and releases the key of a lower-case letter soon, on the hand's
  // thread; returns at once.
  void Press(char letter) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      letter_ = letter;
    }
    wake_.notify_one();
  }
  plat::TimeUs TakeSentAt() override { return sentAt_.exchange(-1); }

 protected:
  // Sends the press and release of the letter's key, on the hand's thread
  // with `mutex_` held.
  virtual void Send(char letter) = 0;
  // Ends the thread: the first thing a subclass's destructor does, before
  // what Send uses goes.
  void Stop() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable()) thread_.join();
  }

  std::mutex mutex_;

 private:
  void Serve() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return stop_ || letter_ != 0; });
      if (stop_) return;
      const char letter = letter_;
      letter_ = 0;
      // Known before the key can reach the game.
      sentAt_ = clock_.Now();
      Send(letter);
    }
  }

  plat::RealClock clock_;
  std::condition_variable wake_;
  char letter_ = 0;
  bool stop_ = false;
  std::atomic<plat::TimeUs> sentAt_{-1};
  std::thread thread_;  // last: it starts once everything it uses is there
};

}  // namespace bench
