/*
 * Runs quillon-cli through RunCli against the simulated demo fleet and checks list, show, upgrade,
 * set, passwd, assign-serial and open: exit statuses, tables and JSON on stdout, and messages on
 * stderr. Many cases pass with_demo as false, so a search would fail with "no driver"; the absence
 * of that text proves the input was refused before any search. A segment whose one card falls
 * silent after discovery, URL openers that record or fail, and a password reader that lets another
 * card's progress run meanwhile cover the failure and terminal paths.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <nlohmann/json.hpp>
#include <sstream>

#include "cli/CliApp.h"
#include "cli/CliRun.h"
#include "cli/ProgressView.h"
#include "cli/TerminalPrompter.h"
#include "platform/SystemUrlOpener.h"
#include "sim/DemoFleet.h"
#include "sim/SimulatedSegment.h"
#include "support/RecordingOpener.h"
#include "support/TestImages.h"

namespace quillon {
namespace {

// The JSON holds one entry per card across all demo adapters, each with the same eight fields.
TEST(CliAppTest, ListJsonHasOneEntryPerDemoCardInSerialOrder) {
  const CliRun run = RunCli({"--demo", "list", "--json"});
  ASSERT_EQ(run.status, 0) << run.err;
  const auto devices = nlohmann::json::parse(run.out).at("cards");
  std::size_t fleet_size = 0;
  for (const auto& adapter : sim::DemoFleet()) fleet_size += adapter.cards.size();
  ASSERT_EQ(devices.size(), fleet_size);
  // Each serial must be greater than the one before, so the list is in serial order with no card
  // twice; the first must only be above 0.
  std::uint64_t previous = 0;
  for (const auto& device : devices) {
    for (const char* field :
         {"serial", "mac", "adapter", "hardware", "firmware", "level", "address", "password"}) {
      EXPECT_TRUE(device.contains(field)) << field;
    }
    // Serials are JSON strings, so they are parsed before they are compared.
    const std::uint64_t serial = std::stoull(device["serial"].get<std::string>());
    EXPECT_GT(serial, previous);
    previous = serial;
  }
  // The card with the lowest serial sits on sim1, so the order is by serial across adapters, not
  // adapter by adapter.
  EXPECT_EQ(devices[0]["mac"], "02-4B-51-00-00-03");
  EXPECT_EQ(devices[0]["adapter"], "sim1");
}

TEST(CliAppTest, ListPrintsATableForPeople) {
  const CliRun run = RunCli({"--demo", "list"});
  ASSERT_EQ(run.status, 0) << run.err;
  // rfind at position 0 is a starts-with test: the header is the very first line of stdout.
  EXPECT_EQ(run.out.rfind("Serial Number  MAC Address", 0), 0u);
  // The columns are padded to fixed widths, so the serial is followed by five spaces and the MAC
  // by two.
  EXPECT_NE(run.out.find("1358954538     02-4B-51-00-00-2A  192.168.1.21"), std::string::npos);
}

TEST(CliAppTest, ShowFindsACardBySerialOrMac) {
  // The serial and the MAC in either separator and either case all find the same card.
  for (const char* target : {"1358954503", "02-4B-51-00-00-07", "02:4b:51:00:00:07"}) {
    const CliRun run = RunCli({"--demo", "show", target, "--json"});
    ASSERT_EQ(run.status, 0) << target << run.err;
    const auto cards = nlohmann::json::parse(run.out).at("cards");
    ASSERT_EQ(cards.size(), 1u);
    const auto& card = cards[0];
    EXPECT_EQ(card["serial"], "1358954503");
    EXPECT_EQ(card["level"], 33);
    // The link-local address is written in brackets, as in the URLs open prints.
    EXPECT_EQ(card["reported"]["link-local"], "[fe80::4b:51ff:fe00:7]");
    EXPECT_EQ(card["ipv6"]["prefix"], 64);
  }
  const CliRun text = RunCli({"--demo", "show", "1358954584"});
  // The text form prints the password's state, not the password.
  EXPECT_NE(text.out.find("Password          set"), std::string::npos) << text.out;
}

// A segment of one card that answers discovery and then nothing.
std::unique_ptr<PacketDriver> SilentCardSegment() {
  // One adapter named sim0 with one card that answers the discovery and nothing after it.
  auto segment = std::make_unique<sim::SimulatedSegment>();
  const int adapter = segment->AddAdapter("sim0", "simulated");
  sim::CardFaults mute;
  mute.silent_after_discovery = true;
  segment->AddCard(adapter, sim::CardBuilder(1358954538).Faults(mute).Build());
  return segment;
}

TEST(CliAppTest, ShowOfACardThatDidNotAnswerItsQueriesFails) {
  // The last argument supplies the driver the run uses instead of the demo fleet.
  const CliRun json =
      RunCli({"--demo", "show", "1358954538", "--json"}, true, false, nullptr, SilentCardSegment);
  EXPECT_EQ(json.status, 1);
  EXPECT_NE(json.err.find("quillon-cli: 1358954538 did not answer."), std::string::npos)
      << json.err;
  // What was not read is null, never zeros.
  const auto card = nlohmann::json::parse(json.out)["cards"][0];
  // The groups the card never sent are null, so a reader of the JSON cannot take them for values
  // of zero.
  for (const char* unknown : {"ipv4", "services", "reported"}) {
    EXPECT_TRUE(card.at(unknown).is_null()) << unknown;
  }
  const CliRun text =
      RunCli({"--demo", "show", "1358954538"}, true, false, nullptr, SilentCardSegment);
  EXPECT_EQ(text.status, 1);
  // The text form still prints the card with a note, and also ends with status 1.
  EXPECT_NE(text.out.find("the card did not answer"), std::string::npos) << text.out;
  // The same field from a card of the demo fleet that answers is an object, which sets the null
  // above apart.
  EXPECT_TRUE(nlohmann::json::parse(RunCli({"--demo", "show", "1358954503", "--json"}).out)
                  .at("cards")[0]
                  .at("ipv4")
                  .is_object());
}

TEST(CliAppTest, UnknownCardIsAnErrorOnStderr) {
  const CliRun run = RunCli({"--demo", "show", "12345"});
  EXPECT_EQ(run.status, 1);
  // A card that is not found leaves stdout empty; only stderr names it.
  EXPECT_TRUE(run.out.empty());
  EXPECT_NE(run.err.find("no card 12345"), std::string::npos);
}

TEST(CliAppTest, ACardThatIsNeitherSerialNorMacIsRefusedBeforeAnySearch) {
  // Refused: a word, a number one past the largest 32-bit value, and a MAC with five octets.
  for (const char* card : {"card-7", "4294967296", "02-4B-51-00-00"}) {
    const CliRun run = RunCli({"--demo", "show", card}, /*with_demo=*/false);
    EXPECT_NE(run.status, 0) << card;
    EXPECT_NE(run.err.find("neither a serial number"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("no driver"), std::string::npos) << "refused before any search";
  }
  // open refuses the same inputs, with --print, before any search as well.
  for (const char* card : {"card-7", "02-4B-51-00-00"}) {
    const CliRun run = RunCli({"--demo", "open", card, "--print"}, /*with_demo=*/false);
    EXPECT_NE(run.status, 0) << card;
    EXPECT_NE(run.err.find("neither a serial number"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("no driver"), std::string::npos) << "refused before any search";
  }
}

