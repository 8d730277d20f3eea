// The one shape of every --json output of quillon-cli, written down in docs/json-contract.md and
// docs/schema/quillon-cli.schema.json: the envelope, a card's identity, the enumerations spelt as
// the options take them, addresses in one form, the card statuses and the changes. Every command
// builds its JSON from these, so that no two outputs say the same thing two ways.
#pragma once

#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "flows/CardName.h"
#include "flows/DeviceSearch.h"
#include "protocol/ConfigSettings.h"

namespace quillon::cli {

using Json = nlohmann::ordered_json;

inline constexpr int kJsonSchemaVersion = 1;

// {"schema": 1, "command": "<command>"}: what every output starts with.
Json JsonEnvelope(std::string_view command);

// {"serial", "mac", "adapter"}: every card of every output has them.
Json CardIdentity(const DeviceRecord& record, const AdapterInfo& adapter);
// A named card that did not answer: what its name tells; null for what nobody knows.
Json CardIdentity(const CardName& name);

// The IPv4 methods, as --dhcp, --bootp and --static name them.
const char* Ipv4ModeName(std::uint8_t mode);
// The IPv6 methods by index, as --ipv6 takes them: automatic, stateless, dhcpv6, manual.
inline constexpr std::array<const char*, 4> kIpv6ModeNames{"automatic", "stateless", "dhcpv6",
                                                           "manual"};
std::optional<int> Ipv6MethodIndex(std::string_view name);
// A service: its port number when on, else "off".
Json ServiceValue(const ServicePort& service);
// IPv6 addresses are written in brackets, as the cards keep them and the options take them; an
// empty text (no address) stays empty.
std::string Bracketed(std::string_view text);

// A card as the list shows it. Unknown values (a card that answered the search but not the
// reads) are null; a field the card does not have is left out.
Json CardRecordJson(const FoundDevice& device, const AdapterInfo& adapter);
// The settings a state file names: ipv4, services (those the card has) and ipv6 (level 33).
Json CardSettingsJson(const DeviceConfig& config);
// The same of settings already taken from a block (save writes the stored ones, as the file does).
Json CardSettingsJson(const NetworkSettings& settings);
// A card as show shows it: the record, its settings and what the card reports of its own.
Json CardDetailJson(const FoundDevice& device, const AdapterInfo& adapter);

// What a command did to one card.
enum class CardStatus {
  kUnchanged,
  kPending,
  kChanged,
  kFailed,
  kNotStarted,
  kUpgraded,
  kConfirmed,
  kSkipped,
  kOpened,
  kPrinted,
};
const char* CardStatusName(CardStatus status);

// {"field", "before", "after"}.
Json ChangeJson(std::string_view field, Json before, Json after);
// The fields whose values differ between two CardSettingsJson objects, named as in the state
// file ("ipv4.mode", "services.telnet"); a field one side lacks is null there.
Json SettingsChanges(const Json& before, const Json& after);

}  // namespace quillon::cli
