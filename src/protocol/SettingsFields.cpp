/*
 * Describes every named settings field in one table of rules, each with a presence condition and a
 * formatter. Listing, testing, reading and comparing fields all walk or search that table, so its
 * order is the order in which fields come out. Writing a field goes through its own chain of names
 * in SetFieldValue instead of the table, so a new field needs an entry in both places. Small
 * parsers accept mode names, plain decimal numbers, IPv4 text and "off" for services.
 */
#include "protocol/SettingsFields.h"

#include <algorithm>
#include <iterator>
#include <optional>

namespace quillon {

namespace {

// Says which flag decides whether a card has a field. kOptionalService reads the exists flag of
// the rule's own service, so such a rule must set service.
enum class Presence { kAlways, kIpv6, kHttpTelnet, kOptionalService };

// value is a plain function pointer; the table's capture-free lambdas convert to it.
struct FieldRule {
  const char* name;
  Presence presence;
  std::string (*value)(const NetworkSettings&);
  // The service compared by (enabled, port); nullptr for a plain value.
  const ServicePort NetworkSettings::*service = nullptr;
};

// An index outside the names, such as a stored IPv4 mode byte of 7 or a negative one, is written
// as its number ("7"), so an unknown value stays visible.
std::string NameOrNumber(int index, const auto& names) {
  if (index >= 0 && static_cast<std::size_t>(index) < std::size(names)) {
    return names[static_cast<std::size_t>(index)];
  }
  return std::to_string(index);
}

// A disabled service prints "off" whatever its port, so text alone cannot show a port change; that
// is why comparison uses the service member.
std::string ServiceValue(const ServicePort& service) {
  return service.enabled ? std::to_string(service.port) : "off";
}

// A template parameter gives each service its own function, which fits the table's plain function
// pointer.
template <const ServicePort NetworkSettings::*kService>
std::string ServiceField(const NetworkSettings& s) {
  return ServiceValue(s.*kService);
}

const FieldRule kRules[] = {
    {field::kIpv4Mode, Presence::kAlways,
     [](const NetworkSettings& s) { return NameOrNumber(s.ipv4_mode, kIpv4ModeNames); }},
    {field::kIpv4Address, Presence::kAlways,
     [](const NetworkSettings& s) { return Ipv4Text(s.address); }},
    {field::kIpv4Mask, Presence::kAlways,
     [](const NetworkSettings& s) { return Ipv4Text(s.mask); }},
    {field::kIpv4Gateway, Presence::kAlways,
     [](const NetworkSettings& s) { return Ipv4Text(s.gateway); }},
    {field::kIpv6Mode, Presence::kIpv6,
     [](const NetworkSettings& s) { return NameOrNumber(s.ipv6_method_index, kIpv6MethodNames); }},
    {field::kIpv6Address, Presence::kIpv6, [](const NetworkSettings& s) { return s.ipv6_address; }},
    {field::kIpv6Prefix, Presence::kIpv6,
     [](const NetworkSettings& s) { return std::to_string(s.ipv6_prefix_length); }},
    {field::kIpv6Gateway, Presence::kIpv6, [](const NetworkSettings& s) { return s.ipv6_gateway; }},
    {field::kHttp, Presence::kHttpTelnet, ServiceField<&NetworkSettings::http>,
     &NetworkSettings::http},
    {field::kHttps, Presence::kOptionalService, ServiceField<&NetworkSettings::https>,
     &NetworkSettings::https},
    {field::kTelnet, Presence::kHttpTelnet, ServiceField<&NetworkSettings::telnet>,
     &NetworkSettings::telnet},
    {field::kSsh, Presence::kOptionalService, ServiceField<&NetworkSettings::ssh>,
     &NetworkSettings::ssh},
};

bool Present(const FieldRule& rule, const NetworkSettings& card) {
  switch (rule.presence) {
    case Presence::kAlways:
      return true;
    case Presence::kIpv6:
      return card.has_ipv6;
    case Presence::kHttpTelnet:
      return card.has_http_telnet;
    case Presence::kOptionalService:
      return (card.*rule.service).exists;
  }
  // Reached only for a value outside the enumerators; such a field counts as absent.
  return false;
}

// This is an exact, case-sensitive linear search, and nullptr here makes HasField false and
// FieldValue empty.
const FieldRule* RuleOf(std::string_view name) {
  const auto* rule = std::find_if(std::begin(kRules), std::end(kRules),
                                  [&](const FieldRule& r) { return name == r.name; });
  return rule == std::end(kRules) ? nullptr : rule;
}

}  // namespace

NetworkSettings StoredSettings(const DeviceConfig& config) {
  NetworkSettings s = SettingsFromConfig(config);
  // Replaces whatever SettingsFromConfig put into these two members with the config's own mode
  // byte and configured address.
  s.ipv4_mode = config.ipv4_mode;
  s.address = config.ip_address;
  return s;
}

std::vector<std::string_view> FieldsOf(const NetworkSettings& card) {
  std::vector<std::string_view> names;
  for (const FieldRule& rule : kRules) {
    if (Present(rule, card)) names.emplace_back(rule.name);
  }
  return names;
}

bool HasField(const NetworkSettings& card, std::string_view name) {
  const FieldRule* rule = RuleOf(name);
  return rule != nullptr && Present(*rule, card);
}

std::string FieldValue(const NetworkSettings& settings, std::string_view name) {
  const FieldRule* rule = RuleOf(name);
  return rule == nullptr ? std::string() : rule->value(settings);
}

namespace {

// The match is exact and case-sensitive; the position in the array is the stored value, so "dhcp"
// gives 1.
std::optional<int> IndexOf(std::string_view value, const auto& names) {
  for (std::size_t i = 0; i < std::size(names); ++i) {
    if (value == names[i]) return static_cast<int>(i);
  }
  return std::nullopt;
}

std::optional<std::uint32_t> WholeNumber(std::string_view text) {
  // At most 9 digits keeps number * 10 + digit within 32 bits (999999999 fits). Signs, spaces and
  // empty text are refused.
  if (text.empty() || text.size() > 9) return std::nullopt;
  std::uint32_t number = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    number = number * 10 + static_cast<std::uint32_t>(c - '0');
  }
  return number;
}

bool SetService(ServicePort& service, std::string_view value) {
  // "off" leaves the port and the exists flag as they were.
  if (value == "off") {
    service.enabled = false;
    return true;
  }
  const std::optional<std::uint32_t> port = WholeNumber(value);
  if (!port) return false;
  // exists is kept and the service is switched on; the port's range is not checked here, so
  // "70000" is accepted.
  service = {service.exists, true, *port};
  return true;
}

std::string Bracketed(std::string_view text) {
  // Only the first character is checked: "fd00::3" becomes "[fd00::3]", while empty or already
  // bracketed text is kept as given.
  if (text.empty() || text.front() == '[') return std::string(text);
  return "[" + std::string(text) + "]";
}

}  // namespace

