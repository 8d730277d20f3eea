// quillon-cli upgrade IMAGE (--all | --match KEY=VALUE... | --retry REPORT | CARD...): loads a
// firmware image into cards, several at a time, whichever adapters they sit on. With
// --to-version it is a campaign: the cards already there are skipped and each card is searched
// for again once it has programmed the image, to see that it reports the new version.
// SIGINT, SIGHUP and SIGTERM start no new card; a second SIGINT leaves at once.
#include <chrono>
#include <csignal>
#include <fstream>
#include <map>
#include <thread>

#include "cli/CardOption.h"
#include "cli/CliContext.h"
#include "cli/Command.h"
#include "cli/FleetOptions.h"
#include "cli/JsonReport.h"
#include "cli/PasswordOption.h"
#include "cli/ProgressView.h"
#include "cli/StopSignals.h"
#include "cli/TerminalPrompter.h"
#include "fleet/Campaign.h"
#include "fleet/Credentials.h"
#include "flows/UpgradeRun.h"
#include "flows/UpgradeTexts.h"

namespace quillon::cli {

namespace {

// Watches for the second SIGINT: then it says which cards may hold half an image and ends the
// program at once, whatever the workers are doing.
class SecondInterrupt {
 public:
  SecondInterrupt(std::ostream& err, const fleet::Campaign& campaign)
      : thread_([&err, &campaign](const std::stop_token& stop) {
          while (!stop.stop_requested()) {
            if (StopSignals::Interrupts() >= 2) Leave(err, campaign);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
          }
        }) {}

 private:
  [[noreturn]] static void Leave(std::ostream& err, const fleet::Campaign& campaign) {
    const std::vector<std::string> cards = campaign.CardsInTransfer();
    err << "quillon-cli: interrupted again; ";
    if (cards.empty()) {
      err << "no card was in the middle of its image\n";
    } else {
      err << "these cards may hold half an image:";
      for (const std::string& card : cards) err << ' ' << card;
      err << '\n';
    }
    err.flush();
    std::_Exit(128 + SIGINT);
  }

  std::jthread thread_;
};

CardStatus StatusOf(fleet::CampaignStatus status) {
  switch (status) {
    case fleet::CampaignStatus::kConfirmed:
      return CardStatus::kConfirmed;
    case fleet::CampaignStatus::kUpgraded:
      return CardStatus::kUpgraded;
    case fleet::CampaignStatus::kSkipped:
      return CardStatus::kSkipped;
    case fleet::CampaignStatus::kFailed:
      return CardStatus::kFailed;
    case fleet::CampaignStatus::kNotStarted:
      break;
  }
  return CardStatus::kNotStarted;
}

// The line a card ends with, for people: the results' own words, and why.
std::string ResultText(const fleet::CampaignCard& card) {
  switch (card.status) {
    case fleet::CampaignStatus::kConfirmed:
      return std::string(upgrade_text::kSucceeded) + ", confirmed at " + *card.version_after;
    case fleet::CampaignStatus::kUpgraded:
      return upgrade_text::kSucceeded;
    case fleet::CampaignStatus::kSkipped:
      return "skipped: " + card.reason;
    case fleet::CampaignStatus::kFailed:
      return std::string(upgrade_text::kFailed) + ": " + card.reason;
    case fleet::CampaignStatus::kNotStarted:
      break;
  }
  return "not started" + (card.reason.empty() ? "" : ": " + card.reason);
}

class UpgradeCommand : public Command {
 public:
  explicit UpgradeCommand(CLI::App& app) {
    subcommand =
        app.add_subcommand("upgrade", "Load a firmware image into cards, several at a time");
    subcommand->add_option("image", image_, "The firmware image (*.bin)")->required();
    CLI::Option* cards = subcommand->add_option("cards", cards_, kCardHelp)->check(CardNameCheck());
    CLI::Option* all = subcommand->add_flag("--all", all_, "Every card found");
    all->excludes(cards);
    match_.AddTo(*subcommand);
    CLI::Option* retry =
        subcommand
            ->add_option("--retry", retry_,
                         "The cards of an earlier --report that failed or were not started")
            ->check(CLI::ExistingFile);
    retry->excludes(cards)->excludes(all);
    password_.AddTo(*subcommand);
    subcommand
        ->add_option("--credentials", credentials_,
                     "Passwords, one line each: CARD PASSWORD, and * PASSWORD for the others")
        ->check(CLI::ExistingFile);
    subcommand->add_flag("-y,--yes", yes_,
                         "Answer yes to questions (an image older than the card's boot version)");
    subcommand
        ->add_option("--on-refused", on_refused_,
                     "Answer to a refused or unanswered block without a terminal")
        ->check(CLI::IsMember({"retry", "ignore", "abort"}));
    subcommand->add_option("--parallel", parallel_, "Cards upgraded at once")
        ->check(CLI::Range(1, 256))
        ->capture_default_str();
    subcommand->add_option("--to-version", to_version_,
                           "The version the image brings: cards at it are skipped, the others "
                           "must report it after their restart");
    subcommand
        ->add_option("--confirm-timeout", confirm_timeout_,
                     "Seconds a card has to come back with the new version")
        ->check(CLI::Range(1, 3600))
        ->capture_default_str();
    subcommand
        ->add_option("--canary", canary_,
                     "Upgrade N cards first, the rest only if they all succeed")
        ->check(CLI::NonNegativeNumber);
    subcommand->add_option("--max-failures", max_failures_, "Start no new card once K cards failed")
        ->check(CLI::PositiveNumber);
    subcommand->add_option("--report", report_, "Write the run as JSON to FILE");
    subcommand->add_flag("--json", json_,
                         "Print each card's outcome and a summary as JSON (docs/json-contract.md)");
    subcommand->callback([this] {
      if (!all_ && cards_.empty() && match_.texts.empty() && retry_.empty()) {
        throw CLI::ValidationError("cards",
                                   "name the cards to upgrade, or give --all, --match or --retry");
      }
      if (!password_.password_file.empty() && !credentials_.empty()) {
        throw CLI::ValidationError("--credentials", "give either --password-file or --credentials");
      }
    });
  }

