/*
 * Converts between the card's configuration block (DeviceConfig) and the NetworkSettings a person
 * edits, with ConfigLevel deciding which fields exist at all. SettingsFromConfig reads a block
 * into settings. FillConfigFromSettings writes them back into the same block they came from, so
 * whatever the level does not allow keeps the bytes as read. The port helpers translate the wire
 * values 0 and 0xFFFF into the exists and enabled flags and back. FillConfigFromSettings runs
 * every check before its first write, so a throw leaves the block untouched.
 */
#include "protocol/ConfigSettings.h"

#include <algorithm>
#include <stdexcept>

namespace quillon {

namespace {

// HTTP and Telnet: 0 and 0xFFFF both mean off.
ServicePort PlainServiceFrom(std::uint16_t value, std::uint16_t default_port) {
  // Both off values come back as disabled with the default port shown, so 0xFFFF for HTTP gives
  // {exists, off, 80}.
  if (value == 0 || value == kPortDisabled) return {true, false, default_port};
  return {true, true, value};
}

// HTTPS and SSH: 0 means the card has no such service.
ServicePort OptionalServiceFrom(std::uint16_t value, std::uint16_t default_port) {
  // A 0 stays 0 on write (see OptionalServiceValue), so such a service cannot be created from the
  // settings.
  if (value == 0) return {false, false, default_port};
  if (value == kPortDisabled) return {true, false, default_port};
  return {true, true, value};
}

// The cast relies on RequirePort having passed. Off always writes 0xFFFF, never 0, so it reads
// back as off for every service.
std::uint16_t PlainServiceValue(const ServicePort& service) {
  return service.enabled ? static_cast<std::uint16_t>(service.port) : kPortDisabled;
}

void RequirePort(const ServicePort& service) {
  // Only enabled ports are checked, because a disabled one's port number is never written.
  if (service.enabled && service.port > 0xFFFF) {
    throw std::invalid_argument("port " + std::to_string(service.port) + " does not fit a port");
  }
}

// A card without the service (0 in the block as read) keeps 0, whatever the settings say.
std::uint16_t OptionalServiceValue(std::uint16_t value_read, const ServicePort& service) {
  // The value read decides, not the settings: an HTTPS port read as 0 stays 0 even if the settings
  // enable HTTPS.
  if (value_read == 0 || !service.exists) return 0;
  return PlainServiceValue(service);
}

// The text and its terminator; the bytes after the terminator stay as read. A text that did not
// change goes back exactly as read, even one that filled its field without a terminator.
void StoreIpv6Text(DeviceConfig::IPv6Text& field, const std::string& text) {
  // The early return keeps an unchanged field byte for byte. For a changed text, RequireIpv6Text
  // has bounded it to 44 characters, so the terminator lands at index 44 at most of the 45-byte
  // field.
  if (text == FieldText(field)) return;
  std::copy(text.begin(), text.end(), field.begin());
  field[text.size()] = 0;
}

void RequireIpv6Text(const DeviceConfig::IPv6Text& field, const std::string& text) {
  // An unchanged text may be longer: a 45-byte field with no terminator reads back as 45
  // characters and still passes.
  if (text.size() > kMaxIpv6TextLength && text != FieldText(field)) {
    throw std::invalid_argument("an IPv6 text has at most 44 characters");
  }
}

}  // namespace

std::uint32_t ReachableAddress(const DeviceConfig& config) {
  // For example, config_version 800 under DHCP gives current_address, while level 33 under DHCP
  // gives ip_address.
  const bool in_use = ConfigLevel(config.config_version)
                          .ListShowsAddressInUse(config.ipv4_mode == ipv4_mode::kDhcp);
  return in_use ? config.current_address : config.ip_address;
}

int EffectiveLevel(std::uint16_t config_version) {
  return ConfigLevel(config_version).Effective();
}

bool HasFullIpv4Form(int level) {
  return ConfigLevel::FromSettings(level).FullIpv4Form();
}

NetworkSettings SettingsFromConfig(const DeviceConfig& config) {
  NetworkSettings s;
  const ConfigLevel level(config.config_version);
  s.level = level.Effective();

  // Modes above BOOTP, such as 5, are shown as static.
  s.ipv4_mode = config.ipv4_mode <= ipv4_mode::kBootp ? config.ipv4_mode : ipv4_mode::kStatic;
  // Below level 31, DHCP shows the address in use: level 20 under DHCP gives current_address,
  // level 31 gives ip_address.
  const bool dhcp_short_form = config.ipv4_mode == ipv4_mode::kDhcp && !level.FullIpv4Form();
  s.address = dhcp_short_form ? config.current_address : config.ip_address;
  s.mask = config.subnet_mask;
  s.gateway = config.gateway;

  s.has_http_telnet = level.HasHttpTelnet();
  if (s.has_http_telnet) {
    s.http = PlainServiceFrom(config.http_port, default_port::kHttp);
    s.telnet = PlainServiceFrom(config.telnet_port, default_port::kTelnet);
  } else {
    s.http = {true, false, default_port::kHttp};
    s.telnet = {true, false, default_port::kTelnet};
  }
  s.https = OptionalServiceFrom(config.https_port, default_port::kHttps);
  s.ssh = OptionalServiceFrom(config.ssh_port, default_port::kSsh);

  s.has_ipv6 = level.HasIpv6();
  if (s.has_ipv6) {
    // The wire modes 1 to 4 become the indexes 0 to 3 of the method list.
    s.ipv6_method_index = config.ipv6_mode - 1;
    s.ipv6_address = config.Ipv6AddressText();
    s.ipv6_gateway = config.Ipv6GatewayText();
    s.ipv6_prefix_length = config.ipv6_prefix_length;
  }
  return s;
}

void FillConfigFromSettings(DeviceConfig& config, const NetworkSettings& settings) {
  // The level comes from the block, not from settings.level, so changing that field has no effect
  // on what gets written.
  const ConfigLevel level(config.config_version);
  // Checked before anything changes.
  if (level.HasIpv6()) {
    RequireIpv6Text(config.ipv6_gateway, settings.ipv6_gateway);
    RequireIpv6Text(config.ipv6_address, settings.ipv6_address);
  }
  for (const ServicePort* service :
       {&settings.http, &settings.telnet, &settings.https, &settings.ssh}) {
    RequirePort(*service);
  }
  // Address, mask, gateway and mode are written at every level; current_address is never written.
  config.ip_address = settings.address;
  config.subnet_mask = settings.mask;
  config.gateway = settings.gateway;
  config.ipv4_mode = settings.ipv4_mode;

  if (level.HasHttpTelnet()) {
    config.http_port = PlainServiceValue(settings.http);
    config.telnet_port = PlainServiceValue(settings.telnet);
  }
  config.https_port = OptionalServiceValue(config.https_port, settings.https);
  config.ssh_port = OptionalServiceValue(config.ssh_port, settings.ssh);

  // Below level 33, bytes 72 onward keep what was read.
  if (level.HasIpv6()) {
    config.ipv6_mode = static_cast<std::uint8_t>(settings.ipv6_method_index + 1);
    StoreIpv6Text(config.ipv6_gateway, settings.ipv6_gateway);
    StoreIpv6Text(config.ipv6_address, settings.ipv6_address);
    config.ipv6_prefix_length = settings.ipv6_prefix_length;
  }
}

}  // namespace quillon
