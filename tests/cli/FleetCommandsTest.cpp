#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "cli/CliApp.h"
#include "link/FrameLayout.h"
#include "protocol/FrameFormat.h"
#include "sim/DemoFleet.h"
#include "sim/SimulatedSegment.h"
#include "support/ScratchDirectory.h"

namespace quillon {
namespace {

using SendHook = std::function<void(ByteView frame)>;

// A port that shows every frame to a hook before sending it.
class WatchedPort : public AdapterPort {
 public:
  WatchedPort(std::unique_ptr<AdapterPort> port, const SendHook& hook)
      : port_(std::move(port)), hook_(hook) {}
  std::optional<MacAddress> OwnAddress() const override { return port_->OwnAddress(); }
  DriverStatus Send(ByteView frame) override {
    hook_(frame);
    return port_->Send(frame);
  }
  DriverStatus ReceiveUntilStopped(const FrameSink& sink) override {
    return port_->ReceiveUntilStopped(sink);
  }
  void Stop() override { port_->Stop(); }

 private:
  std::unique_ptr<AdapterPort> port_;
  const SendHook& hook_;
};

// The demo segment, kept from one command to the next so that what one writes the next reads.
class SharedSegment : public PacketDriver {
 public:
  SharedSegment(sim::SimulatedSegment& segment, const SendHook& hook)
      : segment_(segment), hook_(hook) {}
  DriverResult<AdapterList> ListAdapters() override { return segment_.ListAdapters(); }
  OpenedAdapter OpenAdapter(const std::string& name) override {
    OpenedAdapter opened = segment_.OpenAdapter(name);
    if (opened && hook_) *opened = std::make_unique<WatchedPort>(std::move(*opened), hook_);
    return opened;
  }
  std::unique_ptr<AddressProbe> OpenAddressProbe(const std::string& name) override {
    return segment_.OpenAddressProbe(name);
  }

 private:
  sim::SimulatedSegment& segment_;
  const SendHook& hook_;
};

struct CliRun {
  int status;
  std::string out;
  std::string err;
};

class FleetCommandsTest : public ::testing::Test {
 protected:
  FleetCommandsTest() : dir_(testing::MakeScratchDirectory("quillon-fleet-cli-test")) {
    sim::Populate(segment_, sim::DemoFleet());
  }
  ~FleetCommandsTest() override { std::filesystem::remove_all(dir_); }

  CliRun Run(std::vector<std::string> args, const std::string& input = {}) {
    std::ostringstream out;
    std::ostringstream err;
    std::istringstream in(input);
    Timing timing = Timing::Shortened();
    timing.discovery_window = Millis{600};
    timing.query_window = Millis{600};
    cli::CliEnvironment env{
        .out = out,
        .err = err,
        .timing = timing,
        .make_demo_driver = [this] { return std::make_unique<SharedSegment>(segment_, on_send_); },
        .make_system_driver = [] { return std::unique_ptr<PacketDriver>(); },
        .in = &in,
        .interactive = !input.empty(),
        .read_password = nullptr,
        .live_output = false,
        .opener = nullptr};
    args.insert(args.begin(), {"quillon-cli", "--demo"});
    std::vector<const char*> argv;
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    const int status = cli::RunCli(static_cast<int>(argv.size()), argv.data(), env);
    return {status, out.str(), err.str()};
  }

  std::string File(const std::string& name, const std::string& text) {
    std::ofstream(dir_ / name) << text;
    return (dir_ / name).string();
  }

  std::string Journal() const { return (dir_ / "journal.jsonl").string(); }

