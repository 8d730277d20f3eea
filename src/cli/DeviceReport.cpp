/*
 * Renders discovered cards for people: PrintDeviceTable writes one row per search row in columns
 * padded to the widest cell, and PrintDeviceDetail writes one labelled line per property of a
 * single card. The detail view decodes the card's configuration block only when SettingsRead
 * reports that the settings were read. Otherwise it stops after the identity and version lines.
 * The helpers at the top turn IPv6 method indices, services and adapter names into the text that
 * both views show.
 */
#include "cli/DeviceReport.h"

#include <algorithm>
#include <iomanip>
#include <vector>

#include "cli/JsonContract.h"
#include "protocol/ConfigSettings.h"

namespace quillon::cli {

namespace {

// Indices 0 to 3 pick a name; any other index, negative included, prints as unknown instead of
// reading past the table.
const char* Ipv6MethodName(int index) {
  static const char* const kNames[] = {"Automatic", "Stateless DHCPV6", "DHCPV6", "Manual"};
  return index >= 0 && index < 4 ? kNames[index] : "unknown";
}

// The cases are checked in order: the settings level has no such service, the card lacks it, or it
// exists. For example, enabled on 80 gives "on, port 80" and disabled on 23 gives "off (port 23)".
std::string ServiceText(const ServicePort& service, bool present) {
  if (!present) return "not configurable at this level";
  if (!service.exists) return "not on this card";
  return (service.enabled ? "on, port " : "off (port ") + std::to_string(service.port) +
         (service.enabled ? "" : ")");
}

// The driver name is shown alone when the display text is empty or only repeats it, so the same
// name is never printed twice.
std::string AdapterText(const AdapterInfo& adapter) {
  if (adapter.display_text.empty() || adapter.display_text == adapter.driver_name) {
    return adapter.driver_name;
  }
  return adapter.driver_name + " (" + adapter.display_text + ")";
}

}  // namespace

void PrintDeviceTable(std::ostream& out, const SearchResult& result,
                      const std::vector<AdapterInfo>& adapters) {
  const std::vector<std::string> titles{"Serial Number", "MAC Address", "IPv4 Address",
                                        "Level",         "Firmware",    "Adapter"};
  std::vector<std::vector<std::string>> lines;
  for (const RowText& row : result.rows) {
    const FoundDevice& device = result.devices[row.device];
    const auto adapter = static_cast<std::size_t>(device.record.adapter_index);
    // The level is known only for cards that answered; the others show "-". An adapter index at or
    // past the end of the adapter list shows as "?".
    lines.push_back({row.key, row.mac, row.ipv4,
                     device.answered ? std::to_string(device.details.config_level) : "-",
                     device.record.FirmwareVersionText(),
                     adapter < adapters.size() ? adapters[adapter].driver_name : "?"});
  }
  // Each column is as wide as its title or its longest cell, whichever is longer.
  std::vector<std::size_t> widths(titles.size());
  for (std::size_t c = 0; c < titles.size(); ++c) {
    widths[c] = titles[c].size();
    for (const auto& line : lines) widths[c] = std::max(widths[c], line[c].size());
  }
  auto print = [&](const std::vector<std::string>& cells) {
    for (std::size_t c = 0; c < cells.size(); ++c) {
      out << (c ? "  " : "");
      // Columns are separated by two spaces, and the last column is written unpadded so that lines
      // carry no trailing spaces.
      if (c + 1 < cells.size()) {
        out << std::left << std::setw(static_cast<int>(widths[c])) << cells[c];
      } else {
        out << cells[c];
      }
    }
    out << '\n';
  };
  print(titles);
  for (const auto& line : lines) print(line);
}

// A refused read still counts as read; only no reply, or no answer to discovery, means the
// settings are unknown.
bool SettingsRead(const FoundDevice& device) {
  return device.answered && device.read_status != status::kNoReply;
}

void PrintDeviceDetail(std::ostream& out, const FoundDevice& device, const AdapterInfo& adapter) {
  const DeviceRecord& record = device.record;
  auto line = [&](const std::string& label, const std::string& value) {
    out << std::left << std::setw(18) << label << value << '\n';
  };
  line("Serial Number", device.Key());
  line("MAC Address", record.mac.ToString());
  line("Adapter", AdapterText(adapter));
  line("Hardware Version", record.HardwareVersionText());
  line("Firmware Version", record.FirmwareVersionText());
  if (!SettingsRead(device)) {
    line("Configuration", "the card did not answer");
    return;
  }
  const DeviceConfig config = DeviceConfig::Decode(device.config);
  const NetworkSettings s = SettingsFromConfig(config);
  line("Configuration", "level " + std::to_string(config.config_version));
  // A read the card refused is shown as a password being set.
  line("Password", device.read_status == status::kRefused ? "set" : "none");
  line("IPv4 Method", Ipv4ModeName(s.ipv4_mode));
  line("IPv4 Address", Ipv4Text(s.address));
  line("Subnet Mask", Ipv4Text(s.mask));
  line("Gateway", Ipv4Text(s.gateway));
  // The address in use is shown only under DHCP, next to the configured address above it.
  if (config.ipv4_mode == ipv4_mode::kDhcp)
    line("Address in Use", Ipv4Text(config.current_address));
  // HTTP and Telnet depend on the has_http_telnet flag of the level, while HTTPS and SSH are
  // always treated as configurable, so their own exists flag alone decides.
  line("HTTP", ServiceText(s.http, s.has_http_telnet));
  line("HTTPS", ServiceText(s.https, true));
  line("Telnet", ServiceText(s.telnet, s.has_http_telnet));
  line("SSH", ServiceText(s.ssh, true));
  // The five IPv6 lines appear only when the settings carry IPv6.
  if (s.has_ipv6) {
    line("IPv6 Method", Ipv6MethodName(s.ipv6_method_index));
    line("IPv6 Address", s.ipv6_address + "/" + std::to_string(s.ipv6_prefix_length));
    line("IPv6 Gateway", s.ipv6_gateway);
    line("IPv6 Address 2", config.Ipv6Address2Text());
    line("Link-local", config.LinkLocalText());
  }
}

}  // namespace quillon::cli