  ExitStatus Run(CliEnvironment& env, const GlobalOptions& global) override {
    JsonReport report(env, json_, "upgrade",
                      {CardStatus::kConfirmed, CardStatus::kUpgraded, CardStatus::kSkipped,
                       CardStatus::kFailed, CardStatus::kNotStarted});
    return report.Finish(Upgrade(env, global, report));
  }

 private:
  struct Selection {
    std::vector<DeviceRecord> found;
    std::vector<CardName> missing;
  };

  ExitStatus Upgrade(CliEnvironment& env, const GlobalOptions& global, JsonReport& report) {
    std::optional<std::string> password;
    if (!password_.Read(env.err, password)) return ExitStatus::kFailed;
    std::optional<fleet::Credentials> credentials;
    if (!ReadCredentials(env, credentials)) return ExitStatus::kFailed;
    std::optional<fleet::CardMatch> match;
    if (!match_.Read(env.err, match)) return ExitStatus::kFailed;
    std::vector<CardName> retry_names;
    if (!retry_.empty() && !ReadRetry(env, retry_names)) return ExitStatus::kFailed;
    if (!retry_.empty() && retry_names.empty()) {
      report.Text() << "no card of " << retry_ << " failed or was left out: nothing to retry\n";
      return ExitStatus::kOk;
    }
    Bytes image;
    if (const std::string problem = LoadImageFile(image_, image); !problem.empty()) {
      env.err << "quillon-cli: " << problem << '\n';
      return ExitStatus::kFailed;
    }
    CliContext context(env, global, json_);
    if (!context.Ready()) return ExitStatus::kFailed;
    const Selection selection = SelectCards(context, match, retry_names);
    if (selection.found.empty() && selection.missing.empty()) {
      env.err << "quillon-cli: no card to upgrade\n";
      return ExitStatus::kFailed;
    }

    std::vector<fleet::CampaignCard> cards;
    for (const DeviceRecord& record : selection.found) {
      cards.push_back(fleet::CampaignCard::Found(record));
      if (!credentials) continue;
      if (const auto known = credentials->For(record.mac)) {
        cards.back().record.SetRememberedPassword(*known);
      }
    }

    // Under --json standard output carries the document alone.
    ProgressView view(report.Text(), env.live_output && !json_);
    TerminalPrompter prompter(env, password, yes_);
    prompter.question_begins = [&view] { view.PauseDrawing(); };
    prompter.question_ends = [&view] { view.ResumeDrawing(); };
    if (on_refused_ == "retry") prompter.refused_answer = Prompter::Choice::kRetry;
    if (on_refused_ == "ignore") prompter.refused_answer = Prompter::Choice::kIgnore;
    if (on_refused_ == "abort") prompter.refused_answer = Prompter::Choice::kAbort;
    fleet::CampaignOptions options;
    options.parallel = parallel_;
    options.to_version = to_version_;
    options.confirm_timeout = Millis{confirm_timeout_ * 1000};
    options.canary = canary_;
    options.max_failures = max_failures_;
    options.failed_already = selection.missing.size();
    options.stop = [] { return StopSignals::Requested(); };
    {
      const StopSignals signals({SIGINT, SIGHUP, SIGTERM});
      fleet::Campaign campaign(context.session(), prompter, view, options);
      campaign.password_accepted = [&](const MacAddress& card, const std::string& accepted) {
        context.search().Remember(card, accepted);
      };
      const SecondInterrupt second(env.err, campaign);
      campaign.Run(image, cards);
    }
    if (StopSignals::Requested()) {
      env.err << "quillon-cli: interrupted; the cards under way were finished, no other was "
                 "started\n";
    }
    return Finish(env, context, report, cards, selection.missing);
  }

