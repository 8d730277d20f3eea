// quillon-cli journal: the writes of the fleet runs, oldest first (--run keeps one run), or with
// --undo RUN the state file that puts that run's cards back as they were before it.
#include <nlohmann/json.hpp>

#include "cli/Command.h"
#include "fleet/Journal.h"

namespace quillon::cli {

namespace {

// Registers the journal subcommand when constructed; --run and --undo exclude each other.
class JournalCommand : public Command {
 public:
  explicit JournalCommand(CLI::App& app) {
    subcommand = app.add_subcommand("journal", "List the writes of earlier applies, or undo one");
    auto* run = subcommand->add_option("--run", run_, "Only this run");
    auto* undo = subcommand->add_option(
        "--undo", undo_, "Print the state file that puts the cards of this run back");
    run->excludes(undo);
    subcommand->add_option("--journal", journal_, "The journal file to read");
    subcommand->add_flag("--json", json_, "Print the writes as one JSON object");
  }

  ExitStatus Run(CliEnvironment& env, const GlobalOptions& /*global*/) override {
    // An empty --journal falls back to fleet::DefaultJournalPath.
    const fleet::Journal journal(journal_.empty() ? fleet::DefaultJournalPath()
                                                  : std::filesystem::path(journal_));
    std::vector<fleet::JournalEntry> entries;
    // A journal that cannot be read ends the run with kFailed and the reason on stderr.
    try {
      entries = journal.Read();
    } catch (const std::runtime_error& e) {
      env.err << "quillon-cli: " << e.what() << '\n';
      return ExitStatus::kFailed;
    }
    // --undo replaces the listing: the state file text goes to stdout unchanged, and no writes are
    // printed.
    if (!undo_.empty()) {
      const std::optional<std::string> state = fleet::UndoStateFile(entries, undo_);
      // With no state returned, the run is treated as absent from the journal.
      if (!state) {
        env.err << "quillon-cli: the journal has no run " << undo_ << '\n';
        return ExitStatus::kFailed;
      }
      env.out << *state;
      return ExitStatus::kOk;
    }
    nlohmann::ordered_json writes = nlohmann::ordered_json::array();
    for (const fleet::JournalEntry& entry : entries) {
      // An empty --run keeps every entry; otherwise only entries whose run matches exactly are
      // kept.
      if (!run_.empty() && entry.run != run_) continue;
      // JSON mode collects the entries and prints one document after the loop, while text mode
      // prints one line per write as it goes.
      if (json_) {
        writes.push_back({{"time", entry.time},
                          {"run", entry.run},
                          {"user", entry.user},
                          {"host", entry.host},
                          {"serial", entry.card},
                          {"mac", entry.mac},
                          {"adapter", entry.adapter},
                          {"before", entry.before},
                          {"after", entry.after},
                          {"outcome", entry.outcome}});
        continue;
      }
      env.out << entry.time << "  " << entry.run << "  " << entry.card << "  " << entry.adapter
              << "  " << entry.user << '@' << entry.host << "  " << entry.outcome << '\n';
    }
    // The document is printed even when no write matched, in which case the writes array is empty.
    if (json_)
      env.out << nlohmann::ordered_json{{"schema", 1}, {"command", "journal"}, {"writes", writes}}
                     .dump(2)
              << '\n';
    return ExitStatus::kOk;
  }

 private:
  // Option values as CLI11 fills them; an empty string means the option was not given.
  std::string run_;
  std::string undo_;
  std::string journal_;
  bool json_ = false;
};

}  // namespace

std::unique_ptr<Command> AddJournalCommand(CLI::App& app) {
  return std::make_unique<JournalCommand>(app);
}

}  // namespace quillon::cli
