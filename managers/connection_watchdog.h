// CConnectionWatchdog: a manager comm's once-a-minute look at whether its
// manager is there, for a caller that ticks the comm with the monotonic
// clock. A check acts only once more than a minute has passed since the
// last one that acted (a clock that goes back does nothing); it then finds
// the manager missing (every time), or there again after it was found
// missing (once). The comm writes the log items and posts what it must.
//
// Application thread only, like its comm.
#pragma once

#include <cstdint>

class CConnectionWatchdog {
 public:
  enum Finding { kNothing, kNotConnected, kConnectedAgain };
  static constexpr int64_t kInterval = 60000000;  // microseconds

  explicit CConnectionWatchdog(int64_t now) : last_check_(now) {}

  Finding Check(int64_t now, bool connected) {
    // Unsigned difference: now is later, so it is exact and cannot overflow.
    if (now <= last_check_ ||
        static_cast<uint64_t>(now) - static_cast<uint64_t>(last_check_) <= static_cast<uint64_t>(kInterval))
      return kNothing;
    last_check_ = now;
    if (!connected) {
      missing_reported_ = true;
      return kNotConnected;
    }
    if (!missing_reported_) return kNothing;
    missing_reported_ = false;
    return kConnectedAgain;
  }

  bool IsMissingReported() const { return missing_reported_; }

 private:
  friend class CConnectionWatchdogTestPeer;

  int64_t last_check_;
  bool missing_reported_ = false;
};