  std::filesystem::path dir_;
  sim::SimulatedSegment segment_;
  SendHook on_send_;  // sees every frame the program sends
};

constexpr char kTelnetOff[] =
    "version: 1\ncards:\n  - match: {serials: [1358954538, 1358954503]}\n"
    "    services: {telnet: off}\n";

TEST_F(FleetCommandsTest, SaveThenPlanFindsNothingToChange) {
  const std::string saved = (dir_ / "saved.yaml").string();
  const CliRun save = Run({"save", saved});
  ASSERT_EQ(save.status, 0) << save.err;
  const CliRun plan = Run({"plan", saved});
  EXPECT_EQ(plan.status, 0) << plan.out << plan.err;
  EXPECT_NE(plan.out.find("12 cards: 12 unchanged"), std::string::npos) << plan.out;
}

TEST_F(FleetCommandsTest, SaveJsonGivesTheSettingsTheFileHoldsAndWritesNoFileWithoutOne) {
  const std::string saved = (dir_ / "saved.yaml").string();
  const CliRun save = Run({"save", saved, "--match", "serial=1358954538", "--json"});
  ASSERT_EQ(save.status, 0) << save.err;
  const auto json = nlohmann::json::parse(save.out);
  EXPECT_EQ(json["command"], "save");
  EXPECT_EQ(json["file"], saved);
  ASSERT_EQ(json["cards"].size(), 1u);
  EXPECT_EQ(json["cards"][0]["ipv4"]["address"], "192.168.1.21");
  EXPECT_EQ(json["cards"][0]["services"]["telnet"], 23);
  std::ifstream file(saved);
  const std::string text{std::istreambuf_iterator<char>(file), {}};
  EXPECT_NE(text.find("address: 192.168.1.21"), std::string::npos) << text;

  // Without FILE standard output is the JSON alone.
  const CliRun alone = Run({"save", "--json"});
  ASSERT_EQ(alone.status, 0) << alone.err;
  const auto all = nlohmann::json::parse(alone.out);
  EXPECT_FALSE(all.contains("file"));
  EXPECT_EQ(all["cards"].size(), 12u);
}

TEST_F(FleetCommandsTest, PlanJsonFollowsTheContractAndExitsTwoWhenChangesArePending) {
  const CliRun run = Run({"plan", File("off.yaml", kTelnetOff), "--json"});
  EXPECT_EQ(run.status, 2) << run.err;
  const auto json = nlohmann::json::parse(run.out);
  EXPECT_EQ(json["schema"], 1);
  EXPECT_EQ(json["command"], "plan");
  ASSERT_EQ(json["cards"].size(), 2u);
  const auto& card = json["cards"][1];
  EXPECT_EQ(card["serial"], "1358954538");
  EXPECT_EQ(card["mac"], "02-4B-51-00-00-2A");
  EXPECT_EQ(card["adapter"], "sim0");
  EXPECT_EQ(card["status"], "pending");
  EXPECT_EQ(
      card["changes"],
      nlohmann::json::parse(R"([{"field": "services.telnet", "before": 23, "after": "off"}])"));
  EXPECT_FALSE(card.contains("error"));
  EXPECT_EQ(json["summary"],
            nlohmann::json::parse(R"({"unchanged": 0, "pending": 2, "failed": 0})"));
}

TEST_F(FleetCommandsTest, AWrongFileNamesItsLineBeforeAnyFrame) {
  const CliRun run =
      Run({"plan", File("bad.yaml", "version: 1\ncards:\n  - match: {all: true}\n    dns: x\n")});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("bad.yaml: line 4: unknown key dns"), std::string::npos) << run.err;
  EXPECT_TRUE(segment_.SentFrames(0).empty());
}

TEST_F(FleetCommandsTest, ApplyAsksOnATerminalAndRefusesWithoutOne) {
  const std::string file = File("off.yaml", kTelnetOff);
  const CliRun refused = Run({"apply", file, "--journal", Journal()});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("give --yes"), std::string::npos) << refused.err;
  const CliRun declined = Run({"apply", file, "--journal", Journal()}, "n\n");
  EXPECT_EQ(declined.status, 1);
  EXPECT_NE(declined.err.find("Apply the changes to 2 cards? [y/N]"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(Journal()));
}

TEST_F(FleetCommandsTest, ApplyTwiceChangesOnceThenReportsEveryCardUnchanged) {
  const std::string file = File("off.yaml", kTelnetOff);
  const CliRun first = Run({"apply", file, "--yes", "--json", "--journal", Journal()});
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(nlohmann::json::parse(first.out)["summary"]["changed"], 2);
  const CliRun second = Run({"apply", file, "--yes", "--journal", Journal()});
  EXPECT_EQ(second.status, 0) << second.err;
  EXPECT_NE(second.out.find("2 cards: 2 unchanged"), std::string::npos) << second.out;

  const CliRun journal = Run({"journal", "--journal", Journal()});
  EXPECT_EQ(journal.status, 0);
  EXPECT_EQ(std::count(journal.out.begin(), journal.out.end(), '\n'), 2) << journal.out;
  const auto writes = nlohmann::json::parse(Run({"journal", "--journal", Journal(), "--json"}).out);
  EXPECT_EQ(writes["schema"], 1);
  ASSERT_EQ(writes["writes"].size(), 2u);
  EXPECT_EQ(writes["writes"][0]["outcome"], "changed");
}

// Ctrl-C while the first card is written: that card finishes its write and read-back, the
// other is not started.
TEST_F(FleetCommandsTest, SigintMidRunLetsTheCardUnderWayFinishAndStartsNoOther) {
  // Ignored around the run, so that a run that failed to catch it fails here instead of ending
  // the tests.
  struct sigaction ignore {};
  struct sigaction previous {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGINT, &ignore, &previous);
  int interrupts = 0;
  on_send_ = [&](ByteView frame) {
    if (LoadBe16(frame, frame::kCode) == code::kWriteConfig && interrupts++ == 0) {
      std::raise(SIGINT);
    }
  };
  const CliRun run = Run({"apply", File("off.yaml", kTelnetOff), "--yes", "--parallel", "1",
                          "--json", "--journal", Journal()});
  sigaction(SIGINT, &previous, nullptr);

  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(interrupts, 1) << "exactly one card is written";
  const auto json = nlohmann::json::parse(run.out);
  ASSERT_EQ(json["cards"].size(), 2u);
  EXPECT_EQ(json["cards"][0]["status"], "changed");
  EXPECT_EQ(json["cards"][0]["changes"][0]["after"], "off") << "read back from the card";
  EXPECT_EQ(json["cards"][1]["status"], "not-started");
  EXPECT_EQ(json["summary"]["not-started"], 1);
  std::ifstream journal(Journal());
  std::string line;
  ASSERT_TRUE(std::getline(journal, line));
  EXPECT_EQ(nlohmann::json::parse(line)["outcome"], "changed");
  EXPECT_FALSE(std::getline(journal, line));
}

TEST_F(FleetCommandsTest, JournalUndoPrintsTheStateBeforeTheRun) {
  ASSERT_EQ(Run({"apply", File("off.yaml", kTelnetOff), "--yes", "--journal", Journal()}).status,
            0);
  std::ifstream lines(Journal());
  std::string line;
  ASSERT_TRUE(std::getline(lines, line));
  const std::string run = nlohmann::json::parse(line)["run"];
  const CliRun undo = Run({"journal", "--journal", Journal(), "--undo", run});
  ASSERT_EQ(undo.status, 0) << undo.err;
  const CliRun plan = Run({"plan", File("undo.yaml", undo.out)});
  EXPECT_EQ(plan.status, 2);
  EXPECT_NE(plan.out.find("services.telnet: off -> 23"), std::string::npos) << plan.out;
  EXPECT_EQ(Run({"journal", "--journal", Journal(), "--undo", "nothing"}).status, 1);
}

}  // namespace
}  // namespace quillon
