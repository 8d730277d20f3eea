/*
 * Turns an opener's result into the text the link label shows for it, with the line breaks the
 * label uses.
 */
#include "flows/UrlOpener.h"

namespace quillon {

std::string UrlOpenFailureText(UrlOpenResult result) {
  using enum UrlOpenResult;
  switch (result) {
    case kOutOfResources:
      return "The operating system is out\nof memory or resources.";
    case kFileNotFound:
      return "The specified file was not found.";
    case kPathNotFound:
      return "The specified path was not found.";
    case kAccessDenied:
      return "The operating system denied\naccess to the specified file.";
    case kOutOfMemory:
      return "There was not enough memory to complete the operation.";
    case kBadProgram:
      return "The .EXE file is invalid\n(non-Win32 .EXE or error in .EXE image).";
    case kSharingViolation:
      return "A sharing violation occurred. ";
    case kIncompleteAssociation:
      return "The filename association is\nincomplete or invalid.";
    case kRequestTimedOut:
      return "The DDE transaction could not\nbe completed because the request timed out.";
    case kRequestFailed:
      return "The DDE transaction failed.";
    case kRequestBusy:
      return "The DDE transaction could not\nbe completed because other DDE transactions\nwere "
             "being processed.";
    case kNoAssociation:
      return "There is no application associated\nwith the given filename extension.";
    case kLibraryNotFound:
      return "The specified dynamic-link library was not found.";
    // Both fall through to the empty text at the end, so an empty result alone cannot tell a
    // success from a failure without a text.
    case kOpened:
    case kUnknownFailure:
      break;
  }
  // Also reached by a value that matches none of the cases, since the switch has no default.
  return {};
}

}  // namespace quillon
