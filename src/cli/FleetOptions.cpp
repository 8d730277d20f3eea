/*
 * Implements the options that the fleet commands share, and the step that plans a state file
 * against the cards found. Each option struct binds its CLI11 options in AddTo. After parsing, its
 * Read turns them into a fleet value, and on bad input it writes a "quillon-cli:" message to err
 * and returns false. PlanFile reads the state file before it builds the context, so a broken file
 * fails before any search. PrintPlan then writes the plan card by card and ends with a count line.
 */
#include "cli/FleetOptions.h"

#include "cli/PasswordOption.h"

namespace quillon::cli {

void MatchOption::AddTo(CLI::App& subcommand) {
  subcommand.add_option("--match", texts,
                        "Only the cards with KEY=VALUE (all, serial, mac, serials, adapter, "
                        "level, hardware, firmware); repeatable, combined with \"and\"");
}

bool MatchOption::Read(std::ostream& err, std::optional<fleet::CardMatch>& match) const {
  // With no --match, match stays empty, which callers read as no filter at all.
  if (texts.empty()) return true;
  match.emplace();
  // Every text adds to the one CardMatch; the first text that fails ends the read and is named in
  // the message.
  for (const std::string& text : texts) {
    if (const std::optional<std::string> error = fleet::AddMatchOption(*match, text)) {
      err << "quillon-cli: --match " << text << ": " << *error << '\n';
      return false;
    }
  }
  return true;
}

void AuditPolicyOption::AddTo(CLI::App& subcommand) {
  subcommand.add_option("--policy", file,
                        "A policy file (YAML): codes to ignore, severities, minimum firmware");
}

bool AuditPolicyOption::Read(std::ostream& err, std::optional<fleet::AuditPolicy>& policy) const {
  if (file.empty()) return true;
  try {
    policy = fleet::LoadAuditPolicy(file);
  } catch (const fleet::AuditPolicyError& e) {
    err << "quillon-cli: " << file << ": " << e.what() << '\n';
    return false;
  }
  return true;
}

void CredentialsOption::AddTo(CLI::App& subcommand) {
  auto* one = subcommand.add_option("--password-file", password_file,
                                    "The cards' current password, from the file's first line");
  auto* many = subcommand.add_option(
      "--credentials", credentials_file,
      "Current passwords, one line each: CARD PASSWORD, and * PASSWORD for the others");
  // CLI11 rejects a command line that gives both files.
  one->excludes(many);
}

bool CredentialsOption::Read(std::ostream& err, fleet::Credentials& credentials) const {
  // The first line of --password-file becomes the one password for every card.
  if (!password_file.empty()) {
    std::string line;
    if (!ReadFirstLine(err, password_file, line)) return false;
    credentials = fleet::Credentials::ForAll(line);
    return true;
  }
  // When neither file is given, credentials are left as the caller passed them.
  if (credentials_file.empty()) return true;
  try {
    credentials = fleet::Credentials::FromFile(credentials_file);
  } catch (const std::runtime_error& e) {
    err << "quillon-cli: " << credentials_file << ": " << e.what() << '\n';
    return false;
  }
  return true;
}

std::optional<PlannedRun> PlanFile(CliEnvironment& env, const GlobalOptions& global,
                                   const PlanRequest& request) {
  fleet::StateFile file;
  try {
    file = fleet::LoadStateFile(request.file);
  } catch (const fleet::StateFileError& e) {
    env.err << "quillon-cli: " << request.file << ": " << e.what() << '\n';
    return std::nullopt;
  }
  PlannedRun run;
  run.context = std::make_unique<CliContext>(env, global, request.quiet);
  // If the context is not Ready, the run ends with no plan.
  if (!run.context->Ready()) return std::nullopt;
  // When the state file names its cards, only those are looked for; otherwise a full search runs.
  const std::optional<std::vector<CardName>> named = fleet::NamedCardsOnly(file);
  const SearchResult found = named ? run.context->search().Find(*named) : run.context->Search();
  run.plan = fleet::MakePlan(run.context->session(), found, file,
                             {request.only, request.allow_address_in_use});
  return run;
}

void PrintPlan(std::ostream& out, std::ostream& err, const fleet::Plan& plan) {
  // There is one counter per status name, indexed by the status's underlying value, so the enum
  // order and kStatusNames must line up.
  std::vector<int> counts(std::size(fleet::kStatusNames), 0);
  for (const fleet::CardPlan& card : plan.cards) {
    ++counts[static_cast<std::size_t>(card.status)];
    out << card.serial << "  " << (card.mac.empty() ? "-" : card.mac) << "  "
        << (card.adapter.empty() ? "-" : card.adapter) << "  " << fleet::StatusName(card.status)
        << '\n';
    for (const FieldChange& change : card.changes) {
      out << "    " << change.field << ": " << change.before << " -> " << change.after << '\n';
    }
    if (!card.error.empty()) err << "quillon-cli: " << card.serial << ": " << card.error << '\n';
  }
  // "card" is used only for exactly one card. Statuses with a zero count are left out; the first
  // count follows a colon and the rest follow commas.
  out << plan.cards.size() << (plan.cards.size() == 1 ? " card" : " cards");
  const char* separator = ": ";
  for (std::size_t i = 0; i < counts.size(); ++i) {
    if (counts[i] == 0) continue;
    out << separator << counts[i] << ' ' << fleet::kStatusNames[i];
    separator = ", ";
  }
  out << '\n';
}

}  // namespace quillon::cli
