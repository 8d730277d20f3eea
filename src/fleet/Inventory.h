// The fleet as other tools read it: a spreadsheet (CSV), NetBox's device import, and the text
// format of node_exporter's textfile collector. Each writer is a pure function of the cards a
// search found, so that list and watch write the same text.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "flows/DeviceSearch.h"

namespace quillon::fleet {

// One card as the exports see it: every value as text. Empty means the card has no such value
// or did not say it (a card that answered discovery but not the reads of its password state and
// block has `answered` false, and only the values of discovery).
struct InventoryCard {
  std::string serial;
  std::string mac;
  std::string adapter;
  std::string hardware;
  std::string firmware;
  bool answered = false;
  std::string level;
  std::string password;  // "set" or "unset"
  std::string ipv4;      // the address the list shows
  std::string ipv4_mode;
  std::string mask;
  std::string gateway;
  std::string address_in_use;  // under DHCP only
  std::string http;            // a service: its port, or "off"
  std::string https;
  std::string telnet;
  std::string ssh;
  std::string ipv6_mode;
  std::string ipv6_address;  // bracketed, with "/prefix"
  std::string ipv6_gateway;
  std::string ipv6_address2;
  std::string link_local;

  // Every setting of the block but the address, in one line: what a watch calls "settings".
  std::string SettingsText() const;
};

InventoryCard InventoryCardOf(const FoundDevice& device, const std::string& adapter);

// One search's cards, with what the textfile export also tells.
struct Inventory {
  std::vector<InventoryCard> cards;   // by serial number
  std::vector<std::string> adapters;  // every adapter searched, those without cards too
  double search_seconds = 0;
};

// Findings of one code and severity, as an audit counts them.
struct FindingCount {
  std::string code;
  std::string severity;
  int count = 0;
};

// RFC 4180: a field with a comma, a double quote or a line break is quoted, its quotes doubled.
std::string CsvField(std::string_view text);
// A header row, then one row per card; lines end in CRLF as the RFC says.
std::string InventoryCsv(const std::vector<InventoryCard>& cards);

struct NetboxDefaults {
  std::string site = "Default";
  std::string role = "Management card";
  std::string manufacturer = "Quillon";
  std::string device_type = "Network management card";
};
// The CSV of NetBox's device import: name (the serial number), role, manufacturer, device_type,
// status, site, serial, and the address in the description.
std::string NetboxCsv(const std::vector<InventoryCard>& cards, const NetboxDefaults& defaults);

// A label value of the Prometheus text format: backslash, double quote and line feed escaped.
std::string PrometheusLabel(std::string_view text);
// The textfile collector's format: quillon_card_info per card, quillon_cards_found per adapter,
// quillon_search_duration_seconds, and quillon_audit_findings when `findings` is given (an
// audit that found nothing gives an empty list: the metric's HELP and TYPE, no samples).
std::string InventoryPrometheus(const Inventory& inventory,
                                const std::optional<std::vector<FindingCount>>& findings = {});

}  // namespace quillon::fleet
