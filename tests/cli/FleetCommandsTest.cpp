/*
 * Drives quillon-cli's fleet commands (save, plan, apply, journal and upgrade) in-process against
 * one simulated segment holding the demo fleet, and checks exit statuses, text and JSON output,
 * and the journal and report files. Run builds a fresh CLI environment for each command. Every
 * demo driver it makes is a SharedSegment over the fixture's segment_, so what one command writes
 * to a card, the next command reads. When on_send_ is set, opened adapters are wrapped in
 * WatchedPort, which shows every outgoing frame to the test. The upgrade tests add slow cards of
 * their own and signal the process from another thread to check how a campaign stops.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "cli/CliApp.h"
#include "link/FrameLayout.h"
#include "protocol/FrameFormat.h"
#include "sim/DemoFleet.h"
#include "sim/SimulatedSegment.h"
#include "support/ScratchDirectory.h"
#include "support/TestImages.h"

namespace quillon {
namespace {

using SendHook = std::function<void(ByteView frame)>;

// A port that shows every frame to a hook before sending it.
class WatchedPort : public AdapterPort {
 public:
  // The hook is held by reference, so the function it refers to must outlive the port. In this
  // fixture that function is on_send_.
  WatchedPort(std::unique_ptr<AdapterPort> port, const SendHook& hook)
      : port_(std::move(port)), hook_(hook) {}
  std::optional<MacAddress> OwnAddress() const override { return port_->OwnAddress(); }
  // The hook runs first, so whatever it does, such as raising SIGINT, happens before the wrapped
  // port sends that frame.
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
  // With no hook given, hook_ refers to an empty function, and opened adapters are returned
  // unwrapped.
  explicit SharedSegment(sim::SimulatedSegment& segment, const SendHook& hook = NoHook())
      : segment_(segment), hook_(hook) {}
  DriverResult<AdapterList> ListAdapters() override { return segment_.ListAdapters(); }
  OpenedAdapter OpenAdapter(const std::string& name) override {
    OpenedAdapter opened = segment_.OpenAdapter(name);
    // The check runs when the adapter is opened, so on_send_ has to be assigned before Run for
    // that run's frames to be watched.
    if (opened && hook_) *opened = std::make_unique<WatchedPort>(std::move(*opened), hook_);
    return opened;
  }
  std::unique_ptr<AddressProbe> OpenAddressProbe(const std::string& name) override {
    return segment_.OpenAddressProbe(name);
  }

 private:
  // A function-local static gives the default argument a reference that lasts for the whole
  // program instead of binding to a temporary.
  static const SendHook& NoHook() {
    static const SendHook none;
    return none;
  }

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
  // Each test gets its own scratch directory and a segment filled with the demo fleet. The
  // destructor deletes the directory.
  FleetCommandsTest() : dir_(testing::MakeScratchDirectory("quillon-fleet-cli-test")) {
    sim::Populate(segment_, sim::DemoFleet());
  }
  ~FleetCommandsTest() override { std::filesystem::remove_all(dir_); }

  // Every command runs with "--demo". A non-empty input becomes standard input and marks the run
  // interactive: Run({"apply", f}, "n\n") answers the prompt with no. Empty input leaves the run
  // non-interactive.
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
        .opener = nullptr,
        .clock = nullptr,
        .after_watch_round = nullptr};
    args.insert(args.begin(), {"quillon-cli", "--demo"});
    std::vector<const char*> argv;
    // The pointers point into args, which lives until Run returns, so they stay valid for the
    // whole RunCli call.
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    const int status = cli::RunCli(static_cast<int>(argv.size()), argv.data(), env);
    return {status, out.str(), err.str()};
  }

  // The temporary stream is flushed and closed at the end of the statement, before the path is
  // returned and handed to the program.
  std::string File(const std::string& name, const std::string& text) {
    std::ofstream(dir_ / name) << text;
    return (dir_ / name).string();
  }

  // Tests pass this path through --journal and also open it directly to check what was written.
  std::string Journal() const { return (dir_ / "journal.jsonl").string(); }

  std::filesystem::path dir_;
  sim::SimulatedSegment segment_;
  SendHook on_send_;  // sees every frame the program sends
};

// Selects two demo cards by serial and turns their telnet service off. In the demo fleet both have
// it on port 23, so plan reports two pending changes.
constexpr char kTelnetOff[] =
    "version: 1\ncards:\n  - match: {serials: [1358954538, 1358954503]}\n"
    "    services: {telnet: off}\n";

// Saving the current state and planning the very same file must find nothing to do across the demo
// fleet's 12 cards.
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
  // --match narrows the save to one card, so the JSON lists only that card, and the file is still
  // written.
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

// Exit status 2 marks pending changes, 0 means nothing to do and 1 means failure. Both matched
// cards show the single change from 23 to off.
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

// Without input the run is not interactive and refuses. Answering "n" declines. Neither run
// creates the journal file.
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

// Only the first apply writes anything. The journal ends up with two entries, one per changed
// card, and the second apply, which found both cards unchanged, adds none.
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
  // The previous disposition is saved here so it can be put back once the run is over.
  struct sigaction previous {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGINT, &ignore, &previous);
  int interrupts = 0;
  // interrupts counts every write-config frame, but SIGINT is raised only on the first one,
  // because interrupts++ == 0 holds just once. A final count of 1 therefore proves that only one
  // card got a write.
  on_send_ = [&](ByteView frame) {
    // The command code is read big-endian at frame::kCode, so other frame types pass straight
    // through.
    if (LoadBe16(frame, frame::kCode) == code::kWriteConfig && interrupts++ == 0) {
      std::raise(SIGINT);
    }
  };
  const CliRun run = Run({"apply", File("off.yaml", kTelnetOff), "--yes", "--parallel", "1",
                          "--json", "--journal", Journal()});
  // The previous SIGINT handling is restored before any assertion, so a failing check cannot leave
  // the signal ignored.
  sigaction(SIGINT, &previous, nullptr);

  // The interrupted run exits with 1, even though the card under way was changed.
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(interrupts, 1) << "exactly one card is written";
  const auto json = nlohmann::json::parse(run.out);
  ASSERT_EQ(json["cards"].size(), 2u);
  EXPECT_EQ(json["cards"][0]["status"], "changed");
  EXPECT_EQ(json["cards"][0]["changes"][0]["after"], "off") << "read back from the card";
  // The second card reports not-started and has no journal line; the journal holds exactly one
  // line.
  EXPECT_EQ(json["cards"][1]["status"], "not-started");
  EXPECT_EQ(json["summary"]["not-started"], 1);
  std::ifstream journal(Journal());
  std::string line;
  ASSERT_TRUE(std::getline(journal, line));
  EXPECT_EQ(nlohmann::json::parse(line)["outcome"], "changed");
  EXPECT_FALSE(std::getline(journal, line));
}

// The run id comes from the first journal line. The undo output is a settings file: planning it
// shows telnet going back from off to 23. An unknown run id makes the journal command exit with 1.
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

// Firmware campaigns on the demo segment, whose cards come back with sim::kDemoNewestFirmware.
class UpgradeCampaignTest : public FleetCommandsTest {
 protected:
  // newest_ is the version the demo cards report once an upgrade has finished.
  const std::string image_ = testing::WriteImageFile("campaign.bin", testing::MakeImage({}));
  const std::string newest_ = sim::kDemoNewestFirmware;

  // Cards of their own on sim0, slow to program, serial numbers base + 1, base + 2, ...
  std::vector<std::shared_ptr<sim::SimulatedCard>> SlowCards(int count, std::uint32_t base,
                                                             Millis reply_delay = {}) {
    std::vector<std::shared_ptr<sim::SimulatedCard>> cards;
    // Counting from 1 gives serials base + 1 to base + count. For example, SlowCards(3,
    // 1358960000) adds 1358960001, 1358960002 and 1358960003. Each card takes 800 ms to program.
    for (int i = 1; i <= count; ++i) {
      sim::FirmwareBehaviour firmware;
      firmware.programming_time = Millis{800};
      sim::CardFaults faults;
      faults.reply_delay = reply_delay;
      cards.push_back(segment_.AddCard(0, sim::CardBuilder(base + static_cast<std::uint32_t>(i))
                                              .FirmwareSide(firmware)
                                              .Faults(faults)
                                              .Build()));
    }
    return cards;
  }

  // Upgrades card 1358962001 (about a second of blocks) with the real standard error, and sends
  // SIGINT twice once its transfer is under way.
  void UpgradeInterruptedTwice() {
    // The 20 ms reply delay spreads the blocks out, so the transfer is still running when the
    // signals arrive.
    const auto cards = SlowCards(1, 1358962000, Millis{20});  // about a second of blocks
    // The thread waits until the card has received three image blocks. It then sends SIGINT, and
    // sends it again 200 ms later. The jthread joins when the function returns.
    std::jthread signaller([&] {
      while (cards[0]->RequestCount(code::kImageBlock) < 3) {
        std::this_thread::sleep_for(Millis{2});
      }
      kill(getpid(), SIGINT);
      std::this_thread::sleep_for(Millis{200});
      kill(getpid(), SIGINT);
    });
    // The real standard streams are used because the death test reads the child's standard error.
    // No send hook is installed.
    cli::CliEnvironment env{
        .out = std::cout,
        .err = std::cerr,
        .timing = Timing::Shortened(),
        .make_demo_driver = [this] { return std::make_unique<SharedSegment>(segment_); },
        .make_system_driver = [] { return std::unique_ptr<PacketDriver>(); },
        .show_progress = false,
        .in = nullptr,
        .interactive = false,
        .read_password = nullptr,
        .live_output = false,
        .opener = nullptr,
        .clock = nullptr,
        .after_watch_round = nullptr};
    const char* argv[] = {"quillon-cli", "--demo", "upgrade", image_.c_str(), "1358962001"};
    // The status is ignored because the second signal is expected to end the process before RunCli
    // returns.
    cli::RunCli(5, argv, env);
  }
};

// The first campaign covers the seven cards on sim0: one is skipped, one fails on its password and
// five are confirmed, so it exits with 1. The retry supplies credentials and takes only the failed
// card, which is why the card confirmed before does not appear in its output.
TEST_F(UpgradeCampaignTest, AReportNamesEachCardsOutcomeAndARetryTakesTheFailedOnes) {
  const std::string report = (dir_ / "report.json").string();
  const CliRun first = Run({"upgrade", image_, "--match", "adapter=sim0", "--to-version", newest_,
                            "--report", report, "--confirm-timeout", "30"});
  EXPECT_EQ(first.status, 1) << first.err;
  const nlohmann::json document = nlohmann::json::parse(std::ifstream(report));
  EXPECT_EQ(document["schema"], 1);
  std::map<std::string, nlohmann::json> cards;
  for (const auto& card : document["cards"]) cards[card["serial"]] = card;
  ASSERT_EQ(cards.size(), 7u);
  EXPECT_EQ(cards["1358954807"]["status"], "skipped");
  EXPECT_EQ(cards["1358954807"]["reason"], "already at " + newest_);
  EXPECT_EQ(cards["1358954584"]["status"], "failed");
  EXPECT_EQ(cards["1358954584"]["reason"], "password refused");
  EXPECT_EQ(cards["1358954538"]["status"], "confirmed");
  EXPECT_EQ(cards["1358954538"]["firmware"]["before"], "v3.2.0K build 41");
  EXPECT_EQ(cards["1358954538"]["firmware"]["after"], newest_);
  EXPECT_EQ(document["summary"]["confirmed"], 5);
  EXPECT_NE(first.out.find("1358954584  Download Failed: password refused"), std::string::npos);

  const CliRun retry = Run({"upgrade", image_, "--retry", report, "--credentials",
                            File("credentials", "* demo\n"), "--to-version", newest_});
  EXPECT_EQ(retry.status, 0) << retry.err;
  EXPECT_NE(retry.out.find("1358954584  Download Successfully, confirmed at " + newest_),
            std::string::npos)
      << retry.out;
  EXPECT_EQ(retry.out.find("1358954538  "), std::string::npos) << "confirmed before: left alone";
}

// The unknown serial is reported as not found and makes the run exit with 1, yet the named demo
// card is still upgraded.
TEST_F(UpgradeCampaignTest, ANamedCardNotFoundFailsAndTheOthersGoOn) {
  const CliRun run = Run({"upgrade", image_, "1358954538", "12345"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("no card 12345 answered on any adapter"), std::string::npos);
  EXPECT_NE(run.out.find("12345  Download Failed: not found"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("1358954538  Download Successfully"), std::string::npos) << run.out;
}

// A real signal, while the first card takes its blocks or waits for its notice: that card
// finishes, no other starts.
TEST_F(UpgradeCampaignTest, ASignalStartsNoNewCardAndLetsTheCardUnderWayFinish) {
  // after_request is the request code the first card must have received before the signal is sent.
  // Each case uses its own base because segment_ keeps the cards from earlier iterations.
  struct Case {
    const char* name;
    int signal;
    std::uint16_t after_request;
    std::uint32_t base;
  };
  for (const Case c : {Case{"transfer", SIGINT, code::kImageBlock, 1358960000},
                       Case{"notice wait", SIGTERM, code::kImageEnd, 1358961000}}) {
    SCOPED_TRACE(c.name);
    const auto cards = SlowCards(3, c.base);
    auto serial = [&](std::uint32_t k) { return std::to_string(c.base + k); };
    // The stop token lets the thread give up without signalling if the run ends before the first
    // card ever receives the request.
    std::jthread signaller([&](const std::stop_token& stop) {
      while (!stop.stop_requested() && cards[0]->RequestCount(c.after_request) == 0) {
        std::this_thread::sleep_for(Millis{2});
      }
      if (!stop.stop_requested()) kill(getpid(), c.signal);
    });
    const CliRun run = Run({"upgrade", image_, "--match",
                            "serials=" + serial(1) + "," + serial(2) + "," + serial(3),
                            "--parallel", "1", "--to-version", newest_});
    signaller.request_stop();
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find(serial(1) + "  Download Successfully"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(serial(2) + "  not started: interrupted"), std::string::npos);
    EXPECT_NE(run.out.find(serial(3) + "  not started: interrupted"), std::string::npos);
    // The second card never received an image block, which confirms that it was not started.
    EXPECT_EQ(cards[1]->RequestCount(code::kImageBlock), 0);
    EXPECT_NE(run.err.find("interrupted"), std::string::npos);
  }
}

TEST_F(UpgradeCampaignTest, ASecondInterruptLeavesAtOnceNamingTheCardsWithHalfAnImage) {
  // With the threadsafe style, the death test runs in a freshly started child process, which
  // matters because the test starts a thread.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // After the second interrupt the process must exit with status 128 plus SIGINT, and its standard
  // error must name the card that may hold half an image.
  EXPECT_EXIT(UpgradeInterruptedTwice(), ::testing::ExitedWithCode(128 + SIGINT),
              "may hold half an image: 1358962001");
}

}  // namespace
}  // namespace quillon
