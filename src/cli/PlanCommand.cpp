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

  int Run(CliEnvironment& env, const GlobalOptions& global) override {
    std::optional<fleet::CardMatch> only;
    if (!match_.Read(env.err, only)) return 1;
    const std::optional<PlannedRun> run =
        PlanFile(env, global, {file_, only ? &*only : nullptr, false, json_});
    if (!run) return 1;
    if (json_) {
      env.out << PlanJson(run->plan).dump(2) << '\n';
    } else {
      PrintPlan(env.out, env.err, run->plan);
    }
    return run->plan.ExitStatus();
  }

 private:
  std::string file_;
  MatchOption match_;
  bool json_ = false;
};

}  // namespace

std::unique_ptr<Command> AddPlanCommand(CLI::App& app) {
  return std::make_unique<PlanCommand>(app);
}

}  // namespace quillon::cli
