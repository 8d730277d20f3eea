// Runs a program for a hook (watch --exec): the arguments as given, never through a shell, with
// variables added to the environment, and waits for it to end.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quillon {

// `arguments` starts with the program, looked up in PATH when it names no folder. `environment`
// holds KEY=VALUE lines that replace the variables of those names. The program reads nothing
// from our standard input and writes its standard output to our standard error, so that what we
// print for scripts stays ours. Nothing when it ended with status 0, else what went wrong.
std::optional<std::string> RunProgram(const std::vector<std::string>& arguments,
                                      const std::vector<std::string>& environment);

}  // namespace quillon
