/*
 * Tests how a raw configuration level maps to the features a card has, and how the fields of
 * NetworkSettings are listed, compared, parsed and printed. ConfigLevelTest feeds raw levels
 * through ConfigLevel and checks every feature flag against a table. FieldsOfTest builds a
 * DeviceConfig with Card, turns it into settings with StoredSettings and checks the names FieldsOf
 * gives for that level. The CompareSettings tests edit a copy of stored settings, through
 * SetFieldValue or by direct assignment, and check the changes reported. The SetFieldValue tests
 * check that refused texts leave settings untouched and that every FieldValue text reads back to
 * equal settings.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol/ConfigLevel.h"
#include "protocol/SettingsFields.h"

namespace quillon {
namespace {

// One row of the level table: the raw level stored on the card and what ConfigLevel must report
// for it.
struct LevelCase {
  std::uint16_t raw;
  // Per the table, equal to raw up to 750 and 0 from 751 on, the same rows where older_family
  // turns on.
  int effective;
  bool ipv6;
  bool http_telnet;
  bool full_ipv4;
  bool older_family;
};

class ConfigLevelTest : public ::testing::TestWithParam<LevelCase> {};

TEST_P(ConfigLevelTest, SaysWhatTheLevelGivesTheCard) {
  const LevelCase& c = GetParam();
  const ConfigLevel level(c.raw);
  EXPECT_EQ(level.Effective(), c.effective);
  EXPECT_EQ(level.HasIpv6(), c.ipv6);
  EXPECT_EQ(level.HasHttpTelnet(), c.http_telnet);
  EXPECT_EQ(level.FullIpv4Form(), c.full_ipv4);
  EXPECT_EQ(level.OlderFamily(), c.older_family);
  // Both helpers take a flag: with false they are false at every level here, and with true they
  // follow full_ipv4 and older_family, so the table checks them without columns of their own.
  EXPECT_EQ(level.BootpOffered(true), c.full_ipv4);
  EXPECT_FALSE(level.BootpOffered(false));
  EXPECT_EQ(level.ListShowsAddressInUse(true), c.older_family);
  EXPECT_FALSE(level.ListShowsAddressInUse(false));
}

// The rows sit at the edges: 31 turns on the full IPv4 form, 32 adds HTTP and Telnet, only 33 has
// IPv6 (34 and 750 do not), and 751 and 800 count as the older family with effective level 0.
INSTANTIATE_TEST_SUITE_P(Levels, ConfigLevelTest,
                         ::testing::Values(LevelCase{0, 0, false, false, false, false},
                                           LevelCase{30, 30, false, false, false, false},
                                           LevelCase{31, 31, false, false, true, false},
                                           LevelCase{32, 32, false, true, true, false},
                                           LevelCase{33, 33, true, true, true, false},
                                           LevelCase{34, 34, false, true, true, false},
                                           LevelCase{750, 750, false, true, true, false},
                                           LevelCase{751, 0, false, false, false, true},
                                           LevelCase{800, 0, false, false, false, true}));

// A static-IPv4 card at the given level with all four service ports set; a port of 0 drops that
// service from the field list, as Level32WithoutSsh shows for SSH.
DeviceConfig Card(std::uint16_t level, std::uint16_t https = 443, std::uint16_t ssh = 22) {
  DeviceConfig config;
  config.config_version = level;
  config.ipv4_mode = ipv4_mode::kStatic;
  config.ip_address = 0x0A000003;
  config.subnet_mask = 0xFFFFFF00;
  config.gateway = 0x0A000001;
  config.http_port = 80;
  config.telnet_port = 23;
  config.https_port = https;
  config.ssh_port = ssh;
  // The IPv6 numbers are set but the IPv6 texts stay empty, so the comparison below reports
  // ipv6.address changing from an empty text.
  config.ipv6_mode = 4;
  config.ipv6_prefix_length = 64;
  return config;
}

struct FieldsCase {
  const char* name;
  DeviceConfig card;
  std::vector<std::string_view> fields;
};

class FieldsOfTest : public ::testing::TestWithParam<FieldsCase> {};

TEST_P(FieldsOfTest, ListsTheFieldsTheCardHas) {
  EXPECT_EQ(FieldsOf(StoredSettings(GetParam().card)), GetParam().fields);
}

// The IPv4 fields come first at every level tested, so each expected list starts from this one.
const std::vector<std::string_view> kIpv4 = {"ipv4.mode", "ipv4.address", "ipv4.mask",
                                             "ipv4.gateway"};

// Takes a by value, so the shared kIpv4 list is copied before the append and stays intact for the
// other cases.
std::vector<std::string_view> Join(std::vector<std::string_view> a,
                                   const std::vector<std::string_view>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Level 31 lists only the https and ssh services, level 32 adds http and telnet in the order http,
// https, telnet, ssh, and level 33 puts its four IPv6 fields between the IPv4 fields and the
// services.
INSTANTIATE_TEST_SUITE_P(
    Levels, FieldsOfTest,
    ::testing::Values(
        FieldsCase{"Level31", Card(31), Join(kIpv4, {"services.https", "services.ssh"})},
        FieldsCase{
            "Level32", Card(32),
            Join(kIpv4, {"services.http", "services.https", "services.telnet", "services.ssh"})},
        FieldsCase{
            "Level33", Card(33),
            Join(kIpv4, {"ipv6.mode", "ipv6.address", "ipv6.prefix", "ipv6.gateway",
                         "services.http", "services.https", "services.telnet", "services.ssh"})},
        FieldsCase{"OlderFamily", Card(800, 0, 0), kIpv4},
        FieldsCase{"Level32WithoutSsh", Card(32, 443, 0),
                   Join(kIpv4, {"services.http", "services.https", "services.telnet"})}),
    [](const auto& test) { return std::string(test.param.name); });

// Changes come back in field-list order, not the order they were set in: ipv4.mode, ipv6.address,
// services.telnet. The IPv6 address prints in brackets and a service turned off prints as off in
// place of its port.
TEST(CompareSettingsTest, NamesEachChangedFieldWithBothValues) {
  const NetworkSettings before = StoredSettings(Card(33));
  NetworkSettings after = before;
  ASSERT_TRUE(SetFieldValue(after, "ipv4.mode", "dhcp"));
  ASSERT_TRUE(SetFieldValue(after, "services.telnet", "off"));
  ASSERT_TRUE(SetFieldValue(after, "ipv6.address", "fd00::3"));
  EXPECT_EQ(CompareSettings(before, after),
            (std::vector<FieldChange>{{"ipv4.mode", "static", "dhcp"},
                                      {"ipv6.address", "", "[fd00::3]"},
                                      {"services.telnet", "23", "off"}}));
}

// Edits to fields a level does not list are never compared: a level 32 card has no IPv6 fields and
// a level 31 card has no http field, so both comparisons come back empty.
TEST(CompareSettingsTest, FieldsTheLevelLacksAreNotCompared) {
  const NetworkSettings before = StoredSettings(Card(32));
  NetworkSettings after = before;
  after.ipv6_method_index = 0;
  after.ipv6_address = "[fd00::9]";
  EXPECT_TRUE(CompareSettings(before, after).empty());
  const NetworkSettings level31 = StoredSettings(Card(31));
  NetworkSettings http_on = level31;
  http_on.http = {true, true, 8080};
  EXPECT_TRUE(CompareSettings(level31, http_on).empty());
}

// A mode byte outside the named modes prints as its number, so setting it to static is reported as
// a change from 5 and is not taken as already static.
TEST(CompareSettingsTest, AnUnknownModeByteDiffersFromStatic) {
  DeviceConfig odd = Card(32);
  odd.ipv4_mode = 5;
  NetworkSettings after = StoredSettings(odd);
  after.ipv4_mode = ipv4_mode::kStatic;
  EXPECT_EQ(CompareSettings(StoredSettings(odd), after),
            (std::vector<FieldChange>{{"ipv4.mode", "5", "static"}}));
}

// Each pair is refused, either because the text is no value of that field (case counts, as Manual
// shows) or because the name is no field at all, and a refusal leaves no partial edit behind.
TEST(SetFieldValueTest, RefusesTextsThatAreNoValueOfTheField) {
  NetworkSettings s = StoredSettings(Card(33));
  const NetworkSettings untouched = s;
  for (const auto& [name, value] :
       std::vector<std::pair<const char*, const char*>>{{"ipv4.mode", "auto"},
                                                        {"ipv4.address", "10.1.2"},
                                                        {"ipv6.mode", "Manual"},
                                                        {"ipv6.prefix", "sixty"},
                                                        {"services.ssh", "on"},
                                                        {"services.ftp", "21"}}) {
    EXPECT_FALSE(SetFieldValue(s, name, value)) << name << " " << value;
  }
  EXPECT_EQ(s, untouched);
}

// For each field listed at level 33, feeding the text FieldValue printed back through
// SetFieldValue must give settings equal to the original.
TEST(SetFieldValueTest, ValuesRoundTripThroughFieldValue) {
  NetworkSettings s = StoredSettings(Card(33));
  for (const std::string_view name : FieldsOf(s)) {
    NetworkSettings copy = s;
    ASSERT_TRUE(SetFieldValue(copy, name, FieldValue(s, name))) << name;
    EXPECT_EQ(copy, s) << name;
  }
}

}  // namespace
}  // namespace quillon
