// list's export formats and watch, run in-process on simulated segments.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>

#include "cli/CliApp.h"
#include "sim/DemoFleet.h"
#include "sim/SimulatedSegment.h"
#include "support/ExportParsers.h"
#include "support/FakeClock.h"
#include "support/ScratchDirectory.h"

namespace quillon {
namespace {

struct Output {
  int status;
  std::string out;
  std::string err;
};

class InventoryCommandsTest : public ::testing::Test {
 protected:
  InventoryCommandsTest() : dir_(testing::MakeScratchDirectory("quillon-inventory-cli-test")) {}
  ~InventoryCommandsTest() override { std::filesystem::remove_all(dir_); }

  // `segment` makes the segment; none: the demo's.
  Output Run(std::vector<std::string> args,
             std::function<std::unique_ptr<PacketDriver>()> segment = cli::MakeDemoDriver) {
    // Run builds a fresh environment for each call, with output and error captured in string
    // streams, no input, no password reader and no live output, so nothing waits on a person.
    std::ostringstream out;
    std::ostringstream err;
    // Both search windows are set to 600 ms on top of the shortened timing, so every discovery and
    // query in a run waits that long.
    Timing timing = Timing::Shortened();
    timing.discovery_window = Millis{600};
    timing.query_window = Millis{600};
    cli::CliEnvironment env{.out = out,
                            .err = err,
                            .timing = timing,
                            .make_demo_driver = std::move(segment),
                            .make_system_driver = [] { return std::unique_ptr<PacketDriver>(); },
                            .in = nullptr,
                            .interactive = false,
                            .read_password = nullptr,
                            .live_output = false,
                            .opener = nullptr,
                            .clock = &clock_,
                            .after_watch_round = after_round_};
    // The program name and --demo go in front, so argv[0] is the program and each run searches the
    // supplied segment.
    args.insert(args.begin(), {"quillon-cli", "--demo"});
    std::vector<const char*> argv;
    // The pointers point into `args`, which lives until RunCli returns.
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    const int status = cli::RunCli(static_cast<int>(argv.size()), argv.data(), env);
    return {status, out.str(), err.str()};
  }