bool SetFieldValue(NetworkSettings& settings, std::string_view name, std::string_view value) {
  NetworkSettings& s = settings;
  // Writes only when parsing succeeds, so a bad address leaves the settings unchanged.
  auto address = [&](std::uint32_t& into) {
    const std::optional<std::uint32_t> parsed = ParseIpv4Text(value);
    if (parsed) into = *parsed;
    return parsed.has_value();
  };
  if (name == field::kIpv4Mode) {
    const std::optional<int> mode = IndexOf(value, kIpv4ModeNames);
    // The index is at most 2 here, so the narrowing cast cannot lose bits.
    if (mode) s.ipv4_mode = static_cast<std::uint8_t>(*mode);
    return mode.has_value();
  }
  if (name == field::kIpv4Address) return address(s.address);
  if (name == field::kIpv4Mask) return address(s.mask);
  if (name == field::kIpv4Gateway) return address(s.gateway);
  if (name == field::kIpv6Mode) {
    const std::optional<int> method = IndexOf(value, kIpv6MethodNames);
    if (method) s.ipv6_method_index = *method;
    return method.has_value();
  }
  if (name == field::kIpv6Address) {
    s.ipv6_address = Bracketed(value);
    return true;
  }
  if (name == field::kIpv6Gateway) {
    s.ipv6_gateway = Bracketed(value);
    return true;
  }
  if (name == field::kIpv6Prefix) {
    const std::optional<std::uint32_t> prefix = WholeNumber(value);
    // Anything up to 65535 is accepted so it fits the 16-bit member; narrower limits are left to
    // the settings checks.
    if (!prefix || *prefix > 0xFFFF) return false;
    s.ipv6_prefix_length = static_cast<std::uint16_t>(*prefix);
    return true;
  }
  if (name == field::kHttp) return SetService(s.http, value);
  if (name == field::kHttps) return SetService(s.https, value);
  if (name == field::kTelnet) return SetService(s.telnet, value);
  if (name == field::kSsh) return SetService(s.ssh, value);
  // Names not handled above, field::kPassword among them, return false.
  return false;
}

std::vector<FieldChange> CompareSettings(const NetworkSettings& before,
                                         const NetworkSettings& after) {
  std::vector<FieldChange> changes;
  for (const FieldRule& rule : kRules) {
    // A write carries HTTPS and SSH at every level, so a card without the service still has
    // them compared (and they stay as read).
    const bool compared = rule.presence == Presence::kOptionalService || Present(rule, before);
    // Other fields are compared only when `before` has them; the presence flags of `after` play no
    // part.
    if (!compared) continue;
    bool same = false;
    if (rule.service != nullptr) {
      const ServicePort& a = before.*rule.service;
      const ServicePort& b = after.*rule.service;
      // Services compare by enabled and port together, so a disabled service whose port differs is
      // listed with "off" on both sides.
      same = a.enabled == b.enabled && a.port == b.port;
    } else {
      same = rule.value(before) == rule.value(after);
    }
    if (!same) changes.push_back({rule.name, rule.value(before), rule.value(after)});
  }
  return changes;
}

}  // namespace quillon
