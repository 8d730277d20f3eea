// quillon-cli save [FILE]: the settings of every card found (or those --match selects) as a
// state file, one entry per card matched by serial number, without passwords. Applying it to
// the same cards changes nothing: the backup and the restore.
#include <fstream>

#include "cli/Command.h"
#include "cli/FleetOptions.h"
#include "cli/JsonReport.h"
#include "protocol/SettingsFields.h"

namespace quillon::cli {

namespace {

class SaveCommand : public Command {
 public:
  explicit SaveCommand(CLI::App& app) {
    subcommand = app.add_subcommand("save", "Write the cards' settings as a state file");
    subcommand->add_option("file", file_, "Where to write it (standard output without one)");
    match_.AddTo(*subcommand);
    subcommand->add_flag("--json", json_,
                         "Print the cards saved as JSON (docs/json-contract.md); without FILE "
                         "no state file is written");
  }

  ExitStatus Run(CliEnvironment& env, const GlobalOptions& global) override {
    // No statuses are given, so no card status is counted for save.
    JsonReport report(env, json_, "save");
    return report.Finish(Save(env, global, report));
  }

 private:
  ExitStatus Save(CliEnvironment& env, const GlobalOptions& global, JsonReport& report) const {
    std::optional<fleet::CardMatch> only;
    if (!match_.Read(env.err, only)) return ExitStatus::kFailed;
    // Quiet whenever standard output carries the state file or the JSON, so the search's text for
    // people does not mix into either.
    CliContext context(env, global, file_.empty() || json_);
    if (!context.Ready()) return ExitStatus::kFailed;
    const SearchResult result = context.Search();
    std::vector<fleet::CardState> cards;
    for (const RowText& row : result.rows) {
      const FoundDevice& device = result.devices[row.device];
      const AdapterInfo& adapter = context.AdapterOf(device.record);
      // Cards that --match leaves out get no JSON entry and no place in the state file.
      if (only && !only->Matches(device, adapter.driver_name)) continue;
      Json& entry = report.AddCard(CardIdentity(device.record, adapter));
      // A card that did not answer still gets a JSON entry, with ipv4 and services null, but it
      // stays out of the file; the command still ends with kOk.
      if (!device.answered) {
        // Not known, so not in the file.
        for (const char* unknown : {"ipv4", "services"}) entry[unknown] = nullptr;
        env.err << "quillon-cli: " << device.Key() << " did not answer; it is left out\n";
        continue;
      }
      // The same decoded settings feed both the JSON entry and the state file, so the two agree
      // card by card.
      const NetworkSettings settings = StoredSettings(DeviceConfig::Decode(device.config));
      entry.update(CardSettingsJson(settings));
      cards.push_back(fleet::StateOfCard(device.Key(), settings));
    }
    // Without FILE, the state file goes to standard output unless --json holds it; there the JSON
    // takes its place and no file is written.
    if (file_.empty()) {
      if (!json_) env.out << fleet::WriteStateFile(cards);
      return ExitStatus::kOk;
    }
    std::ofstream out(file_);
    // The flush is checked as well, so an error that shows only when the buffer is written out
    // still fails the command.
    if (!(out << fleet::WriteStateFile(cards)) || !out.flush()) {
      env.err << "quillon-cli: cannot write " << file_ << '\n';
      return ExitStatus::kFailed;
    }
    // "file" is set only after the write succeeded.
    report.Set("file", file_);
    // Written on standard error, so standard output stays clear; without the "quillon-cli: "
    // prefix it is not taken as an error. Example: one card gives "1 card saved to F".
    env.err << cards.size() << (cards.size() == 1 ? " card" : " cards") << " saved to " << file_
            << '\n';
    return ExitStatus::kOk;
  }

  std::string file_;
  MatchOption match_;
  bool json_ = false;
};

}  // namespace

std::unique_ptr<Command> AddSaveCommand(CLI::App& app) {
  return std::make_unique<SaveCommand>(app);
}

}  // namespace quillon::cli
