/*
 * Sets up everything in the constructor: the driver chosen by --demo, the session, its adapters
 * enumerated and opened, and the search. If any step fails, the reason is written to err and
 * session_ stays empty, so Ready is false. Callers must check Ready before using session, Search,
 * Find or Among. Searches show progress on err unless `quiet` is set, and Find and Among record
 * which names did not answer.
 */
#include "cli/CliContext.h"

#include "cli/SearchProgress.h"
#include "platform/NetworkInterfaces.h"

namespace quillon::cli {

CliContext::CliContext(CliEnvironment& env, const GlobalOptions& global, bool quiet)
    : env_(env), show_progress_(env.show_progress && !quiet) {
  // Either factory may return null, which this build reports as having no real driver.
  driver_ = global.demo ? env.make_demo_driver() : env.make_system_driver();
  if (!driver_) {
    env.err << "quillon-cli: this build has no driver for real network adapters; "
               "use --demo to work with the simulated segment\n";
    return;
  }
  // The session's log lines go to err, and it uses the environment's clock or else the steady
  // clock.
  session_.emplace(
      *driver_, env.timing, [&env](const std::string& line) { env.err << line; },
      env.clock ? *env.clock : SessionClock::Steady());
  // On failure the session is reset so Ready turns false. search_ is created only for a usable
  // session.
  if (!FindAdapters(global) || !CanCapture(session_->OpenAll())) {
    session_.reset();
    return;
  }
  search_.emplace(*session_);
}

SearchResult CliContext::Search() {
  SearchProgress progress(env_.err, show_progress_);
  return search_->Run({}, progress.Events());
}

std::optional<SearchResult> CliContext::Find(const std::vector<CardName>& names) {
  SearchResult result;
  {
    SearchProgress progress(env_.err, show_progress_);
    result = search_->Find(names, {}, progress.Events());
  }
  for (const CardName& name : result.missing) ReportMissing(name);
  // Replaced on every Find, so it is empty after a Find that found everyone.
  missing_ = result.missing;
  if (!result.missing.empty()) return std::nullopt;
  return result;
}

const FoundDevice* CliContext::Among(const SearchResult& result, const CardName& name) {
  for (const FoundDevice& device : result.devices) {
    // Returns the first device whose MAC the name matches.
    if (name.Names(device.record.mac)) return &device;
  }
  ReportMissing(name);
  missing_ = {name};
  return nullptr;
}

void CliContext::ReportMissing(const CardName& name) {
  env_.err << "quillon-cli: no card " << name.Text() << " answered on any adapter\n";
}

const AdapterInfo& CliContext::AdapterOf(const DeviceRecord& record) const {
  // An out-of-range adapter index gives "?" for both names. A negative index, once cast, is out of
  // range too.
  static const AdapterInfo kUnknown{"?", "?"};
  const auto& table = session_->adapters().Entries();
  const auto index = static_cast<std::size_t>(record.adapter_index);
  return index < table.size() ? table[index] : kUnknown;
}

// A name that is not searched is said with the reason the system gives, and the names that can be
// used follow.
bool CliContext::FindAdapters(const GlobalOptions& global) {
  // Returns the requested names that no adapter matched; only the first is explained.
  const std::vector<std::string> unknown = session_->EnumerateAdapters(global.adapters);
  if (!unknown.empty()) {
    const std::string& name = unknown.front();
    const std::optional<std::string> reason =
        global.demo ? std::nullopt : UnusableAdapterReason("/sys/class/net", name);
    if (reason && !reason->empty()) {
      env_.err << "quillon-cli: adapter " << name << ' ' << *reason << '\n';
    } else {
      env_.err << "quillon-cli: there is no Ethernet adapter named " << name << '\n';
    }
    std::string usable;
    if (const auto listed = driver_->ListAdapters()) {
      for (const AdapterInfo& adapter : *listed) {
        usable += (usable.empty() ? "" : ", ") + adapter.driver_name;
      }
    }
    env_.err << "quillon-cli: adapters that can be used: " << (usable.empty() ? "none" : usable)
             << '\n';
    return false;
  }
  // Finding no adapters at all also fails, with the enumeration error when there is one.
  if (session_->AdapterCount() > 0) return true;
  const std::string& why = session_->adapters().EnumerationError();
  env_.err << "quillon-cli: no network adapters found" << (why.empty() ? "" : ": " + why) << '\n';
  return false;
}

// An empty list would look like a segment without cards: say instead which adapters cannot be
// captured on, and how to allow it. Adapters that fail for other reasons are left out of the
// search, with a word on standard error.
bool CliContext::CanCapture(const std::vector<OpenProblem>& problems) {
  std::string refused;
  std::string reason;
  for (const OpenProblem& problem : problems) {
    const std::string& name = session_->adapters().Entry(problem.adapter).driver_name;
    // Permission failures are gathered and reported together, with the last reason shown. Other
    // failures are only reported, and that adapter is left out of the search.
    if (problem.failure == OpenFailure::kPermissionDenied) {
      refused += (refused.empty() ? "" : ", ") + name;
      reason = problem.error;
    } else {
      env_.err << "quillon-cli: " << name << " cannot be searched: " << problem.error << '\n';
    }
  }
  if (refused.empty()) return true;
  env_.err << "quillon-cli: raw frames cannot be captured on " << refused << " (" << reason
           << ").\n"
           << driver_->PrivilegeAdvice() << '\n';
  return false;
}

}  // namespace quillon::cli
