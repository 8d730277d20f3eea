// quillon-cli plan FILE: what applying the state file would change, card by card and field by
// field. Exit status 0 when nothing would change, 2 when changes are pending, 1 on errors.
#include "cli/Command.h"
#include "cli/FleetJson.h"
#include "cli/FleetOptions.h"

namespace quillon::cli {

namespace {

class PlanCommand : public Command {
 public:
  explicit PlanCommand(CLI::App& app) {
    subcommand = app.add_subcommand("plan", "Show what applying a state file would change");
    subcommand->add_option("file", file_, "The state file (YAML or JSON)")->required();
    match_.AddTo(*subcommand);
    subcommand->add_flag("--json", json_, "Print one JSON object");
  }

  ExitStatus Run(CliEnvironment& env, const GlobalOptions& global) override {
    // The three statuses a plan can give a card, counted in the summary.
    JsonReport report(env, json_, "plan",
                      {CardStatus::kUnchanged, CardStatus::kPending, CardStatus::kFailed});
    return report.Finish(Plan(env, global, report));
  }

 private:
  ExitStatus Plan(CliEnvironment& env, const GlobalOptions& global, JsonReport& report) const {
    std::optional<fleet::CardMatch> only;
    // A --match that cannot be read fails before the state file is touched.
    if (!match_.Read(env.err, only)) return ExitStatus::kFailed;
    const std::optional<PlannedRun> run =
        PlanFile(env, global, {file_, only ? &*only : nullptr, false, json_});
    if (!run) return ExitStatus::kFailed;
    // The plan for people goes to Text(), which writes nowhere under --json; the error stream is
    // passed alongside it.
    PrintPlan(report.Text(), env.err, run->plan);
    // Card entries are built only for an active report, since nothing else reads them.
    if (report.Active()) AddPlanCards(report, run->plan);
    // The plan's outcome becomes the exit status: nothing to change gives kOk, pending changes
    // give kPendingChanges, and errors, like any other value, fall through to kFailed.
    switch (run->plan.Outcome()) {
      case fleet::PlanOutcome::kNothingToChange:
        return ExitStatus::kOk;
      case fleet::PlanOutcome::kChangesPending:
        return ExitStatus::kPendingChanges;
      case fleet::PlanOutcome::kErrors:
        break;
    }
    return ExitStatus::kFailed;
  }

  std::string file_;
  MatchOption match_;
  bool json_ = false;
};

}  // namespace

std::unique_ptr<Command> AddPlanCommand(CLI::App& app) {
  return std::make_unique<PlanCommand>(app);
}

}  // namespace quillon::cli
