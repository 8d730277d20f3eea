/*
 * Runs programs through RunProgram with one added environment variable, and checks the text it
 * gives for each way a program can end. Success gives nullopt; an exit status, a signal, a failed
 * start or an empty argument list each give a message that names the program.
 */
#include <gtest/gtest.h>

#include "platform/ProgramRun.h"

namespace quillon {
namespace {

// Expected is nullopt when the program ends well, and otherwise the exact message.
struct RunCase {
  const char* name;
  std::vector<std::string> arguments;
  std::optional<std::string> expected;
};

class ProgramRunTest : public ::testing::TestWithParam<RunCase> {};

TEST_P(ProgramRunTest, SaysHowTheProgramEnded) {
  // The well case exits 0 only if the child sees QUILLON_EVENT, so it checks that the extra
  // variable reaches the program.
  EXPECT_EQ(RunProgram(GetParam().arguments, {"QUILLON_EVENT=appeared"}), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Ends, ProgramRunTest,
    ::testing::Values(
        RunCase{"well", {"/bin/sh", "-c", "test \"$QUILLON_EVENT\" = appeared"}, std::nullopt},
        RunCase{"status", {"/bin/sh", "-c", "exit 3"}, "/bin/sh ended with status 3"},
        RunCase{"signal", {"/bin/sh", "-c", "kill -TERM $$"}, "/bin/sh was ended by signal 15"},
        RunCase{"missing",
                {"quillon-no-such-program"},
                "quillon-no-such-program cannot be started: No such file or directory"},
        RunCase{"nothing", {}, "no program to run"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace quillon
