// quillon-cli list: every card on every adapter, sorted by serial number, as a table, as JSON,
// or in the formats other tools read (CSV, NetBox's device import, Prometheus textfile).
#include "cli/CliContext.h"
#include "cli/Command.h"
#include "cli/DeviceReport.h"
#include "cli/FleetOptions.h"
#include "cli/InventorySearch.h"
#include "cli/JsonReport.h"
#include "fleet/Inventory.h"

namespace quillon::cli {

namespace {

// The audit's findings per code and severity, as the Prometheus export writes them.
std::vector<fleet::FindingCount> CountsOf(const fleet::Audit& audit) {
  // Flattens the audit's findings into one row per (code, severity) pair, with the severity as its
  // name rather than its value and the count that fleet::FindingCounts gave that pair; the rows
  // come in the order FindingCounts iterates.
  std::vector<fleet::FindingCount> counts;
  for (const auto& [key, count] : fleet::FindingCounts(audit.findings)) {
    counts.push_back({key.first, fleet::SeverityName(key.second), count});
  }
  return counts;
}

// CLI11 writes each option into the members below while parsing, so Run sees them already filled;
// nothing here is read before Run.
class ListCommand : public Command {
 public:
  explicit ListCommand(CLI::App& app) {
    subcommand = app.add_subcommand("list", "List the cards on every adapter, by serial number");
    // CLI11 refuses --json and --format together; "--format json" has the same effect because Run
    // turns it into json_.
    auto* json = subcommand->add_flag("--json", json_,
                                      "Print the cards as JSON (docs/json-contract.md); the same "
                                      "as --format json");
    subcommand
        ->add_option("--format", format_,
                     "table (default), json, csv (every field show gives), netbox (NetBox's "
                     "device import) or prometheus (node_exporter's textfile collector)")
        ->check(CLI::IsMember({"table", "json", "csv", "netbox", "prometheus"}))
        ->excludes(json);
    // capture_default_str shows the member's starting value in the help, so the defaults of
    // netbox_ appear there.
    subcommand->add_option("--site", netbox_.site, "The NetBox site of the cards (netbox format)")
        ->capture_default_str();
    subcommand->add_option("--role", netbox_.role, "The NetBox device role (netbox format)")
        ->capture_default_str();
    subcommand->add_flag("--audit", audit_,
                         "Audit the cards as well and add the findings per code and severity "
                         "(prometheus format; --policy and the passwords as audit takes them)");
    policy_.AddTo(*subcommand);
    credentials_.AddTo(*subcommand);
  }

  ExitStatus Run(CliEnvironment& env, const GlobalOptions& global) override {
    // Must come before the report is built, since JsonReport takes its active flag in its
    // constructor; from here on only json_ says whether the output is JSON.
    if (format_ == "json") json_ = true;
    JsonReport report(env, json_, "list");
    // The report already exists, so this line, written on env.err with the "quillon-cli: " prefix,
    // becomes the JSON document's error as well. Example: "list --audit" with the default table
    // format ends here with kUsage.
    if (const char* misuse = AuditMisuse()) {
      env.err << "quillon-cli: " << misuse << '\n';
      return report.Finish(ExitStatus::kUsage);
    }
    fleet::Credentials credentials;
    std::optional<fleet::AuditPolicy> policy;
    // Both are read even without --audit; each Read gets env.err, so anything it writes there is
    // captured by the report.
    if (!credentials_.Read(env.err, credentials) || !policy_.Read(env.err, policy)) {
      return report.Finish(ExitStatus::kFailed);
    }
    // Only the table is for a person watching the search.
    CliContext context(env, global, format_ != "table" || json_);
    if (!context.Ready()) return report.Finish(ExitStatus::kFailed);
    // The export formats take the inventory path instead of context.Search; `found` keeps the
    // search's devices so the audit can work on them without searching again.
    if (format_ != "table" && !json_) {
      SearchResult found;
      const fleet::Inventory inventory = SearchInventory(context, nullptr, &found);
      if (format_ == "csv") env.out << fleet::InventoryCsv(inventory.cards);
      if (format_ == "netbox") env.out << fleet::NetboxCsv(inventory.cards, netbox_);
      if (format_ == "prometheus") {
        std::optional<std::vector<fleet::FindingCount>> counts;
        if (audit_) {
          // A null policy pointer stands for no --policy file given.
          counts = CountsOf(fleet::RunAudit(context.session(), found,
                                            {nullptr, &credentials, policy ? &*policy : nullptr}));
        }
        env.out << fleet::InventoryPrometheus(inventory, counts);
      }
      // json_ is false on this path, so the report is inactive and Finish only returns the status.
      return report.Finish(ExitStatus::kOk);
    }
    const SearchResult result = context.Search();
    if (json_) {
      // Each row points into result.devices by index; the cards are added in row order.
      for (const RowText& row : result.rows) {
        const FoundDevice& device = result.devices[row.device];
        report.AddCard(CardRecordJson(device, context.AdapterOf(device.record)));
      }
    } else if (result.rows.empty()) {
      env.out << "No device found\n";
    } else {
      PrintDeviceTable(env.out, result, context.session().adapters().Entries());
    }
    return report.Finish(ExitStatus::kOk);
  }

 private:
  // What is wrong with the audit's options, or nothing.
  [[nodiscard]] const char* AuditMisuse() const {
    // --audit is checked here rather than by CLI11, because it depends on the value of --format.
    if (audit_ && format_ != "prometheus") return "--audit goes with --format prometheus";
    // Any audit-only option given, seen by its text being non-empty, requires --audit.
    const bool audit_options = !policy_.file.empty() || !credentials_.password_file.empty() ||
                               !credentials_.credentials_file.empty();
    if (audit_options && !audit_) {
      return "--policy, --password-file and --credentials go with --audit";
    }
    return nullptr;
  }

  bool json_ = false;
  std::string format_ = "table";
  fleet::NetboxDefaults netbox_;
  bool audit_ = false;
  AuditPolicyOption policy_;
  CredentialsOption credentials_;
};

}  // namespace

// The returned command holds the storage CLI11 writes the options into, so it must outlive the
// parse and the run.
std::unique_ptr<Command> AddListCommand(CLI::App& app) {
  return std::make_unique<ListCommand>(app);
}

}  // namespace quillon::cli
