/*
 * Table-driven tests of the settings sheet's pure checks. Each check returns an empty CheckResult
 * when its entries pass, or a result holding the message to show and the SettingsField to focus.
 * The single rules come first: password, port conflicts and ranges, mask contiguity, and IPv4 and
 * IPv6 entries. Then come the sheet-level functions that chain those rules, where the first
 * failure wins. PortsAt builds one NetworkSettings baseline, and the port and sheet tests change
 * it one field at a time. The text parsers PortEntryValue and LenientSerialNumber are pinned at
 * the uint32 maximum, where they saturate.
 */
#include <gtest/gtest.h>

#include "flows/SettingsChecks.h"
#include "support/Addresses.h"

namespace quillon {
namespace {

using testing::Ip;

// Messages are compared exactly, so the full stop, the space before the newline and the newline
// itself are part of what is checked.
const char kDifferent[] = "New Password and Confirm Password are different. Please check again.";
const char kSpaceOrEmpty[] =
    "Password could not have space or left empty. \nPlease input a valid password.";

TEST(PasswordEntriesCheckTest, FirstRuleThatFailsGivesItsText) {
  struct Case {
    PasswordEntries entries;
    const char* message;  // nullptr: passes
  };
  // Unticked entries pass even with a space and a mismatch, and the placeholder passes. A mismatch
  // is reported before emptiness: "" against "x" gives kDifferent, not kSpaceOrEmpty. Length is
  // counted in bytes, not characters: 15 bytes pass and 16 fail. Each é takes two bytes in UTF-8,
  // so nine of them make 18.
  const Case cases[] = {
      {{false, "a b", "x"}, nullptr},
      {{true, "secret", "secret"}, nullptr},
      {{true, kPasswordPlaceholder, kPasswordPlaceholder}, nullptr},
      {{true, "secret", "secrets"}, kDifferent},
      {{true, "", "x"}, kDifferent},
      {{true, "", ""}, kSpaceOrEmpty},
      {{true, "a b", "a b"}, kSpaceOrEmpty},
      {{true, "fifteen-chars15", "fifteen-chars15"}, nullptr},
      {{true, "sixteen-chars-16", "sixteen-chars-16"},
       "Password could not be longer than 15 bytes (this one has 16)."},
      {{true, "a\tb", "a\tb"}, kSpaceOrEmpty},
      {{true, "ab\n", "ab\n"}, kSpaceOrEmpty},
      // Nine accented letters: 18 bytes on the wire.
      {{true, "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9",
        "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9"},
       "Password could not be longer than 15 bytes (this one has 18)."},
  };
  for (const Case& c : cases) {
    const CheckResult result = PasswordEntriesCheck(c.entries);
    if (!c.message) {
      EXPECT_FALSE(result) << c.entries.new_password;
      continue;
    }
    // ASSERT_TRUE ends the test before result-> could be reached on an empty result.
    ASSERT_TRUE(result) << c.entries.new_password;
    EXPECT_EQ(result->message, c.message);
    // Every password failure focuses the new-password field, whichever rule failed.
    EXPECT_EQ(result->field, SettingsField::kNewPassword);
  }
}

TEST(PortConflictCheckTest, EqualPortsComeBeforeReservedOnesInTheListsOrder) {
  struct Case {
    std::vector<std::uint32_t> ports;
    PortConflict result;
    std::uint32_t port;
  };
  // Equal ports are reported with port 0, and a reserved port is reported by its number. With 161
  // twice, the equality wins over 161 being reserved. In these rows 503, 161 and 21 are refused,
  // while 25 and 1115 are not.
  const Case cases[] = {
      {{80, 443, 22, 23}, PortConflict::kAcceptable, 0},
      {{80, 443, 23, 23}, PortConflict::kEqualPorts, 0},
      {{25, 503, 22, 23}, PortConflict::kReservedPort, 503},
      {{161, 161, 22, 23}, PortConflict::kEqualPorts, 0},
      {{80, 443, 22, 161}, PortConflict::kReservedPort, 161},
      {{80, 1115, 22, 21}, PortConflict::kReservedPort, 21},
  };
  for (const Case& c : cases) {
    const PortConflictResult result = PortConflictCheck(c.ports);
    EXPECT_EQ(result.result, c.result) << c.ports[0] << "," << c.ports[1];
    EXPECT_EQ(result.port, c.port);
  }
}

// HTTP and Telnet get has_http_telnet as their second member, and it is true only above level 31.
// So PortsAt(32) has them and PortsAt(30) does not. HTTPS and SSH get true there at every level.
NetworkSettings PortsAt(int level) {
  NetworkSettings s;
  s.level = level;
  s.has_http_telnet = level > 31;
  s.http = {true, s.has_http_telnet, 80};
  s.telnet = {true, s.has_http_telnet, 23};
  s.https = {true, true, 443};
  s.ssh = {true, true, 22};
  return s;
}

// HTTP's second member is cleared, but it keeps port 80, so HTTPS moved to 80 still counts as
// equal ports.
TEST(PortChecksTest, DisabledPortsStillCollideButAbsentHttpAndTelnetDoNot) {
  NetworkSettings s = PortsAt(32);
  s.http.enabled = false;  // still holding 80
  s.https.port = 80;
  ASSERT_TRUE(PortConflictText(s));
  EXPECT_EQ(PortConflictText(s)->message, "Port numbers should not be same");

  NetworkSettings low = PortsAt(30);
  low.ssh.port = 23;  // the card has no Telnet setting to collide with
  EXPECT_FALSE(PortConflictText(low));
  // Below level 32 the reserved-port rule still applies, so 161 on HTTPS is refused.
  low.https.port = 161;
  EXPECT_EQ(PortConflictText(low)->message, "Invalid port: 161");
}

TEST(PortChecksTest, RangeIsCheckedForEnabledServicesInTheSheetsOrder) {
  struct Case {
    std::uint32_t http, telnet, https, ssh;
    bool ssh_enabled;
    const char* message;
    SettingsField field;
  };
  // Fields are checked in the order HTTP, Telnet, HTTPS, SSH, and only the first bad one is
  // reported. In row two both HTTP and Telnet are 0, and HTTP is named. SSH at 0 passes once its
  // second member is false. The bounds 1 and 65534 pass, and 65535 fails.
  const Case cases[] = {
      {80, 23, 443, 22, true, nullptr, SettingsField::kNone},
      {0, 0, 443, 22, true, "HTTP port should be in between 1 to 65534", SettingsField::kHttpPort},
      {80, 65535, 0, 22, true, "Telnet port should be in between 1 to 65534",
       SettingsField::kTelnetPort},
      {80, 23, 70000, 0, true, "HTTPS port should be in between 1 to 65534",
       SettingsField::kHttpsPort},
      {80, 23, 443, 0, true, "SSH port should be in between 1 to 65534", SettingsField::kSshPort},
      {80, 23, 443, 0, false, nullptr, SettingsField::kNone},
      {65534, 1, 443, 22, true, nullptr, SettingsField::kNone},
  };
  for (const Case& c : cases) {
    // Level 32 keeps HTTP and Telnet in the range check, so each row can reach them.
    NetworkSettings s = PortsAt(32);
    s.http.port = c.http;
    s.telnet.port = c.telnet;
    s.https.port = c.https;
    s.ssh = {true, c.ssh_enabled, c.ssh};
    const CheckResult result = PortRangeCheck(s);
    if (!c.message) {
      EXPECT_FALSE(result);
      continue;
    }
    ASSERT_TRUE(result);
    EXPECT_EQ(result->message, c.message);
    EXPECT_EQ(result->field, c.field);
  }
  // TickedPort keeps an entry inside 1..65534, as 8080 shows. For 0 and 65535 it returns its
  // second argument instead: 80 and 443 here.
  EXPECT_EQ(TickedPort(0, 80), 80u);
  EXPECT_EQ(TickedPort(65535, 443), 443u);
  EXPECT_EQ(TickedPort(8080, 80), 8080u);
}

TEST(PortsPageLeaveCheckTest, ConflictsThenTheRangeOfTickedHttpAndTelnet) {
  // This text differs from PortRangeCheck's per-service texts. Both have to be kept apart when
  // either changes.
  const char kRange[] = "Please enter an integer between 1 and 65534.";
  struct Case {
    int level;
    std::uint32_t http;
    bool http_ticked;
    std::uint32_t telnet;
    std::uint32_t https;
    const char* message;  // nullptr: the page may be left
    SettingsField field;
  };
  // Conflicts come first and carry kNone. Then HTTP and Telnet are range-checked only when ticked:
  // HTTP at 65535 passes once unticked. At level 30 neither has a range to keep, so 0 and 0 pass.
  const Case cases[] = {
      {32, 80, true, 23, 443, nullptr, SettingsField::kNone},
      {32, 65535, true, 23, 443, kRange, SettingsField::kHttpPort},
      {32, 65535, false, 23, 443, nullptr, SettingsField::kNone},
      {32, 80, true, 0, 443, kRange, SettingsField::kTelnetPort},
      // Conflicts are looked at first, whatever the range says.
      {32, 0, true, 23, 23, "Port numbers should not be same", SettingsField::kNone},
      {32, 65535, true, 23, 161, "Invalid port: 161", SettingsField::kNone},
      // A card without HTTP and Telnet settings has no range to keep there.
      {30, 0, true, 0, 443, nullptr, SettingsField::kNone},
  };
  for (const Case& c : cases) {
    NetworkSettings s = PortsAt(c.level);
    // The third member of the Case sets HTTP's second member, while Telnet is always ticked here.
    s.http = {true, c.http_ticked, c.http};
    s.telnet = {true, true, c.telnet};
    s.https.port = c.https;
    const CheckResult result = PortsPageLeaveCheck(s);
    if (!c.message) {
      EXPECT_FALSE(result) << c.http << " " << c.telnet;
      continue;
    }
    ASSERT_TRUE(result) << c.http << " " << c.telnet;
    EXPECT_EQ(result->message, c.message);
    EXPECT_EQ(result->field, c.field);
  }
}

// The leading digits are read without clamping to the port range: 65535 stays 65535 for the range
// checks to refuse. The empty text gives 0. Overflow stops at 4294967295 instead of wrapping.
TEST(PortEntryValueTest, LeadingDigitsSaturating) {
  EXPECT_EQ(PortEntryValue("8080"), 8080u);
  EXPECT_EQ(PortEntryValue(""), 0u);
  EXPECT_EQ(PortEntryValue("65535"), 65535u);
  EXPECT_EQ(PortEntryValue("99999999999"), 4294967295u);
}

TEST(MaskContiguityCheckTest, NoOneBitAfterAZeroBit) {
  for (const std::uint32_t valid : {Ip(255, 255, 255, 0), Ip(255, 255, 254, 0),
                                    Ip(255, 255, 255, 254), Ip(128, 0, 0, 0), 0u, 0xFFFFFFFFu}) {
    EXPECT_TRUE(MaskContiguityCheck(valid)) << Ipv4Text(valid);
  }
  for (const std::uint32_t invalid : {Ip(255, 0, 255, 0), Ip(255, 255, 255, 1), Ip(0, 0, 0, 1)}) {
    EXPECT_FALSE(MaskContiguityCheck(invalid)) << Ipv4Text(invalid);
  }
}

TEST(Ipv4PageLeaveCheckTest, StaticAddressThenMaskThenGatewayThenContiguity) {
  struct Case {
    std::uint8_t mode;
    std::uint32_t address, mask, gateway;
    const char* message;
  };
  const std::uint32_t m24 = Ip(255, 255, 255, 0);
  const std::uint32_t gw = Ip(10, 0, 0, 1);
  const Case cases[] = {
      {0, Ip(10, 0, 0, 5), m24, gw, nullptr},
      {0, 0, 0, 0, "Invalid IP Address"},
      {0, Ip(0, 1, 2, 3), m24, gw, "Invalid IP Address"},
      {1, 0, m24, gw, nullptr},
      {1, 0, 0, gw, "Invalid Input Subnet Mask 0.0.0.0 or 255.255.255.255"},
      {0, Ip(10, 0, 0, 5), 0xFFFFFFFF, gw, "Invalid Input Subnet Mask 0.0.0.0 or 255.255.255.255"},
      {2, 0, m24, 0xFFFFFFFF, "Invalid Input Gateway Address 255.255.255.255"},
      {1, 0, m24, 0, "Invalid Gateway Address"},
      {0, Ip(10, 0, 0, 5), Ip(255, 255, 255, 1), 0, "Invalid Gateway Address"},
      {0, Ip(10, 0, 0, 5), Ip(255, 255, 255, 1), gw, "Invalid Subnet Mask"},
  };
  for (const Case& c : cases) {
    const CheckResult result = Ipv4PageLeaveCheck(c.mode, c.address, c.mask, c.gateway);
    if (!c.message) {
      EXPECT_FALSE(result) << Ipv4Text(c.address);
      continue;
    }
    ASSERT_TRUE(result) << c.message;
    EXPECT_EQ(result->message, c.message);
  }
  std::uint32_t mask = 0xFFFFFFFF;
  std::uint32_t gateway = 0xFFFFFFFF;
  NormaliseIpv4Members(mask, gateway);
  EXPECT_EQ(mask, m24);
  EXPECT_EQ(gateway, 0u);
  // BootpOffered is true for level 31 with the flag set. It is false for level 30 even with the
  // flag, and false for level 33 without it.
  EXPECT_TRUE(BootpOffered(31, true));
  EXPECT_FALSE(BootpOffered(30, true));
  EXPECT_FALSE(BootpOffered(33, false));
}

TEST(Ipv6TextCheckTest, BracketsAndTheAllowedCharactersAlone) {
  for (const char* good : {"", "[2001:db8::1]", "[1.2.3.4]", "[FE80::A]"}) {
    EXPECT_TRUE(Ipv6TextCheck(good)) << good;
  }
  for (const char* bad : {"2001:db8::1", "[fe80::1%4]", "[2001:db8::1", "[]x", "[g::1]"}) {
    EXPECT_FALSE(Ipv6TextCheck(bad)) << bad;
  }
}

TEST(Ipv6EntriesCheckTest, ManualEntriesInTheirOrder) {
  const std::string max(44, '1');
  // 44 ones inside brackets make 46 characters. The 42-digit case reaches exactly 44 with its
  // brackets and passes.
  const std::string too_long = "[" + std::string(44, '1') + "]";
  struct Case {
    Ipv6Entries entries;
    const char* message;
    SettingsField field;
  };
  // Method index 3 is manual, and any other index skips every rule, even "junk" as the gateway.
  // The prefix must parse to 1..127, so "" fails like 0 and 128. A manual address is required,
  // while an empty gateway passes. Length and brackets apply to the address and to a given
  // gateway, each reporting its own field.
  const Case cases[] = {
      {{0, "", "0", "junk"}, nullptr, SettingsField::kNone},
      {{3, "[2001:db8::1]", "64", ""}, nullptr, SettingsField::kNone},
      {{3, "[2001:db8::1]", "0", ""}, "Please Input an intger(1~127)", SettingsField::kIpv6Prefix},
      {{3, "[2001:db8::1]", "128", ""},
       "Please Input an intger(1~127)",
       SettingsField::kIpv6Prefix},
      {{3, "[2001:db8::1]", "", ""}, "Please Input an intger(1~127)", SettingsField::kIpv6Prefix},
      {{3, "", "64", ""}, "You must input an address.", SettingsField::kIpv6Address},
      {{3, "[" + std::string(42, '1') + "]", "64", ""}, nullptr, SettingsField::kNone},
      {{3, too_long, "64", ""},
       "IPv6 Address can not be longer than 44. ",
       SettingsField::kIpv6Address},
      {{3, "[1::1]", "64", too_long},
       "IPv6 Address can not be longer than 44. ",
       SettingsField::kIpv6Gateway},
      {{3, "2001:db8::1", "64", ""}, "Please input correct address!", SettingsField::kIpv6Address},
      {{3, "[1::1]", "64", "1::1"}, "Please input correct address!", SettingsField::kIpv6Gateway},
  };
  for (const Case& c : cases) {
    const CheckResult result = Ipv6EntriesCheck(c.entries);
    if (!c.message) {
      EXPECT_FALSE(result) << c.entries.address;
      continue;
    }
    ASSERT_TRUE(result) << c.message << " for " << c.entries.address;
    EXPECT_EQ(result->message, c.message);
    EXPECT_EQ(result->field, c.field);
  }
}

TEST(Ipv6EntriesTest, OtherMethodsKeepWhatTheCardReported) {
  NetworkSettings s;
  s.ipv6_method_index = 3;
  s.ipv6_address = "[2001:db8::1]";
  s.ipv6_prefix_length = 64;
  // With index 0 only the method index is stored, and the address and prefix the card reported
  // stay.
  StoreIpv6Entries({0, "[9::9]", "12", "[9::1]"}, s);
  EXPECT_EQ(s.ipv6_method_index, 0);
  EXPECT_EQ(s.ipv6_address, "[2001:db8::1]");
  EXPECT_EQ(s.ipv6_prefix_length, 64);
  // Index 3 stores all three entries, with the prefix text "12" parsed to 12.
  StoreIpv6Entries({3, "[9::9]", "12", "[9::1]"}, s);
  EXPECT_EQ(s.ipv6_address, "[9::9]");
  EXPECT_EQ(s.ipv6_gateway, "[9::1]");
  EXPECT_EQ(s.ipv6_prefix_length, 12);
}

// The sheet's order: password, port ranges | conflict question | address, mask, gateway, port
// conflicts, contiguity, IPv6.
TEST(SheetChecksTest, FirstFailureWinsInTheSheetsOrder) {
  // Every rule after the password fails here, so each fix below exposes the next one.
  // opening_address equals address, so the conflict question is never part of this chain.
  SheetEntries e;
  e.settings = PortsAt(33);
  e.settings.has_ipv6 = true;
  e.settings.address = Ip(10, 0, 0, 5);
  e.settings.mask = Ip(255, 255, 255, 1);  // not contiguous
  e.settings.gateway = 0;                  // refused
  e.settings.https.port = 80;              // equal to HTTP
  e.opening_address = e.settings.address;
  e.password = {true, "a", "b"};
  // A manual method with prefix "0" fails the IPv6 prefix rule, the last check the sheet reaches.
  e.ipv6 = Ipv6Entries{3, "", "0", ""};

  EXPECT_EQ(SheetChecksBeforeConflict(e)->message, kDifferent);
  // Value-initialised entries have false as their first member, so the password rules are skipped,
  // as in the unticked case above.
  e.password = {};
  e.settings.ssh.port = 0;
  EXPECT_EQ(SheetChecksBeforeConflict(e)->message, "SSH port should be in between 1 to 65534");
  e.settings.ssh.port = 22;
  EXPECT_FALSE(SheetChecksBeforeConflict(e));

  // After the conflict question, the gateway is checked before port conflicts, then contiguity,
  // then IPv6.
  EXPECT_EQ(SheetChecksAfterConflict(e)->message, "Invalid Gateway Address");
  e.settings.gateway = Ip(10, 0, 0, 1);
  EXPECT_EQ(SheetChecksAfterConflict(e)->message, "Port numbers should not be same");
  e.settings.https.port = 443;
  EXPECT_EQ(SheetChecksAfterConflict(e)->message, "Invalid Subnet Mask");
  e.settings.mask = Ip(255, 255, 255, 0);
  EXPECT_EQ(SheetChecksAfterConflict(e)->message, "Please Input an intger(1~127)");
  e.ipv6.reset();  // the tab was never opened
  EXPECT_FALSE(SheetChecksAfterConflict(e));
}

TEST(SheetChecksTest, ConflictQuestionOnlyForAChangedStaticAddress) {
  SheetEntries e;
  // The question is asked only when the mode is static and the address differs from the one the
  // sheet opened with.
  e.settings.address = Ip(10, 0, 0, 5);
  e.opening_address = Ip(10, 0, 0, 5);
  EXPECT_FALSE(AddressConflictAsked(e));
  e.settings.address = Ip(10, 0, 0, 6);
  EXPECT_TRUE(AddressConflictAsked(e));
  // DHCP suppresses the question even though the address still differs.
  e.settings.ipv4_mode = ipv4_mode::kDhcp;
  EXPECT_FALSE(AddressConflictAsked(e));
  EXPECT_EQ(AddressConflictQuestion(Ip(10, 0, 0, 6)),
            "IP address: 10.0.0.6 already exists on the LAN. Are you sure you want to continue?");
}

// One IPv4 set of entries, optionally with a manual IPv6 address, and the refusal expected after
// the sheet's own rules pass.
struct StrandingCase {
  const char* name;
  std::uint32_t address;
  std::uint32_t mask;
  std::uint32_t gateway;
  const char* ipv6;     // a manual IPv6 address, or nullptr
  const char* message;  // nullptr: accepted
};

class StrandingTest : public ::testing::TestWithParam<StrandingCase> {};

// After the sheet's own checks: addresses that would leave the card out of reach.
TEST_P(StrandingTest, RefusesAddressesThatStrandTheCard) {
  // Each case starts from level 33 with equal-port-free defaults, so only the address rules can
  // refuse it.
  const StrandingCase& c = GetParam();
  SheetEntries e;
  e.settings = PortsAt(33);
  e.settings.has_ipv6 = c.ipv6 != nullptr;
  e.settings.address = c.address;
  e.settings.mask = c.mask;
  e.settings.gateway = c.gateway;
  // Prefix "64" and an empty gateway pass the IPv6 entry rules, so any refusal comes from the
  // address itself.
  if (c.ipv6) e.ipv6 = Ipv6Entries{kIpv6ManualMethod, c.ipv6, "64", ""};
  const CheckResult result = SheetChecksAfterConflict(e);
  if (!c.message) {
    // The streamed text is evaluated only when the expectation fails, which is when result holds a
    // value.
    EXPECT_FALSE(result) << result->message;
    return;
  }
  ASSERT_TRUE(result);
  EXPECT_EQ(result->message, c.message);
  // With DHCP and no IPv6 entries the same addresses pass, so these refusals apply only to entries
  // the card would keep.
  e.settings.ipv4_mode = ipv4_mode::kDhcp;
  e.ipv6.reset();
  EXPECT_FALSE(SheetChecksAfterConflict(e)) << "only a static address is the card's to keep";
}

const std::uint32_t kM24 = 0xFFFFFF00;

INSTANTIATE_TEST_SUITE_P(
    Cases, StrandingTest,
    ::testing::Values(
        StrandingCase{"Usable", Ip(10, 0, 0, 5), kM24, Ip(10, 0, 0, 1), "[2001:db8::5]", nullptr},
        StrandingCase{"Loopback", Ip(127, 0, 0, 1), kM24, Ip(127, 0, 0, 2), nullptr,
                      "The card could not be reached at 127.0.0.1: it is a loopback address."},
        StrandingCase{"Multicast", Ip(224, 0, 0, 1), kM24, Ip(224, 0, 0, 2), nullptr,
                      "The card could not be reached at 224.0.0.1: it is a multicast address."},
        StrandingCase{"Broadcast", 0xFFFFFFFF, kM24, Ip(10, 0, 0, 1), nullptr,
                      "The card could not be reached at 255.255.255.255: it is the broadcast "
                      "address."},
        StrandingCase{"Reserved", Ip(240, 0, 0, 1), kM24, Ip(10, 0, 0, 1), nullptr,
                      "The card could not be reached at 240.0.0.1: it is a reserved address."},
        StrandingCase{"SubnetsNetwork", Ip(10, 0, 0, 0), kM24, Ip(10, 0, 0, 1), nullptr,
                      "The card could not be reached at 10.0.0.0: it is the network address of "
                      "its subnet."},
        StrandingCase{"SubnetsBroadcast", Ip(10, 0, 0, 255), kM24, Ip(10, 0, 0, 1), nullptr,
                      "The card could not be reached at 10.0.0.255: it is the broadcast address "
                      "of its subnet."},
        StrandingCase{"PointToPointHasNoNetworkAddress", Ip(10, 0, 0, 4), 0xFFFFFFFE,
                      Ip(10, 0, 0, 5), nullptr, nullptr},
        StrandingCase{"GatewayIsTheCard", Ip(10, 0, 0, 5), kM24, Ip(10, 0, 0, 5), nullptr,
                      "The gateway cannot be the card's own address 10.0.0.5."},
        StrandingCase{"Ipv6Unspecified", Ip(10, 0, 0, 5), kM24, Ip(10, 0, 0, 1), "[::]",
                      "The card could not be reached at [::]: it is the unspecified address."},
        StrandingCase{"Ipv6Multicast", Ip(10, 0, 0, 5), kM24, Ip(10, 0, 0, 1), "[ff02::1]",
                      "The card could not be reached at [ff02::1]: it is a multicast address."}),
    [](const ::testing::TestParamInfo<StrandingCase>& tested) {
      // The case name becomes the test's suffix, so each failing case is named in the output.
      return std::string(tested.param.name);
    });

TEST(SheetChecksTest, AGatewayOutsideTheSubnetIsAskedAbout) {
  SheetEntries e;
  e.settings = PortsAt(33);
  e.settings.address = Ip(10, 0, 0, 5);
  e.settings.mask = 0xFFFFFF00;
  e.settings.gateway = Ip(10, 0, 0, 1);
  EXPECT_FALSE(GatewayOutsideSubnetQuestion(e));
  e.settings.gateway = Ip(192, 168, 2, 1);
  EXPECT_FALSE(SheetChecksAfterConflict(e)) << "not refused";
  EXPECT_EQ(GatewayOutsideSubnetQuestion(e),
            "The gateway 192.168.2.1 lies outside the card's subnet 10.0.0.0/24. Are you sure you "
            "want to continue?");
  // Under DHCP the question is not asked.
  e.settings.ipv4_mode = ipv4_mode::kDhcp;
  EXPECT_FALSE(GatewayOutsideSubnetQuestion(e));
}

TEST(LenientSerialNumberTest, LeadingDigitsAfterWhiteSpaceSaturating) {
  struct Case {
    const char* text;
    std::uint32_t number;
  };
  // Leading whitespace is skipped and digits are read up to the first non-digit, so "12abc" gives
  // 12. A leading letter or the empty text gives 0. Values beyond 4294967295 stop there.
  const Case cases[] = {{"1358954496", 1358954496},
                        {"  1358954497", 1358954497},
                        {"12abc", 12},
                        {"abc12", 0},
                        {"", 0},
                        {"4294967295", 4294967295u},
                        {"99999999999999", 4294967295u}};
  for (const Case& c : cases) EXPECT_EQ(LenientSerialNumber(c.text), c.number) << c.text;
}

}  // namespace
}  // namespace quillon