TEST(CliAppTest, OnATerminalTheSearchShowsItsAdaptersAndAnswersUnlessJson) {
  // The third argument makes the run look like a terminal, so the search's progress goes to
  // stderr.
  const CliRun table = RunCli({"--demo", "list"}, true, /*terminal=*/true);
  ASSERT_EQ(table.status, 0) << table.err;
  EXPECT_NE(table.err.find("Searching sim0, sim1: 0 cards answered"), std::string::npos)
      << table.err;
  EXPECT_NE(table.err.find("12 cards answered"), std::string::npos) << table.err;
  // The last five bytes are a carriage return and the ANSI erase-line sequence, so the progress
  // line is gone from the screen at the end.
  EXPECT_EQ(table.err.substr(table.err.size() - 5), "\r\x1b[2K")
      << "the line is cleared at the end";

  const CliRun show = RunCli({"--demo", "show", "1358954503"}, true, /*terminal=*/true);
  EXPECT_NE(show.err.find("Searching sim0, sim1"), std::string::npos) << show.err;
  // With --json there is no progress line even on a terminal, and off a terminal there is none
  // either.
  EXPECT_EQ(RunCli({"--demo", "list", "--json"}, true, /*terminal=*/true).err, "");
  EXPECT_EQ(RunCli({"--demo", "list"}).err, "") << "nothing off a terminal";
}

