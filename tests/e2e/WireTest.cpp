// The real libpcap driver against quillon-cardsim over veth pairs. run-e2e.sh makes the network
// namespaces and runs this binary in the host one; these tests start and stop the simulated
// cards in the cards namespace.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "flows/DeviceSearch.h"
#include "flows/UpgradeRun.h"
#include "link/ArpFrame.h"
#include "link/pcap/PcapCapture.h"
#include "link/pcap/PcapDriver.h"
#include "protocol/DeviceCommands.h"
#include "protocol/FirmwareImage.h"
#include "sim/DemoFleet.h"
#include "support/Addresses.h"
#include "support/TestImages.h"

// Declared so that posix_spawnp hands each child this test's own environment, which holds the
// QUILLON_* variables the children rely on as well.
extern char** environ;

namespace quillon {
namespace {

// An unset variable comes back as an empty string. SetUp reads an empty namespace name as "not
// started by the script" and skips the test.
std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// A program started in the background and stopped, whatever happens, when this goes.
class Child {
 public:
  // Builds a null-terminated argv whose pointers point into `args`, which outlives the spawn call.
  // The const_cast only meets posix_spawnp's signature. posix_spawnp looks argv[0] up on PATH. On
  // failure pid_ is set back to -1, because the value it holds then is not to be relied on, and
  // Started() reports false.
  explicit Child(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    if (posix_spawnp(&pid_, argv[0], nullptr, nullptr, argv.data(), environ) != 0) pid_ = -1;
  }
  // Stopping in the destructor ends the child even when an ASSERT leaves the test early.
  ~Child() { Stop(); }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  bool Started() const { return pid_ > 0; }
  // Sends SIGTERM and then reaps the process. A child killed by the signal reports -1, and so does
  // a Child that is no longer running. One that handles the signal and exits reports its exit
  // code.
  int Stop() {
    if (pid_ <= 0) return -1;
    kill(pid_, SIGTERM);
    return Wait();
  }
  // Blocks until the child ends. Clearing pid_ afterwards makes a later Stop, including the
  // destructor's, a no-op. The result is the exit code, or -1 when the child did not exit
  // normally.
  int Wait() {
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  // Any value at or below zero means there is nothing to signal or wait for.
  pid_t pid_ = -1;
};

// One simulated card: its serial, and the dotted address StartCards gives it as a static IPv4
// setting.
struct Card {
  std::uint32_t serial;
  std::string ipv4;
};

using testing::Ip;

class WireTest : public ::testing::Test {
 protected:
  // The tests use kSerial plus a small n. As the expected rows show, kSerial + 1 is listed as key
  // 1358954497 with maker address 02-4B-51-00-00-01.
  static constexpr std::uint32_t kSerial = 1358954496;

  // Needs run-e2e.sh to have made the namespaces and the two host ends. Adapters are enumerated
  // here because AdapterIndex, channel and tx all look names up in the table this fills.
  void SetUp() override {
    cards_ns_ = Env("QUILLON_E2E_CARDS_NS");
    if (cards_ns_.empty()) GTEST_SKIP() << "run through run-e2e.sh, which makes the namespaces";
    timing_ = Timing::Shortened();
    session_ = std::make_unique<Session>(driver_, timing_, nullptr);
    session_->EnumerateAdapters();
    ASSERT_EQ(session_->AdapterCount(), 2) << "expected the host ends qh0, qh1";
  }

  // Clearing cardsims_ stops every simulator before the directory is removed. That directory holds
  // their fleet files, the state files and any saved images.
  void TearDown() override {
    cardsims_.clear();
    std::filesystem::remove_all(directory_);
  }

