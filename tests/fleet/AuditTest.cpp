/*
 * Tests of the fleet audit, run against cards built on the simulated segments of SimFixture. Each
 * audit case adds cards through CardBuilder, lets DeviceSearch find them, and passes the search
 * result with AuditOptions to RunAudit. It then compares the findings as ordered (serial, code)
 * pairs, and for some cases the first message as well. The later suites check the audit policy:
 * how its YAML is parsed, and the line its errors name. They also check the order CompareFirmware
 * gives version texts, and the per-code, per-severity counts that FindingCounts and AnyAtOrAbove
 * give.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "fleet/Audit.h"
#include "flows/DeviceSearch.h"
#include "protocol/MakerAddress.h"
#include "support/SimFixture.h"

namespace quillon::fleet {
namespace {

using sim::CardBuilder;

// Packs four octets, the first one highest. For example, Ip(10, 0, 0, 1) is 0x0A000001. A part of
// 256 or more would spill into the next octet.
constexpr std::uint32_t Ip(unsigned a, unsigned b, unsigned c, unsigned d) {
  return (a << 24) | (b << 16) | (c << 8) | d;
}

// Past the factory range, so that only the cases that want it have a factory serial.
constexpr std::uint32_t kFirst = maker::kFactoryLast + 1000;
constexpr std::uint32_t kMask = Ip(255, 255, 255, 0);

// A card with nothing to find: a password (the credentials' "pw"), HTTPS and SSH only, a static
// address with its gateway in its subnet.
CardBuilder Clean(std::uint32_t serial, std::uint32_t host) {
  // The port order is HTTP, telnet, HTTPS, SSH, as the cases below read it. Level 32 makes the
  // telnet field count, as the level-31 case shows.
  CardBuilder card(serial);
  card.Level(32)
      .Password("pw")
      .Ports(kPortDisabled, kPortDisabled, 443, 22)
      .Static(Ip(10, 0, 0, host), kMask, Ip(10, 0, 0, 254));
  return card;
}

using Found = std::vector<std::pair<std::string, std::string>>;  // serial, code

class AuditTest : public testing::SimFixture {
 protected:
  // Searches the fleet first, then audits every device the search returned.
  Audit Run(const AuditOptions& options) {
    DeviceSearch search(*session);
    return RunAudit(*session, search.Run(), options);
  }
  // Gives "pw" to every card, matching Clean's password, so clean cards are not reported as
  // locked.
  Audit Run() {
    AuditOptions options;
    options.credentials = &credentials;
    return Run(options);
  }

  // Keeps the findings in the audit's order, so the expected lists also check that order.
  static Found Codes(const Audit& audit) {
    Found found;
    for (const Finding& f : audit.findings) found.emplace_back(f.serial, f.code);
    return found;
  }

  Credentials credentials = Credentials::ForAll("pw");
};

std::string Serial(std::uint32_t n) {
  return std::to_string(n);
}

TEST_F(AuditTest, CleanFleetHasNoFindings) {
  AddCard(Clean(kFirst, 1));
  AddCard(Clean(kFirst + 1, 2));
  AddCard(Clean(kFirst + 2, 1), 1);  // the same address on another segment is no duplicate
  const Audit audit = Run();
  EXPECT_EQ(Codes(audit), Found{});
  ASSERT_EQ(audit.cards.size(), 3u);
  EXPECT_EQ(audit.cards[0].serial, Serial(kFirst));
  EXPECT_EQ(audit.cards[2].adapter, "sim1");
}

// `name` becomes the test name's suffix. `expected` lists (serial, code) in order. `message` is
// checked only when set and there is a finding.
struct FindingCase {
  const char* name;
  std::function<void(sim::SimulatedSegment&)> fleet;
  Found expected;
  const char* message = nullptr;  // of the first finding, when it matters
};

class AuditFindingTest : public AuditTest, public ::testing::WithParamInterface<FindingCase> {};

// Adds the built card to adapter 0, sim0, unless another adapter is given.
void Add(sim::SimulatedSegment& segment, const CardBuilder& card, int adapter = 0) {
  segment.AddCard(adapter, card.Build());
}

// The case's lambda builds the fleet on the fixture's segment before the audit runs.
TEST_P(AuditFindingTest, FleetBuiltToShowIt) {
  GetParam().fleet(segment);
  const Audit audit = Run();
  EXPECT_EQ(Codes(audit), GetParam().expected);
  if (GetParam().message && !audit.findings.empty()) {
    EXPECT_EQ(audit.findings.front().message, GetParam().message);
  }
}

using Segment = sim::SimulatedSegment;

INSTANTIATE_TEST_SUITE_P(
    Codes, AuditFindingTest,
    ::testing::Values(
        FindingCase{"NoPassword",
                    [](Segment& s) { Add(s, Clean(kFirst, 1).Password("")); },
                    {{Serial(kFirst), "no-password"}}},
        FindingCase{
            "TelnetOn",
            [](Segment& s) { Add(s, Clean(kFirst, 1).Ports(kPortDisabled, 2323, 443, 22)); },
            {{Serial(kFirst), "telnet-on"}},
            "Telnet is on (port 2323)"},
        FindingCase{"TelnetFieldBelowLevel32IsNotRead",
                    [](Segment& s) { Add(s, Clean(kFirst, 1).Level(31).Ports(80, 23, 0, 0)); },
                    {}},
        FindingCase{"HttpWithHttpsOff",
                    [](Segment& s) {
                      // HTTPS set to kPortDisabled reads as "off". The next case's 0 reads as the
                      // card having no HTTPS at all.
                      Add(s, Clean(kFirst, 1).Ports(80, kPortDisabled, kPortDisabled, 22));
                    },
                    {{Serial(kFirst), "http-only"}},
                    "HTTP is on (port 80) and HTTPS is off"},
        FindingCase{"HttpOnACardWithoutHttps",
                    [](Segment& s) { Add(s, Clean(kFirst, 1).Ports(8080, kPortDisabled, 0, 22)); },
                    {{Serial(kFirst), "http-only"}},
                    "HTTP is on (port 8080) and the card has no HTTPS"},
        FindingCase{"DuplicateAddressNamesEachOtherCard",
                    [](Segment& s) {
                      Add(s, Clean(kFirst, 7));
                      Add(s, Clean(kFirst + 1, 7));
                      Add(s, Clean(kFirst + 2, 8).Dhcp(Ip(10, 0, 0, 7)));
                    },
                    {{Serial(kFirst), "duplicate-address"},
                     {Serial(kFirst + 1), "duplicate-address"},
                     {Serial(kFirst + 2), "duplicate-address"}},
                    "10.0.0.7 is held by 1358956008, 1358956009 on sim0 as well"},
        FindingCase{"AddressConflictWithAnotherHost",
                    [](Segment& s) {
                      Add(s, Clean(kFirst, 1));
                      Add(s, Clean(kFirst + 1, 2), 1);
                      s.AddAnsweringAddress(0, Ip(10, 0, 0, 1));
                      s.AddAnsweringAddress(0, Ip(10, 0, 0, 2));  // not on sim1
                    },
                    {{Serial(kFirst), "address-conflict"}},
                    "a host that is not the card answers ARP for 10.0.0.1 on sim0"},
        FindingCase{"GatewayOutsideSubnet",
                    [](Segment& s) {
                      Add(s, Clean(kFirst, 1).Static(Ip(10, 0, 0, 1), kMask, Ip(10, 0, 1, 1)));
                      // DHCP's gateway is not the card's choice.
                      Add(s, Clean(kFirst + 1, 2)
                                 .Static(Ip(10, 0, 0, 2), kMask, Ip(10, 9, 9, 9))
                                 .Dhcp(Ip(10, 0, 0, 2)));
                    },
                    {{Serial(kFirst), "gateway-outside-subnet"}},
                    "the gateway 10.0.1.1 is outside 10.0.0.1 with mask 255.255.255.0"},
        FindingCase{"NoAddressUnderDhcpOrBootp",
                    [](Segment& s) {
                      // DHCP with address 0, and BOOTP with none given, both leave the card
                      // without an address.
                      Add(s, Clean(kFirst, 1).Dhcp(0));
                      Add(s, Clean(kFirst + 1, 2).Bootp());
                    },
                    {{Serial(kFirst), "no-address"}, {Serial(kFirst + 1), "no-address"}},
                    "the card obtains its address by DHCP and has none"},
        FindingCase{"FactorySerial",
                    [](Segment& s) {
                      // Only kFactoryLast itself is in the factory range. kFactoryLast + 1 is not.
                      Add(s, Clean(maker::kFactoryLast, 1));
                      Add(s, Clean(maker::kFactoryLast + 1, 2));
                    },
                    {{Serial(maker::kFactoryLast), "factory-serial"}}},
        FindingCase{"FirmwareBehindTheNewestOnTheSameHardware",
                    [](Segment& s) {
                      Add(s, Clean(kFirst, 1).FirmwareText("v3.2.9 build 7"));
                      // Compared as numbers, 3.10 is newer than 3.2.9. QN-9200 is alone on its
                      // hardware, so its older "1.0" has nothing to be compared with.
                      Add(s, Clean(kFirst + 1, 2).FirmwareText("v3.10.0 build 1"));
                      // Older still, but alone on its hardware.
                      Add(s, Clean(kFirst + 2, 3).HardwareText("QN-9200").FirmwareText("1.0"));
                    },
                    {{Serial(kFirst), "firmware-behind"}},
                    "firmware v3.2.9 build 7 is older than v3.10.0 build 1, the newest found "
                    "on QN-9100 rev B"},
        FindingCase{"NotAnsweringIsReadForNothingElse",
                    [](Segment& s) {
                      sim::CardFaults mute;
                      // The card is found by the search but then answers nothing. Only
                      // not-answering is reported, even though its password is empty.
                      mute.silent_after_discovery = true;
                      Add(s, Clean(kFirst, 1).Password("").Faults(mute));
                    },
                    {{Serial(kFirst), "not-answering"}}},
        FindingCase{
            "LockedByAWrongPasswordIsStillChecked",
            [](Segment& s) { Add(s, Clean(kFirst, 1).Password("other").Ports(80, 23, 443, 22)); },
            {{Serial(kFirst), "telnet-on"}, {Serial(kFirst), "locked"}},
            nullptr}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(AuditTest, CardWithAPasswordAndNoCredentialsIsLocked) {
  AddCard(Clean(kFirst, 1));
  // Without credentials, a card with a password gives a single info finding. That finding carries
  // the card's maker address text and adapter name.
  const Audit audit = Run(AuditOptions{});
  ASSERT_EQ(Codes(audit), (Found{{Serial(kFirst), "locked"}}));
  EXPECT_EQ(audit.findings[0].severity, Severity::kInfo);
  EXPECT_EQ(audit.findings[0].mac, sim::MakerAddress(kFirst).ToString());
  EXPECT_EQ(audit.findings[0].adapter, "sim0");
}

TEST_F(AuditTest, MatchAuditsSomeCardsButComparesThemWithAll) {
  AddCard(Clean(kFirst, 7).FirmwareText("v3.0"));
  AddCard(Clean(kFirst + 1, 7).FirmwareText("v3.1"));
  CardMatch only;
  // A false result from AddMatchOption is taken as the option being accepted.
  ASSERT_FALSE(AddMatchOption(only, "serial=" + Serial(kFirst)));
  AuditOptions options;
  options.only = &only;
  options.credentials = &credentials;
  const Audit audit = Run(options);
  // Only the matched card is audited, yet it is compared with both. The other card also holds host
  // 7, which gives duplicate-address, and runs the newer v3.1, which gives firmware-behind.
  ASSERT_EQ(audit.cards.size(), 1u);
  EXPECT_EQ(Codes(audit),
            (Found{{Serial(kFirst), "duplicate-address"}, {Serial(kFirst), "firmware-behind"}}));
}

TEST_F(AuditTest, AddressesAreProbedOnTheCardsAdapters) {
  AddCard(Clean(kFirst, 1));
  AddCard(Clean(kFirst + 1, 2), 1);
  AddCard(Clean(kFirst + 2, 3).Dhcp(0));  // holds no address: nothing to probe
  Run();
  std::vector<std::pair<int, std::uint32_t>> asked;
  for (const auto& question : segment.AddressQuestions()) {
    asked.emplace_back(question.adapter, question.address);
  }
  // Sorted, so the order in which the questions were asked does not matter. The DHCP card with no
  // address asks none.
  std::sort(asked.begin(), asked.end());
  EXPECT_EQ(asked, (std::vector<std::pair<int, std::uint32_t>>{{0, Ip(10, 0, 0, 1)},
                                                               {1, Ip(10, 0, 0, 2)}}));
}

// ---- The policy

TEST_F(AuditTest, PolicyIgnoresCodesChangesSeveritiesAndSetsMinimumFirmware) {
  AddCard(Clean(kFirst, 1).Password("").Ports(kPortDisabled, 23, 443, 22).FirmwareText("v3.2"));
  AddCard(Clean(kFirst + 1, 2).FirmwareText("v3.2"));
  // The policy has no-password ignored, telnet-on raised to error and a v3.3 minimum for the
  // default hardware. Both v3.2 cards are then behind, though neither is behind the other.
  const AuditPolicy policy = ParseAuditPolicy(
      "version: 1\nignore: [no-password]\nseverity: {telnet-on: error}\n"
      "minimum-firmware: {\"QN-9100 rev B\": v3.3}\n");
  AuditOptions options;
  options.credentials = &credentials;
  options.policy = &policy;
  const Audit audit = Run(options);
  ASSERT_EQ(Codes(audit), (Found{{Serial(kFirst), "telnet-on"},
                                 {Serial(kFirst), "firmware-behind"},
                                 {Serial(kFirst + 1), "firmware-behind"}}));
  EXPECT_EQ(audit.findings[0].severity, Severity::kError);
  // firmware-behind keeps its warning, since the policy changes only telnet-on's severity.
  EXPECT_EQ(audit.findings[1].severity, Severity::kWarning);
  EXPECT_EQ(audit.findings[1].message,
            "firmware v3.2 is older than v3.3, the policy's minimum for QN-9100 rev B");
}

struct PolicyErrorCase {
  const char* text;
  const char* error;
};

class AuditPolicyErrorTest : public ::testing::TestWithParam<PolicyErrorCase> {};

// A policy that parses is itself a failure. The error's text must match exactly.
TEST_P(AuditPolicyErrorTest, ErrorNamesTheLine) {
  try {
    ParseAuditPolicy(GetParam().text);
    FAIL() << "parsed";
  } catch (const AuditPolicyError& e) {
    EXPECT_STREQ(e.what(), GetParam().error);
  }
}

// Line numbers count from 1 and include blank lines, as in the fail-on case. A flow left unclosed
// is reported at the line after the last one.
INSTANTIATE_TEST_SUITE_P(
    Files, AuditPolicyErrorTest,
    ::testing::Values(
        PolicyErrorCase{"ignore: [telnet-on]\n", "line 1: the file says no version (version: 1)"},
        PolicyErrorCase{"version: 2\n", "line 1: only version 1 is known"},
        PolicyErrorCase{"version: 1\nignore:\n  - telnet-on\n  - telnet-off\n",
                        "line 4: no finding is called telnet-off"},
        PolicyErrorCase{"version: 1\nseverity:\n  http-only: fatal\n",
                        "line 3: not a severity (error, warning, info): fatal"},
        PolicyErrorCase{"version: 1\nignore: telnet-on\n",
                        "line 2: ignore takes a list of finding codes"},
        PolicyErrorCase{"version: 1\nminimum-firmware: [v3]\n",
                        "line 2: minimum-firmware takes a mapping"},
        PolicyErrorCase{"version: 1\n\nfail-on: error\n", "line 3: unknown key fail-on"},
        PolicyErrorCase{"version: 1\nignore: [a\n", "line 3: end of sequence flow not found"}));

TEST(AuditPolicyFileTest, UnreadableFileSaysSo) {
  // A file that cannot be read raises the same error type as bad content.
  EXPECT_THROW(LoadAuditPolicy("/nonexistent/policy.yaml"), AuditPolicyError);
}

// ---- Firmware order

struct FirmwareCase {
  const char* older;
  const char* newer;
};

class FirmwareOrderTest : public ::testing::TestWithParam<FirmwareCase> {};

// Both directions are checked, so no pair may compare less both ways.
TEST_P(FirmwareOrderTest, OlderComesFirst) {
  EXPECT_EQ(CompareFirmware(GetParam().older, GetParam().newer), std::strong_ordering::less);
  EXPECT_EQ(CompareFirmware(GetParam().newer, GetParam().older), std::strong_ordering::greater);
}

INSTANTIATE_TEST_SUITE_P(
    Versions, FirmwareOrderTest,
    ::testing::Values(FirmwareCase{"v3.2.0K build 41", "v3.3.1K build 52"},
                      FirmwareCase{"v3.9", "v3.10"},               // numbers, not texts
                      FirmwareCase{"2.1K.3", "v3.2.0K build 41"},  // the v only separates
                      FirmwareCase{"3.2", "3.2.1"},                // going on is newer
                      FirmwareCase{"3.2K", "3.2.1"},               // a number beats letters
                      FirmwareCase{"1.4C.9", "1.4D.1"},
                      FirmwareCase{"v3.2.0K build 9", "v3.2.0K build 10"}));

TEST(FirmwareOrderTest, SpellingsOfOneVersionAreEqual) {
  // Case, leading zeros and the choice of separator make no difference.
  EXPECT_EQ(CompareFirmware("V3.02", "v3.2"), std::strong_ordering::equal);
  EXPECT_EQ(CompareFirmware("3.2k", "3-2-K"), std::strong_ordering::equal);
}

TEST(FindingCountsTest, CountsPerCodeAndSeverity) {
  const std::vector<Finding> findings = {{"1", "", "", "telnet-on", Severity::kWarning, ""},
                                         {"2", "", "", "telnet-on", Severity::kWarning, ""},
                                         {"2", "", "", "telnet-on", Severity::kError, ""},
                                         {"2", "", "", "locked", Severity::kInfo, ""}};
  // The same code at two severities is counted apart. For example, serial 2's telnet-on findings
  // split into one warning and one error.
  const auto counts = FindingCounts(findings);
  EXPECT_EQ(counts,
            (std::map<std::pair<std::string, Severity>, int>{{{"telnet-on", Severity::kWarning}, 2},
                                                             {{"telnet-on", Severity::kError}, 1},
                                                             {{"locked", Severity::kInfo}, 1}}));
  EXPECT_TRUE(AnyAtOrAbove(findings, Severity::kError));
  // An info finding alone is below warning.
  EXPECT_FALSE(AnyAtOrAbove({findings.back()}, Severity::kWarning));
}

}  // namespace
}  // namespace quillon::fleet
