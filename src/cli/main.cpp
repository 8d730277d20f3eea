/*
 * Wires the command-line program to the real process and hands argv to RunCli, returning its
 * status as the exit code. It fills in the standard streams, the system driver and URL opener, and
 * a hidden-input reader for password prompts. Terminal checks on stderr, stdin and stdout decide
 * progress display, interactive prompting and live output.
 */
#include <termios.h>
#include <unistd.h>

#include <iostream>

#include "cli/CliApp.h"
#include "link/SystemDriver.h"
#include "platform/SystemUrlOpener.h"

namespace {

// Reads a line from the terminal without echoing it.
std::optional<std::string> ReadHidden(const std::string& prompt) {
  std::cerr << prompt << std::flush;
  termios saved{};
  // When stdin is not a terminal, such as a pipe or a file, tcgetattr fails and the line is read
  // as is, with no echo setting to undo.
  const bool terminal = tcgetattr(STDIN_FILENO, &saved) == 0;
  if (terminal) {
    termios quiet = saved;
    quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
    tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
  }
  std::string line;
  const bool read = static_cast<bool>(std::getline(std::cin, line));
  // Echo is restored before returning, whether or not the read succeeded.
  if (terminal) tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  // The newline goes to stderr because the user's Enter was not echoed.
  std::cerr << '\n';
  if (!read) return std::nullopt;
  return line;
}

}  // namespace

int main(int argc, char* argv[]) {
  quillon::cli::CliEnvironment env{.out = std::cout,
                                   .err = std::cerr,
                                   .timing = quillon::Timing::Standard(),
                                   .make_demo_driver = quillon::cli::MakeDemoDriver,
                                   .make_system_driver = quillon::MakeSystemDriver,
                                   .show_progress = isatty(STDERR_FILENO) == 1,
                                   .in = &std::cin,
                                   .interactive = isatty(STDIN_FILENO) == 1,
                                   .read_password = ReadHidden,
                                   .live_output = isatty(STDOUT_FILENO) == 1,
                                   .opener = std::make_shared<quillon::SystemUrlOpener>(),
                                   .clock = nullptr,
                                   .after_watch_round = nullptr};
  return quillon::cli::RunCli(argc, argv, env);
}
