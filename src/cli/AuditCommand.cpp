// quillon-cli audit: every card found (or those --match selects) read and checked for what needs
// attention, one line per card and finding. Exit status 3 when a finding is at or above
// --fail-on, 0 when none is, 1 when the audit could not run.
#include "cli/CliContext.h"
#include "cli/Command.h"
#include "cli/FleetOptions.h"
#include "cli/JsonReport.h"
#include "fleet/Audit.h"

namespace quillon::cli {

namespace {

// The width of the longest severity name. PrintText pads shorter names with spaces to it, so the
// codes line up.
constexpr std::size_t kSeverityWidth = 7;  // "warning"

// Registers "audit" and its options. Run prints JSON from the filled Audit after the work is done;
// text output is printed inside Audit itself.
class AuditCommand : public Command {
 public:
  explicit AuditCommand(CLI::App& app) {
    subcommand = app.add_subcommand("audit", "Report the cards that are insecure or misconfigured");
    subcommand->add_flag("--json", json_, "Print the findings as JSON (docs/json-contract.md)");
    policy_.AddTo(*subcommand);
    subcommand
        ->add_option("--fail-on", fail_on_,
                     "Exit with status 3 on a finding of this severity or above")
        ->check(CLI::IsMember({"error", "warning", "info"}))
        ->default_str("warning");
    match_.AddTo(*subcommand);
    credentials_.AddTo(*subcommand);
  }

  ExitStatus Run(CliEnvironment& env, const GlobalOptions& global) override {
    std::optional<ErrorLines> lines;
    // With --json, ErrorLines is built on env.err, and its Lines() later fill the JSON "error"
    // field.
    if (json_) lines.emplace(env.err);
    fleet::Audit audit;
    // The audit is filled only when Audit gets as far as RunAudit. On an earlier failure, the JSON
    // holds empty cards and findings alongside the error.
    const ExitStatus status = Audit(env, global, audit);
    if (json_) PrintJson(env.out, audit, status, lines->Lines());
    return status;
  }

 private:
  ExitStatus Audit(CliEnvironment& env, const GlobalOptions& global, fleet::Audit& audit) const {
    // Everything the command line names is read before any frame is sent.
    std::optional<fleet::CardMatch> only;
    fleet::Credentials credentials;
    std::optional<fleet::AuditPolicy> policy;
    if (!match_.Read(env.err, only) || !credentials_.Read(env.err, credentials) ||
        !policy_.Read(env.err, policy)) {
      return ExitStatus::kFailed;
    }
    CliContext context(env, global, json_);
    if (!context.Ready()) return ExitStatus::kFailed;
    const SearchResult found = context.Search();
    audit = fleet::RunAudit(context.session(), found,
                            {only ? &*only : nullptr, &credentials, policy ? &*policy : nullptr});
    if (!json_) PrintText(env.out, audit);
    const fleet::Severity threshold =
        fleet::ParseSeverity(fail_on_).value_or(fleet::Severity::kWarning);
    return fleet::AnyAtOrAbove(audit.findings, threshold) ? ExitStatus::kFindings : ExitStatus::kOk;
  }

  // One counter for each severity name, indexed by the enum's value. This relies on the enum order
  // matching kSeverityNames.
  static std::vector<int> SeverityCounts(const fleet::Audit& audit) {
    std::vector<int> counts(std::size(fleet::kSeverityNames), 0);
    for (const fleet::Finding& f : audit.findings) ++counts[static_cast<std::size_t>(f.severity)];
    return counts;
  }

  static void PrintText(std::ostream& out, const fleet::Audit& audit) {
    for (const fleet::Finding& f : audit.findings) {
      const std::string severity = fleet::SeverityName(f.severity);
      out << f.serial << "  " << f.mac << "  " << f.adapter << "  " << severity
          << std::string(kSeverityWidth - severity.size(), ' ') << "  " << f.code << ": "
          << f.message << '\n';
    }
    out << audit.cards.size() << (audit.cards.size() == 1 ? " card" : " cards");
    const std::vector<int> counts = SeverityCounts(audit);
    // With no findings the line reads, for example, "3 cards: nothing found", and the loop below
    // adds nothing.
    if (audit.findings.empty()) out << ": nothing found";
    const char* separator = ": ";
    // The most severe first.
    for (std::size_t i = counts.size(); i-- > 0;) {
      if (counts[i] == 0) continue;
      out << separator << counts[i] << ' ' << fleet::kSeverityNames[i];
      separator = ", ";
    }
    out << '\n';
  }

  static void PrintJson(std::ostream& out, const fleet::Audit& audit, ExitStatus status,
                        const std::vector<std::string>& errors) {
    Json document = JsonEnvelope("audit");
    Json cards = Json::array();
    for (const fleet::AuditedCard& card : audit.cards) {
      cards.push_back({{"serial", card.serial}, {"mac", card.mac}, {"adapter", card.adapter}});
    }
    document["cards"] = std::move(cards);
    Json findings = Json::array();
    for (const fleet::Finding& f : audit.findings) {
      findings.push_back({{"serial", f.serial},
                          {"mac", f.mac},
                          {"adapter", f.adapter},
                          {"code", f.code},
                          {"severity", fleet::SeverityName(f.severity)},
                          {"message", f.message}});
    }
    document["findings"] = std::move(findings);
    Json summary = Json::object();
    summary["cards"] = audit.cards.size();
    const std::vector<int> counts = SeverityCounts(audit);
    // Every severity appears in the summary, even with a count of zero.
    for (std::size_t i = counts.size(); i-- > 0;) summary[fleet::kSeverityNames[i]] = counts[i];
    document["summary"] = std::move(summary);
    // The error field appears only when the audit failed and some error lines were collected. The
    // lines are joined with newlines.
    if (status == ExitStatus::kFailed && !errors.empty()) {
      std::string error;
      for (const std::string& line : errors) error += (error.empty() ? "" : "\n") + line;
      document["error"] = error;
    }
    // The JSON is indented by two spaces and followed by a newline.
    out << document.dump(2) << '\n';
  }

  bool json_ = false;
  AuditPolicyOption policy_;
  std::string fail_on_ = "warning";
  MatchOption match_;
  CredentialsOption credentials_;
};

}  // namespace

std::unique_ptr<Command> AddAuditCommand(CLI::App& app) {
  return std::make_unique<AuditCommand>(app);
}

}  // namespace quillon::cli
