// quillon-cli audit on the demo segment: its findings, the exit statuses, the policy file and the
// JSON.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "cli/CliRun.h"
#include "support/ScratchDirectory.h"

namespace quillon {
namespace {

// Each test gets its own scratch directory, removed with everything in it when the test ends.
class AuditCommandTest : public ::testing::Test {
 protected:
  AuditCommandTest() : dir_(testing::MakeScratchDirectory("quillon-audit-cli-test")) {}
  ~AuditCommandTest() override { std::filesystem::remove_all(dir_); }

  // The stream is a temporary, so it is closed and its text flushed at the end of this statement,
  // before the path is handed back.
  std::string File(const std::string& name, const std::string& text) {
    std::ofstream(dir_ / name) << text;
    return (dir_ / name).string();
  }

  std::filesystem::path dir_;
};

TEST_F(AuditCommandTest, DemoFleetHasItsFindingsOneLineEach) {
  const CliRun run = RunCli({"--demo", "audit"});
  // Status 3: the demo fleet holds findings of error severity, and no policy or --fail-on is given
  // here.
  EXPECT_EQ(run.status, 3) << run.err;
  // The first three lines are matched whole; the others only up to the finding's code, so their
  // messages are not pinned down.
  for (const char* line : {
           "1358954521  02-4B-51-00-00-19  sim1  error    duplicate-address: 10.0.0.25 is held "
           "by 1358956545 on sim1 as well\n",
           "1358954807  02-4B-51-00-01-37  sim0  error    address-conflict: a host that is not "
           "the card answers ARP for 192.168.1.143 on sim0\n",
           "1358954956  02-4B-51-00-01-CC  sim1  warning  http-only: HTTP is on (port 8080) and "
           "HTTPS is off\n",
           "1358954584  02-4B-51-00-00-58  sim0  info     locked: ",
           "1358955496  02-4B-51-00-03-E8  sim1  warning  gateway-outside-subnet: ",
           "1358954501  02-4B-51-00-00-05  sim0  warning  no-address: ",
           "1358954538  02-4B-51-00-00-2A  sim0  warning  firmware-behind: ",
       }) {
    EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << run.out;
  }
  // The summary starts its own line and counts every card of the demo fleet, 12.
  EXPECT_NE(run.out.find("\n12 cards: "), std::string::npos) << run.out;
}

// The card that shows as locked in the fleet's audit no longer does once the password read from
// the file opens it; --match limits the run to that one card.
TEST_F(AuditCommandTest, PasswordFromTheCredentialsUnlocksTheCard) {
  const std::string password = File("password", "demo\n");
  const CliRun run = RunCli(
      {"--demo", "audit", "--match", "serial=1358954584", "--password-file", password.c_str()});
  EXPECT_EQ(run.out.find("locked"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("1 card: "), std::string::npos) << run.out;
}

struct ExitCase {
  const char* name;
  std::vector<std::string> args;
  int status;
};

class AuditExitTest : public AuditCommandTest, public ::testing::WithParamInterface<ExitCase> {};

// The card 1358954508 has only no-password (error) and factory-serial (warning).
TEST_P(AuditExitTest, StatusFollowsFailOn) {
  // The policy drops no-password and lowers factory-serial to info, so that card is left with one
  // info finding.
  const std::string policy =
      File("policy.yaml", "version: 1\nignore: [no-password]\nseverity: {factory-serial: info}\n");
  std::vector<const char*> args = {"--demo", "audit", "--match", "serial=1358954508"};
  for (const std::string& arg : GetParam().args) {
    // "POLICY" in a case's arguments is replaced by the path of the file written above.
    args.push_back(arg == "POLICY" ? policy.c_str() : arg.c_str());
  }
  // The policy path stays alive while it runs.
  const CliRun run = RunCli(args);
  EXPECT_EQ(run.status, GetParam().status) << run.out << run.err;
}

// With only info left the default threshold gives 0 and --fail-on info gives 3; an unknown
// severity is a usage error, 64, and an unreadable policy file gives 1.
INSTANTIATE_TEST_SUITE_P(
    Statuses, AuditExitTest,
    ::testing::Values(
        ExitCase{"ErrorFound", {}, 3},
        ExitCase{"WarningBelowFailOnError", {"--policy", "POLICY", "--fail-on", "error"}, 0},
        ExitCase{"InfoBelowDefault", {"--policy", "POLICY"}, 0},
        ExitCase{"InfoAtFailOnInfo", {"--policy", "POLICY", "--fail-on", "info"}, 3},
        ExitCase{"NoSuchSeverity", {"--fail-on", "fatal"}, 64},
        ExitCase{"PolicyUnreadable", {"--policy", "/nonexistent/policy.yaml"}, 1}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(AuditCommandTest, PolicyErrorNamesTheLineBeforeAnySearch) {
  const std::string policy = File("bad.yaml", "version: 1\nignore:\n  - telnet\n");
  const CliRun run = RunCli({"--demo", "audit", "--policy", policy.c_str(), "--json"});
  EXPECT_EQ(run.status, 1);
  const std::string error = policy + ": line 3: no finding is called telnet";
  EXPECT_NE(run.err.find("quillon-cli: " + error + "\n"), std::string::npos) << run.err;
  // Even when it fails, the JSON form still prints a document: the error text and an empty card
  // list.
  const auto json = nlohmann::json::parse(run.out);
  EXPECT_EQ(json["error"], error);
  EXPECT_EQ(json["cards"].size(), 0u);
}

// --adapter sim1 limits the search to that adapter's five demo cards.
TEST_F(AuditCommandTest, JsonHasEveryFindingWithItsCardAndASummary) {
  const CliRun run = RunCli({"--demo", "--adapter", "sim1", "audit", "--json"});
  EXPECT_EQ(run.status, 3) << run.err;
  const auto json = nlohmann::json::parse(run.out);
  EXPECT_EQ(json["schema"], 1);
  EXPECT_EQ(json["command"], "audit");
  EXPECT_EQ(json["cards"].size(), 5u);
  const nlohmann::json expected = {
      {"serial", "1358954956"}, {"mac", "02-4B-51-00-01-CC"},
      {"adapter", "sim1"},      {"code", "http-only"},
      {"severity", "warning"},  {"message", "HTTP is on (port 8080) and HTTPS is off"}};
  const auto& findings = json["findings"];
  EXPECT_NE(std::find(findings.begin(), findings.end(), expected), findings.end()) << run.out;
  int errors = 0;
  // The comparison gives a bool, which adds 1 for each error finding.
  for (const auto& finding : findings) errors += finding["severity"] == "error";
  EXPECT_EQ(json["summary"]["cards"], 5);
  EXPECT_EQ(json["summary"]["error"], errors);
  // The three severity counts add up to the number of findings, so each finding is counted once
  // and under one severity.
  EXPECT_EQ(json["summary"]["error"].get<int>() + json["summary"]["warning"].get<int>() +
                json["summary"]["info"].get<int>(),
            static_cast<int>(findings.size()));
}

}  // namespace
}  // namespace quillon
