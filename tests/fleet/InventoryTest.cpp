/*
 * Checks the inventory exports: CSV field quoting, the inventory and NetBox CSV files, and the
 * Prometheus text output. Each export is read back through the strict parsers in the test support
 * code. The last test checks that the Prometheus parser itself refuses malformed text, since the
 * other tests rely on it.
 */
#include <gtest/gtest.h>

#include "fleet/Inventory.h"
#include "support/ExportParsers.h"

namespace quillon::fleet {
namespace {

// An answered card with fixed details, where only the serial and adapter vary.
InventoryCard Card(const std::string& serial, const std::string& adapter = "eth0") {
  InventoryCard card;
  card.serial = serial;
  card.mac = "02-4B-51-00-00-07";
  card.adapter = adapter;
  card.hardware = "QN-9100 rev B";
  card.firmware = "v3.2.0K build 41";
  card.answered = true;
  card.ipv4 = "192.168.1.22";
  return card;
}

struct CsvCase {
  const char* name;
  std::string text;
  std::string written;
};

class CsvFieldTest : public ::testing::TestWithParam<CsvCase> {};

// A field is quoted only when it holds a comma, a quote, a line feed or a carriage return. Inner
// quotes are doubled, and an empty field stays empty.
TEST_P(CsvFieldTest, QuotesOnlyWhatNeedsIt) {
  EXPECT_EQ(CsvField(GetParam().text), GetParam().written);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, CsvFieldTest,
    ::testing::Values(CsvCase{"plain", "QN-9100 rev B", "QN-9100 rev B"}, CsvCase{"empty", "", ""},
                      CsvCase{"comma", "Lab, 2nd floor", "\"Lab, 2nd floor\""},
                      CsvCase{"quote", "the \"big\" one", "\"the \"\"big\"\" one\""},
                      CsvCase{"line_feed", "two\nlines", "\"two\nlines\""},
                      CsvCase{"carriage_return", "a\rb", "\"a\rb\""}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// What a spreadsheet reads back is what the card said, whatever characters it holds.
TEST(InventoryCsvTest, ReadsBackThroughAStrictParser) {
  // The adapter holds a comma, quotes and a line feed, all three of which need quoting.
  InventoryCard awkward = Card("1358954503", "lab,\"east\"\nrack");
  awkward.hardware = "QN-9100 \"rev\", B";
  // A card that did not answer and whose address was never read.
  const InventoryCard unread = [] {
    InventoryCard card = Card("1358954999");
    card.answered = false;
    card.ipv4.clear();
    return card;
  }();
  const auto records = testing::ParseCsv(InventoryCsv({awkward, unread}));
  // One header row plus one row per card.
  ASSERT_EQ(records.size(), 3u);
  const std::vector<std::string>& header = records[0];
  // The header has 21 columns. Serial is column 0, adapter 2, hardware 3, IPv4 8 and link-local
  // 20.
  ASSERT_EQ(header.size(), 21u);
  EXPECT_EQ(header[0], "Serial Number");
  EXPECT_EQ(header[2], "Adapter");
  EXPECT_EQ(header[20], "Link-local");
  EXPECT_EQ(records[1][2], "lab,\"east\"\nrack");
  EXPECT_EQ(records[1][3], "QN-9100 \"rev\", B");
  EXPECT_EQ(records[1][8], "192.168.1.22");
  EXPECT_EQ(records[2][0], "1358954999");
  EXPECT_EQ(records[2][8], "") << "an address nobody read is an empty cell";
}

TEST(NetboxCsvTest, WritesTheColumnsTheDeviceImportTakes) {
  NetboxDefaults defaults;
  defaults.site = "Lab, 2nd floor";
  defaults.role = "UPS card";
  const auto records = testing::ParseCsv(NetboxCsv({Card("1358954503")}, defaults));
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0], (std::vector<std::string>{"name", "role", "manufacturer", "device_type",
                                                  "status", "site", "serial", "description"}));
  // The card serial serves as both name and serial, and the IPv4 address becomes the description.
  EXPECT_EQ(records[1], (std::vector<std::string>{"1358954503", "UPS card", "Quillon",
                                                  "Network management card", "active",
                                                  "Lab, 2nd floor", "1358954503", "192.168.1.22"}));
}

TEST(PrometheusTest, EscapesLabelsAsTheFormatRequires) {
  // Backslash, quote and line feed are escaped with a backslash.
  EXPECT_EQ(PrometheusLabel(R"(a\b"c)"
                            "\n"),
            R"(a\\b\"c\n)");
  InventoryCard awkward = Card("1358954503", "eth\\0");
  awkward.hardware = "QN \"9100\"\nrev B";
  // The card list, every adapter searched, and the search duration in seconds.
  const Inventory inventory{{awkward, Card("1358954538", "eth1")}, {"eth\\0", "eth1", "eth2"}, 2.5};
  const auto families = testing::ParsePrometheus(InventoryPrometheus(inventory));