  // Starts quillon-cardsim with these cards on the cards' end of pair `pair`.
  void StartCards(int pair, const std::vector<Card>& cards,
                  const nlohmann::json& extra = nlohmann::json::object(),
                  const std::vector<std::string>& options = {}) {
    // Each card becomes an object with its serial and a static ipv4. `extra` is merged into each
    // one with update, so a top-level key in `extra` replaces the card's own key of that name. For
    // example, an "ipv4" in `extra` would replace the static address.
    nlohmann::json fleet;
    for (const Card& card : cards) {
      nlohmann::json description = {{"serial", card.serial},
                                    {"ipv4", {{"mode", "static"}, {"address", card.ipv4}}}};
      // The default `extra` is an empty object, and merging it changes nothing.
      if (extra.is_object()) description.update(extra);
      fleet["cards"].push_back(description);
    }
    std::filesystem::create_directories(directory_);
    // There is one file per pair, fleet0.json or fleet1.json, so the two simulators of a test do
    // not share a file.
    const std::string path = directory_ + "/fleet" + std::to_string(pair) + ".json";
    std::ofstream(path) << fleet.dump();
    // `ip netns exec` runs the simulator inside the cards' namespace, attached to that pair's end,
    // qc0 or qc1.
    std::vector<std::string> args{"ip",
                                  "netns",
                                  "exec",
                                  cards_ns_,
                                  Env("QUILLON_CARDSIM"),
                                  "-i",
                                  "qc" + std::to_string(pair),
                                  "--fleet",
                                  path};
    args.insert(args.end(), options.begin(), options.end());
    cardsims_.push_back(std::make_unique<Child>(args));
    ASSERT_TRUE(cardsims_.back()->Started());
    // `cards` must not be empty: only the first card is polled. The others are taken to be up once
    // it answers.
    WaitUntilAnswering(pair, cards.front().serial);
  }

  // The simulator needs a moment to attach; ask until the card answers.
  void WaitUntilAnswering(int pair, std::uint32_t serial) {
    // No sleep between attempts: each one lasts as long as CheckPassword takes to give up under
    // the shortened timing. Any answer other than kNoReply, a refusal included, counts as the card
    // answering.
    for (int attempt = 0; attempt < 50; ++attempt) {
      if (CheckPassword(tx(pair), sim::MakerAddress(serial), {}) != status::kNoReply) return;
    }
    FAIL() << "the simulated cards on qc" << pair << " never answered";
  }

  // Finds the row of the adapter with this driver name. Returns -1 when no adapter has it.
  int AdapterIndex(const std::string& name) {
    const auto& table = session_->adapters().Entries();
    for (std::size_t i = 0; i < table.size(); ++i) {
      if (table[i].driver_name == name) return static_cast<int>(i);
    }
    return -1;
  }

  // The channel of the host's end of pair `pair` (qh0, qh1).
  AdapterChannel& channel(int pair) {
    // Pair n maps to host end qhn. For example, channel(1) is the channel of qh1.
    return session_->Channel(AdapterIndex("qh" + std::to_string(pair)));
  }
  Transactions& tx(int pair = 0) { return channel(pair).transactions(); }

