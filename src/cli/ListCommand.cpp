// quillon-cli list: every card on every adapter, sorted by serial number, as a table, as JSON,
// or in the formats other tools read (CSV, NetBox's device import, Prometheus textfile).
#include "cli/CliContext.h"
#include "cli/Command.h"
#include "cli/DeviceReport.h"
#include "cli/InventorySearch.h"
#include "cli/JsonReport.h"
#include "fleet/Inventory.h"

namespace quillon::cli {

namespace {

class ListCommand : public Command {
 public:
  explicit ListCommand(CLI::App& app) {
    subcommand = app.add_subcommand("list", "List the cards on every adapter, by serial number");
    auto* json = subcommand->add_flag("--json", json_,
                                      "Print the cards as JSON (docs/json-contract.md); the same "
                                      "as --format json");
    subcommand
        ->add_option("--format", format_,
                     "table (default), json, csv (every field show gives), netbox (NetBox's "
                     "device import) or prometheus (node_exporter's textfile collector)")
        ->check(CLI::IsMember({"table", "json", "csv", "netbox", "prometheus"}))
        ->excludes(json);
    subcommand->add_option("--site", netbox_.site, "The NetBox site of the cards (netbox format)")
        ->capture_default_str();
    subcommand->add_option("--role", netbox_.role, "The NetBox device role (netbox format)")
        ->capture_default_str();
  }

  ExitStatus Run(CliEnvironment& env, const GlobalOptions& global) override {
    if (format_ == "json") json_ = true;
    JsonReport report(env, json_, "list");
    // Only the table is for a person watching the search.
    CliContext context(env, global, format_ != "table" || json_);
    if (!context.Ready()) return report.Finish(ExitStatus::kFailed);
    if (format_ != "table" && !json_) {
      const fleet::Inventory inventory = SearchInventory(context);
      if (format_ == "csv") env.out << fleet::InventoryCsv(inventory.cards);
      if (format_ == "netbox") env.out << fleet::NetboxCsv(inventory.cards, netbox_);
      // The lead wires audit findings here (a list of fleet::FindingCount) once audit exists.
      if (format_ == "prometheus") env.out << fleet::InventoryPrometheus(inventory);
      return report.Finish(ExitStatus::kOk);
    }
    const SearchResult result = context.Search();
    if (json_) {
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
  bool json_ = false;
  std::string format_ = "table";
  fleet::NetboxDefaults netbox_;
};

}  // namespace

std::unique_ptr<Command> AddListCommand(CLI::App& app) {
  return std::make_unique<ListCommand>(app);
}

}  // namespace quillon::cli
