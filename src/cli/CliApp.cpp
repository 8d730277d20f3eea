/*
 * Builds the quillon-cli command line with CLI11: the global options, then one subcommand per
 * command. After parsing, it runs whichever command parsed. Parse errors, help and version are all
 * turned into exit codes here.
 */
#include "cli/CliApp.h"

#include <CLI/CLI.hpp>

#include "base/Version.h"
#include "cli/Command.h"
#include "sim/DemoFleet.h"
#include "sim/SimulatedSegment.h"

namespace quillon::cli {

// The simulated segment is populated with the demo fleet and handed back as a PacketDriver.
std::unique_ptr<PacketDriver> MakeDemoDriver() {
  auto segment = std::make_unique<sim::SimulatedSegment>();
  sim::Populate(*segment, sim::DemoFleet());
  return segment;
}

int RunCli(int argc, const char* const argv[], CliEnvironment& env) {
  GlobalOptions global;
  CLI::App app{"Finds and manages the network management cards on every adapter."};
  app.name("quillon-cli");
  app.set_version_flag("--version", VersionLine("quillon-cli"));
  app.add_flag("--demo", global.demo, "Work on the built-in simulated segment and its demo cards");
  app.add_option("--adapter", global.adapters,
                 "Search only this adapter (by name, as `ip link` shows it); repeatable");
  // Exactly one command must be named.
  app.require_subcommand(1);
  // The global options are taken after the command's name too: `list --demo` as `--demo list`.
  app.fallthrough();

  // The commands stay alive through parsing, because their option fields are bound to the parser.
  std::vector<std::unique_ptr<Command>> commands;
  commands.push_back(AddListCommand(app));
  commands.push_back(AddShowCommand(app));
  commands.push_back(AddUpgradeCommand(app));
  commands.push_back(AddSetCommand(app));
  commands.push_back(AddPasswdCommand(app));
  commands.push_back(AddAssignSerialCommand(app));
  commands.push_back(AddOpenCommand(app));
  commands.push_back(AddSaveCommand(app));
  commands.push_back(AddPlanCommand(app));
  commands.push_back(AddApplyCommand(app));
  commands.push_back(AddJournalCommand(app));
  commands.push_back(AddAuditCommand(app));
  commands.push_back(AddWatchCommand(app));

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // Help and version end well; anything else is a command line that does not parse.
    const int code = app.exit(error, env.out, env.err);
    // app.exit prints the help, the version or the error, and returns 0 only for help and version.
    return ExitCode(code == 0 ? ExitStatus::kOk : ExitStatus::kUsage);
  }
  for (const auto& command : commands) {
    // Runs the first command whose subcommand parsed.
    if (command->subcommand->parsed()) return ExitCode(command->Run(env, global));
  }
  return ExitCode(ExitStatus::kUsage);
}

}  // namespace quillon::cli
