// The clock a session's flows pause on: the steady clock in the programs; in tests a fake that
// advances its time instead of waiting, so that a test of pacing asserts the pauses instead of
// sleeping through them. Reply windows are not paced: they wait on the link's queue in real time.
#pragma once

#include "base/Timing.h"

namespace quillon {

class SessionClock {
 public:
  virtual ~SessionClock() = default;

  virtual Clock::time_point Now() = 0;
  virtual void SleepUntil(Clock::time_point deadline) = 0;
  // A pause of zero or less returns at once.
  virtual void SleepFor(Millis pause) {
    if (pause.count() > 0) SleepUntil(Now() + pause);
  }

  // The steady clock, shared by every session that is given no other.
  static SessionClock& Steady();
};

}  // namespace quillon
