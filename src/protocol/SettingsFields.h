// A card's settings field by field, each field named as the state file names it (`ipv4.mode`,
// `services.telnet`, ...) with its value as the file writes it. Which field a card has at which
// configuration level is decided here and nowhere else: the sheet's change test, the read-back
// after a write and the fleet's planner all compare through CompareSettings.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "protocol/ConfigSettings.h"
#include "protocol/DeviceConfig.h"

namespace quillon {

namespace field {
inline constexpr char kIpv4Mode[] = "ipv4.mode";
inline constexpr char kIpv4Address[] = "ipv4.address";
inline constexpr char kIpv4Mask[] = "ipv4.mask";
inline constexpr char kIpv4Gateway[] = "ipv4.gateway";
inline constexpr char kIpv6Mode[] = "ipv6.mode";
inline constexpr char kIpv6Address[] = "ipv6.address";
inline constexpr char kIpv6Prefix[] = "ipv6.prefix";
inline constexpr char kIpv6Gateway[] = "ipv6.gateway";
inline constexpr char kHttp[] = "services.http";
inline constexpr char kHttps[] = "services.https";
inline constexpr char kTelnet[] = "services.telnet";
inline constexpr char kSsh[] = "services.ssh";
inline constexpr char kPassword[] = "password";
}  // namespace field

// The IPv4 modes and IPv6 methods as the file and the options spell them.
inline constexpr const char* kIpv4ModeNames[] = {"static", "dhcp", "bootp"};
inline constexpr const char* kIpv6MethodNames[] = {"automatic", "stateless", "dhcpv6", "manual"};

struct FieldChange {
  std::string field;
  std::string before;
  std::string after;

  friend bool operator==(const FieldChange&, const FieldChange&) = default;
};

// The settings as the block stores them: the IPv4 mode byte as read (an unknown one stays
// itself) and the configured address, even where the sheet shows the address in use.
NetworkSettings StoredSettings(const DeviceConfig& config);

// The fields a card with these settings has, in the file's order: IPv4 always; IPv6 at its
// level; HTTP and Telnet at theirs; HTTPS and SSH unless the card lacks the service.
std::vector<std::string_view> FieldsOf(const NetworkSettings& card);
bool HasField(const NetworkSettings& card, std::string_view name);

// A field's value as the file writes it ("dhcp", "10.1.2.3", "[fd00::3]", "64", "443", "off").
std::string FieldValue(const NetworkSettings& settings, std::string_view name);

// Sets a field from its value as the file writes it; false, leaving the settings as they were,
// for a text that is no value of the field (an IPv6 address without brackets is given them; a
// service that is switched off keeps its port). Ranges are the settings checks' business.
bool SetFieldValue(NetworkSettings& settings, std::string_view name, std::string_view value);

// Every field `before` has (HTTPS and SSH even when the card lacks them, which a write leaves
// as they are) whose value differs in `after`. A service counts as changed when it is switched
// on or off or its port differs, as the sheet counts it.
std::vector<FieldChange> CompareSettings(const NetworkSettings& before,
                                         const NetworkSettings& after);

}  // namespace quillon
