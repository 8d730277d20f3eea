// quillon-cli save [FILE]: the settings of every card found (or those --match selects) as a
// state file, one entry per card matched by serial number, without passwords. Applying it to
// the same cards changes nothing: the backup and the restore.
#include <fstream>

#include "cli/Command.h"
#include "cli/FleetOptions.h"
#include "protocol/SettingsFields.h"

namespace quillon::cli {

namespace {

class SaveCommand : public Command {
 public:
  explicit SaveCommand(CLI::App& app) {
    subcommand = app.add_subcommand("save", "Write the cards' settings as a state file");
    subcommand->add_option("file", file_, "Where to write it (standard output without one)");
    match_.AddTo(*subcommand);
  }

  ExitStatus Run(CliEnvironment& env, const GlobalOptions& global) override {
    std::optional<fleet::CardMatch> only;
    if (!match_.Read(env.err, only)) return ExitStatus::kFailed;
    CliContext context(env, global, file_.empty());
    if (!context.Ready()) return ExitStatus::kFailed;
    const SearchResult result = context.Search();
    std::vector<fleet::CardState> cards;
    for (const RowText& row : result.rows) {
      const FoundDevice& device = result.devices[row.device];
      if (only && !only->Matches(device, context.AdapterOf(device.record).driver_name)) continue;
      if (!device.answered) {
        env.err << "quillon-cli: " << device.Key() << " did not answer; it is left out\n";
        continue;
      }
      cards.push_back(
          fleet::StateOfCard(device.Key(), StoredSettings(DeviceConfig::Decode(device.config))));
    }
    const std::string text = fleet::WriteStateFile(cards);
    if (file_.empty()) {
      env.out << text;
      return ExitStatus::kOk;
    }
    std::ofstream out(file_);
    if (!(out << text) || !out.flush()) {
      env.err << "quillon-cli: cannot write " << file_ << '\n';
      return ExitStatus::kFailed;
    }
    env.err << cards.size() << (cards.size() == 1 ? " card" : " cards") << " saved to " << file_
            << '\n';
    return ExitStatus::kOk;
  }

 private:
  std::string file_;
  MatchOption match_;
};

}  // namespace

std::unique_ptr<Command> AddSaveCommand(CLI::App& app) {
  return std::make_unique<SaveCommand>(app);
}

}  // namespace quillon::cli
