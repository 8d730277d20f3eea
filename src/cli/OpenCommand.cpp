// quillon-cli open CARD [--ipv6] [--print]: the card's web interface in the browser, at the
// address the desktop program's Launch command would open (HTTP when its port is on, else HTTPS),
// or printed for scripts and for machines without a desktop.
#include <algorithm>

#include "cli/CardOption.h"
#include "cli/CliContext.h"
#include "cli/Command.h"
#include "cli/JsonReport.h"
#include "flows/WebLaunch.h"
#include "protocol/ConfigLevel.h"

namespace quillon::cli {

namespace {

// Keeps a multi-line failure text on one "quillon-cli: " line, since the report takes standard
// error line by line. Example: "no browser\nfound" becomes "no browser found".
std::string OneLine(std::string text) {
  std::replace(text.begin(), text.end(), '\n', ' ');
  return text;
}

class OpenCommand : public Command {
 public:
  explicit OpenCommand(CLI::App& app) {
    subcommand = app.add_subcommand("open", "Open a card's web interface in the browser");
    subcommand->add_option("card", card_, kCardHelp)->required()->check(CardNameCheck());
    subcommand->add_flag("--ipv6", ipv6_,
                         "The card's IPv6 addresses instead of its IPv4 one (configuration "
                         "level 33)");
    subcommand->add_flag("--print", print_, "Print the address instead of opening it");
    subcommand->add_flag("--json", json_,
                         "Print the addresses and the outcome as JSON (docs/json-contract.md)");
  }

  ExitStatus Run(CliEnvironment& env, const GlobalOptions& global) override {
    // The three statuses an open can end with; each is counted in the JSON summary.
    JsonReport report(env, json_, "open",
                      {CardStatus::kOpened, CardStatus::kPrinted, CardStatus::kFailed});
    // Open runs while the report exists, so every error line it writes is captured; Finish then
    // returns Open's own status.
    return report.Finish(Open(env, global, report));
  }

 private:
  ExitStatus Open(CliEnvironment& env, const GlobalOptions& global, JsonReport& report) {
    // Checked before any search: without an opener, only --print can succeed. The line names no
    // card, so it is the command's own error.
    if (!print_ && !env.opener) {
      env.err << "quillon-cli: nothing here can open a web address; --print prints it\n";
      return ExitStatus::kFailed;
    }
    CliContext context(env, global, json_);
    if (!context.Ready()) return ExitStatus::kFailed;
    // Find gives nothing when the card is not found; Missing then fails it with the line that
    // names it.
    const std::optional<SearchResult> result = context.Find({CardNameOf(card_)});
    if (!result) {
      report.Missing(context.Missing());
      return ExitStatus::kFailed;
    }
    const FoundDevice& device = result->devices.front();
    // The focus entry: error lines written from here on that name no card become its error too. It
    // is marked failed at once, so every early return below leaves it failed, and only success
    // overwrites that.
    Json& entry = report.Card(CardIdentity(device.record, context.AdapterOf(device.record)));
    report.SetStatus(entry, CardStatus::kFailed);

    // WebLaunch needs an opener even under --print; the printer's Open reports success without
    // doing anything.
    UrlOpener& opener = print_ ? printer_ : *env.opener;
    WebLaunch launch(context.session(), opener);
    const CardLaunch card = launch.Look({device.record, device.details});
    // Chosen has already written the reason on standard error when it gives nothing.
    const std::optional<std::vector<std::string>> addresses = Chosen(env, card, device.details);
    if (!addresses) return ExitStatus::kFailed;
    // Stored before printing or opening, so the JSON carries the addresses even when opening them
    // fails.
    entry["addresses"] = *addresses;

    if (print_) {
      // Under --json, Text() writes nowhere, so the addresses then appear only in the entry's
      // "addresses".
      for (const std::string& address : *addresses) report.Text() << address << '\n';
      report.SetStatus(entry, CardStatus::kPrinted);
      return ExitStatus::kOk;
    }
    const UrlOpenResult opened = launch.OpenInTurn(*addresses);
    if (opened != UrlOpenResult::kOpened) {
      // Which program failed and how, where the opener can tell; else the label's text.
      std::string how = opener.LastFailure();
      if (how.empty()) how = OneLine(UrlOpenFailureText(opened));
      if (how.empty()) how = "no program could open it";
      env.err << "quillon-cli: " << card.key << ": cannot open " << addresses->front() << ": "
              << how << '\n';
      return ExitStatus::kFailed;
    }
    report.SetStatus(entry, CardStatus::kOpened);
    return ExitStatus::kOk;
  }

  // Stands in for the browser with --print, where nothing is opened.
  class Printer : public UrlOpener {
   public:
    UrlOpenResult Open(const std::string&) override { return UrlOpenResult::kOpened; }
  };

  // The addresses to open, or nothing after saying why there are none.
  std::optional<std::vector<std::string>> Chosen(CliEnvironment& env, const CardLaunch& card,
                                                 const DeviceDetails& details) const {
    const std::string& key = card.key;
    // The three outcomes without addresses end here. kOpened and kChooser carry addresses, which
    // the dereference below relies on.
    switch (card.outcome) {
      case LaunchOutcome::kNoReply:
        env.err << "quillon-cli: " << key << " does not answer\n";
        return std::nullopt;
      case LaunchOutcome::kNotRead:
        env.err << "quillon-cli: " << key << " did not send its settings\n";
        return std::nullopt;
      case LaunchOutcome::kNoWebPort:
        env.err << "quillon-cli: " << key
                << " has no web interface: its HTTP and HTTPS ports are both off\n";
        return std::nullopt;
      case LaunchOutcome::kOpened:
      case LaunchOutcome::kChooser:
        break;
    }
    const WebAddresses& addresses = *card.addresses;
    // Without --ipv6, the single IPv4 address is used; the note about IPv6 is only a hint, and the
    // command goes on.
    if (!ipv6_) {
      if (addresses.HasIpv6()) {
        env.err << "quillon-cli: " << key << " has IPv6 addresses as well (--ipv6)\n";
      }
      return std::vector<std::string>{addresses.ipv4};
    }
    if (!addresses.HasIpv6()) {
      env.err << "quillon-cli: " << key << " has no IPv6 address";
      // The level explanation is added only when the card's configuration level has no IPv6 at
      // all, as opposed to a level that has it but holds no address.
      if (!ConfigLevel(details.config_level).HasIpv6()) {
        env.err << " (a card of configuration level " << details.config_level
                << "; only level 33 has them)";
      }
      env.err << '\n';
      return std::nullopt;
    }
    std::vector<std::string> chosen;
    // Empty slots are skipped, so one IPv6 address gives a list of one.
    for (const std::string& address : {addresses.ipv6_first, addresses.ipv6_second}) {
      if (!address.empty()) chosen.push_back(address);
    }
    return chosen;
  }

  std::string card_;
  bool ipv6_ = false;
  bool print_ = false;
  bool json_ = false;
  Printer printer_;
};

}  // namespace

// The returned command owns the storage of the parsed options and the printer.
std::unique_ptr<Command> AddOpenCommand(CLI::App& app) {
  return std::make_unique<OpenCommand>(app);
}

}  // namespace quillon::cli