  bool ReadCredentials(CliEnvironment& env, std::optional<fleet::Credentials>& credentials) const {
    if (credentials_.empty()) return true;
    try {
      credentials = fleet::Credentials::FromFile(credentials_);
    } catch (const std::runtime_error& e) {
      env.err << "quillon-cli: " << credentials_ << ": " << e.what() << '\n';
      return false;
    }
    return true;
  }

  // The cards of a report that failed or were not started, by serial number (or MAC address
  // where the report knew no serial number).
  bool ReadRetry(CliEnvironment& env, std::vector<CardName>& names) const {
    std::ifstream file(retry_);
    Json document;
    try {
      document = Json::parse(file);
    } catch (const Json::exception& e) {
      env.err << "quillon-cli: " << retry_ << ": not a JSON report: " << e.what() << '\n';
      return false;
    }
    if (!document.is_object() || document.value("command", "") != "upgrade" ||
        !document.contains("cards") || !document["cards"].is_array()) {
      env.err << "quillon-cli: " << retry_ << ": not the report of an upgrade\n";
      return false;
    }
    for (const Json& card : document["cards"]) {
      const std::string status = card.value("status", "");
      if (status != CardStatusName(CardStatus::kFailed) &&
          status != CardStatusName(CardStatus::kNotStarted)) {
        continue;
      }
      std::optional<CardName> name;
      for (const char* key : {"serial", "mac"}) {
        if (!name && card.contains(key) && card[key].is_string()) {
          name = CardName::Parse(card[key].get<std::string>());
        }
      }
      if (!name) {
        env.err << "quillon-cli: " << retry_ << ": a card without serial number or MAC address\n";
        return false;
      }
      names.push_back(*name);
    }
    return true;
  }

  // Every card found, those --match takes, or the named ones (each once, however many names it
  // has); named cards that did not answer are kept to be reported as failed.
  Selection SelectCards(CliContext& context, const std::optional<fleet::CardMatch>& match,
                        const std::vector<CardName>& retry_names) {
    Selection selection;
    std::vector<CardName> names = retry_names.empty() ? CardNames(cards_) : retry_names;
    if (match && match->NamesCards())
      names.insert(names.end(), match->names.begin(), match->names.end());
    if (all_ || (match && !match->NamesCards())) {
      const SearchResult result = context.Search();
      for (const RowText& row : result.rows) {
        const FoundDevice& device = result.devices[row.device];
        if (match && !match->Matches(device, context.AdapterOf(device.record).driver_name))
          continue;
        selection.found.push_back(device.record);
      }
      return selection;
    }
    SearchResult result = context.search().Find(names);
    for (const FoundDevice& device : result.devices) {
      if (match && !match->Matches(device, context.AdapterOf(device.record).driver_name)) continue;
      selection.found.push_back(device.record);
    }
    selection.missing = result.missing;
    return selection;
  }

