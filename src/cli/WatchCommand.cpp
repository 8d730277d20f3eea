// quillon-cli watch: a search every interval until SIGINT or SIGTERM, and a line for each card
// that appeared, disappeared or changed; optionally the Prometheus textfile rewritten after each
// search and a program run for each event.
#include <csignal>

#include "cli/CliContext.h"
#include "cli/Command.h"
#include "cli/FleetOptions.h"
#include "cli/InventorySearch.h"
#include "cli/JsonContract.h"
#include "cli/JsonReport.h"
#include "cli/StopSignals.h"
#include "fleet/Watch.h"
#include "platform/ProgramRun.h"

namespace quillon::cli {

namespace {

// The desktop program's refresh, and the least a user may ask for.
constexpr int kDefaultIntervalSeconds = 120;
// Both bounds feed the CLI::Range check on --interval, whose upper end is one day (86400 seconds).
constexpr int kMinimumIntervalSeconds = 10;

// Gives JSON null instead of an empty string, so a consumer can tell an unknown address or
// password from a real value.
Json NullWhenEmpty(const std::string& text) {
  return text.empty() ? Json() : Json(text);
}

// Builds one event object on the shared watch envelope with the card's identity fields. Only a
// changed event gets a changes array, with one ChangeJson entry per change in the event's order;
// appeared and disappeared events carry no changes key.
Json EventJson(const fleet::WatchEvent& event) {
  const fleet::InventoryCard& card = event.card;
  Json json = JsonEnvelope("watch");
  json["event"] = fleet::WatchEventName(event.kind);
  json["serial"] = card.serial;
  json["mac"] = card.mac;
  json["adapter"] = card.adapter;
  json["hardware"] = card.hardware;
  json["firmware"] = card.firmware;
  json["address"] = NullWhenEmpty(card.ipv4);
  json["password"] = NullWhenEmpty(card.password);
  if (event.kind == fleet::WatchEventKind::kChanged) {
    json["changes"] = Json::array();
    for (const fleet::WatchChange& change : event.changes) {
      json["changes"].push_back(ChangeJson(change.field, change.before, change.after));
    }
  }
  return json;
}

// Builds the plain-text line: event name, serial, MAC and adapter, then a tail chosen by kind. For
// example, a changed event with two changes gives "... on eth0: f1 a -> b; f2 c -> d", with a
// colon before the first change and a semicolon before each later one.
std::string EventLine(const fleet::WatchEvent& event) {
  const fleet::InventoryCard& card = event.card;
  std::string line = std::string(fleet::WatchEventName(event.kind)) + ' ' + card.serial + ' ' +
                     card.mac + " on " + card.adapter;
  switch (event.kind) {
    case fleet::WatchEventKind::kAppeared:
      line += ", address " + (card.ipv4.empty() ? std::string("unknown") : card.ipv4) +
              ", firmware " + card.firmware;
      break;
    case fleet::WatchEventKind::kDisappeared:
      // The count shown is the fleet constant for how many searches in a row a card must miss
      // before it is reported gone, not a count kept here.
      line += ", unanswered in " + std::to_string(fleet::kMissedSearchesToDisappear) +
              " searches in a row";
      break;
    case fleet::WatchEventKind::kChanged:
      for (std::size_t i = 0; i < event.changes.size(); ++i) {
        const fleet::WatchChange& change = event.changes[i];
        line += (i ? "; " : ": ") + change.field + ' ' + change.before + " -> " + change.after;
      }
      break;
  }
  return line;
}

class WatchCommand : public Command {
 public:
  // Each option is bound to a member, so CLI11 writes the parsed values into this object before
  // Run is called.
  explicit WatchCommand(CLI::App& app) {
    subcommand = app.add_subcommand(
        "watch",
        "Search every interval until interrupted, and report the cards that appear, "
        "disappear or change");
    subcommand
        ->add_option("--interval", interval_, "Seconds from one search to the next (at least 10)")
        ->capture_default_str()
        ->check(CLI::Range(kMinimumIntervalSeconds, 24 * 3600));
    subcommand->add_flag("--json", json_,
                         "One JSON object per line and event (docs/json-contract.md)");
    subcommand->add_option("--textfile", textfile_,
                           "Rewrite this Prometheus textfile (list --format prometheus) after "
                           "each search, atomically");
    match_.AddTo(*subcommand);
    subcommand->add_option("--exec", exec_,
                           "Run this program for each event, with the event in its environment "
                           "(QUILLON_EVENT, QUILLON_SERIAL, ...); no shell");
    // The positional arguments collect what is left on the command line, so they only mean
    // something with --exec; Run rejects them otherwise.
    subcommand->add_option("arguments", exec_arguments_,
                           "The arguments of the --exec program; after -- when one begins with "
                           "a dash");
  }

