/*
 * Turns each found card into text fields and writes them as a CSV inventory, a NetBox import CSV
 * or Prometheus text. InventoryCardOf does all decoding, reading the card's record and
 * configuration block into display strings; the writers only format those strings. An empty field
 * means the card gave no such value, and cards that did not answer carry only their identity
 * fields.
 */
#include "fleet/Inventory.h"

#include <cstdio>
#include <map>

#include "protocol/ConfigSettings.h"

namespace quillon::fleet {

namespace {

// The names the command line's options and the JSON give these values.
std::string Ipv4ModeText(std::uint8_t mode) {
  // Any mode other than DHCP or BOOTP is shown as static.
  if (mode == ipv4_mode::kDhcp) return "dhcp";
  if (mode == ipv4_mode::kBootp) return "bootp";
  return "static";
}

std::string Ipv6ModeText(int index) {
  static const char* const kNames[] = {"automatic", "stateless", "dhcpv6", "manual"};
  // An index outside 0 to 3 gives empty text.
  return index >= 0 && index < 4 ? kNames[index] : "";
}

std::string ServiceText(const ServicePort& service, bool present) {
  // Empty when the card has no such service, "off" when it has it disabled, else the port number,
  // such as "80".
  if (!present || !service.exists) return "";
  return service.enabled ? std::to_string(service.port) : "off";
}

std::string InBrackets(const std::string& text) {
  // Text already in brackets is left as it is, and empty text stays empty instead of becoming
  // "[]".
  if (text.empty() || text.front() == '[') return text;
  return "[" + text + "]";
}

std::string CsvRow(const std::vector<std::string>& fields) {
  std::string row;
  // Each field is escaped by CsvField and the row ends in CRLF, as RFC 4180 has it.
  for (std::size_t i = 0; i < fields.size(); ++i) row += (i ? "," : "") + CsvField(fields[i]);
  return row + "\r\n";
}

// HELP texts escape only backslash and line feed.
std::string Help(std::string_view name, std::string_view type, std::string_view help) {
  // The help texts passed here are literals holding neither character, so they are written
  // unchanged.
  return "# HELP " + std::string(name) + ' ' + std::string(help) + "\n# TYPE " + std::string(name) +
         ' ' + std::string(type) + '\n';
}

std::string Labels(const std::vector<std::pair<const char*, std::string>>& labels) {
  std::string text = "{";
  for (std::size_t i = 0; i < labels.size(); ++i) {
    // Label names are written as given; only the values are escaped.
    text += (i ? "," : "") + std::string(labels[i].first) + "=\"" +
            PrometheusLabel(labels[i].second) + '"';
  }
  return text + '}';
}

}  // namespace

std::string InventoryCard::SettingsText() const {
  if (!answered) return "";
  std::string text = ipv4_mode + " mask " + mask + " gateway " + gateway;
  const std::pair<const char*, const std::string*> services[] = {
      {"http", &http}, {"https", &https}, {"telnet", &telnet}, {"ssh", &ssh}};
  for (const auto& [name, value] : services) {
    if (!value->empty()) text += std::string(", ") + name + ' ' + *value;
  }
  if (!ipv6_mode.empty()) {
    text += ", ipv6 " + ipv6_mode + ' ' + ipv6_address + " gateway " + ipv6_gateway;
  }
  return text;
}

InventoryCard InventoryCardOf(const FoundDevice& device, const std::string& adapter) {
  const DeviceRecord& record = device.record;
  InventoryCard card;
  // Identity fields are filled for every card, answering or not.
  card.serial = device.Key();
  card.mac = record.mac.ToString();
  card.adapter = adapter;
  card.hardware = record.HardwareVersionText();
  card.firmware = record.FirmwareVersionText();
  // A card that answered the password check but not the read of its block says nothing of its
  // settings: its zeroed block would read as address 0.0.0.0.
  if (!device.answered || device.read_status == status::kNoReply) return card;
  card.answered = true;
  card.level = std::to_string(device.details.config_level);
  // A refused read of the block means the card has a password; any other read status counts as
  // unset.
  card.password = device.read_status == status::kRefused ? "set" : "unset";
  card.ipv4 = Ipv4Text(device.ipv4);
  const DeviceConfig config = DeviceConfig::Decode(device.config);
  const NetworkSettings s = SettingsFromConfig(config);
  card.ipv4_mode = Ipv4ModeText(s.ipv4_mode);
  card.mask = Ipv4Text(s.mask);
  card.gateway = Ipv4Text(s.gateway);
  // Only DHCP cards show the address in use, taken from the block's current address rather than
  // from the settings.
  if (config.ipv4_mode == ipv4_mode::kDhcp) card.address_in_use = Ipv4Text(config.current_address);
  // HTTP and Telnet depend on the model having them at all; HTTPS and SSH are decided by the
  // service's own exists flag alone.
  card.http = ServiceText(s.http, s.has_http_telnet);
  card.https = ServiceText(s.https, true);
  card.telnet = ServiceText(s.telnet, s.has_http_telnet);
  card.ssh = ServiceText(s.ssh, true);
  if (s.has_ipv6) {
    card.ipv6_mode = Ipv6ModeText(s.ipv6_method_index);
    if (!s.ipv6_address.empty()) {
      // An address with prefix length 64 comes out as "[2001:db8::5]/64"; without an address the
      // field stays empty.
      card.ipv6_address = InBrackets(s.ipv6_address) + "/" + std::to_string(s.ipv6_prefix_length);
    }
    card.ipv6_gateway = InBrackets(s.ipv6_gateway);
    card.ipv6_address2 = InBrackets(config.Ipv6Address2Text());
    card.link_local = InBrackets(config.LinkLocalText());
  }
  return card;
}

std::string CsvField(std::string_view text) {
  // Quoting is only applied when a comma, quote, CR or LF appears; quotes inside are doubled, so
  // a"b becomes "a""b".
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string quoted = "\"";
  for (const char c : text) {
    quoted += c;
    if (c == '"') quoted += '"';
  }
  return quoted + '"';
}

std::string InventoryCsv(const std::vector<InventoryCard>& cards) {
  // The labels show gives these values, in its order.
  std::string text = CsvRow({"Serial Number",
                             "MAC Address",
                             "Adapter",
                             "Hardware Version",
                             "Firmware Version",
                             "Configuration Level",
                             "Password",
                             "IPv4 Method",
                             "IPv4 Address",
                             "Subnet Mask",
                             "Gateway",
                             "Address in Use",
                             "HTTP",
                             "HTTPS",
                             "Telnet",
                             "SSH",
                             "IPv6 Method",
                             "IPv6 Address",
                             "IPv6 Gateway",
                             "IPv6 Address 2",
                             "Link-local"});
  for (const InventoryCard& c : cards) {
    text += CsvRow(
        {c.serial,       c.mac,           c.adapter,   c.hardware, c.firmware,  c.level,
         c.password,     c.ipv4_mode,     c.ipv4,      c.mask,     c.gateway,   c.address_in_use,
         c.http,         c.https,         c.telnet,    c.ssh,      c.ipv6_mode, c.ipv6_address,
         c.ipv6_gateway, c.ipv6_address2, c.link_local});
  }
  return text;
}

std::string NetboxCsv(const std::vector<InventoryCard>& cards, const NetboxDefaults& defaults) {
  // The card's serial is both the NetBox name and serial, the status is always "active" and the
  // description carries the IPv4 address.
  std::string text = CsvRow(
      {"name", "role", "manufacturer", "device_type", "status", "site", "serial", "description"});
  for (const InventoryCard& c : cards) {
    text += CsvRow({c.serial, defaults.role, defaults.manufacturer, defaults.device_type, "active",
                    defaults.site, c.serial, c.ipv4});
  }
  return text;
}

std::string PrometheusLabel(std::string_view text) {
  // Backslash, double quote and line feed are the characters the Prometheus text format needs
  // escaped in a label value.
  std::string escaped;
  for (const char c : text) {
    if (c == '\\') {
      escaped += "\\\\";
    } else if (c == '"') {
      escaped += "\\\"";
    } else if (c == '\n') {
      escaped += "\\n";
    } else {
      escaped += c;
    }
  }
  return escaped;
}

std::string InventoryPrometheus(const Inventory& inventory,
                                const std::optional<std::vector<FindingCount>>& findings) {
  std::string text = Help("quillon_card_info", "gauge",
                          "A card that answered the search; always 1, the card in the labels.");
  // One sample per card, always 1, so the labels carry the information.
  for (const InventoryCard& c : inventory.cards) {
    text += "quillon_card_info" +
            Labels({{"serial", c.serial},
                    {"mac", c.mac},
                    {"adapter", c.adapter},
                    {"hardware", c.hardware},
                    {"firmware", c.firmware},
                    {"ipv4", c.ipv4}}) +
            " 1\n";
  }
  std::map<std::string, int> per_adapter;
  // Seeding every known adapter with 0 makes an adapter that found no card still report 0; the map
  // writes adapters sorted by name, and a card on an unlisted adapter is counted all the same.
  for (const std::string& adapter : inventory.adapters) per_adapter[adapter] = 0;
  for (const InventoryCard& c : inventory.cards) ++per_adapter[c.adapter];
  text += Help("quillon_cards_found", "gauge", "Cards that answered the search, per adapter.");
  for (const auto& [adapter, count] : per_adapter) {
    text +=
        "quillon_cards_found" + Labels({{"adapter", adapter}}) + ' ' + std::to_string(count) + '\n';
  }
  char seconds[32];
  // Written with three decimals, so 1.23456 seconds shows as 1.235.
  std::snprintf(seconds, sizeof seconds, "%.3f", inventory.search_seconds);
  text += Help("quillon_search_duration_seconds", "gauge", "How long the search took.");
  text += "quillon_search_duration_seconds " + std::string(seconds) + '\n';
  // The findings metric is written only when counts are given; an empty list still writes its HELP
  // and TYPE lines with no samples.
  if (findings) {
    text += Help("quillon_audit_findings", "gauge", "Audit findings, per code and severity.");
    for (const FindingCount& finding : *findings) {
      text += "quillon_audit_findings" +
              Labels({{"code", finding.code}, {"severity", finding.severity}}) + ' ' +
              std::to_string(finding.count) + '\n';
    }
  }
  return text;
}

}  // namespace quillon::fleet
