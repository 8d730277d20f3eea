// quillon-cli upgrade IMAGE (--all | CARD...): loads a firmware image into cards, several at a
// time, whichever adapters they sit on.
#include <map>

#include "cli/CardOption.h"
#include "cli/CliContext.h"
#include "cli/Command.h"
#include "cli/JsonReport.h"
#include "cli/PasswordOption.h"
#include "cli/ProgressView.h"
#include "cli/TerminalPrompter.h"
#include "flows/UpgradeRun.h"
#include "flows/UpgradeTexts.h"

namespace quillon::cli {

namespace {

class UpgradeCommand : public Command {
 public:
  explicit UpgradeCommand(CLI::App& app) {
    subcommand =
        app.add_subcommand("upgrade", "Load a firmware image into cards, several at a time");
    subcommand->add_option("image", image_, "The firmware image (*.bin)")->required();
    CLI::Option* cards = subcommand->add_option("cards", cards_, kCardHelp)->check(CardNameCheck());
    CLI::Option* all = subcommand->add_flag("--all", all_, "Every card found");
    all->excludes(cards);
    password_.AddTo(*subcommand);
    subcommand->add_flag("-y,--yes", yes_,
                         "Answer yes to questions (an image older than the card's boot version)");
    subcommand->add_option("--parallel", parallel_, "Cards upgraded at once")
        ->check(CLI::Range(1, 256))
        ->capture_default_str();
    subcommand->add_flag("--json", json_,
                         "Print each card's outcome and a summary as JSON (docs/json-contract.md)");
    subcommand->callback([this] {
      if (!all_ && cards_.empty()) {
        throw CLI::ValidationError("cards", "name the cards to upgrade, or give --all");
      }
    });
  }

  ExitStatus Run(CliEnvironment& env, const GlobalOptions& global) override {
    JsonReport report(env, json_, "upgrade",
                      {CardStatus::kUpgraded, CardStatus::kFailed, CardStatus::kNotStarted});
    return report.Finish(Upgrade(env, global, report));
  }

 private:
  ExitStatus Upgrade(CliEnvironment& env, const GlobalOptions& global, JsonReport& report) {
    std::optional<std::string> password;
    if (!password_.Read(env.err, password)) return ExitStatus::kFailed;
    Bytes image;
    if (const std::string problem = LoadImageFile(image_, image); !problem.empty()) {
      env.err << "quillon-cli: " << problem << '\n';
      return ExitStatus::kFailed;
    }
    CliContext context(env, global, json_);
    if (!context.Ready()) return ExitStatus::kFailed;
    std::optional<std::vector<DeviceRecord>> cards = SelectCards(context);
    if (!cards) {
      report.Missing(context.Missing());
      return ExitStatus::kFailed;
    }
    if (cards->empty()) {
      env.err << "quillon-cli: no card to upgrade\n";
      return ExitStatus::kFailed;
    }
    std::map<std::string, Json*> entries;
    for (const DeviceRecord& card : *cards) {
      Json& entry = report.AddCard(CardIdentity(card, context.AdapterOf(card)));
      JsonReport::SetStatus(entry, CardStatus::kNotStarted);
      entry["changes"] = Json::array();
      entries[DeviceKey(card.mac)] = &entry;
    }
    // The versions before, read now: the run updates the records.
    std::map<std::string, std::string> firmware;
    for (const DeviceRecord& card : *cards)
      firmware[DeviceKey(card.mac)] = card.FirmwareVersionText();

    // Under --json standard output carries the document alone.
    ProgressView view(report.Text(), env.live_output && !json_);
    TerminalPrompter prompter(env, password, yes_);
    prompter.question_begins = [&view] { view.PauseDrawing(); };
    prompter.question_ends = [&view] { view.ResumeDrawing(); };
    UpgradeRun::Options options{parallel_, false};
    options.name_cards = true;
    UpgradeRun run(context.session(), prompter, view, options);
    run.password_accepted = [&](const MacAddress& card, const std::string& accepted) {
      context.search().Remember(card, accepted);
    };
    const UpgradeSummary summary = run.Run(image, *cards);
    if (!summary.refusal.empty()) {
      env.err << "quillon-cli: " << summary.refusal << '\n';
      return ExitStatus::kFailed;
    }
    for (const auto& [key, success] : view.Results()) {
      report.Text() << key << "  " << (success ? upgrade_text::kSucceeded : upgrade_text::kFailed)
                    << '\n';
      if (!entries.contains(key)) continue;
      Json& entry = *entries[key];
      if (success) {
        JsonReport::SetStatus(entry, CardStatus::kUpgraded);
        // The version the image brings is the card's to tell, once it has restarted.
        entry["changes"].push_back(ChangeJson("firmware", firmware[key], nullptr));
      } else {
        JsonReport::SetStatus(entry, CardStatus::kFailed);
        // Its line of the results, on standard error where failures go under --json.
        if (json_) env.err << "quillon-cli: " << key << ": " << upgrade_text::kFailed << '\n';
      }
    }
    report.Text() << summary.text << '\n';
    return summary.failures == 0 ? ExitStatus::kOk : ExitStatus::kFailed;
  }

  // Every card found, or the named ones (each once, however many names it has).
  std::optional<std::vector<DeviceRecord>> SelectCards(CliContext& context) {
    std::vector<DeviceRecord> cards;
    if (all_) {
      const SearchResult result = context.Search();
      for (const RowText& row : result.rows) cards.push_back(result.devices[row.device].record);
      return cards;
    }
    const std::optional<SearchResult> result = context.Find(CardNames(cards_));
    if (!result) return std::nullopt;
    for (const FoundDevice& device : result->devices) cards.push_back(device.record);
    return cards;
  }

  std::string image_;
  std::vector<std::string> cards_;
  bool all_ = false;
  PasswordOption password_;
  bool yes_ = false;
  int parallel_ = 8;
  bool json_ = false;
};

}  // namespace

std::unique_ptr<Command> AddUpgradeCommand(CLI::App& app) {
  return std::make_unique<UpgradeCommand>(app);
}

}  // namespace quillon::cli
