/*
 * Tests sim::ReadFleet, which turns JSON text into card profiles. One entry can expand into
 * several cards, each carrying a config block, versions, a password, faults and firmware
 * behaviour. On any mistake the reader keeps no cards and sets error to its own message naming the
 * card and key. Read wraps a string in a stream so each test can hand in literal JSON.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "protocol/DeviceConfig.h"
#include "protocol/DeviceRecord.h"
#include "sim/FleetFile.h"

namespace quillon {
namespace {

sim::FleetFile Read(const std::string& text) {
  std::istringstream input(text);
  return sim::ReadFleet(input);
}

// "count": 2 yields two profiles from one entry, and the key of the second one's MAC is checked.
// "level" lands in config_version, telnet_port falls back to 23 when left out, and the firmware
// list mixes numbers with a character.
TEST(FleetFileTest, ReadsEveryFieldOfACard) {
  const sim::FleetFile fleet = Read(R"({"cards": [{
      "mac": "02-4B-51-00-00-2A", "count": 2, "level": 33,
      "ipv4": {"mode": "dhcp", "address": "10.0.0.5", "mask": "255.0.0.0", "gateway": "10.0.0.1",
               "current": "10.0.0.6"},
      "ports": {"http": 8080, "https": 0},
      "ipv6": {"mode": 4, "address": "2001:db8::5", "prefix": 48, "linkLocal": "fe80::5"},
      "hardware": [1, 1, 0, 0], "firmware": [1, 4, "C", 9], "password": "pw",
      "faults": {"replyDelayMs": 30, "decoy": "wrong-code", "busy": true}}]})");
  ASSERT_EQ(fleet.error, "");
  ASSERT_EQ(fleet.cards.size(), 2u);
  EXPECT_EQ(DeviceKey(fleet.cards[1].mac), "1358954539");
  const sim::CardProfile& card = fleet.cards[0];
  const DeviceConfig config = DeviceConfig::Decode(card.config);
  EXPECT_EQ(config.config_version, 33);
  EXPECT_EQ(config.ipv4_mode, ipv4_mode::kDhcp);
  EXPECT_EQ(Ipv4Text(config.current_address), "10.0.0.6");
  EXPECT_EQ(config.http_port, 8080);
  EXPECT_EQ(config.https_port, 0);
  EXPECT_EQ(config.telnet_port, 23) << "left out: the default";
  EXPECT_EQ(config.LinkLocalText(), "fe80::5");
  EXPECT_EQ(config.ipv6_prefix_length, 48);
  EXPECT_EQ(card.hardware_version[1], 1);
  EXPECT_EQ(card.firmware_version[2], 'C');
  EXPECT_EQ(card.password, "pw");
  EXPECT_EQ(card.faults.reply_delay, Millis{30});
  EXPECT_EQ(card.faults.decoy, sim::CardFaults::Decoy::kWrongCode);
  EXPECT_TRUE(card.faults.busy);
}

// versionAfter is parsed into a version that FirmwareVersionText prints back unchanged, and
// restartMs becomes restart_time. A card without firmwareSide has no version_after and a restart
// time of 0. An empty versionAfter is refused with a message naming the key.
TEST(FleetFileTest, ReadsTheVersionACardComesBackWithAndItsRestart) {
  const sim::FleetFile fleet = Read(R"({"cards": [{"serial": 1, "firmwareSide":
      {"programmingMs": 30000, "versionAfter": "v3.4.0K build 60", "restartMs": 8000}},
      {"serial": 2}]})");
  ASSERT_EQ(fleet.error, "");
  const sim::FirmwareBehaviour& firmware = fleet.cards[0].firmware;
  ASSERT_TRUE(firmware.version_after);
  DeviceRecord record;
  record.firmware_version = *firmware.version_after;
  EXPECT_EQ(record.FirmwareVersionText(), "v3.4.0K build 60");
  EXPECT_EQ(firmware.restart_time, Millis{8000});
  EXPECT_FALSE(fleet.cards[1].firmware.version_after) << "left out: the version stays";
  EXPECT_EQ(fleet.cards[1].firmware.restart_time, Millis{0});

  const sim::FleetFile wrong =
      Read(R"({"cards": [{"serial": 1, "firmwareSide": {"versionAfter": ""}}]})");
  EXPECT_NE(wrong.error.find("\"firmwareSide.versionAfter\" must be a version text"),
            std::string::npos)
      << wrong.error;
}

// A single bad entry empties the whole fleet, even when earlier entries are valid. Range errors
// quote the value and its bounds, and misplaced keys say where they belong.
TEST(FleetFileTest, SaysWhatIsWrongAndKeepsNoCards) {
  struct Case {
    const char* json;
    const char* mentions;
  };
  // Serial 5 with count 3 covers 5, 6 and 7, which collides with card 0's 7. Serial 4294967294
  // with count 3 would need 4294967296, which is past the largest 32-bit serial.
  const Case cases[] = {
      {R"({"cards": [{"serial": 1}, {"ipv4": {"mode": "static"}}]})", "card 1"},
      {R"({"cards": [{"serial": 1, "ipv4": {"mode": "rarp"}}]})", "rarp"},
      {R"({"cards": [{"serial": 1, "ipv4": {"address": "10.0.0.300"}}]})", "10.0.0.300"},
      {R"({"cards": [{"mac": "00-11-22-33-44-55"}]})", "02-4B"},
      {R"({"cards": [{"serial": 1, "faults": {"decoy": "loud"}}]})", "loud"},
      {R"({"cards": [)", "not JSON"},
      {R"({"cards": [{"serial": 1, "faults": {"dropRate": 1.5}}]})",
       "card 0 (serial 1): \"faults.dropRate\" is 1.5; it must lie from 0 to 1"},
      {R"({"cards": [{"serial": 1, "ports": {"http": 70000}}]})",
       "card 0 (serial 1): \"ports.http\" is 70000; it must lie from 0 to 65535"},
      {R"({"cards": [{"serial": 1, "password": "sixteen-chars-16"}]})",
       "\"password\" has 16 bytes"},
      {R"({"cards": [{"serial": 1, "dropRate": 0.5}]})",
       "card 0 (serial 1): unknown key \"dropRate\" in the card; it belongs in \"faults\""},
      {R"({"cards": [{"serial": 1, "faults": {"delay": 5}}]})",
       "unknown key \"delay\" in \"faults\""},
      {R"({"cards": [{"serial": 7}, {"serial": 5, "count": 3}]})",
       "card 1 (serial 5): serial 7 is card 0's already"},
      {R"({"cards": [{"serial": 4294967294, "count": 3}]})",
       "\"count\" 3 runs past the last serial number"},
      {R"({"cards": [{"serial": "one"}]})", "card 0: \"serial\" must be a whole number"},
      {R"({"cards": [{"serial": 1, "faults": {"busy": 1}}]})",
       "\"faults.busy\" must be true or false"},
  };
  for (const Case& c : cases) {
    const sim::FleetFile fleet = Read(c.json);
    EXPECT_TRUE(fleet.cards.empty()) << c.json;
    EXPECT_NE(fleet.error.find(c.mentions), std::string::npos) << fleet.error;
    // The messages must be the reader's own, never a JSON library exception's text.
    EXPECT_EQ(fleet.error.find("[json.exception"), std::string::npos) << "no library text";
  }
}

}  // namespace
}  // namespace quillon
