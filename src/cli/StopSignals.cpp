#include "cli/StopSignals.h"

#include <atomic>

namespace {

std::atomic<int> stop_signals{0};
std::atomic<int> interrupts{0};
static_assert(std::atomic<int>::is_always_lock_free, "counted from a signal handler");

}  // namespace

extern "C" void QuillonCliOnStopSignal(int signal) {
  if (signal == SIGINT) ++interrupts;
  ++stop_signals;
}

namespace quillon::cli {

StopSignals::StopSignals(std::initializer_list<int> signals) {
  stop_signals = 0;
  interrupts = 0;
  struct sigaction action {};
  action.sa_handler = QuillonCliOnStopSignal;
  sigemptyset(&action.sa_mask);
  for (const int signal : signals) {
    Previous previous{signal, {}};
    sigaction(signal, &action, &previous.action);
    previous_.push_back(previous);
  }
}

StopSignals::~StopSignals() {
  for (const Previous& previous : previous_) sigaction(previous.signal, &previous.action, nullptr);
}

bool StopSignals::Requested() {
  return stop_signals.load() > 0;
}

int StopSignals::Interrupts() {
  return interrupts.load();
}

}  // namespace quillon::cli
