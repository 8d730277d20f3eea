// Runs quillon-cli in-process, on the demo segment, and keeps what it printed.
#pragma once

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cli/CliApp.h"
#include "flows/UrlOpener.h"

namespace quillon {

// status is the value cli::RunCli returned; out and err hold everything the run wrote to its two
// streams, taken once the run has returned.
struct CliRun {
  int status;
  std::string out;
  std::string err;
};

// Shortened, but long enough for the demo fleet's slow card.
inline Timing DemoTiming() {
  // Only the discovery and query windows are raised to 600 ms, and every other field keeps its
  // Timing::Shortened value.
  Timing timing = Timing::Shortened();
  timing.discovery_window = Millis{600};
  timing.query_window = Millis{600};
  return timing;
}

using DriverFactory = std::function<std::unique_ptr<PacketDriver>()>;

// `segment`, when given, stands for the demo segment.
inline CliRun RunCli(std::vector<const char*> args, bool with_demo = true, bool terminal = false,
                     std::shared_ptr<UrlOpener> opener = nullptr, DriverFactory segment = nullptr) {
  std::ostringstream out;
  std::ostringstream err;
  // The demo driver factory is chosen in order: a given segment, then cli::MakeDemoDriver when
  // with_demo is true, else none. For example, RunCli({"plan"}, false) has no demo driver. The
  // system driver factory always yields an empty pointer.
  cli::CliEnvironment env{.out = out,
                          .err = err,
                          .timing = DemoTiming(),
                          .make_demo_driver = segment     ? segment
                                              : with_demo ? cli::MakeDemoDriver
                                                          : nullptr,
                          .make_system_driver = [] { return std::unique_ptr<PacketDriver>(); },
                          .show_progress = terminal,
                          .in = nullptr,
                          .interactive = false,
                          .read_password = nullptr,
                          .live_output = false,
                          .opener = std::move(opener),
                          .clock = nullptr,
                          .after_watch_round = nullptr};
  // Putting the program name in as argv[0] means callers pass only the arguments. args is taken by
  // value, so the caller's vector is left unchanged.
  args.insert(args.begin(), "quillon-cli");
  // args.data() points at the callers' C strings, so they must outlive this call.
  const int status = cli::RunCli(static_cast<int>(args.size()), args.data(), env);
  return {status, out.str(), err.str()};
}

}  // namespace quillon
