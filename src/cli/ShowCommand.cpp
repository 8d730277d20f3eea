// quillon-cli show CARD: one card's record and configuration. Discovery ends as soon as the card
// has answered.
#include "cli/CardOption.h"
#include "cli/CliContext.h"
#include "cli/Command.h"
#include "cli/DeviceReport.h"
#include "cli/JsonReport.h"
#include "flows/CardName.h"

namespace quillon::cli {

namespace {

class ShowCommand : public Command {
 public:
  explicit ShowCommand(CLI::App& app) {
    subcommand = app.add_subcommand("show", "Show one card's record and configuration");
    subcommand->add_option("card", card_, kCardHelp)->required()->check(CardNameCheck());
    subcommand->add_flag("--json", json_, "Print the card as JSON (docs/json-contract.md)");
  }

  ExitStatus Run(CliEnvironment& env, const GlobalOptions& global) override {
    JsonReport report(env, json_, "show");
    CliContext context(env, global, json_);
    if (!context.Ready()) return report.Finish(ExitStatus::kFailed);
    const std::optional<SearchResult> result = context.Find({CardNameOf(card_)});
    if (!result) {
      report.Missing(context.Missing());
      return report.Finish(ExitStatus::kFailed);
    }
    const FoundDevice& device = result->devices.front();
    if (json_) {
      report.Card(CardDetailJson(device, context.AdapterOf(device.record)));
    } else {
      PrintDeviceDetail(env.out, device, context.AdapterOf(device.record));
    }
    if (!SettingsRead(device)) {
      env.err << "quillon-cli: " << DidNotAnswerText(device.record.mac)
              << " It answered discovery, but not the questions about its settings.\n";
      return report.Finish(ExitStatus::kFailed);
    }
    return report.Finish(ExitStatus::kOk);
  }

 private:
  std::string card_;
  bool json_ = false;
};

}  // namespace

std::unique_ptr<Command> AddShowCommand(CLI::App& app) {
  return std::make_unique<ShowCommand>(app);
}

}  // namespace quillon::cli