  // Runs quillon-cli in this namespace and returns its exit status and standard output.
  std::pair<int, std::string> RunCli(const std::string& arguments) {
    // The command goes through the shell, so the arguments are split by it. That is why the
    // campaign test quotes the version text. Standard error is discarded so that the output parses
    // as JSON.
    FILE* pipe = popen((Env("QUILLON_CLI") + " " + arguments + " 2>/dev/null").c_str(), "r");
    if (!pipe) return {-1, ""};
    std::string output;
    char buffer[4096];
    while (const std::size_t n = fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    // pclose gives a wait status. The exit code is taken from it only when the CLI exited
    // normally, and -1 is returned otherwise.
    const int status = pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
  }

  // Runs `ip -n <cards namespace> ARGUMENTS`; its exit status.
  int IpInCardsNamespace(const std::string& arguments) {
    // std::system returns a raw wait status, not an exit code. The tests only compare it with 0,
    // which means success either way.
    return std::system(("ip -n " + cards_ns_ + " " + arguments).c_str());
  }

  // A capture of the ARP frames arriving on an interface of the cards' namespace. The handle is
  // opened by a thread that has entered that namespace, and stays bound to it.
  std::unique_ptr<pcap::PcapCapture> CaptureArpInCardsNamespace(const std::string& interface) {
    // setns changes the namespace of the calling thread only. Opening the handle on a short-lived
    // thread leaves the test thread in the host namespace. The handle keeps the namespace it was
    // opened in.
    std::unique_ptr<pcap::PcapCapture> capture;
    std::thread([&] {
      // O_CLOEXEC keeps this descriptor out of any process spawned while it is open.
      const int ns = open(("/run/netns/" + cards_ns_).c_str(), O_RDONLY | O_CLOEXEC);
      if (ns < 0) return;
      if (setns(ns, CLONE_NEWNET) == 0) {
        pcap::CaptureOptions arp_only;
        arp_only.own_type = false;
        arp_only.arp = true;
        // Promiscuous mode keeps frames whatever their destination address, not only broadcasts.
        arp_only.promiscuous = true;
        if (auto opened = pcap::PcapCapture::Open(interface, arp_only)) {
          capture = std::move(*opened);
        }
      }
      close(ns);
    }).join();
    return capture;
  }

  // Every ARP packet the capture holds; the frames of a probe that has returned are there.
  static std::vector<ArpPacket> Drain(pcap::PcapCapture& capture) {
    std::vector<ArpPacket> packets;
    // Frames that do not decode as ARP are dropped.
    const FrameSink sink = [&](ByteView frame) {
      if (const auto packet = ArpPacket::Decode(frame)) packets.push_back(*packet);
    };
    // Keeps dispatching while frames come. The first call that fails or delivers none ends the
    // drain.
    for (;;) {
      const auto ready = capture.DispatchReady(sink, 50);
      if (!ready || *ready == 0) break;
    }
    return packets;
  }

  // Declared before session_, so it is destroyed after the session built on it.
  pcap::PcapDriver driver_;
  Timing timing_;
  std::unique_ptr<Session> session_;
  std::string cards_ns_;
  // The process id in the name keeps concurrent runs from sharing a directory.
  std::string directory_ =
      std::filesystem::temp_directory_path().string() + "/quillon-e2e-" + std::to_string(getpid());
  std::vector<std::unique_ptr<Child>> cardsims_;
};

TEST_F(WireTest, DiscoversEveryCardOnBothAdapters) {
  StartCards(0, {{kSerial + 3, "10.1.0.3"}, {kSerial + 1, "10.1.0.1"}, {kSerial + 2, "10.1.0.2"}});
  StartCards(1, {{kSerial + 7, "10.2.0.7"}, {kSerial + 5, "10.2.0.5"}});
  DeviceSearch search(*session_);
  const SearchResult result = search.Run();

  // Each row is turned into (key, MAC, address, adapter name). row.device indexes result.devices,
  // and each record's adapter_index indexes the adapter table.
  std::vector<std::tuple<std::string, std::string, std::string, std::string>> listed;
  for (const RowText& row : result.rows) {
    const auto& adapter = session_->adapters().Entries().at(
        static_cast<std::size_t>(result.devices[row.device].record.adapter_index));
    listed.emplace_back(row.key, row.mac, row.ipv4, adapter.driver_name);
  }
  // The cards were started out of order, yet the rows are expected by adapter and then by serial.
  // For example, kSerial + 3 started first but is listed third on qh0.
  const decltype(listed) expected{
      {"1358954497", "02-4B-51-00-00-01", "10.1.0.1", "qh0"},
      {"1358954498", "02-4B-51-00-00-02", "10.1.0.2", "qh0"},
      {"1358954499", "02-4B-51-00-00-03", "10.1.0.3", "qh0"},
      {"1358954501", "02-4B-51-00-00-05", "10.2.0.5", "qh1"},
      {"1358954503", "02-4B-51-00-00-07", "10.2.0.7", "qh1"},
  };
  EXPECT_EQ(listed, expected);
}

TEST_F(WireTest, EachCardIsReachedOnItsOwnAdapterWithoutMovingAnything) {
  StartCards(0, {{kSerial + 1, "10.1.0.1"}});
  StartCards(1, {{kSerial + 2, "10.2.0.2"}});
  DeviceSearch search(*session_);
  const SearchResult result = search.Run();
  ASSERT_EQ(result.devices.size(), 2u);
  // Each card is reached through ChannelOf its own record, so its commands go out on the adapter
  // it was found on.
  for (const FoundDevice& device : result.devices) {
    EXPECT_TRUE(device.answered) << device.Key();
    EXPECT_EQ(
        CheckPassword(session_->ChannelOf(device.record).transactions(), device.record.mac, {}),
        status::kDone);
  }
  // kSerial + 1 lives only on pair 0, so asking for it through qh1 gets no reply.
  EXPECT_EQ(CheckPassword(tx(1), sim::MakerAddress(kSerial + 1), {}), status::kNoReply)
      << "not on that segment";
}

TEST_F(WireTest, TargetedSearchEndsWhenTheNamedCardsHaveAnswered) {
  StartCards(0, {{kSerial + 1, "10.1.0.1"}, {kSerial + 2, "10.1.0.2"}});
  StartCards(1, {{kSerial + 3, "10.2.0.3"}});
  // The long discovery window means only stopping once both named cards have answered can end the
  // search. A fresh session is made so that it is built with this timing.
  timing_.discovery_window = Millis{60000};
  session_ = std::make_unique<Session>(driver_, timing_, nullptr);
  session_->EnumerateAdapters();
  DeviceSearch search(*session_);
  // One card is named by serial: 1358954499 is kSerial + 3, on qh1. The other is named by maker
  // address: 02-4B-51-00-00-01 is kSerial + 1, on qh0. The results are expected in the order the
  // names were given.
  const SearchResult result =
      search.Find({*CardName::Parse("1358954499"), *CardName::Parse("02-4B-51-00-00-01")});
  ASSERT_EQ(result.devices.size(), 2u);
  EXPECT_EQ(result.devices[0].Key(), "1358954499");
  EXPECT_EQ(session_->adapters().Entry(result.devices[0].record.adapter_index).driver_name, "qh1");
  EXPECT_EQ(result.devices[1].Key(), "1358954497");
  EXPECT_EQ(Ipv4Text(result.devices[1].ipv4), "10.1.0.1");
}

TEST_F(WireTest, CommandLineShowsOneCardAndNamesAMissingOne) {
  StartCards(1, {{kSerial + 3, "10.2.0.3"}});
  // The session is dropped so the CLI process can open the adapters itself.
  session_.reset();
  const auto [status, output] = RunCli("show 02-4B-51-00-00-03 --json");
  ASSERT_EQ(status, 0);
  const auto card = nlohmann::json::parse(output).at("cards").at(0);
  EXPECT_EQ(card["serial"], "1358954499");
  EXPECT_EQ(card["adapter"], "qh1");
  // 1358954500 (kSerial + 4) was never started, so `show` for it exits with 1.
  EXPECT_EQ(RunCli("show 1358954500").first, 1);
}

TEST_F(WireTest, WrittenConfigurationReadsBack) {
  StartCards(0, {{kSerial + 1, "10.1.0.1"}});
  const MacAddress card = sim::MakerAddress(kSerial + 1);
  ConfigBlock block{};
  ASSERT_EQ(ReadConfig(tx(), card, {}, block), status::kDone);
  DeviceConfig config = DeviceConfig::Decode(block);
  // 0x0A010063 is 10.1.0.99. The whole block is written back with the one field changed and HTTPS
  // disabled.
  config.ip_address = 0x0A010063;
  config.https_port = kPortDisabled;
  block = config.Encode();
  ASSERT_EQ(WriteConfig(tx(), card, {}, block, kConfigBlockSize), status::kDone);

  ConfigBlock again{};
  ASSERT_EQ(ReadConfig(tx(), card, {}, again), status::kDone);
  // The comparison starts at byte 8 of both blocks. The decoded address is checked as well.
  EXPECT_TRUE(std::equal(block.begin() + 8, block.end(), again.begin() + 8));
  EXPECT_EQ(DeviceConfig::Decode(again).ip_address, 0x0A010063u);
}

TEST_F(WireTest, ChangedPasswordIsTheOneTheCardThenAccepts) {
  StartCards(0, {{kSerial + 1, "10.1.0.1"}});
  const MacAddress card = sim::MakerAddress(kSerial + 1);
  // From here on the card refuses the empty password and any wrong one, and accepts only "secret".
  ASSERT_EQ(ChangePassword(tx(), card, {}, MakePasswordBlock("secret")), status::kDone);
  EXPECT_EQ(CheckPassword(tx(), card, {}), status::kRefused);
  EXPECT_EQ(CheckPassword(tx(), card, DevicePassword("wrong")), status::kRefused);
  EXPECT_EQ(CheckPassword(tx(), card, DevicePassword("secret")), status::kDone);
}

TEST_F(WireTest, MalformedAndUnrelatedFramesDoNoHarm) {
  // The reply delay keeps each read waiting long enough for injected frames to arrive in between.
  StartCards(0, {{kSerial + 1, "10.1.0.1"}}, {{"faults", {{"replyDelayMs", 2}}}});
  const MacAddress card = sim::MakerAddress(kSerial + 1);
  ConfigBlock expected{};
  ASSERT_EQ(ReadConfig(tx(), card, {}, expected), status::kDone);

  // The injector runs in the cards' namespace on qc0 for 3 seconds. It is given the host end's own
  // address and the card's, so its frames look like they are aimed at this host.
  Child injector({"ip", "netns", "exec", cards_ns_, Env("QUILLON_INJECT"), "qc0",
                  channel(0).link().OwnAddress().ToString(), card.ToString(), "3"});
  ASSERT_TRUE(injector.Started());
  std::string failures;
  // Every failed read is gathered into one string, so a single expectation reports all of them
  // with their status.
  for (int i = 0; i < 20; ++i) {
    ConfigBlock block{};
    const ReplyStatus status = ReadConfig(tx(), card, {}, block);
    if (status != status::kDone || block != expected) {
      failures += " read " + std::to_string(i) + ": status " + std::to_string(status.value()) +
                  (block == expected ? "" : ", another block");
    }
  }
  EXPECT_EQ(failures, "") << "every read gets the card's own, whole block";
  // No card holds kSerial + 99's address, so even amid the flood of stray replies it must stay
  // unanswered.
  EXPECT_EQ(CheckPassword(tx(), sim::MakerAddress(kSerial + 99), {}), status::kNoReply);
  // This blocks until the injector's time is up. It exits with 0 only when it could parse its
  // addresses and open qc0.
  EXPECT_EQ(injector.Wait(), 0);
  EXPECT_FALSE(channel(0).link().FuseOk().WaitFor(Millis{0})) << "a cut notice is no notice";
}

TEST_F(WireTest, UpgradedCardsReceiveTheirOwnImage) {
  const std::string saved = directory_ + "/programmed";
  std::filesystem::create_directories(saved);
  // The simulator saves each card's programmed image under `saved`. The short programming time
  // keeps the three upgrades quick.
  StartCards(0, {{kSerial + 1, "10.1.0.1"}, {kSerial + 2, "10.1.0.2"}, {kSerial + 3, "10.1.0.3"}},
             {{"firmwareSide", {{"programmingMs", 50}}}}, {"--save-images", saved});
  // The records are built by hand with only a MAC and the qh0 index, without a search.
  std::vector<DeviceRecord> cards;
  for (std::uint32_t i = 1; i <= 3; ++i) {
    DeviceRecord record;
    record.mac = sim::MakerAddress(kSerial + i);
    record.adapter_index = AdapterIndex("qh0");
    cards.push_back(record);
  }
  // The image size is no multiple of 1024.
  const Bytes image = testing::MakeImage({.size = 200 * 1024 + 77});
  UpgradeView view;
  DecliningPrompter prompter;
  UpgradeRun run(*session_, prompter, view);
  EXPECT_EQ(run.Run(image, cards).text, "3 unit success, 0 unit fail. ");
  for (const DeviceRecord& card : cards) {
    // Each card should have received the image personalised with its own MAC, saved in a file
    // named by its key.
    Bytes expected = image;
    PersonaliseInfoBlock(expected, card.mac);
    std::ifstream file(saved + "/" + DeviceKey(card.mac) + ".bin", std::ios::binary);
    const Bytes received{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    EXPECT_TRUE(received == expected) << DeviceKey(card.mac);
  }
}

TEST_F(WireTest, CommandLineChangesSettingsPasswordAndSerialNumber) {
  StartCards(1, {{kSerial + 4, "10.2.0.4"}, {kSerial + 5, "10.2.0.5"}});
  session_.reset();
  // 1358954500 is kSerial + 4 and 1358954501 is kSerial + 5. The settings read here are the ones
  // the later checks expect to stay untouched.
  const auto before =
      nlohmann::json::parse(RunCli("show 1358954500 --json").second).at("cards").at(0);

  EXPECT_EQ(RunCli("set 1358954500 --static 10.2.0.5").first, 1)
      << "the other card answers ARP for 10.2.0.5: the conflict question, unanswered";
  const auto [set_status, set_output] = RunCli(
      "set 1358954500 --static 10.2.0.44 --mask 255.255.0.0 --gateway 10.2.0.1 --ssh 2222 --json");
  ASSERT_EQ(set_status, 0) << set_output;
  EXPECT_EQ(nlohmann::json::parse(set_output)["cards"][0]["status"], "changed");
  const auto after =
      nlohmann::json::parse(RunCli("show 1358954500 --json").second).at("cards").at(0);
  EXPECT_EQ(after["ipv4"]["address"], "10.2.0.44");
  EXPECT_EQ(after["ipv4"]["mask"], "255.255.0.0");
  EXPECT_EQ(after["services"]["ssh"], 2222);
  EXPECT_EQ(after["ipv4"]["gateway"], "10.2.0.1");
  EXPECT_EQ(after["services"]["http"], before["services"]["http"]);
  EXPECT_EQ(after["services"]["telnet"], before["services"]["telnet"]);

  const std::string file = directory_ + "/new-password";
  std::ofstream(file) << "wire-pw\n";
  // After the new password is set, a change without it fails with 1, and the same change with it
  // succeeds.
  EXPECT_EQ(RunCli("passwd 1358954500 --new-password-file " + file).first, 0);
  EXPECT_EQ(RunCli("set 1358954500 --ssh 22").first, 1) << "the card now wants its password";
  EXPECT_EQ(RunCli("set 1358954500 --ssh 22 --password wire-pw").first, 0);

  // kSerial + 5 is renumbered. Afterwards only the new number finds it.
  EXPECT_EQ(RunCli("assign-serial 1358954501 1358954600 --yes").first, 0);
  EXPECT_EQ(RunCli("show 1358954600").first, 0) << "the card answers as its new number";
  EXPECT_EQ(RunCli("show 1358954501").first, 1);
}

TEST_F(WireTest, CommandLineListsTheFleet) {
  StartCards(0, {{kSerial + 1, "10.1.0.1"}, {kSerial + 2, "10.1.0.2"}});
  StartCards(1, {{kSerial + 3, "10.2.0.3"}});
  session_.reset();  // the command line opens the adapters itself
  // The list is expected in serial order, with the one qh1 card last.
  const auto [status, output] = RunCli("list --json");
  ASSERT_EQ(status, 0);
  const auto devices = nlohmann::json::parse(output).at("cards");
  ASSERT_EQ(devices.size(), 3u);
  EXPECT_EQ(devices[0]["serial"], "1358954497");
  EXPECT_EQ(devices[0]["address"], "10.1.0.1");
  EXPECT_EQ(devices[2]["adapter"], "qh1");
}

TEST_F(WireTest, AddressTheCardsNamespaceHoldsAnswersTheProbe) {
  // The address is removed again before the check. The ASSERT skips the removal when adding
  // failed.
  ASSERT_EQ(IpInCardsNamespace("addr add 10.9.0.7/24 dev qc0"), 0);
  const bool answered = session_->AddressInUse(AdapterIndex("qh0"), Ip(10, 9, 0, 7));
  IpInCardsNamespace("addr del 10.9.0.7/24 dev qc0");
  EXPECT_TRUE(answered) << "the kernel of the cards' namespace answers for its address";
}

TEST_F(WireTest, AuditFindsTheHostThatAnswersForACardsAddressButNotTheCardItself) {
  StartCards(0, {{kSerial + 1, "10.1.0.1"}, {kSerial + 2, "10.1.0.2"}});
  // The same address as a card on the other segment: neither a duplicate nor a conflict.
  StartCards(1, {{kSerial + 3, "10.1.0.1"}});
  session_.reset();
  // The kernel of the cards' namespace is the second host on qc0's segment.
  ASSERT_EQ(IpInCardsNamespace("addr add 10.1.0.2/24 dev qc0"), 0);
  const auto [status, output] = RunCli("audit --json");
  IpInCardsNamespace("addr del 10.1.0.2/24 dev qc0");
  EXPECT_EQ(status, 3);
  const auto document = nlohmann::json::parse(output);
  std::vector<std::pair<std::string, std::string>> conflicts;
  for (const auto& finding : document.at("findings")) {
    EXPECT_NE(finding["code"], "duplicate-address") << output;
    if (finding["code"] == "address-conflict") {
      conflicts.emplace_back(finding["serial"], finding["adapter"]);
    }
  }
  EXPECT_EQ(conflicts, (std::vector<std::pair<std::string, std::string>>{{"1358954498", "qh0"}}))
      << output;
}

TEST_F(WireTest, ProbeForAFreeAddressGoesOutThreeTimesOnItsOwnAdapterOnly) {
  // Both captures are opened before the probe, so its frames are already queued when they are
  // drained.
  const std::unique_ptr<pcap::PcapCapture> on_qc0 = CaptureArpInCardsNamespace("qc0");
  const std::unique_ptr<pcap::PcapCapture> on_qc1 = CaptureArpInCardsNamespace("qc1");
  ASSERT_TRUE(on_qc0 && on_qc1);
  const MacAddress qh0 = channel(0).link().OwnAddress();
  EXPECT_FALSE(session_->AddressInUse(AdapterIndex("qh0"), Ip(10, 9, 0, 8)));

  const ArpPacket probe = MakeArpProbe(qh0, Ip(10, 9, 0, 8));
  // Exactly three identical probes are expected on qc0, and none at all on qc1.
  EXPECT_EQ(Drain(*on_qc0), std::vector<ArpPacket>(3, probe));
  EXPECT_EQ(Drain(*on_qc1), std::vector<ArpPacket>{}) << "nothing on the other adapter";
}

TEST_F(WireTest, SimulatedCardAnswersForItsAddressAsWrittenAndOnItsSegmentOnly) {
  StartCards(0, {{kSerial + 1, "10.1.0.1"}});
  const int qh0 = AdapterIndex("qh0");
  // The card answers for its static address, not for a neighbour's, and only on its own segment.
  EXPECT_TRUE(session_->AddressInUse(qh0, Ip(10, 1, 0, 1)));
  EXPECT_FALSE(session_->AddressInUse(qh0, Ip(10, 1, 0, 2)));
  EXPECT_FALSE(session_->AddressInUse(AdapterIndex("qh1"), Ip(10, 1, 0, 1)));

  const MacAddress card = sim::MakerAddress(kSerial + 1);
  ConfigBlock block{};
  ASSERT_EQ(ReadConfig(tx(), card, {}, block), status::kDone);
  DeviceConfig config = DeviceConfig::Decode(block);
  config.ip_address = Ip(10, 1, 0, 99);
  block = config.Encode();
  ASSERT_EQ(WriteConfig(tx(), card, {}, block, kConfigBlockSize), status::kDone);
  EXPECT_TRUE(session_->AddressInUse(qh0, Ip(10, 1, 0, 99))) << "the written address, at once";
  EXPECT_FALSE(session_->AddressInUse(qh0, Ip(10, 1, 0, 1)));
}

TEST_F(WireTest, CommandLinePlansAndAppliesAStateFileToCardsOnBothAdapters) {
  StartCards(0, {{kSerial + 1, "10.1.0.1"}, {kSerial + 2, "10.1.0.2"}});
  StartCards(1, {{kSerial + 3, "10.2.0.3"}});
  session_.reset();
  const std::string state = directory_ + "/state.yaml";
  // One rule matches every card, turning telnet off and moving SSH to 2222.
  std::ofstream(state) << "version: 1\ncards:\n  - match: {all: true}\n"
                          "    services: {telnet: off, ssh: 2222}\n";
  const std::string journal = directory_ + "/journal.jsonl";

  const auto [plan_status, plan] = RunCli("plan " + state + " --json");
  // plan exits with 2 when changes are pending: three here, one for each card.
  EXPECT_EQ(plan_status, 2) << plan;
  EXPECT_EQ(nlohmann::json::parse(plan)["summary"]["pending"], 3);

  const auto [apply_status, applied] =
      RunCli("apply " + state + " --yes --json --parallel 2 --journal " + journal);
  ASSERT_EQ(apply_status, 0) << applied;
  EXPECT_EQ(nlohmann::json::parse(applied)["summary"]["changed"], 3);
  const auto shown = nlohmann::json::parse(RunCli("show 1358954499 --json").second);
  EXPECT_EQ(shown["cards"][0]["services"]["ssh"], 2222);

  const auto [again_status, again] =
      RunCli("apply " + state + " --yes --json --journal " + journal);
  EXPECT_EQ(again_status, 0);
  EXPECT_EQ(nlohmann::json::parse(again)["summary"]["unchanged"], 3);

  // 10.1.0.2 belongs to the other card on the segment: it answers the probe.
  std::ofstream(state) << "version: 1\ncards:\n  - match: {serial: 1358954497}\n"
                          "    ipv4: {address: 10.1.0.2}\n";
  const auto [conflict_status, conflict] = RunCli("plan " + state + " --json");
  EXPECT_EQ(conflict_status, 1);
  EXPECT_EQ(nlohmann::json::parse(conflict)["cards"][0]["error"],
            "1358954497: IP address: 10.1.0.2 already exists on the LAN");
}

TEST_F(WireTest, CampaignConfirmsCardsThatComeBackWithTheNewVersion) {
  // Two cards restart into the new version, one comes back with the one it had.
  StartCards(
      0, {{kSerial + 1, "10.1.0.1"}, {kSerial + 2, "10.1.0.2"}},
      {{"firmwareSide",
        {{"programmingMs", 100}, {"versionAfter", "v3.4.0K build 60"}, {"restartMs", 700}}}});
  // This card keeps its version after programming, so its upgrade cannot be confirmed.
  StartCards(1, {{kSerial + 3, "10.2.0.3"}}, {{"firmwareSide", {{"programmingMs", 100}}}});
  session_.reset();
  const std::string image = testing::WriteImageFile("wire-campaign.bin", testing::MakeImage({}));
  const std::string report = directory_ + "/campaign.json";
  // The CLI exits with 1 because one of the three cards failed. The report names the version that
  // card came back with.
  const auto [status, output] =
      RunCli("upgrade " + image + " --all --to-version 'v3.4.0K build 60' --confirm-timeout 5 " +
             "--report " + report);
  EXPECT_EQ(status, 1) << output;
  const nlohmann::json document = nlohmann::json::parse(std::ifstream(report));
  EXPECT_EQ(document["summary"]["confirmed"], 2) << document.dump(2);
  EXPECT_EQ(document["summary"]["failed"], 1);
  EXPECT_EQ(document["cards"][2]["reason"], "not confirmed (v3.2.0K build 41)");

  // On the second run the cards already at the target version are skipped, with a line that says
  // so.
  const auto [again, again_output] =
      RunCli("upgrade " + image + " --all --to-version 'v3.4.0K build 60' --confirm-timeout 5");
  EXPECT_NE(again_output.find("1358954497  skipped: already at v3.4.0K build 60"),
            std::string::npos)
      << again_output;
}

}  // namespace
}  // namespace quillon
