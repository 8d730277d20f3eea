// quillon-cli assign-serial CARD NUMBER: gives a card of the factory range its serial number, that
// is, the MAC address 02-4B followed by NUMBER; asks first, as it changes the card's identity.
#include "cli/CardOption.h"
#include "cli/CliContext.h"
#include "cli/Command.h"
#include "cli/JsonReport.h"
#include "cli/PasswordOption.h"
#include "cli/TerminalPrompter.h"
#include "flows/CardName.h"
#include "flows/StandaloneFlows.h"
#include "protocol/DeviceCommands.h"

namespace quillon::cli {

namespace {

// Registers "assign-serial" and its options. Assign does the work inside a JsonReport whose only
// card statuses are changed and failed.
class AssignSerialCommand : public Command {
 public:
  explicit AssignSerialCommand(CLI::App& app) {
    subcommand = app.add_subcommand(
        "assign-serial", "Give a card of the factory range its serial number (and MAC address)");
    subcommand->add_option("card", card_, kCardHelp)->required()->check(CardNameCheck());
    // The validator parses with ParseSerialNumber, the same function Assign uses later. So any
    // value that reaches Assign has already parsed.
    subcommand->add_option("number", number_, "The serial number, 0 to 4294967295")
        ->required()
        ->check(CLI::Validator(
            [](const std::string& text) -> std::string {
              if (ParseSerialNumber(text)) return {};
              return "'" + text + "' is not a serial number (a whole number, 0 to 4294967295)";
            },
            "NUMBER"));
    password_.AddTo(*subcommand);
    subcommand->add_flag("-y,--yes", yes_, "Change the card's identity without asking");
    subcommand->add_flag("--json", json_, "Print the outcome as JSON (docs/json-contract.md)");
  }

  ExitStatus Run(CliEnvironment& env, const GlobalOptions& global) override {
    JsonReport report(env, json_, "assign-serial", {CardStatus::kChanged, CardStatus::kFailed});
    return report.Finish(Assign(env, global, report));
  }

 private:
  ExitStatus Assign(CliEnvironment& env, const GlobalOptions& global, JsonReport& report) const {
    std::optional<std::string> password;
    if (!password_.Read(env.err, password)) return ExitStatus::kFailed;
    // The validator accepted this text at parse time, so the optional holds a value.
    const std::uint32_t number = *ParseSerialNumber(number_);
    CliContext context(env, global, json_);
    if (!context.Ready()) return ExitStatus::kFailed;
    // The whole segment, not only the card: the number must not be another card's already.
    const SearchResult found = context.Search();
    // Among writes its own message about a missing card; the report gets the missing names.
    const FoundDevice* named = context.Among(found, CardNameOf(card_));
    if (!named) {
      report.Missing(context.Missing());
      return ExitStatus::kFailed;
    }
    const DeviceRecord& card = named->record;
    Json& entry = report.Card(CardIdentity(card, context.AdapterOf(card)));
    // The entry starts as failed with no changes, so every early return below leaves it failed.
    // Only the verified end sets changed.
    report.SetStatus(entry, CardStatus::kFailed);
    entry["changes"] = Json::array();
    // The serial command is offered only to cards whose MAC lies in the factory range; any other
    // card stops here.
    if (!SerialNumberCommandOffered(card.mac)) {
      env.err << "quillon-cli: " << DeviceKey(card.mac) << " (" << card.mac.ToString()
              << ") is not in the factory range " << FactoryRangeText() << '\n';
      return ExitStatus::kFailed;
    }
    const MacAddress new_mac = SerialNumberMac(number);
    // The password and --yes go to the prompter, which the flow and the question below both use.
    TerminalPrompter terminal(env, password, yes_);
    CardPrompter prompter(terminal, DeviceKey(card.mac));
    SerialNumberFlow flow(context.session(), prompter, card);
    // The number is checked against every device the segment search found, not only this card.
    if (!flow.NumberFree(number, found.devices)) return ExitStatus::kFailed;
    if (!prompter.AskYesNo(DeviceKey(card.mac) + " (" + card.mac.ToString() +
                           "): give this card the serial number " + std::to_string(number) +
                           ", MAC address " + new_mac.ToString() + "?")) {
      return ExitStatus::kFailed;
    }
    if (!flow.Begin()) {
      // Only a missing reply gets a message here; other failures of Begin add nothing at this
      // point.
      if (flow.NoReply()) env.err << "quillon-cli: " << DidNotAnswerText(card.mac) << '\n';
      return ExitStatus::kFailed;
    }
    if (flow.Assign(number) != SerialNumberFlow::Outcome::kDone) return ExitStatus::kFailed;
    // The card answers at its new address from now on.
    if (CheckPassword(context.session().ChannelOf(card).transactions(), new_mac, {}) ==
        status::kNoReply) {
      env.err << "quillon-cli: " << DeviceKey(card.mac) << ": does not answer at its new address "
              << new_mac.ToString() << '\n';
      return ExitStatus::kFailed;
    }
    report.SetStatus(entry, CardStatus::kChanged);
    // Records two changes: the serial goes from the old device key to the number, and the MAC goes
    // from old to new.
    entry["changes"] =
        Json::array({ChangeJson("serial", DeviceKey(card.mac), std::to_string(number)),
                     ChangeJson("mac", card.mac.ToString(), new_mac.ToString())});
    report.Text() << DeviceKey(card.mac) << ": now " << std::to_string(number) << " ("
                  << new_mac.ToString() << "), verified\n";
    return ExitStatus::kOk;
  }

  std::string card_;
  std::string number_;
  PasswordOption password_;
  bool yes_ = false;
  bool json_ = false;
};

}  // namespace

std::unique_ptr<Command> AddAssignSerialCommand(CLI::App& app) {
  return std::make_unique<AssignSerialCommand>(app);
}

}  // namespace quillon::cli
