// quillon-cli apply FILE: plans the state file, shows the plan, asks once, then changes every
// card that needs it, all at once (or --parallel at a time), each with the sheet's write
// sequence and a read-back, each write in the journal. Ctrl-C stops starting cards; those under
// way finish. Exit status 1 when a card failed or was not started.
#include <csignal>
#include <sstream>

#include "cli/Command.h"
#include "cli/FleetJson.h"
#include "cli/FleetOptions.h"
#include "cli/StopSignals.h"
#include "fleet/Apply.h"

namespace quillon::cli {

namespace {

// Registers the "apply" subcommand and binds its options to the fields below. Run wraps Apply in a
// JsonReport whose card statuses are unchanged, changed, failed and not started.
class ApplyCommand : public Command {
 public:
  explicit ApplyCommand(CLI::App& app) {
    subcommand = app.add_subcommand("apply", "Change the cards as a state file says");
    subcommand->add_option("file", file_, "The state file (YAML or JSON)")->required();
    subcommand->add_flag("-y,--yes", yes_, "Apply without asking");
    // Stays 0 when the option is not given; anything given must be positive.
    subcommand->add_option("--parallel", parallel_, "Change at most N cards at a time")
        ->check(CLI::PositiveNumber);
    subcommand->add_flag("--allow-address-in-use", allow_in_use_,
                         "Write a new static address even when another host answers for it");
    subcommand->add_option("--journal", journal_, "The journal file to append every write to");
    match_.AddTo(*subcommand);
    credentials_.AddTo(*subcommand);
    subcommand->add_flag("--json", json_, "Print one JSON object");
  }

  ExitStatus Run(CliEnvironment& env, const GlobalOptions& global) override {
    JsonReport report(env, json_, "apply",
                      {CardStatus::kUnchanged, CardStatus::kChanged, CardStatus::kFailed,
                       CardStatus::kNotStarted});
    // Finish receives Apply's exit status and turns it into the command's result.
    return report.Finish(Apply(env, global, report));
  }

 private:
  ExitStatus Apply(CliEnvironment& env, const GlobalOptions& global, JsonReport& report) const;
  bool Confirmed(CliEnvironment& env, std::size_t pending) const;

  std::string file_;
  bool yes_ = false;
  std::size_t parallel_ = 0;
  bool allow_in_use_ = false;
  std::string journal_;
  MatchOption match_;
  CredentialsOption credentials_;
  bool json_ = false;
};

// --yes skips the question. Without a terminal or an input stream, the command refuses instead of
// applying unasked. Only "y", "Y" or "yes" count as agreement.
bool ApplyCommand::Confirmed(CliEnvironment& env, std::size_t pending) const {
  if (yes_) return true;
  if (!env.interactive || env.in == nullptr) {
    env.err << "quillon-cli: apply asks before it changes cards; give --yes to apply without "
               "a terminal\n";
    return false;
  }
  env.err << "Apply the changes to " << pending << (pending == 1 ? " card" : " cards") << "? [y/N] "
          << std::flush;
  std::string answer;
  // At end of input the answer stays empty, which counts as no.
  std::getline(*env.in, answer);
  return answer == "y" || answer == "Y" || answer == "yes";
}

ExitStatus ApplyCommand::Apply(CliEnvironment& env, const GlobalOptions& global,
                               JsonReport& report) const {
  std::optional<fleet::CardMatch> only;
  fleet::Credentials credentials;
  // A bad --match or bad credentials end the command before any planning, with the message already
  // on err.
  if (!match_.Read(env.err, only) || !credentials_.Read(env.err, credentials)) {
    return ExitStatus::kFailed;
  }
  // A null match pointer means the plan covers every card.
  std::optional<PlannedRun> run =
      PlanFile(env, global, {file_, only ? &*only : nullptr, allow_in_use_, json_});
  if (!run) return ExitStatus::kFailed;
  fleet::Plan& plan = run->plan;
  // Only pending cards count toward the question. With none pending, nothing is asked, journalled
  // or written, and only the plan is printed.
  const auto pending = static_cast<std::size_t>(std::count_if(
      plan.cards.begin(), plan.cards.end(),
      [](const fleet::CardPlan& c) { return c.status == fleet::CardStatus::kPending; }));
  if (pending > 0) {
    if (!json_) {
      std::ostringstream errors_later;  // the errors are reported once, with the outcome
      // This first print puts the plan on err before the question, so standard output carries only
      // the final outcome.
      PrintPlan(env.err, errors_later, plan);
    }
    if (!Confirmed(env, pending)) return ExitStatus::kFailed;
    // With no --journal, the default journal path is used.
    fleet::Journal journal(journal_.empty() ? fleet::DefaultJournalPath()
                                            : std::filesystem::path(journal_));
    const std::string run_id = fleet::NewRunId();
    // SIGINT is handled while `interrupt` lives. ApplyPlan is given a stop predicate that returns
    // StopSignals::Requested, so Ctrl-C during the run is seen through it.
    const StopSignals interrupt({SIGINT});
    fleet::ApplyPlan(
        run->context->session(), plan,
        {parallel_, &credentials, &journal, run_id, [] { return StopSignals::Requested(); }, {}});
    if (!json_) env.err << "run " << run_id << " (journal " << journal.path().string() << ")\n";
  }
  // The second print shows the outcome on the report's text stream, with the errors on err.
  PrintPlan(report.Text(), env.err, plan);
  if (report.Active()) AddPlanCards(report, plan);
  // Unchanged and changed cards both count as done. A single failed or not-started card makes the
  // exit status kFailed.
  const bool all_done = std::none_of(plan.cards.begin(), plan.cards.end(), [](const auto& c) {
    return c.status == fleet::CardStatus::kFailed || c.status == fleet::CardStatus::kNotStarted;
  });
  return all_done ? ExitStatus::kOk : ExitStatus::kFailed;
}

}  // namespace

std::unique_ptr<Command> AddApplyCommand(CLI::App& app) {
  return std::make_unique<ApplyCommand>(app);
}

}  // namespace quillon::cli
