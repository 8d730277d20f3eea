// Signals that ask a long command to stop instead of ending the program: while a StopSignals
// lives, the signals it was given are counted (SIGINT apart, for commands that leave at once on
// the second one); the previous handlers come back when it goes. One at a time.
#pragma once

#include <csignal>
#include <initializer_list>
#include <vector>

namespace quillon::cli {

class StopSignals {
 public:
  explicit StopSignals(std::initializer_list<int> signals);
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // Any of the signals arrived since this object was made.
  static bool Requested();
  // How many SIGINTs arrived since then.
  static int Interrupts();

 private:
  struct Previous {
    int signal;
    struct sigaction action;
  };
  std::vector<Previous> previous_;
};

}  // namespace quillon::cli