  // Made per test and removed with all its contents by the destructor.
  std::filesystem::path dir_;
  // Passed to every run as the environment's clock.
  testing::FakeClock clock_;
  // Called by watch after each round; empty unless a test sets it.
  std::function<void()> after_round_;
};

// Runs list in each export format over the twelve demo cards.
TEST_F(InventoryCommandsTest, ExportsTheDemoFleet) {
  const Output csv = Run({"list", "--format", "csv"});
  ASSERT_EQ(csv.status, 0) << csv.err;
  const auto records = testing::ParseCsv(csv.out);
  // One header row plus one row per card gives 13 records.
  ASSERT_EQ(records.size(), 13u) << "the header and the twelve demo cards";
  // The first data row's first and third columns hold the serial and adapter name shown.
  EXPECT_EQ(records[1][0], "1358954499");
  EXPECT_EQ(records[1][2], "sim1");

  // --site and --role reach the NetBox rows: column 1 carries the role and column 5 the site.
  const Output netbox = Run({"list", "--format", "netbox", "--site", "Lab", "--role", "UPS"});
  ASSERT_EQ(netbox.status, 0) << netbox.err;
  const auto devices = testing::ParseCsv(netbox.out);
  ASSERT_EQ(devices.size(), 13u);
  EXPECT_EQ(devices[1][1], "UPS");
  EXPECT_EQ(devices[1][5], "Lab");

  const Output prometheus = Run({"list", "--format", "prometheus"});
  ASSERT_EQ(prometheus.status, 0) << prometheus.err;
  const auto families = testing::ParsePrometheus(prometheus.out);
  // One card_info sample per demo card, and two samples of the cards-found family.
  EXPECT_EQ(families.at("quillon_card_info").samples.size(), 12u);
  EXPECT_EQ(families.at("quillon_cards_found").samples.size(), 2u);

  // --json is --format json.
  EXPECT_EQ(nlohmann::json::parse(Run({"list", "--format", "json"}).out),
            nlohmann::json::parse(Run({"list", "--json"}).out));
}

// With --audit, the export counts what audit finds, per code and severity.
TEST_F(InventoryCommandsTest, PrometheusWithAuditCountsTheAuditsFindings) {
  // Audit of the demo fleet exits with 3, and its JSON findings are the reference the export must
  // match.
  const Output audit = Run({"audit", "--json"});
  ASSERT_EQ(audit.status, 3) << audit.err;
  // Each finding adds one to its (code, severity) pair, so two findings with the same code and
  // severity give 2.
  std::map<std::pair<std::string, std::string>, double> expected;
  const nlohmann::json report = nlohmann::json::parse(audit.out);
  for (const auto& finding : report.at("findings")) {
    ++expected[{finding.at("code"), finding.at("severity")}];
  }

  const Output prometheus = Run({"list", "--format", "prometheus", "--audit"});
  ASSERT_EQ(prometheus.status, 0) << prometheus.err;
  std::map<std::pair<std::string, std::string>, double> counted;
  const auto families = testing::ParsePrometheus(prometheus.out);
  // Each sample's value is taken as is, so the export must give one sample per pair holding the
  // whole count.
  for (const auto& sample : families.at("quillon_audit_findings").samples) {
    counted[{sample.labels.at("code"), sample.labels.at("severity")}] = sample.value;
  }
  EXPECT_EQ(counted, expected);
  // Without --audit the findings family must not appear at all.
  EXPECT_FALSE(testing::ParsePrometheus(Run({"list", "--format", "prometheus"}).out)
                   .contains("quillon_audit_findings"));
}

// One refused command line, with the name gtest gives the case.
struct UsageCase {
  const char* name;
  std::vector<std::string> args;
};

class InventoryUsageTest : public InventoryCommandsTest,
                           public ::testing::WithParamInterface<UsageCase> {};

// The segment factory fails the test if it is ever called, so each refusal must happen while
// parsing options, before any search, with status 64 and a message on standard error.
TEST_P(InventoryUsageTest, RefusesBeforeSearching) {
  const Output output = Run(GetParam().args, [] {
    ADD_FAILURE() << "searched";
    return std::unique_ptr<PacketDriver>();
  });
  EXPECT_EQ(output.status, 64) << output.err;
  EXPECT_FALSE(output.err.empty());
}

// An interval of 9 is refused, while the watch test below runs with 10.
INSTANTIATE_TEST_SUITE_P(
    Options, InventoryUsageTest,
    ::testing::Values(UsageCase{"unknown_format", {"list", "--format", "xml"}},
                      UsageCase{"format_and_json", {"list", "--format", "csv", "--json"}},
                      UsageCase{"interval_too_short", {"watch", "--interval", "9"}},
                      UsageCase{"arguments_without_exec", {"watch", "hello"}},
                      UsageCase{"audit_without_prometheus", {"list", "--format", "csv", "--audit"}},
                      UsageCase{"policy_without_audit",
                                {"list", "--format", "prometheus", "--policy", "p.yaml"}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// A segment whose cards come and go between the rounds of a watch: each round, the cards that
// answer are set by the test.
class WatchedSegment {
 public:
  // Cards get serials kSerial + 1 to kSerial + 5, which are the 1358954497 to 1358954501 of the
  // watch test's expected events.
  static constexpr std::uint32_t kSerial = 1358954496;

  // One adapter, sim0, and six cards on adapter 0, each with a static address, mask, gateway and
  // the ports 80, telnet, 443 and 22.
  explicit WatchedSegment(sim::SimulatedSegment& segment) {
    segment.AddAdapter("sim0", "Simulated adapter 0");
    auto card = [&](std::uint32_t number, std::uint32_t address, std::uint16_t telnet = 23) {
      return segment.AddCard(0, sim::CardBuilder(kSerial + number)
                                    .Static(address, 0xFFFFFF00, 0x0A000001)
                                    .Ports(80, telnet, 443, 22)
                                    .Build());
    };
    cards["A"] = card(1, 0x0A00000B);
    cards["B"] = card(2, 0x0A000002);
    cards["B changed"] = card(2, 0x0A000016, 2323);  // the same MAC, answering in B's place
    cards["C"] = card(3, 0x0A000003);
    cards["D"] = card(4, 0x0A000004);
    cards["E"] = card(5, 0x0A000005);
  }

  // Every card whose name is not in `names` is made silent, so naming only one of "B" and "B
  // changed" lets exactly one of them answer.
  void Answering(const std::set<std::string>& names) {
    for (auto& [name, card] : cards) {
      sim::CardFaults faults;
      faults.silent = !names.contains(name);
      card->SetFaults(faults);
    }
  }

  // Keyed by the names the test uses in Answering.
  std::map<std::string, std::shared_ptr<sim::SimulatedCard>> cards;
};

// Round 1: A B C D. Round 2: E comes, D loses one reply. Round 3: B changes (address and
// settings), D is back, C is silent from now on. Round 4: C has missed its second search. Then
// SIGTERM.
TEST_F(InventoryCommandsTest, WatchReportsWhatChangesOverRounds) {
  // The segment exists only once the CLI calls the factory; `watched` refers to it while the CLI
  // holds the segment through the returned pointer.
  std::optional<WatchedSegment> watched;
  auto segment = [&] {
    auto made = std::make_unique<sim::SimulatedSegment>();
    watched.emplace(*made);
    // Round 1's cards are set before the first search.
    watched->Answering({"A", "B", "C", "D"});
    return made;
  };
  // The states of rounds 2 to 4, applied one per call of after_round_; after round 4 the hook
  // raises SIGTERM to end the watch.
  const std::vector<std::set<std::string>> next_rounds{
      {"A", "B", "C", "E"}, {"A", "B changed", "D", "E"}, {"A", "B changed", "D", "E"}};
  std::size_t round = 0;
  after_round_ = [&] {
    if (round < next_rounds.size()) {
      watched->Answering(next_rounds[round++]);
    } else {
      std::raise(SIGTERM);
    }
  };
  const std::string textfile = (dir_ / "quillon.prom").string();
  const std::string log = (dir_ / "events.log").string();
  // Everything after -- goes to /bin/sh: the -c script, then `log` as $0 and the string with ; and
  // $( ) as $1. The script appends the event variables and $1 to the log, so the log line shows
  // the string arrived as one unchanged argument.
  const Output output =
      Run({"watch", "--interval", "10", "--json", "--textfile", textfile, "--exec", "/bin/sh", "--",
           "-c", "echo \"$QUILLON_EVENT $QUILLON_SERIAL $QUILLON_FIELDS $1\" >> \"$0\"", log,
           "a;b $(touch x)"},
          segment);
  // A watch ended by SIGTERM exits with 0.
  ASSERT_EQ(output.status, 0) << output.err;

  std::vector<std::string> events;
  std::istringstream lines(output.out);
  // With --json each line of standard output is one JSON document, one per event.
  for (std::string line; std::getline(lines, line);) {
    const auto json = nlohmann::json::parse(line);
    EXPECT_EQ(json["schema"], 1);
    EXPECT_EQ(json["command"], "watch");
    std::string text = json["event"].get<std::string>() + ' ' + json["serial"].get<std::string>();
    // An event without "changes" contributes no change text.
    for (const auto& change : json.value("changes", nlohmann::json::array())) {
      text += ' ' + change["field"].get<std::string>() + ' ' + change["before"].get<std::string>() +
              ">" + change["after"].get<std::string>();
    }
    events.push_back(text);
  }
  // A to D appear in round 1 and E in round 2; D's single missed reply gives no event; C, silent
  // in rounds 3 and 4, disappears once, after its second missed search; B reports one change
  // holding its address and settings.
  EXPECT_EQ(events, (std::vector<std::string>{
                        "appeared 1358954497", "appeared 1358954498", "appeared 1358954499",
                        "appeared 1358954500", "appeared 1358954501",
                        "changed 1358954498 address 10.0.0.2>10.0.0.22 settings static mask "
                        "255.255.255.0 gateway 10.0.0.1, http 80, https 443, telnet 23, ssh "
                        "22>static mask 255.255.255.0 gateway 10.0.0.1, http 80, https 443, "
                        "telnet 2323, ssh 22",
                        "disappeared 1358954499"}));

  // The program ran once per event, with the event in its environment and its arguments as
  // given, no shell in between.
  std::ifstream ran(log);
  std::vector<std::string> runs;
  for (std::string line; std::getline(ran, line);) runs.push_back(line);
  // Seven runs, one for each of the seven events above.
  ASSERT_EQ(runs.size(), 7u);
  // QUILLON_FIELDS is empty for an appearance, which leaves two spaces before $1.
  EXPECT_EQ(runs[0], "appeared 1358954497  a;b $(touch x)");
  // For a change, QUILLON_FIELDS holds the changed field names joined by commas.
  EXPECT_EQ(runs[5], "changed 1358954498 address,settings a;b $(touch x)");
  EXPECT_EQ(runs[6], "disappeared 1358954499  a;b $(touch x)");

  // The textfile holds the last round: C is gone.
  std::ifstream file(textfile);
  std::stringstream text;
  text << file.rdbuf();
  const auto families = testing::ParsePrometheus(text.str());
  // The serials of the card_info samples, which must hold every card of round 4 and not C
  // (1358954499).
  std::set<std::string> serials;
  for (const auto& sample : families.at("quillon_card_info").samples)
    serials.insert(sample.labels.at("serial"));
  EXPECT_EQ(serials,
            (std::set<std::string>{"1358954497", "1358954498", "1358954500", "1358954501"}));
}

// The hook raises SIGTERM after the first round, and the textfile's directory does not exist. The
// run must exit with 1, the last JSON line must be a "failed" event, and standard error must hold
// exactly the prefix, that event's error and a newline.
TEST_F(InventoryCommandsTest, WatchSaysInJsonWhyItStops) {
  after_round_ = [] { std::raise(SIGTERM); };
  const Output output =
      Run({"watch", "--json", "--textfile", (dir_ / "missing" / "quillon.prom").string()});
  EXPECT_EQ(output.status, 1);
  std::istringstream lines(output.out);
  std::string line;
  std::string last;
  while (std::getline(lines, line)) last = line;
  const auto json = nlohmann::json::parse(last);
  EXPECT_EQ(json["event"], "failed");
  EXPECT_EQ("quillon-cli: " + json["error"].get<std::string>() + "\n", output.err);
}

}  // namespace
}  // namespace quillon
