// quillon-cli list: every card on every adapter, sorted by serial number.
#include "cli/CliContext.h"
#include "cli/Command.h"
#include "cli/DeviceReport.h"
#include "cli/JsonReport.h"

namespace quillon::cli {

namespace {

class ListCommand : public Command {
 public:
  explicit ListCommand(CLI::App& app) {
    subcommand = app.add_subcommand("list", "List the cards on every adapter, by serial number");
    subcommand->add_flag("--json", json_, "Print the cards as JSON (docs/json-contract.md)");
  }

  ExitStatus Run(CliEnvironment& env, const GlobalOptions& global) override {
    JsonReport report(env, json_, "list");
    CliContext context(env, global, json_);
    if (!context.Ready()) return report.Finish(ExitStatus::kFailed);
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
};

}  // namespace

std::unique_ptr<Command> AddListCommand(CLI::App& app) {
  return std::make_unique<ListCommand>(app);
}

}  // namespace quillon::cli