  const testing::PromFamily& info = families.at("quillon_card_info");
  EXPECT_EQ(info.type, "gauge");
  ASSERT_EQ(info.samples.size(), 2u);
  EXPECT_EQ(info.samples[0].labels.at("adapter"), "eth\\0");
  EXPECT_EQ(info.samples[0].labels.at("hardware"), "QN \"9100\"\nrev B");
  EXPECT_EQ(info.samples[0].labels.at("ipv4"), "192.168.1.22");
  // Each card_info sample carries its details as labels, with the value 1.
  EXPECT_EQ(info.samples[0].value, 1);

  std::map<std::string, double> found;
  for (const auto& sample : families.at("quillon_cards_found").samples)
    found[sample.labels.at("adapter")] = sample.value;
  // An adapter that found no card still gets a sample, with the value 0.
  EXPECT_EQ(found, (std::map<std::string, double>{{"eth\\0", 1}, {"eth1", 1}, {"eth2", 0}}));
  EXPECT_EQ(families.at("quillon_search_duration_seconds").samples.at(0).value, 2.5);
  EXPECT_FALSE(families.contains("quillon_audit_findings")) << "no audit, no family";
}

TEST(PrometheusTest, WritesAuditFindingsWhenGiven) {
  const Inventory inventory{{}, {"eth0"}, 0.25};
  const auto families = testing::ParsePrometheus(InventoryPrometheus(
      inventory,
      std::vector<FindingCount>{{"no-password", "warning", 3}, {"telnet-on", "info", 1}}));
  // One sample per FindingCount, labelled by code and severity, with the count as its value.
  const auto& findings = families.at("quillon_audit_findings").samples;
  ASSERT_EQ(findings.size(), 2u);
  EXPECT_EQ(findings[0].labels.at("code"), "no-password");
  EXPECT_EQ(findings[0].labels.at("severity"), "warning");
  EXPECT_EQ(findings[0].value, 3);

  // An audit that found nothing still declares the family, so that a query sees no findings.
  const auto clean =
      testing::ParsePrometheus(InventoryPrometheus(inventory, std::vector<FindingCount>{}));
  EXPECT_EQ(clean.at("quillon_audit_findings").type, "gauge");
  EXPECT_TRUE(clean.at("quillon_audit_findings").samples.empty());
}

// The parser the tests above rest on refuses what the collector refuses.
TEST(PrometheusParserTest, RefusesWhatTheFormatForbids) {
  const std::string type = "# TYPE m gauge\n";
  // Each text below must make the parser throw std::runtime_error.
  for (const std::string& bad : {
           type + "m{a=\"x\"y\"} 1\n",           // a bare quote
           type + "m{a=\"x\\t\"} 1\n",           // an escape the format does not have
           type + "m{a=\"x\"} one\n",            // not a number
           std::string("m 1\n"),                 // no TYPE
           type + "m 1\nm 2\n",                  // the same sample twice
           type + "m 1",                         // no final line feed
           type + "# TYPE n gauge\nn 1\nm 2\n",  // a family split
       }) {
    EXPECT_THROW(testing::ParsePrometheus(bad), std::runtime_error) << bad;
  }
}

}  // namespace
}  // namespace quillon::fleet
