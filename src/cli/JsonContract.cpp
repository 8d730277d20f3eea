/*
 * Builds the JSON pieces that every --json output shares: the envelope, card identities, settings
 * objects, status names and change lists. CardDetailJson layers CardSettingsJson and the reported
 * addresses on top of CardRecordJson. SettingsChanges compares two settings objects made by
 * CardSettingsJson, one group at a time. Values that are unknown become null, while a service the
 * card lacks is left out.
 */
#include "cli/JsonContract.h"

#include "cli/DeviceReport.h"

namespace quillon::cli {

namespace {

// Walks the settings objects ("ipv4", "services", "ipv6") field by field.
void AddChanges(Json& changes, const std::string& group, const Json& before, const Json& after) {
  // A missing group compares as null, so a group present on one side only shows each of its fields
  // changing from or to null.
  const Json none;
  const Json& old_group = before.contains(group) ? before[group] : none;
  const Json& new_group = after.contains(group) ? after[group] : none;
  auto value = [](const Json& object, const std::string& key) {
    return object.is_object() && object.contains(key) ? object[key] : Json();
  };
  auto compare = [&](const std::string& key) {
    const Json old_value = value(old_group, key);
    const Json new_value = value(new_group, key);
    if (old_value != new_value)
      changes.push_back(ChangeJson(group + "." + key, old_value, new_value));
  };
  if (old_group.is_object()) {
    // Keys of the old group are compared first, then the keys only the new group has, so each key
    // is reported once. For example, old {http:80} and new {http:80, ssh:22} give a single change,
    // services.ssh from null to 22.
    for (const auto& [key, unused] : old_group.items()) compare(key);
  }
  if (new_group.is_object()) {
    for (const auto& [key, unused] : new_group.items()) {
      if (!old_group.is_object() || !old_group.contains(key)) compare(key);
    }
  }
}

}  // namespace

Json JsonEnvelope(std::string_view command) {
  return {{"schema", kJsonSchemaVersion}, {"command", command}};
}

Json CardIdentity(const DeviceRecord& record, const AdapterInfo& adapter) {
  return {{"serial", DeviceKey(record.mac)},
          {"mac", record.mac.ToString()},
          {"adapter", adapter.driver_name}};
}

Json CardIdentity(const CardName& name) {
  // A serial name gives only the serial; a MAC name gives the MAC and the serial derived from it;
  // any other name leaves all three null.
  if (const auto serial = ParseSerialNumber(name.Text())) {
    return {{"serial", std::to_string(*serial)}, {"mac", nullptr}, {"adapter", nullptr}};
  }
  const auto mac = MacAddress::Parse(name.Text());
  if (!mac) return {{"serial", nullptr}, {"mac", nullptr}, {"adapter", nullptr}};
  return {{"serial", DeviceKey(*mac)}, {"mac", mac->ToString()}, {"adapter", nullptr}};
}

const char* Ipv4ModeName(std::uint8_t mode) {
  switch (mode) {
    case ipv4_mode::kDhcp:
      return "dhcp";
    case ipv4_mode::kBootp:
      return "bootp";
    default:
      return "static";  // as the settings read any other value
  }
}

// Matching is exact and case-sensitive over the four names; the position found is the index.
std::optional<int> Ipv6MethodIndex(std::string_view name) {
  for (std::size_t i = 0; i < kIpv6ModeNames.size(); ++i) {
    if (name == kIpv6ModeNames[i]) return static_cast<int>(i);
  }
  return std::nullopt;
}

Json ServiceValue(const ServicePort& service) {
  // A disabled service shows "off" whatever its port.
  if (!service.enabled) return "off";
  return service.port;
}

std::string Bracketed(std::string_view text) {
  // Empty or already bracketed text is returned unchanged, so applying it twice never doubles the
  // brackets.
  if (text.empty() || text.front() == '[') return std::string(text);
  return "[" + std::string(text) + "]";
}

Json CardRecordJson(const FoundDevice& device, const AdapterInfo& adapter) {
  const DeviceRecord& record = device.record;
  Json json = CardIdentity(record, adapter);
  json["hardware"] = record.HardwareVersionText();
  json["firmware"] = record.FirmwareVersionText();
  // A card that did not answer still gets the level, address and password keys, each set to null.
  if (!device.answered) {
    json["level"] = nullptr;
    json["address"] = nullptr;
    json["password"] = nullptr;
    return json;
  }
  json["level"] = device.details.config_level;
  json["address"] = Ipv4Text(device.ipv4);
  json["password"] = device.read_status == status::kRefused ? "set" : "unset";
  return json;
}

Json CardSettingsJson(const DeviceConfig& config) {
  return CardSettingsJson(SettingsFromConfig(config));
}

Json CardSettingsJson(const NetworkSettings& s) {
  Json json;
  json["ipv4"] = {{"mode", Ipv4ModeName(s.ipv4_mode)},
                  {"address", Ipv4Text(s.address)},
                  {"mask", Ipv4Text(s.mask)},
                  {"gateway", Ipv4Text(s.gateway)}};
  Json services = Json::object();
  // http and telnet both hang on has_http_telnet, while https and ssh appear only when the card
  // has them.
  if (s.has_http_telnet) services["http"] = ServiceValue(s.http);
  if (s.https.exists) services["https"] = ServiceValue(s.https);
  if (s.has_http_telnet) services["telnet"] = ServiceValue(s.telnet);
  if (s.ssh.exists) services["ssh"] = ServiceValue(s.ssh);
  json["services"] = services;
  if (s.has_ipv6) {
    // A method number this program has no name for is not known, not a reason to stop.
    const auto method = static_cast<std::size_t>(s.ipv6_method_index);
    json["ipv6"] = {
        {"mode", method < kIpv6ModeNames.size() ? Json(kIpv6ModeNames[method]) : Json()},
        {"address", Bracketed(s.ipv6_address)},
        {"prefix", s.ipv6_prefix_length},
        {"gateway", Bracketed(s.ipv6_gateway)}};
  }
  return json;
}

Json CardDetailJson(const FoundDevice& device, const AdapterInfo& adapter) {
  Json json = CardRecordJson(device, adapter);
  json["adapter-description"] = adapter.display_text;
  // When the settings were not read, all four groups are set to null so the keys exist either way.
  if (!SettingsRead(device)) {
    for (const char* unknown : {"ipv4", "services", "ipv6", "reported"}) json[unknown] = nullptr;
    return json;
  }
  const DeviceConfig config = DeviceConfig::Decode(device.config);
  // update merges the ipv4, services and ipv6 groups into the record at its top level.
  json.update(CardSettingsJson(config));
  // What the card reports of its own and no write changes.
  Json reported = {{"ipv4", Ipv4Text(config.current_address)}};
  // The reported IPv6 addresses are included only when the settings produced an ipv6 group.
  if (json.contains("ipv6")) {
    reported["ipv6"] = Bracketed(config.Ipv6Address2Text());
    reported["link-local"] = Bracketed(config.LinkLocalText());
  }
  json["reported"] = reported;
  return json;
}

const char* CardStatusName(CardStatus status) {
  switch (status) {
    case CardStatus::kUnchanged:
      return "unchanged";
    case CardStatus::kPending:
      return "pending";
    case CardStatus::kChanged:
      return "changed";
    case CardStatus::kFailed:
      return "failed";
    case CardStatus::kNotStarted:
      return "not-started";
    case CardStatus::kUpgraded:
      return "upgraded";
    case CardStatus::kConfirmed:
      return "confirmed";
    case CardStatus::kSkipped:
      return "skipped";
    case CardStatus::kOpened:
      return "opened";
    case CardStatus::kPrinted:
      return "printed";
  }
  // This is reached only for a value outside the enumerators.
  return "failed";
}

Json ChangeJson(std::string_view field, Json before, Json after) {
  return {{"field", field}, {"before", std::move(before)}, {"after", std::move(after)}};
}

Json SettingsChanges(const Json& before, const Json& after) {
  Json changes = Json::array();
  // This order sets the order of the changes: ipv4, then ipv6, then services.
  for (const char* group : {"ipv4", "ipv6", "services"}) AddChanges(changes, group, before, after);
  return changes;
}

}  // namespace quillon::cli
