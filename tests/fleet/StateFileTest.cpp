/*
 * Checks the reading of fleet state files: YAML or JSON documents that list card entries, each
 * holding a match plus dotted setting fields and an optional password action. A fixture gives each
 * test its own scratch folder holding a password file, and parses text with that folder as the
 * base for file names the document mentions. Parameterised error cases check that every refusal
 * gives the line and a reason. Further tests cover CardMatch options given as KEY=VALUE, the
 * Credentials text format, and WriteStateFile output parsing back to the same fields.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "fleet/Credentials.h"
#include "fleet/StateFile.h"
#include "sim/DemoFleet.h"
#include "support/ScratchDirectory.h"

namespace quillon::fleet {
namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;

class StateFileTest : public ::testing::Test {
 protected:
  // The folder is created per test and removed in the destructor, so a test's files do not outlive
  // it.
  StateFileTest() : dir_(testing::MakeScratchDirectory("quillon-statefile-test")) {
    // The file has two lines so that ReadsEveryKey can check that only the first line becomes the
    // password.
    std::ofstream(dir_ / "new.pw") << "s3cret\nignored\n";
  }
  ~StateFileTest() override { std::filesystem::remove_all(dir_); }

  // File names inside the document, such as new-file, are looked up in dir_; PasswordFileMissing
  // shows that a name absent there is an error.
  StateFile Parse(const std::string& text) { return ParseStateFile(text, dir_); }

  std::filesystem::path dir_;
};

// The document has four entries: an all-match with services, a match by card kind, one naming
// cards by serial, MAC and a serials list with both address families and a new password, and one
// removing a password.
TEST_F(StateFileTest, ReadsEveryKey) {
  const StateFile file = Parse(R"(version: 1
cards:
  - match: {all: true}
    services: {telnet: off, http: off, https: 8443, ssh: 22}
  - match: {hardware: "QN-9100 rev B", adapter: eth1, level: 33, firmware: "2.1.0"}
    ipv4: {mode: dhcp}
  - match: {serial: 1358954538, mac: 02-4B-51-00-00-2A, serials: [1358954539, 1358954540]}
    ipv4: {mode: static, address: 10.1.2.3, mask: 255.255.255.0, gateway: 10.1.2.1}
    ipv6: {mode: manual, address: "[fd00::3]", prefix: 64, gateway: "[fd00::1]"}
    password: {new-file: new.pw}
  - match: {serial: 1358954541}
    password: {remove: true}
)");
  ASSERT_EQ(file.cards.size(), 4u);
  EXPECT_TRUE(file.cards[0].match.all);
  // Settings come out flattened as section.key pairs in document order, with numbers kept as text;
  // for example, https: 8443 gives services.https = 8443.
  EXPECT_EQ(file.cards[0].fields, (Fields{{"services.telnet", "off"},
                                          {"services.http", "off"},
                                          {"services.https", "8443"},
                                          {"services.ssh", "22"}}));
  const CardMatch& by_kind = file.cards[1].match;
  EXPECT_EQ(by_kind.hardware, "QN-9100 rev B");
  EXPECT_EQ(by_kind.adapter, "eth1");
  EXPECT_EQ(by_kind.level, 33);
  EXPECT_EQ(by_kind.firmware, "2.1.0");
  // Hardware, adapter, level and firmware describe a kind of card rather than a card, so
  // NamesCards is false for this match.
  EXPECT_FALSE(by_kind.NamesCards());
  // The serial, the mac and the two serials entries make four names.
  EXPECT_EQ(file.cards[2].match.names.size(), 4u);
  EXPECT_EQ(file.cards[2].line, 7);
  EXPECT_EQ(file.cards[2].fields, (Fields{{"ipv4.mode", "static"},
                                          {"ipv4.address", "10.1.2.3"},
                                          {"ipv4.mask", "255.255.255.0"},
                                          {"ipv4.gateway", "10.1.2.1"},
                                          {"ipv6.mode", "manual"},
                                          {"ipv6.address", "[fd00::3]"},
                                          {"ipv6.prefix", "64"},
                                          {"ipv6.gateway", "[fd00::1]"}}));
  ASSERT_TRUE(file.cards[2].password);
  // Only the first line of new.pw is taken, without its newline.
  EXPECT_EQ(file.cards[2].password->new_password, "s3cret");
  ASSERT_TRUE(file.cards[3].password);
  EXPECT_TRUE(file.cards[3].password->remove);
}

// A JSON document is read into the same structure, with nested objects flattened into the same
// dotted fields.
TEST_F(StateFileTest, ReadsJsonAsWell) {
  const StateFile file = Parse(
      R"({"version": 1, "cards": [{"match": {"serial": 1358954538}, "services": {"ssh": "off"}}]})");
  ASSERT_EQ(file.cards.size(), 1u);
  EXPECT_EQ(file.cards[0].fields, (Fields{{"services.ssh", "off"}}));
}

// name labels the generated test, line is the line the error must report, and message is a
// fragment that must occur in what().
struct ErrorCase {
  const char* name;
  const char* text;
  int line;
  const char* message;
};

class StateFileErrorTest : public StateFileTest, public ::testing::WithParamInterface<ErrorCase> {};

// A normal return hits FAIL; any exception other than StateFileError escapes the catch, and the
// test fails too.
TEST_P(StateFileErrorTest, NamesTheLine) {
  const ErrorCase& c = GetParam();
  try {
    Parse(c.text);
    FAIL() << "parsed";
  } catch (const StateFileError& e) {
    EXPECT_EQ(e.line(), c.line) << e.what();
    EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Errors, StateFileErrorTest,
    ::testing::Values(
        ErrorCase{"UnknownTopKey", "version: 1\ncards: []\ncolour: red\n", 3, "unknown key colour"},
        ErrorCase{"NoVersion", "cards: []\n", 1, "no version"},
        ErrorCase{"OtherVersion", "version: 2\ncards: []\n", 1, "only version 1"},
        ErrorCase{"NoCards", "version: 1\n", 1, "no cards"},
        ErrorCase{"CardsNotAList", "version: 1\ncards: {all: true}\n", 2, "list of entries"},
        ErrorCase{"UnknownEntryKey", "version: 1\ncards:\n  - match: {all: true}\n    dns: x\n", 4,
                  "unknown key dns"},
        ErrorCase{"NoMatch", "version: 1\ncards:\n  - ipv4: {mode: dhcp}\n", 3, "needs a match"},
        ErrorCase{"EmptyMatch", "version: 1\ncards:\n  - match: {}\n", 3, "at least one key"},
        ErrorCase{"UnknownMatchKey", "version: 1\ncards:\n  - match: {colour: red}\n", 3,
                  "unknown match key colour"},
        ErrorCase{"BadSerial", "version: 1\ncards:\n  - match: {serial: abc}\n", 3,
                  "not a serial number"},
        ErrorCase{"BadMac", "version: 1\ncards:\n  - match: {mac: 1358954538}\n", 3,
                  "not a MAC address"},
        ErrorCase{"SerialsNotAList", "version: 1\ncards:\n  - match: {serials: 1358954538}\n", 3,
                  "list of serial numbers"},
        ErrorCase{"BadLevel", "version: 1\ncards:\n  - match: {level: high}\n", 3,
                  "level takes a number"},
        ErrorCase{"UnknownIpv4Key",
                  "version: 1\ncards:\n  - match: {all: true}\n    ipv4: {dns: 1.1.1.1}\n", 4,
                  "unknown key ipv4.dns"},
        ErrorCase{"BadIpv4Mode",
                  "version: 1\ncards:\n  - match: {all: true}\n\n    ipv4: {mode: auto}\n", 5,
                  "not a value of ipv4.mode: auto"},
        ErrorCase{"BadAddress",
                  "version: 1\ncards:\n  - match: {all: true}\n    ipv4:\n      address: 10.1\n", 5,
                  "not a value of ipv4.address"},
        ErrorCase{"BadIpv6Mode",
                  "version: 1\ncards:\n  - match: {all: true}\n    ipv6: {mode: Manual}\n", 4,
                  "not a value of ipv6.mode"},
        ErrorCase{"BadPrefix",
                  "version: 1\ncards:\n  - match: {all: true}\n    ipv6: {prefix: long}\n", 4,
                  "not a value of ipv6.prefix"},
        ErrorCase{"BadPort",
                  "version: 1\ncards:\n  - match: {all: true}\n    services: {ssh: on}\n", 4,
                  "not a value of services.ssh"},
        ErrorCase{"ServiceAsList",
                  "version: 1\ncards:\n  - match: {all: true}\n    services: {ssh: [22]}\n", 4,
                  "single value"},
        ErrorCase{"UnknownService",
                  "version: 1\ncards:\n  - match: {all: true}\n    services: {ftp: 21}\n", 4,
                  "unknown key services.ftp"},
        ErrorCase{"PasswordFileMissing",
                  "version: 1\ncards:\n  - match: {all: true}\n    password: {new-file: no.pw}\n",
                  4, "cannot read a password"},
        ErrorCase{"PasswordRemoveFalse",
                  "version: 1\ncards:\n  - match: {all: true}\n    password: {remove: false}\n", 4,
                  "remove takes true"},
        ErrorCase{"PasswordBoth",
                  "version: 1\ncards:\n  - match: {all: true}\n"
                  "    password: {remove: true, new-file: new.pw}\n",
                  4, "either new-file or remove"},
        ErrorCase{"NotYaml", "version: 1\ncards: [\n", 3, ""}),
    [](const auto& test) { return std::string(test.param.name); });

// Fills only what CardMatch reads: the simulated card's MAC and hardware text, plus the
// configuration level. A serial match succeeds through the MAC that the builder derives from the
// serial.
FoundDevice Found(std::uint32_t serial, const std::string& hardware, std::uint16_t level) {
  const sim::CardProfile profile = sim::CardBuilder(serial).HardwareText(hardware).Build();
  FoundDevice device;
  device.record.mac = profile.mac;
  device.record.hardware_version = profile.hardware_version;
  device.details.config_level = level;
  return device;
}

// Each option must be accepted (AddMatchOption gives an empty result on success and the message
// otherwise), and all given keys must hold at once; adapter is compared with the name passed to
// Matches, here sim0.
TEST(CardMatchTest, KeysCombineWithAnd) {
  const FoundDevice card = Found(1358954538, "QN-9100 rev B", 33);
  auto match = [&](std::vector<std::string> options) {
    CardMatch m;
    for (const std::string& option : options) {
      EXPECT_FALSE(AddMatchOption(m, option)) << option;
    }
    return m.Matches(card, "sim0");
  };
  EXPECT_TRUE(match({"all=true"}));
  EXPECT_TRUE(match({"serial=1358954538"}));
  EXPECT_TRUE(match({"mac=02-4B-51-00-00-2A", "level=33"}));
  // serials takes a comma-separated list; the card matches when it is any entry of the list, even
  // if another entry, like 1, names no card here.
  EXPECT_TRUE(match({"serials=1,1358954538", "adapter=sim0", "hardware=QN-9100 rev B"}));
  EXPECT_FALSE(match({"serial=1358954538", "adapter=sim1"}));
  EXPECT_FALSE(match({"hardware=QN-9100 rev A"}));
  EXPECT_FALSE(match({"level=32"}));
  // all=false is accepted as an option but does not match the card.
  EXPECT_FALSE(match({"all=false"}));
}

TEST(CardMatchTest, RefusesAnOptionWithoutValueOrWithAnUnknownKey) {
  CardMatch m;
  EXPECT_EQ(AddMatchOption(m, "serial"), "--match takes KEY=VALUE");
  EXPECT_EQ(AddMatchOption(m, "colour=red"), "unknown match key colour");
}

// Each line holds CARD PASSWORD, with the card given as a serial or a MAC. Lines starting with #
// are skipped, and * covers every card not named. The password is the rest of the line, spaces
// included, as first one shows.
TEST(CredentialsTest, NamedCardsFirstThenTheRest) {
  const Credentials credentials = Credentials::FromText(
      "# passwords\n1358954538 first one\n02-4B-51-00-00-2B second\n* others\n");
  EXPECT_EQ(credentials.For(sim::MakerAddress(1358954538)), "first one");
  EXPECT_EQ(credentials.For(sim::MakerAddress(1358954539)), "second");
  EXPECT_EQ(credentials.For(sim::MakerAddress(1)), "others");
  // With no * line, a card that is not named gets no password.
  EXPECT_FALSE(Credentials::FromText("1358954538 x\n").For(sim::MakerAddress(1)));
  EXPECT_EQ(Credentials::ForAll("all").For(sim::MakerAddress(1)), "all");
}

TEST(CredentialsTest, ALineWithoutPasswordNamesItsNumber) {
  EXPECT_THROW(
      {
        try {
          Credentials::FromText("* x\n\n1358954538\n");
        } catch (const std::runtime_error& e) {
          EXPECT_STREQ(e.what(), "credentials, line 3: CARD PASSWORD expected");
          throw;
        }
      },
      std::runtime_error);
}

// A card written as a serial plus fields parses back with that serial as its first match name and
// the same fields in the same order, an empty value such as ipv6.gateway included.
TEST(WriteStateFileTest, WritesWhatItReadsBack) {
  const std::vector<CardState> cards = {{"1358954538",
                                         {{"ipv4.mode", "static"},
                                          {"ipv4.address", "10.1.2.3"},
                                          {"ipv6.address", "[fd00::3]"},
                                          {"ipv6.gateway", ""},
                                          {"services.telnet", "off"}}}};
  const StateFile file = ParseStateFile(WriteStateFile(cards), ".");
  ASSERT_EQ(file.cards.size(), 1u);
  EXPECT_EQ(file.cards[0].match.names.front().Text(), "1358954538");
  EXPECT_EQ(file.cards[0].fields, cards[0].fields);
}

}  // namespace
}  // namespace quillon::fleet
