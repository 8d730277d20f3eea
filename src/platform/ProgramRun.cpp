/*
 * Starts a program with posix_spawnp from an argument list and our environment merged with the
 * added variables. The program's standard output goes to our standard error. The function waits
 * for the program and turns its wait status into a message, or into nothing on success.
 */
#include "platform/ProgramRun.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <system_error>

#include "platform/ChildSetup.h"

namespace quillon {

namespace {

// The pointers point into texts, which must outlive them unchanged; the closing null ends the
// list, as exec expects.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  pointers.reserve(texts.size() + 1);
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Ours, without the variables `added` sets, then `added`.
std::vector<std::string> MergedEnvironment(const std::vector<std::string>& added) {
  std::vector<std::string> merged;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    // The name keeps its '=', so "PATH=" matches PATH but not PATHEXT. An entry without '=' gets
    // an empty name, which every added line starts with, so it is dropped whenever anything is
    // added.
    const std::string_view name = text.substr(0, text.find('=') + 1);
    bool replaced = false;
    for (const std::string& line : added) replaced = replaced || line.starts_with(name);
    if (!replaced) merged.emplace_back(text);
  }
  // Added lines come last; with ours PATH=/bin and added PATH=/opt, only PATH=/opt remains.
  merged.insert(merged.end(), added.begin(), added.end());
  return merged;
}

}  // namespace

std::optional<std::string> RunProgram(const std::vector<std::string>& arguments,
                                      const std::vector<std::string>& environment) {
  if (arguments.empty()) return "no program to run";
  std::vector<std::string> argv_texts = arguments;
  std::vector<std::string> env_texts = MergedEnvironment(environment);
  std::vector<char*> argv = Pointers(argv_texts);
  std::vector<char*> envp = Pointers(env_texts);

  // What the program writes goes to our standard error, keeping our standard output to ourselves.
  ChildSetup setup;
  // Queued after ChildSetup's actions, so standard input is already /dev/null and descriptors
  // above 2 are closed when 2 is copied onto 1.
  posix_spawn_file_actions_adddup2(setup.actions(), STDERR_FILENO, STDOUT_FILENO);
  pid_t pid = -1;
  const int error =
      posix_spawnp(&pid, argv[0], setup.actions(), setup.attributes(), argv.data(), envp.data());
  // posix_spawnp returns an errno value rather than setting errno.
  if (error != 0)
    return arguments.front() +
           " cannot be started: " + std::error_code(error, std::generic_category()).message();

  int status = 0;
  pid_t reaped = 0;
  do {
    reaped = waitpid(pid, &status, 0);
  } while (reaped < 0 && errno == EINTR);
  if (reaped != pid) return arguments.front() + " could not be waited for";
  // Only exit status 0 counts as success; other exits and signals are described with their
  // numbers.
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return std::nullopt;
  if (WIFEXITED(status)) {
    return arguments.front() + " ended with status " + std::to_string(WEXITSTATUS(status));
  }
  if (WIFSIGNALED(status)) {
    return arguments.front() + " was ended by signal " + std::to_string(WTERMSIG(status));
  }
  return arguments.front() + " ended abnormally";
}

}  // namespace quillon
