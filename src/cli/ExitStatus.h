// How a run of quillon-cli ends, as its exit status. Scripts and the Ansible modules tell the
// outcomes apart by these numbers, so they are fixed here, once.
#pragma once

namespace quillon::cli {

enum class ExitStatus : int {
  kOk = 0,
  kFailed = 1,          // the command, or one of its cards, failed; the reason is on stderr
  kPendingChanges = 2,  // plan: the cards differ from the state file
  kFindings = 3,        // audit: something was found at or above --fail-on
  kUsage = 64,          // the command line does not parse (sysexits' EX_USAGE)
};

inline int ExitCode(ExitStatus status) {
  return static_cast<int>(status);
}

}  // namespace quillon::cli
