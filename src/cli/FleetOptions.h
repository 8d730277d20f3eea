// What the fleet commands (save, plan, apply) share: --match, the current passwords
// (--password-file or --credentials), reading the state file before any frame, the search, and
// the plan's report for people and for scripts.
#pragma once

#include <CLI/CLI.hpp>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/CliContext.h"
#include "fleet/Audit.h"
#include "fleet/CardMatch.h"
#include "fleet/Credentials.h"
#include "fleet/Plan.h"
#include "fleet/StateFile.h"

namespace quillon::cli {

// --match KEY=VALUE, repeatable; the keys combine with "and".
struct MatchOption {
  std::vector<std::string> texts;

  void AddTo(CLI::App& subcommand);
  // Nothing when no --match was given; false after a message when one does not parse.
  bool Read(std::ostream& err, std::optional<fleet::CardMatch>& match) const;
};

// --policy FILE: the audit's policy (YAML), read before any frame is sent.
struct AuditPolicyOption {
  std::string file;

  void AddTo(CLI::App& subcommand);
  // Nothing when no --policy was given; false after a message when the file does not read.
  bool Read(std::ostream& err, std::optional<fleet::AuditPolicy>& policy) const;
};

struct CredentialsOption {
  std::string password_file;
  std::string credentials_file;

  void AddTo(CLI::App& subcommand);
  bool Read(std::ostream& err, fleet::Credentials& credentials) const;
};

// The state file read and the cards planned against it.
struct PlannedRun {
  std::unique_ptr<CliContext> context;
  fleet::Plan plan;
};

struct PlanRequest {
  std::string file;
  const fleet::CardMatch* only = nullptr;
  bool allow_address_in_use = false;
  bool quiet = false;
};
// Nothing after a message when the file does not read or the adapters cannot be searched.
std::optional<PlannedRun> PlanFile(CliEnvironment& env, const GlobalOptions& global,
                                   const PlanRequest& request);

// Card by card, field by field, then the summary line; errors go to `err` as well.
void PrintPlan(std::ostream& out, std::ostream& err, const fleet::Plan& plan);

}  // namespace quillon::cli