TEST(CliAppTest, WithoutARealDriverItSaysSo) {
  // Without --demo the system driver is asked for, and the test run has none.
  const CliRun run = RunCli({"list"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("no driver for real network adapters"), std::string::npos);
}

TEST(CliAppTest, GlobalOptionsMayFollowTheCommand) {
  // --demo and --adapter are read after the command as well; the card lives on sim0, so naming
  // sim1 does not find it.
  const CliRun after = RunCli({"show", "1358954503", "--demo", "--adapter", "sim0", "--json"});
  ASSERT_EQ(after.status, 0) << after.err;
  EXPECT_EQ(nlohmann::json::parse(after.out)["cards"][0]["adapter"], "sim0");
  const CliRun elsewhere = RunCli({"show", "1358954503", "--adapter", "sim1", "--demo"});
  EXPECT_EQ(elsewhere.status, 1);
  EXPECT_NE(elsewhere.err.find("no card 1358954503"), std::string::npos) << elsewhere.err;
}

TEST(CliAppTest, AnUnknownAdapterIsNamedWithTheOnesThatCanBeUsed) {
  const CliRun run = RunCli({"--demo", "--adapter", "sim9", "list"});
  EXPECT_EQ(run.status, 1);
  // Both lines go to stderr: the unknown name, then the adapters that do exist.
  EXPECT_EQ(run.err,
            "quillon-cli: there is no Ethernet adapter named sim9\n"
            "quillon-cli: adapters that can be used: sim0, sim1\n");
}

TEST(CliAppTest, CommandIsRequired) {
  EXPECT_NE(RunCli({"--demo"}).status, 0);
}

TEST(CliUpgradeTest, UpgradesTheNamedCardsAndSummarises) {
  // An image built with no overrides, which the demo cards take without a question.
  const std::string image = testing::WriteImageFile("cli-ok.bin", testing::MakeImage({}));
  const CliRun run = RunCli(
      {"--demo", "--adapter", "sim0", "upgrade", image.c_str(), "1358954538", "02-4B-51-00-00-07"});
  EXPECT_EQ(run.status, 0) << run.err;
  // Off a terminal each card's progress comes as plain lines prefixed with its serial number.
  EXPECT_NE(run.out.find("1358954503: Downloading..."), std::string::npos)
      << "plain lines off a terminal";
  // The results come in serial order, whatever order the cards were named in: 1358954503 was named
  // second.
  EXPECT_NE(run.out.find("1358954503  Download Successfully\n1358954538  Download Successfully\n"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("2 unit success, 0 unit fail. "), std::string::npos);
}

TEST(CliUpgradeTest, CardsOnDifferentAdaptersAreUpgradedInOneRun) {
  const std::string image = testing::WriteImageFile("cli-two.bin", testing::MakeImage({}));
  // 1358954538 and 02-4B-51-00-00-2A are the same card, as the list table pairs them; 1358955496
  // is on sim1, the other on sim0.
  const CliRun run =
      RunCli({"--demo", "upgrade", image.c_str(), "1358955496", "1358954538", "02-4B-51-00-00-2A"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("1358954538  Download Successfully\n1358955496  Download Successfully\n"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("2 unit success, 0 unit fail. "), std::string::npos)
      << "a card named twice is upgraded once";
}

TEST(CliUpgradeTest, QuestionWithoutAnAnswerFailsThatCardInsteadOfWaiting) {
  struct Case {
    std::vector<const char*> extra;
    int status;
    const char* err_mentions;
  };
  // An image with a boot version of 0 makes the upgrade ask a question before it goes on.
  const std::string older =
      testing::WriteImageFile("cli-older.bin", testing::MakeImage({.boot_version = 0}));
  // The unanswered question fails the card unless --yes answers it; the card with a password also
  // needs the right --password.
  const Case cases[] = {
      {{"1358954538"}, 1, "(--yes answers yes)"},
      {{"1358954538", "--yes"}, 0, ""},
      {{"1358954584", "--yes"}, 1, "give it with --password"},
      {{"1358954584", "--yes", "--password", "wrong"}, 1, "Incorrect Password."},
      {{"1358954584", "--yes", "--password", "demo"}, 0, ""},
  };
  for (const Case& c : cases) {
    std::vector<const char*> args{"--demo", "--adapter", "sim0", "upgrade", older.c_str()};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const CliRun run = RunCli(args);
    EXPECT_EQ(run.status, c.status) << run.err;
    // An empty expected text is found in any stderr, so those cases check only the status.
    EXPECT_NE(run.err.find(c.err_mentions), std::string::npos) << run.err;
  }
}

TEST(CliUpgradeTest, RefusesBadInputBeforeTouchingTheNetwork) {
  // One byte short of the smallest image the upgrade takes.
  const std::string short_image =
      testing::WriteImageFile("cli-short.bin", Bytes(kMinimumImageSize - 1, 0));
  // Sparse: one byte more than 65536 blocks, without writing them.
  const std::string huge_image = testing::WriteImageFile("cli-huge.bin", Bytes(1, 0));
  std::filesystem::resize_file(huge_image, kMaximumImageSize + 1);
  // A directory path, refused because it is not a regular file.
  const std::string directory = std::filesystem::temp_directory_path().string();
  struct Case {
    std::vector<const char*> args;
    const char* err_mentions;
  };
  // The device /dev/zero exists and reads endlessly; it is refused as not a regular file. Without
  // --all and without named cards the message points to --all, and a 16-byte password is one byte
  // too long.
  const Case cases[] = {
      {{"--demo", "upgrade", short_image.c_str(), "--all"}, "at least 65512"},
      {{"--demo", "upgrade", "/nonexistent.bin", "--all"}, "cannot open"},
      {{"--demo", "upgrade", directory.c_str(), "--all"}, "is not a regular file"},
      {{"--demo", "upgrade", "/dev/zero", "--all"}, "/dev/zero is not a regular file"},
      {{"--demo", "upgrade", huge_image.c_str(), "--all"}, "at most 65536 blocks"},
      {{"--demo", "upgrade", short_image.c_str()}, "--all"},
      {{"--demo", "upgrade", short_image.c_str(), "--all", "--password", "sixteen-chars-xx"},
       "at most 15 bytes"},
  };
  for (const Case& c : cases) {
    const CliRun run = RunCli(c.args, /*with_demo=*/false);  // a search would fail loudly
    EXPECT_NE(run.status, 0);
    // The message may be on either stream, so both are searched together.
    EXPECT_NE((run.err + run.out).find(c.err_mentions), std::string::npos) << run.err << run.out;
    EXPECT_EQ(run.err.find("no driver"), std::string::npos) << "refused before any search";
  }
}

}  // namespace
}  // namespace quillon

namespace quillon {
namespace {

// While the person types a password, the other cards' lines keep up: nothing waits for them.
TEST(CliTerminalTest, AnOpenQuestionDoesNotStopTheProgressLines) {
  std::ostringstream out;
  std::ostringstream err;
  std::future_status others = std::future_status::timeout;
  // No drivers or search are needed: only the prompter and the progress view are driven, as on an
  // interactive terminal with live output.
  cli::CliEnvironment env{.out = out,
                          .err = err,
                          .timing = DemoTiming(),
                          .make_demo_driver = nullptr,
                          .make_system_driver = nullptr,
                          .show_progress = false,
                          .in = nullptr,
                          .interactive = true,
                          .read_password = nullptr,
                          .live_output = true,
                          .opener = nullptr,
                          .clock = nullptr,
                          .after_watch_round = nullptr};
  cli::ProgressView view(out, /*live=*/true);
  // Stands in for the person typing: while the question is open, another thread updates a second
  // card's row and the overall bar, and the answer comes only after that thread ends or 20 seconds
  // pass.
  env.read_password = [&](const std::string&) -> std::optional<std::string> {
    auto other_card = std::async(std::launch::async, [&] {
      view.SetRowText("1358954538", "Download Successfully");
      view.SetProgress(50);
    });
    // If the paused view kept that thread waiting, this would time out and the check on others
    // below would fail.
    others = other_card.wait_for(std::chrono::seconds(20));
    return "pw";
  };
  cli::TerminalPrompter prompter(env, std::nullopt, false);
  // Drawing pauses for as long as the question is open and resumes once it is answered.
  prompter.question_begins = [&] { view.PauseDrawing(); };
  prompter.question_ends = [&] { view.ResumeDrawing(); };
  // The row of the card that asks for the password.
  view.SetRowText("1358954584", "");
  EXPECT_EQ(prompter.AskPassword("MAC:02-4B-51-00-00-58", ""), "pw");
  EXPECT_EQ(others, std::future_status::ready);
  const std::string drawn = out.str();
  // The first place the other card's serial appears, after which the overall bar must be drawn
  // again.
  const std::size_t question = drawn.find("1358954538");
  // Its row's own bar stays at 0%; SetProgress(50) moved the overall bar, 12 of 24 marks.
  EXPECT_NE(drawn.find("1358954538  [........................]  0%  Download Successfully"),
            std::string::npos)
      << drawn;
  EXPECT_NE(drawn.find("overall     [############............] 50%", question), std::string::npos)
      << "drawn again once the question is answered: " << drawn;
}

}  // namespace
}  // namespace quillon

namespace quillon {
namespace {

TEST(CliSetTest, ChangesOnlyWhatItsOptionsNameAndVerifies) {
  // A new static address and mask, and HTTPS turned off, on one card, with JSON output.
  const CliRun run = RunCli({"--demo", "set", "1358954538", "--static", "192.168.1.77", "--mask",
                             "255.255.0.0", "--https", "off", "--json"});
  ASSERT_EQ(run.status, 0) << run.err;
  const auto card = nlohmann::json::parse(run.out).at("cards").at(0);
  EXPECT_EQ(card["status"], "changed");
  const nlohmann::json expected = nlohmann::json::parse(R"([
    {"field": "ipv4.address", "before": "192.168.1.21", "after": "192.168.1.77"},
    {"field": "ipv4.mask", "before": "255.255.255.0", "after": "255.255.0.0"},
    {"field": "services.https", "before": 443, "after": "off"}])");
  // The changes are what the card reports after the write, each with its value before; every other
  // setting reads back as it was.
  EXPECT_EQ(card["changes"], expected) << "as read back: nothing else changed";
}

// Several cases break two rules at once; the expected message is that of the rule checked first,
// whatever order the options come in: a zero HTTP port is named before the bad address, and a bad
// gateway before the bad mask.
TEST(CliSetTest, RunsTheSheetsChecksInTheSheetsOrder) {
  struct Case {
    std::vector<const char*> options;
    const char* err_mentions;
    // Cases run on 1358954538 unless they name another card; the BOOTP case uses 1358954508.
    const char* card = "1358954538";
  };
  const Case cases[] = {
      {{"--http", "0", "--static", "0.1.2.3"}, "HTTP port should be in between 1 to 65534"},
      {{"--static", "0.1.2.3", "--mask", "255.0.255.0"}, "Invalid IP Address"},
      {{"--gateway", "255.255.255.255", "--mask", "255.0.255.0", "--static", "192.168.1.9"},
       "Invalid Input Gateway Address 255.255.255.255"},
      {{"--https", "23"}, "Port numbers should not be same"},
      {{"--ssh", "3478"}, "Invalid port: 3478"},
      {{"--static", "192.168.1.9", "--mask", "255.255.255.1"}, "Invalid Subnet Mask"},
      {{"--dhcp", "--mask", "255.255.0.0"}, "--mask and --gateway belong to a static address"},
      {{"--bootp"}, "cannot obtain its address by BOOTP", "1358954508"},
      {{"--ipv6", "manual"}, "no IPv6 settings"},
  };
  for (const Case& c : cases) {
    std::vector<const char*> args{"--demo", "set", c.card};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const CliRun run = RunCli(args);
    // A refused set prints nothing on stdout.
    EXPECT_EQ(run.status, 1) << c.err_mentions;
    EXPECT_NE(run.err.find(c.err_mentions), std::string::npos) << run.err;
    EXPECT_TRUE(run.out.empty()) << run.out;
  }
}

TEST(CliSetTest, Ipv6AndLevelRules) {
  const CliRun manual = RunCli({"--demo", "set", "1358954503", "--ipv6", "manual", "--ipv6-address",
                                "2001:db8::99", "--ipv6-prefix", "56", "--json"});
  ASSERT_EQ(manual.status, 0) << manual.err;
  const auto changes = nlohmann::json::parse(manual.out).at("cards").at(0).at("changes");
  const nlohmann::json expected = nlohmann::json::parse(R"([
    {"field": "ipv6.address", "before": "[2001:db8:10::22]", "after": "[2001:db8::99]"},
    {"field": "ipv6.prefix", "before": 64, "after": 56}])");
  EXPECT_EQ(changes, expected) << "given its brackets";

  // A prefix of 0 is outside 1 to 127 and is refused with the card's own message text.
  const CliRun prefix = RunCli({"--demo", "set", "1358954503", "--ipv6-prefix", "0"});
  EXPECT_EQ(prefix.status, 1);
  EXPECT_NE(prefix.err.find("Please Input an intger(1~127)"), std::string::npos) << prefix.err;

  // A card at configuration level 30 has no Telnet setting, and the message names the level.
  const CliRun low = RunCli({"--demo", "set", "1358954508", "--telnet", "2300"});
  EXPECT_EQ(low.status, 1);
  EXPECT_NE(low.err.find("quillon-cli: 1358954508: this card has no Telnet setting at its "
                         "configuration level 30\n"),
            std::string::npos)
      << low.err;
  // The level the card reports, as list and show name it, and what it means.
  const CliRun older = RunCli({"--demo", "set", "1358954499", "--http", "8080"});
  EXPECT_EQ(older.status, 1);
  EXPECT_NE(older.err.find("quillon-cli: 1358954499: this card has no HTTP setting at its "
                           "configuration level 800, of the older family"),
            std::string::npos)
      << older.err;

  // The card's HTTP port is already 80, as open prints for it, so the run succeeds and writes
  // nothing.
  const CliRun same = RunCli({"--demo", "set", "1358954538", "--http", "80"});
  EXPECT_EQ(same.status, 0) << same.err;
  EXPECT_NE(same.out.find("nothing was written"), std::string::npos);
}

TEST(CliSetTest, APasswordProtectedCardNeedsItsPassword) {
  // A card with a password: without --password it is refused before any change, with a wrong one
  // the card's own text is passed on, with the right one the change goes through.
  const CliRun without = RunCli({"--demo", "set", "1358954584", "--ssh", "2222"});
  EXPECT_EQ(without.status, 1);
  EXPECT_NE(
      without.err.find("quillon-cli: 1358954584 asks for a password; give it with --password"),
      std::string::npos)
      << without.err;
  const CliRun wrong = RunCli({"--demo", "set", "1358954584", "--ssh", "2222", "--password", "x"});
  EXPECT_NE(wrong.err.find("1358954584: Incorrect Password."), std::string::npos) << wrong.err;
  const CliRun right =
      RunCli({"--demo", "set", "1358954584", "--ssh", "2222", "--password", "demo"});
  EXPECT_EQ(right.status, 0) << right.err;
}

TEST(CliPasswdTest, SetsOrRemovesAndChecksTheNewPassword) {
  const std::string file = ::testing::TempDir() + "/new-password";
  // The file ends in a newline; the new password is the word before it.
  std::ofstream(file) << "fresh\n";
  const CliRun set = RunCli({"--demo", "passwd", "1358954584", "--new-password-file", file.c_str(),
                             "--password", "demo"});
  EXPECT_EQ(set.status, 0) << set.err;
  // "verified": the result was checked after the write, as the message says.
  EXPECT_EQ(set.out, "1358954584: password changed, verified\n");
  const CliRun removed =
      RunCli({"--demo", "passwd", "1358954584", "--remove", "--password", "demo"});
  EXPECT_EQ(removed.out, "1358954584: password removed, verified\n");
}

// Asking for what the card holds writes nothing: no password to remove, or the same password
// again (proven by the card taking it, so no current password is asked for).
TEST(CliPasswdTest, WhatTheCardHoldsAlreadyIsUnchanged) {
  const std::string same = ::testing::TempDir() + "/same-password";
  std::ofstream(same) << "demo\n";
  // Removing a password from a card that has none, and setting the password the card already
  // holds.
  const std::vector<const char*> cases[] = {
      {"--demo", "passwd", "1358954538", "--remove", "--json"},
      {"--demo", "passwd", "1358954584", "--new-password-file", same.c_str(), "--json"},
  };
  for (const auto& args : cases) {
    const CliRun run = RunCli(args);
    EXPECT_EQ(run.status, 0) << run.err;
    const auto json = nlohmann::json::parse(run.out);
    EXPECT_EQ(json["cards"][0]["status"], "unchanged");
    EXPECT_EQ(json["cards"][0]["changes"], nlohmann::json::array());
    EXPECT_EQ(json["summary"],
              nlohmann::json::parse(R"({"unchanged": 1, "changed": 0, "failed": 0})"));
  }
  const CliRun text = RunCli({"--demo", "passwd", "1358954538", "--remove"});
  // The text form says the same, and writes nothing.
  EXPECT_EQ(text.out, "1358954538: the card's password is so already; nothing was written\n");
}

TEST(CliPasswdTest, BadNewPasswordsAreRefusedBeforeAnySearch) {
  const std::string dir = ::testing::TempDir();
  std::ofstream(dir + "/empty-password") << "\n";
  std::ofstream(dir + "/long-password") << "sixteen-chars-xx\n";
  std::ofstream(dir + "/spaced-password") << "two words\n";
  struct Case {
    std::vector<const char*> options;
    const char* err_mentions;
  };
  const std::string empty = dir + "/empty-password";
  const std::string long_one = dir + "/long-password";
  const std::string spaced = dir + "/spaced-password";
  // An unreadable file, an empty password, one of 16 bytes, one with a space, no new password at
  // all, and an unreadable current-password file: each is refused before any search.
  const Case cases[] = {
      {{"--new-password-file", "/nonexistent"}, "cannot read a password from /nonexistent"},
      {{"--new-password-file", empty.c_str()}, "is empty"},
      {{"--new-password-file", long_one.c_str()}, "could not be longer than 15 bytes"},
      {{"--new-password-file", spaced.c_str()}, "could not have space"},
      {{}, "give the new password with --new-password-file, or --remove"},
      {{"--remove", "--password-file", "/nonexistent"}, "cannot read a password"},
  };
  for (const Case& c : cases) {
    std::vector<const char*> args{"--demo", "passwd", "1358954538"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const CliRun run = RunCli(args, /*with_demo=*/false);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(c.err_mentions), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("no driver"), std::string::npos) << "refused before any search";
  }
}

// Each line about a card starts with its serial number, the cards' own texts after it.
TEST(CliCardLinesTest, MessagesAboutACardStartWithItsSerialNumber) {
  const CliRun wrong =
      RunCli({"--demo", "passwd", "1358954584", "--remove", "--password", "wrong"});
  EXPECT_EQ(wrong.status, 1);
  // The whole stderr: the program's prefix, the serial number, then the card's own text.
  EXPECT_EQ(wrong.err, "quillon-cli: 1358954584: Incorrect Password.\n");
  const CliRun unasked = RunCli({"--demo", "passwd", "1358954584", "--remove"});
  EXPECT_EQ(unasked.err, "quillon-cli: 1358954584 asks for a password; give it with --password\n");
}

TEST(CliAssignSerialTest, AsksParsesStrictlyAndVerifiesTheNewAddress) {
  // Without --yes the question is answered No, shown on stderr, and the run fails.
  const CliRun asked = RunCli({"--demo", "assign-serial", "1358954538", "1358954999"});
  EXPECT_EQ(asked.status, 1);
  EXPECT_NE(asked.err.find("the serial number 1358954999, MAC address 02-4B-51-00-01-F7? No"),
            std::string::npos)
      << asked.err;
  const CliRun done = RunCli({"--demo", "assign-serial", "1358954538", "1358954999", "--yes"});
  EXPECT_EQ(done.status, 0) << done.err;
  // The card's new MAC address goes with the new number, and the result is verified.
  EXPECT_EQ(done.out, "1358954538: now 1358954999 (02-4B-51-00-01-F7), verified\n");
  // 1358954503 is another demo card's number: the two would share 02-4B-51-00-00-07.
  const CliRun taken = RunCli({"--demo", "assign-serial", "1358954538", "1358954503", "--yes"});
  EXPECT_EQ(taken.status, 1);
  EXPECT_EQ(taken.out, "");
  EXPECT_NE(taken.err.find("quillon-cli: 1358954538: card 1358954503 (02-4B-51-00-00-07) already "
                           "has this serial number"),
            std::string::npos)
      << taken.err;
  // Trailing letters, a sign, a number one past the largest 32-bit value and a leading space are
  // each refused, before any search.
  for (const char* bad : {"12x", "-1", "4294967296", " 7"}) {
    const CliRun run = RunCli({"--demo", "assign-serial", "1358954538", bad}, false);
    EXPECT_NE(run.status, 0) << bad;
    EXPECT_NE(run.err.find("is not a serial number"), std::string::npos) << run.err;
  }
}

}  // namespace
}  // namespace quillon

