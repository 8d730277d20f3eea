/*
 * Supplies the real-time SessionClock: one function-local static SteadyClock, created on first
 * call, that reads and sleeps on Clock and is shared by reference with every caller.
 */
#include "base/SessionClock.h"

#include <thread>

namespace quillon {

namespace {

class SteadyClock final : public SessionClock {
 public:
  Clock::time_point Now() override { return Clock::now(); }
  void SleepUntil(Clock::time_point deadline) override { std::this_thread::sleep_until(deadline); }
};

}  // namespace

SessionClock& SessionClock::Steady() {
  static SteadyClock clock;
  return clock;
}

}  // namespace quillon
