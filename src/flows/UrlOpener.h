// Opening an address in the person's browser. The link labels and the web launch of the desktop
// program and the command line's `open` go through this interface; each front end picks the
// implementation that suits it, and tests record what would have been opened.
//
// The result is an enumeration; the link label's message alone gives a failure a number.
#pragma once

#include <string>

namespace quillon {

// How opening an address ended: opened, or why not (the failures the link label explains).
enum class UrlOpenResult {
  kOpened,
  kOutOfResources,
  kFileNotFound,
  kPathNotFound,
  kAccessDenied,
  kOutOfMemory,
  kBadProgram,
  kSharingViolation,
  kIncompleteAssociation,
  kRequestTimedOut,
  kRequestFailed,
  kRequestBusy,
  kNoAssociation,
  kLibraryNotFound,
  kUnknownFailure,  // a failure without a text of its own
};

class UrlOpener {
 public:
  virtual ~UrlOpener() = default;
  virtual UrlOpenResult Open(const std::string& address) = 0;
  // After a failed Open on the calling thread: which program failed and how ("xdg-open cannot be
  // started: No such file or directory"); empty when the opener cannot tell.
  virtual std::string LastFailure() const { return {}; }
};

// What went wrong, as the link label says it; kUnknownFailure has no text of its own (empty).
std::string UrlOpenFailureText(UrlOpenResult result);

}  // namespace quillon