  // Checks the option combination, builds the program argv, reads --match and readies the context,
  // then blocks in a WatchLoop driven by three callbacks until a stop. The status is failure only
  // when the match or context cannot be readied or the textfile could never be written.
  ExitStatus Run(CliEnvironment& env, const GlobalOptions& global) override {
    if (exec_.empty() && !exec_arguments_.empty()) {
      env.err << "quillon-cli: watch: " << exec_arguments_.front()
              << " is an argument for a program, but there is no --exec\n";
      return ExitStatus::kUsage;
    }
    // program_ becomes the argv: the --exec path first, then its arguments. Without --exec it
    // stays empty, which Report uses to skip running anything.
    if (!exec_.empty()) program_.push_back(exec_);
    program_.insert(program_.end(), exec_arguments_.begin(), exec_arguments_.end());
    // Under --json, a watch that cannot go on says why in a last line, as standard error does.
    std::optional<ErrorLines> errors;
    // ErrorLines on env.err is engaged only under --json, so Failed can repeat the error lines it
    // holds in a final JSON line.
    if (json_) errors.emplace(env.err);
    std::optional<fleet::CardMatch> match;
    if (!match_.Read(env.err, match)) return Failed(env, errors);
    CliContext context(env, global, true);
    if (!context.Ready()) return Failed(env, errors);

    // The signal guard lives for the whole loop; a stop is noticed when the loop next calls the
    // stop callback.
    const StopSignals signals({SIGINT, SIGTERM});
    fleet::WatchLoop loop;
    loop.interval = std::chrono::seconds(interval_);
    // The match is passed by pointer, null when --match was not given.
    loop.search = [&] { return SearchInventory(context, match ? &*match : nullptr); };
    // A textfile that could never be written ends the loop through the same stop check as a
    // signal.
    loop.stop = [&] { return StopSignals::Requested() || textfile_failed_; };
    loop.report = [&](const fleet::Inventory& round, const std::vector<fleet::WatchEvent>& events) {
      Report(env, round, events);
    };
    loop.Run(context.session().clock());
    return textfile_failed_ ? Failed(env, errors) : ExitStatus::kOk;
  }

 private:
  // Without --json this returns only the status. Under --json it also writes a last line on
  // standard output with event "failed" and the collected error lines joined by newlines; for
  // example, lines "a" and "b" become "a\nb".
  ExitStatus Failed(CliEnvironment& env, const std::optional<ErrorLines>& errors) const {
    if (!errors) return ExitStatus::kFailed;
    Json line = JsonEnvelope("watch");
    line["event"] = "failed";
    std::string text;
    for (const std::string& error : errors->Lines()) text += (text.empty() ? "" : "\n") + error;
    line["error"] = text;
    env.out << line.dump() << '\n';
    return ExitStatus::kFailed;
  }

  // Each round goes in this order: print every event and flush, then run the program once per
  // event, then rewrite the textfile, then call the environment's after-round hook. A failing
  // program is reported on stderr and does not stop the later events.
  void Report(CliEnvironment& env, const fleet::Inventory& round,
              const std::vector<fleet::WatchEvent>& events) {
    for (const fleet::WatchEvent& event : events) {
      env.out << (json_ ? EventJson(event).dump() : EventLine(event)) << '\n';
    }
    env.out.flush();
    for (const fleet::WatchEvent& event : events) {
      if (program_.empty()) break;
      if (const auto failure = RunProgram(program_, fleet::WatchEventEnvironment(event))) {
        env.err << "quillon-cli: --exec: " << *failure << '\n';
      }
    }
    if (!textfile_.empty()) WriteTextfile(env, round);
    if (env.after_watch_round) env.after_watch_round();
  }

  // A file that cannot be written at all is a mistake to stop for; once it has been written, a
  // passing failure (a full disk) is not.
  void WriteTextfile(CliEnvironment& env, const fleet::Inventory& round) {
    // The Prometheus text is rendered from the whole round each time and replaced atomically, so a
    // reader sees either the old file or the new one.
    const auto failure = fleet::ReplaceFileAtomically(textfile_, fleet::InventoryPrometheus(round));
    if (!failure) {
      textfile_written_ = true;
      return;
    }
    env.err << "quillon-cli: " << *failure << '\n';
    // Only a failure before any successful write sets textfile_failed_ and stops the loop; after
    // one good write, later failures are just reported. Example: the first write fails, so the
    // watch stops; the first succeeds and the third fails, so it goes on.
    textfile_failed_ = !textfile_written_;
  }

  int interval_ = kDefaultIntervalSeconds;
  bool json_ = false;
  std::string textfile_;
  MatchOption match_;
  std::string exec_;
  std::vector<std::string> exec_arguments_;
  std::vector<std::string> program_;
  // Once true it stays true; it decides whether a later write failure is fatal.
  bool textfile_written_ = false;
  bool textfile_failed_ = false;
};

}  // namespace

// The options bind to members of the returned object, so it must outlive CLI11's parsing.
std::unique_ptr<Command> AddWatchCommand(CLI::App& app) {
  return std::make_unique<WatchCommand>(app);
}

}  // namespace quillon::cli
