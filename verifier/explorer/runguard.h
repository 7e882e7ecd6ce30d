// One long run at a time in the desktop program: the native generation and search and the engine runs
// of the bridge all take this guard before they start a worker and give it back when the worker ends.
// The owner (the main window, or a command of `quvo`) makes one and hands it to every runner.
#pragma once

#include <atomic>

namespace quvo::explorer {

class RunGuard {
 public:
  // TRUE when the guard was free and is now held by the caller.
  bool TryAcquire() {
    bool expected = false;
    return busy_.compare_exchange_strong(expected, true);
  }
  void Release() { busy_.store(false); }
  bool Busy() const { return busy_.load(); }

 private:
  std::atomic<bool> busy_{false};
};

}  // namespace quvo::explorer
