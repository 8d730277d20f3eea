// The rules every --json output keeps: one document on standard output, enumerations spelt as
// the options take them, IPv6 addresses in brackets, absent for "the card has no such field" and
// null for "not known", and a failure's text the same in the JSON as on standard error.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>

#include "cli/CliRun.h"
#include "cli/ExitStatus.h"
#include "cli/JsonContract.h"
#include "cli/JsonReport.h"
#include "support/TestImages.h"

namespace quillon {
namespace {

using nlohmann::json;

json Document(const CliRun& run) {
  return json::parse(run.out);  // throws unless standard output is one JSON document
}

// EXPECT_EQ reports more than one card but lets the test go on; at(0) throws when there is none.
json OnlyCard(const CliRun& run) {
  const json document = Document(run);
  EXPECT_EQ(document.at("cards").size(), 1u) << run.out;
  return document.at("cards").at(0);
}

// The "quillon-cli: " lines of standard error, without the prefix.
std::vector<std::string> ErrorLinesOf(const std::string& err) {
  std::vector<std::string> lines;
  std::istringstream in(err);
  for (std::string line; std::getline(in, line);) {
    // 13 is the length of "quillon-cli: "; lines without that prefix, such as prompts and
    // progress, are dropped.
    if (line.starts_with("quillon-cli: ")) lines.push_back(line.substr(13));
  }
  return lines;
}

// Splits a possibly multi-line error on newlines into the set, so order and repeats do not count
// in comparisons.
void AddLines(std::set<std::string>& lines, const json& error) {
  std::istringstream in(error.get<std::string>());
  for (std::string line; std::getline(in, line);) lines.insert(line);
}

// ---- enumerations

struct SetCase {
  const char* name;
  std::vector<const char*> options;  // after "set CARD"
  const char* card;
  const char* field;
  json after;  // null: the card holds it already
};

// gtest prints the case by its name instead of dumping its bytes.
void PrintTo(const SetCase& c, std::ostream* out) {
  *out << c.name;
}

class JsonEnumerations : public ::testing::TestWithParam<SetCase> {};

// Builds "--demo set CARD --json" followed by the case's options, then checks the single card's
// report.
TEST_P(JsonEnumerations, ChangesSpellValuesAsTheOptionsTakeThem) {
  const SetCase& c = GetParam();
  std::vector<const char*> args{"--demo", "set", c.card, "--json"};
  args.insert(args.end(), c.options.begin(), c.options.end());
  const CliRun run = RunCli(args);
  ASSERT_EQ(run.status, 0) << run.err;
  const json card = OnlyCard(run);
  // A null `after` means the card already holds the value, so the report must be "unchanged" with
  // an empty change list.
  if (c.after.is_null()) {
    EXPECT_EQ(card["status"], "unchanged");
    EXPECT_EQ(card["changes"], json::array());
    return;
  }
  EXPECT_EQ(card["status"], "changed");
  const auto& changes = card["changes"];
  // Only the change to the case's field is checked; any other changes in the list are ignored.
  const auto change = std::find_if(changes.begin(), changes.end(),
                                   [&](const json& one) { return one["field"] == c.field; });
  ASSERT_NE(change, changes.end()) << changes;
  EXPECT_EQ((*change)["after"], c.after);
}

// Ports come out as numbers (8080, 8443), switched-off services as "off", and an IPv6 address
// gains brackets.
INSTANTIATE_TEST_SUITE_P(
    Options, JsonEnumerations,
    ::testing::Values(
        SetCase{"Ipv6Automatic", {"--ipv6", "automatic"}, "1358954503", "ipv6.mode", "automatic"},
        SetCase{"Ipv6Stateless", {"--ipv6", "stateless"}, "1358954503", "ipv6.mode", "stateless"},
        SetCase{"Ipv6Dhcpv6", {"--ipv6", "dhcpv6"}, "1358954503", "ipv6.mode", "dhcpv6"},
        SetCase{"Ipv6ManualAlready", {"--ipv6", "manual"}, "1358954503", "ipv6.mode", nullptr},
        SetCase{"Ipv4Dhcp", {"--dhcp"}, "1358954538", "ipv4.mode", "dhcp"},
        SetCase{"Ipv4Bootp", {"--bootp"}, "1358954538", "ipv4.mode", "bootp"},
        SetCase{"Ipv4Static", {"--static", "192.168.1.99"}, "1358954807", "ipv4.mode", "static"},
        SetCase{"ServiceOff", {"--telnet", "off"}, "1358954538", "services.telnet", "off"},
        SetCase{"ServicePort", {"--http", "8080"}, "1358954538", "services.http", 8080},
        SetCase{"ServiceOn", {"--https", "8443"}, "1358954501", "services.https", 8443},
        SetCase{"Ipv6AddressBracketed",
                {"--ipv6-address", "2001:db8::5"},
                "1358954503",
                "ipv6.address",
                "[2001:db8::5]"}),
    [](const ::testing::TestParamInfo<SetCase>& tested) { return std::string(tested.param.name); });

// show must spell the card's own settings with the words the set options take, and a port of 0 as
// "off".
TEST(JsonContractTest, ShowSpellsTheCardsOwnValuesAsTheOptionsTakeThem) {
  const json card = OnlyCard(RunCli({"--demo", "show", "1358954521", "--json"}));
  EXPECT_EQ(card["ipv4"]["mode"], "static");
  EXPECT_EQ(card["ipv6"]["mode"], "dhcpv6");
  EXPECT_EQ(card["services"]["http"], 80);
  EXPECT_EQ(card["password"], "unset");
  const json bootp = OnlyCard(RunCli({"--demo", "show", "1358954501", "--json"}));
  EXPECT_EQ(bootp["ipv4"]["mode"], "bootp");
  EXPECT_EQ(bootp["services"]["http"], "off") << "a port of 0 is off";
  EXPECT_EQ(OnlyCard(RunCli({"--demo", "show", "1358954584", "--json"}))["password"], "set");
}

// ---- addresses

TEST(JsonContractTest, EveryIpv6AddressIsInBracketsAndNoneIsEmptyBrackets) {
  // The four address texts are read from each of three demo cards.
  for (const char* serial : {"1358954503", "1358954807", "1358954521"}) {
    const json card = OnlyCard(RunCli({"--demo", "show", serial, "--json"}));
    const std::vector<json> texts{card["ipv6"]["address"], card["ipv6"]["gateway"],
                                  card["reported"]["ipv6"], card["reported"]["link-local"]};
    for (const json& text : texts) {
      const auto value = text.get<std::string>();
      if (value.empty()) continue;  // the card holds no such address
      // size() > 2 rules out the empty brackets "[]".
      EXPECT_TRUE(value.starts_with("[") && value.ends_with("]") && value.size() > 2)
          << serial << ": " << value;
    }
  }
  // Bracketed leaves an address already in brackets as it is, and an empty text empty.
  EXPECT_EQ(cli::Bracketed("fe80::1"), "[fe80::1]");
  EXPECT_EQ(cli::Bracketed("[fe80::1]"), "[fe80::1]");
  EXPECT_EQ(cli::Bracketed(""), "");
}

// ---- absent against null

TEST(JsonContractTest, AFieldTheCardLacksIsAbsent) {
  // Level 30, no HTTPS or SSH service: nothing in services, and no IPv6.
  const json old = OnlyCard(RunCli({"--demo", "show", "1358954508", "--json"}));
  // services is an empty object, not absent, while the ipv6 object and the reported link-local
  // address are left out.
  EXPECT_EQ(old["services"], json::object()) << old;
  EXPECT_FALSE(old.contains("ipv6"));
  EXPECT_FALSE(old["reported"].contains("link-local"));
  // Level 32: HTTP and Telnet, no IPv6.
  const json level32 = OnlyCard(RunCli({"--demo", "show", "1358954538", "--json"}));
  // Each of the four service keys must be present for this card.
  for (const char* service : {"http", "https", "telnet", "ssh"}) {
    EXPECT_TRUE(level32["services"].contains(service)) << service;
  }
  EXPECT_FALSE(level32.contains("ipv6"));
}

// A device that did not answer has only its MAC, from which the serial is derived, and the adapter
// pair passed in.
TEST(JsonContractTest, WhatWasNotReadIsNull) {
  FoundDevice device;
  device.record.mac = *MacAddress::Parse("02-4B-51-00-00-2A");
  device.answered = false;
  const json card = cli::CardDetailJson(device, {"eth1", "Office"});
  EXPECT_EQ(card["serial"], "1358954538");
  EXPECT_EQ(card["adapter"], "eth1");
  // Each field that needs a reply must be present and null, not absent.
  for (const char* unknown : {"level", "address", "password", "ipv4", "services", "ipv6"}) {
    ASSERT_TRUE(card.contains(unknown)) << unknown;
    EXPECT_TRUE(card[unknown].is_null()) << unknown;
  }
}

// IPv6 method numbers 0, 5 and 255 have no name and must give null; 4 gives "manual".
TEST(JsonContractTest, AnIpv6MethodWithoutANameIsNotKnown) {
  DeviceConfig config{};
  config.config_version = 33;
  for (const int mode : {0, 5, 255}) {
    config.ipv6_mode = static_cast<std::uint8_t>(mode);
    const json settings = cli::CardSettingsJson(config);
    EXPECT_TRUE(settings["ipv6"]["mode"].is_null()) << mode << ": " << settings;
  }
  config.ipv6_mode = 4;
  EXPECT_EQ(cli::CardSettingsJson(config)["ipv6"]["mode"], "manual");
}

// A card asked for by serial and not found keeps that serial, with null MAC and adapter.
TEST(JsonContractTest, ACardNotFoundIsNamedWithNullForWhatNobodyKnows) {
  const CliRun by_serial = RunCli({"--demo", "show", "12345", "--json"});
  EXPECT_EQ(by_serial.status, cli::ExitCode(cli::ExitStatus::kFailed));
  const json card = OnlyCard(by_serial);
  EXPECT_EQ(card["serial"], "12345");
  EXPECT_TRUE(card["mac"].is_null());
  EXPECT_TRUE(card["adapter"].is_null());

  // Asked for by MAC, the report gives the serial derived from it and the MAC in upper-case dash
  // form, marked failed.
  const json by_mac =
      OnlyCard(RunCli({"--demo", "passwd", "02:4b:51:00:ff:01", "--remove", "--json"}));
  EXPECT_EQ(by_mac["serial"], "1359019777");
  EXPECT_EQ(by_mac["mac"], "02-4B-51-00-FF-01");
  EXPECT_EQ(by_mac["status"], "failed");
}

// ---- failures: the same text on standard error and in the JSON

struct FailureCase {
  const char* name;
  std::vector<std::string> args;  // after "--demo"; IMAGE and OLDER stand for image files
  const char* mentions;           // in some error of the JSON
};

void PrintTo(const FailureCase& c, std::ostream* out) {
  *out << c.name;
}

class JsonFailures : public ::testing::TestWithParam<FailureCase> {};

TEST_P(JsonFailures, SayWhatStandardErrorSaysAndNoMore) {
  const FailureCase& c = GetParam();
  // Static, so each image file is written once and shared by every case; OLDER has boot version 0
  // and OTHER compatibility 9.
  static const std::string older =
      testing::WriteImageFile("json-older.bin", testing::MakeImage({.boot_version = 0}));
  static const std::string other =
      testing::WriteImageFile("json-other.bin", testing::MakeImage({.compatibility = 9}));
  std::vector<std::string> args{"--demo"};
  for (const std::string& arg : c.args) {
    // OLDER and OTHER are replaced by the image paths; every other argument passes unchanged.
    args.push_back(arg == "OLDER" ? older : arg == "OTHER" ? other : arg);
  }
  args.push_back("--json");
  std::vector<const char*> argv;
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  const CliRun run = RunCli(argv);
  // Every case must exit with the failure status and still print one JSON document of schema 1.
  EXPECT_EQ(run.status, cli::ExitCode(cli::ExitStatus::kFailed)) << run.err;
  const json document = Document(run);
  EXPECT_EQ(document["schema"], 1);

  // Lines come from the document's own error and from each failed card's; a card with no status
  // counts as failed and must carry an error.
  std::set<std::string> in_json;
  if (document.contains("error")) AddLines(in_json, document["error"]);
  for (const json& card : document["cards"]) {
    if (card.value("status", "failed") != "failed") continue;
    ASSERT_TRUE(card.contains("error")) << "a failed card says why: " << card;
    AddLines(in_json, card["error"]);
  }
  const std::vector<std::string> on_stderr = ErrorLinesOf(run.err);
  // Set equality both ways: no error line in the JSON that standard error lacks, and none on
  // standard error missing from the JSON.
  EXPECT_EQ(in_json, std::set<std::string>(on_stderr.begin(), on_stderr.end())) << run.err;
  EXPECT_NE(run.out.find(c.mentions), std::string::npos) << run.out;
  // The password given with --password must never appear as a quoted JSON string.
  EXPECT_EQ(run.out.find("demo\""), std::string::npos) << "no password in any output";
}

INSTANTIATE_TEST_SUITE_P(
    Commands, JsonFailures,
    ::testing::Values(
        FailureCase{"ShowNotFound", {"show", "12345"}, "no card 12345 answered"},
        FailureCase{"SetWrongPassword",
                    {"set", "1358954584", "--ssh", "2222", "--password", "demo1"},
                    "Incorrect Password."},
        FailureCase{"SetCheck", {"set", "1358954538", "--https", "23"}, "should not be same"},
        FailureCase{"SetAddressInUse",
                    {"set", "1358954538", "--static", "192.168.1.22"},
                    "already exists on the LAN"},
        FailureCase{"PasswdWrongPassword",
                    {"passwd", "1358954584", "--remove", "--password", "demo1"},
                    "Incorrect Password."},
        FailureCase{"PasswdNoNewPassword", {"passwd", "1358954538"}, "--new-password-file"},
        FailureCase{"AssignSerialOutsideTheFactoryRange",
                    {"assign-serial", "1358955496", "7", "--yes"},
                    "not in the factory range"},
        FailureCase{"AssignSerialNotAnswered", {"assign-serial", "1358954538", "7"}, "? No"},
        FailureCase{"OpenNoWebPort", {"open", "1358954501", "--print"}, "no web interface"},
        FailureCase{"OpenNoIpv6", {"open", "1358954538", "--ipv6", "--print"}, "no IPv6"},
        FailureCase{"UpgradeOlderRefused",
                    {"--adapter", "sim0", "upgrade", "OLDER", "1358954538"},
                    "(--yes answers yes)"},
        FailureCase{"UpgradeOtherHardware",
                    {"--adapter", "sim0", "upgrade", "OTHER", "1358954538"},
                    "1358954538: Download Failed"},
        FailureCase{"UpgradeNoImage", {"upgrade", "/nonexistent.bin", "--all"}, "cannot open"},
        FailureCase{"UpgradeNotFound",
                    {"upgrade", "OLDER", "1358954538", "12345"},
                    "no card 12345 answered"}),
    [](const ::testing::TestParamInfo<FailureCase>& tested) {
      return std::string(tested.param.name);
    });

// A successful open with --print puts its IPv6 note on standard error only, with no error key in
// the document or card, and a summary counting one printed card.
TEST(JsonContractTest, ASuccessHasNoErrorAndItsNotesStayOnStandardError) {
  const CliRun run = RunCli({"--demo", "open", "02-4B-51-00-00-07", "--print", "--json"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("has IPv6 addresses as well"), std::string::npos);
  const json document = Document(run);
  EXPECT_FALSE(document.contains("error"));
  EXPECT_FALSE(document["cards"][0].contains("error"));
  EXPECT_EQ(document["cards"][0]["addresses"], json::array({"http://192.168.1.22:80/"}));
  EXPECT_EQ(document["summary"], json::parse(R"({"opened": 0, "printed": 1, "failed": 0})"));
}

// The new password's text never appears; the change reads "changed" for a card that had a
// password, "set" for one without and "unset" after --remove.
TEST(JsonContractTest, PasswordChangesSayWhetherThereIsOneButNeverWhich) {
  const std::string file = ::testing::TempDir() + "/json-new-password";
  std::ofstream(file) << "fresh\n";
  const CliRun changed = RunCli({"--demo", "passwd", "1358954584", "--new-password-file",
                                 file.c_str(), "--password", "demo", "--json"});
  ASSERT_EQ(changed.status, 0) << changed.err;
  EXPECT_EQ(OnlyCard(changed)["changes"],
            json::parse(R"([{"field": "password", "before": "set", "after": "changed"}])"));
  EXPECT_EQ(changed.out.find("fresh"), std::string::npos);
  const CliRun set =
      RunCli({"--demo", "passwd", "1358954538", "--new-password-file", file.c_str(), "--json"});
  EXPECT_EQ(OnlyCard(set)["changes"][0]["after"], "set");
  const CliRun removed =
      RunCli({"--demo", "passwd", "1358954584", "--remove", "--password", "demo", "--json"});
  EXPECT_EQ(OnlyCard(removed)["changes"][0]["after"], "unset");
}

// A target that is neither serial nor MAC, or no command, is a usage error; --help succeeds; a
// card that does not answer is a failure.
TEST(JsonContractTest, ExitStatusesAreNamed) {
  EXPECT_EQ(RunCli({"--demo", "show", "card-7"}, false).status,
            cli::ExitCode(cli::ExitStatus::kUsage));
  EXPECT_EQ(RunCli({"--demo"}, false).status, cli::ExitCode(cli::ExitStatus::kUsage));
  EXPECT_EQ(RunCli({"--help"}, false).status, cli::ExitCode(cli::ExitStatus::kOk));
  EXPECT_EQ(RunCli({"--demo", "show", "12345"}).status, cli::ExitCode(cli::ExitStatus::kFailed));
}

// ---- which card a line of standard error is about

struct NamingCase {
  const char* line;
  const char* name;
  bool names;
};

class JsonLineNames : public ::testing::TestWithParam<NamingCase> {};

// LineNames holds only when the name stands as a word of its own: a trailing digit breaks the
// match, a leading "MAC:" does not, and an empty name never matches.
TEST_P(JsonLineNames, AWordOfItsOwn) {
  const NamingCase& c = GetParam();
  EXPECT_EQ(cli::LineNames(c.line, c.name), c.names) << c.line << " / " << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Lines, JsonLineNames,
    ::testing::Values(NamingCase{"1358954538: the card refused the write", "1358954538", true},
                      NamingCase{"no card 1358954538 answered", "1358954538", true},
                      NamingCase{"no card 13589545381 answered", "1358954538", false},
                      NamingCase{"MAC:02-4B-51-00-00-58 asks for a password", "02-4B-51-00-00-58",
                                 true},
                      NamingCase{"02-4B-51-00-00-581 x", "02-4B-51-00-00-58", false},
                      NamingCase{"Incorrect Password.", "1358954584", false},
                      NamingCase{"anything", "", false}));

// ErrorLines passes all text through to `err` unchanged while collecting the prefixed lines. Text
// flushed without a newline, like a prompt, counts as a finished line, and a prefix flushed apart
// from its text still starts a line, which is how "three" is caught after "Retry? [y/N] ".
TEST(JsonContractTest, ErrorLinesPassEverythingThroughAndKeepTheProgramsLines) {
  std::ostringstream err;
  {
    cli::ErrorLines lines(err);
    err << "quillon-cli: one\nPassword: " << std::flush << "\nquillon-cli: two" << '\n'
        << "Retry? [y/N] " << std::flush << "quillon-cli: " << std::flush << "three\n"
        << "progress\n";
    // Lines() is read while the collector is still attached.
    EXPECT_EQ(lines.Lines(), (std::vector<std::string>{"one", "two", "three"}))
        << "the person's answer ends the prompt's line on the terminal, not here";
  }
  const std::string passed =
      "quillon-cli: one\nPassword: \nquillon-cli: two\nRetry? [y/N] quillon-cli: three\nprogress\n";
  // Once the collector is gone, the stream holds exactly what was written, prompts included.
  EXPECT_EQ(err.str(), passed);
  // Text written after the collector is gone goes straight into the stream.
  err << "after";
  EXPECT_EQ(err.str(), passed + "after");
}

}  // namespace
}  // namespace quillon