  ExitStatus Finish(CliEnvironment& env, CliContext& context, JsonReport& report,
                    const std::vector<fleet::CampaignCard>& cards,
                    const std::vector<CardName>& missing) const {
    Json document{{"schema", 1}, {"command", "upgrade"}, {"cards", Json::array()}};
    std::map<std::string, int> counts;
    bool all_well = true;
    for (const CardName& name : missing) {
      const std::string line = "no card " + name.Text() + " answered on any adapter";
      env.err << "quillon-cli: " << line << '\n';
      report.Text() << name.Text() << "  " << upgrade_text::kFailed << ": not found\n";
      Json entry = CardIdentity(name);
      entry["status"] = CardStatusName(CardStatus::kFailed);
      entry["changes"] = Json::array();
      entry["reason"] = "not found";
      entry["error"] = line;
      document["cards"].push_back(entry);
      ++counts[CardStatusName(CardStatus::kFailed)];
      all_well = false;
    }
    report.Missing(missing);
    for (const fleet::CampaignCard& card : cards) {
      const std::string key = DeviceKey(card.record.mac);
      Json entry = CardIdentity(card.record, context.AdapterOf(card.record));
      const CardStatus status = StatusOf(card.status);
      entry["status"] = CardStatusName(status);
      entry["changes"] = Json::array();
      const bool loaded = status == CardStatus::kConfirmed || status == CardStatus::kUpgraded;
      if (loaded) {
        // The version the image brings is the card's to tell, once it has restarted.
        entry["changes"].push_back(
            ChangeJson("firmware", card.version_before,
                       card.version_after ? Json(*card.version_after) : Json(nullptr)));
      }
      entry["firmware"] = {{"before", card.version_before},
                           {"after", card.version_after ? Json(*card.version_after) : Json()}};
      if (!card.reason.empty()) entry["reason"] = card.reason;
      entry["seconds"] = static_cast<double>(static_cast<long>(card.seconds * 10)) / 10;
      report.Text() << key << "  " << ResultText(card) << '\n';
      if (status == CardStatus::kFailed || status == CardStatus::kNotStarted) all_well = false;
      if (status == CardStatus::kFailed) {
        const std::string line = key + ": " + upgrade_text::kFailed + ": " + card.reason;
        // Its line of the results, on standard error where failures go under --json.
        if (json_) env.err << "quillon-cli: " << line << '\n';
        entry["error"] = line;
      }
      ++counts[CardStatusName(status)];
      document["cards"].push_back(entry);
      Json& reported = report.AddCard(entry);
      reported.erase("error");  // the report gathers it from standard error
      report.SetStatus(reported, status);
    }
    Json summary = Json::object();
    for (const CardStatus status :
         {CardStatus::kConfirmed, CardStatus::kUpgraded, CardStatus::kSkipped, CardStatus::kFailed,
          CardStatus::kNotStarted}) {
      summary[CardStatusName(status)] = counts[CardStatusName(status)];
    }
    document["summary"] = summary;
    report.Text() << SummaryLine(counts) << '\n';
    if (!report_.empty()) {
      std::ofstream file(report_);
      file << document.dump(2) << '\n';
      if (!file) {
        env.err << "quillon-cli: cannot write the report " << report_ << '\n';
        return ExitStatus::kFailed;
      }
    }
    return all_well ? ExitStatus::kOk : ExitStatus::kFailed;
  }

  // "%d unit success, %d unit fail. " as the results have always ended, and the campaign's
  // counts after it.
  static std::string SummaryLine(std::map<std::string, int>& counts) {
    const int successes = counts["confirmed"] + counts["upgraded"];
    std::string line = upgrade_text::Summary(successes, counts["failed"] + counts["not-started"]);
    for (const char* name : {"confirmed", "skipped", "failed", "not-started"}) {
      if (counts[name] > 0) line += std::to_string(counts[name]) + " " + name + ". ";
    }
    return line;
  }

  std::string image_;
  std::vector<std::string> cards_;
  bool all_ = false;
  MatchOption match_;
  std::string retry_;
  PasswordOption password_;
  std::string credentials_;
  bool yes_ = false;
  std::string on_refused_;
  int parallel_ = 8;
  std::optional<std::string> to_version_;
  int confirm_timeout_ = 180;
  std::size_t canary_ = 0;
  std::size_t max_failures_ = 0;
  std::string report_;
  bool json_ = false;
};

}  // namespace

std::unique_ptr<Command> AddUpgradeCommand(CLI::App& app) {
  return std::make_unique<UpgradeCommand>(app);
}

}  // namespace quillon::cli