namespace quillon {
namespace {

TEST(CliSetTest, AnAddressInUseAsksAndWithoutAnAnswerRefuses) {
  // 192.168.1.22 is the address of another demo card on the same segment.
  const CliRun refused = RunCli({"--demo", "set", "1358954538", "--static", "192.168.1.22"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("IP address: 192.168.1.22 already exists on the LAN. Are you sure "
                             "you want to continue? No (--yes answers yes)"),
            std::string::npos)
      << refused.err;
  const CliRun yes = RunCli({"--demo", "set", "1358954538", "--static", "192.168.1.22", "--yes"});
  EXPECT_EQ(yes.status, 0) << yes.err;
  const CliRun free = RunCli({"--demo", "set", "1358954538", "--static", "192.168.1.99"});
  EXPECT_EQ(free.status, 0) << free.err;
}

}  // namespace
}  // namespace quillon

namespace quillon {
namespace {

// ---- open

struct OpenCase {
  const char* name;
  std::vector<const char*> args;  // after "open"
  int status;
  const char* out;
  const char* err_mentions;
};

// Lets gtest name a failing case by its name instead of dumping its bytes.
void PrintTo(const OpenCase& c, std::ostream* out) {
  *out << c.name;
}

class CliOpenPrint : public ::testing::TestWithParam<OpenCase> {};

TEST_P(CliOpenPrint, PrintsTheAddressTheLaunchWouldOpen) {
  const OpenCase& c = GetParam();
  std::vector<const char*> args{"--demo", "open"};
  args.insert(args.end(), c.args.begin(), c.args.end());
  // With --print the address is written to stdout instead of being opened.
  args.push_back("--print");
  const CliRun run = RunCli(args);
  EXPECT_EQ(run.status, c.status) << run.err;
  EXPECT_EQ(run.out, c.out);
  EXPECT_NE(run.err.find(c.err_mentions), std::string::npos) << run.err;
}

// HTTP is preferred when it is on, HTTPS used when HTTP is off; --ipv6 gives one URL per IPv6
// address, and a card with both ports off or without IPv6 is an error on stderr.
INSTANTIATE_TEST_SUITE_P(
    Cards, CliOpenPrint,
    ::testing::Values(
        OpenCase{"HttpBeforeHttps", {"1358954538"}, 0, "http://192.168.1.21:80/\n", ""},
        OpenCase{"HttpsWhenHttpIsOff", {"1358954584"}, 0, "https://192.168.1.30:8443/\n", ""},
        OpenCase{"Ipv4OfAnIpv6Card",
                 {"02-4B-51-00-00-07"},
                 0,
                 "http://192.168.1.22:80/\n",
                 "has IPv6 addresses as well (--ipv6)"},
        OpenCase{
            "OneIpv6Address", {"1358954503", "--ipv6"}, 0, "http://[2001:db8:10::22]:80/\n", ""},
        OpenCase{"OnlyTheSecondIpv6Address",
                 {"1358954807", "--ipv6"},
                 0,
                 "http://[2001:db8:10::137]:80/\n",
                 ""},
        OpenCase{"TwoIpv6Addresses",
                 {"1358954521", "--ipv6"},
                 0,
                 "http://[2001:db8:20::25]:80/\nhttp://[2001:db8:20::8025]:80/\n",
                 ""},
        OpenCase{"BothPortsOffIsAnError",
                 {"1358954501"},
                 1,
                 "",
                 "1358954501 has no web interface: its HTTP and HTTPS ports are both off"},
        OpenCase{"Ipv6OfACardWithoutIsAnError",
                 {"1358954538", "--ipv6"},
                 1,
                 "",
                 "1358954538 has no IPv6 address (a card of configuration level 32; only level "
                 "33 has them)"},
        OpenCase{"UnknownCard", {"12345"}, 1, "", "no card 12345"}),
    [](const ::testing::TestParamInfo<OpenCase>& tested) {
      // The test names come from the cases' names.
      return std::string(tested.param.name);
    });

TEST(CliOpenTest, HandsTheAddressesToTheOpener) {
  auto opener = std::make_shared<RecordingOpener>();
  // With an opener given, every address goes to it in order and nothing is printed.
  const CliRun run = RunCli({"--demo", "open", "1358954521", "--ipv6"}, true, false, opener);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(opener->addresses, (std::vector<std::string>{"http://[2001:db8:20::25]:80/",
                                                         "http://[2001:db8:20::8025]:80/"}));
}

TEST(CliOpenTest, AnOpenerFailureIsExplainedOnOneLine) {
  // The opener's result is turned into its explanation on the same line as the card and the
  // address.
  auto opener = std::make_shared<RecordingOpener>(UrlOpenResult::kNoAssociation);
  const CliRun run = RunCli({"--demo", "open", "1358954538"}, true, false, opener);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("quillon-cli: 1358954538: cannot open http://192.168.1.21:80/: There is "
                         "no application associated with the given filename extension.\n"),
            std::string::npos)
      << run.err;
}

// BROWSER=/bin/false and no xdg-open: a failure, saying which programs failed and how.
TEST(CliOpenTest, AFailingBrowserIsAFailureNamingTheProgram) {
  SystemUrlOpener::Commands commands;
  // The BROWSER command runs and fails, and the fallback program cannot be started; the message
  // names both.
  commands.browsers = "/bin/false";
  commands.fallback = "/nonexistent/xdg-open";
  const CliRun run = RunCli({"--demo", "open", "1358954538"}, true, false,
                            std::make_shared<SystemUrlOpener>(commands));
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("quillon-cli: 1358954538: cannot open http://192.168.1.21:80/: BROWSER "
                         "command /bin/false ended with status 1; /nonexistent/xdg-open cannot be "
                         "started: No such file or directory\n"),
            std::string::npos)
      << run.err;
}

TEST(CliOpenTest, WithoutAnOpenerOnlyPrintWorks) {
  // with_demo false and no opener: open without --print is refused, and the message points to
  // --print before any search.
  const CliRun run = RunCli({"--demo", "open", "1358954538"}, /*with_demo=*/false);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("--print prints it"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("no driver"), std::string::npos) << "said before any search";
}

}  // namespace
}  // namespace quillon
