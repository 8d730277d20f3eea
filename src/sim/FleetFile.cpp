/*
 * Reads a JSON fleet description into simulated card profiles. ReadFleet parses the text and
 * requires a top-level object with a "cards" list. For each card it takes the serial from "serial"
 * or "mac", checks every object's keys against KnownKeys, and has ParseCard apply each section to
 * a CardBuilder holding the demo defaults. A card with "count" becomes that many profiles on
 * consecutive serials. The helpers report mistakes only by throwing Problem, which ReadFleet alone
 * catches; it then returns no cards and an error naming the card index, plus the serial if known,
 * before the message.
 */
#include "sim/FleetFile.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <stdexcept>

#include "protocol/DevicePassword.h"
#include "protocol/MakerAddress.h"
#include "sim/DemoFleet.h"

namespace quillon::sim {

namespace {

using nlohmann::json;

// A mistake in the file, said in the file's own terms; library texts never reach the person.
class Problem : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The keys each object may hold, so that a misspelt or misplaced one is said rather than ignored.
const std::map<std::string, std::set<std::string>>& KnownKeys() {
  // Built once on first call. std::map keeps the sections in name order, so the hint in CheckKeys
  // names the first section, alphabetically, that knows the key.
  static const std::map<std::string, std::set<std::string>> keys = {
      {"card",
       {"serial", "mac", "count", "level", "ipv4", "ports", "ipv6", "hardware", "firmware",
        "password", "faults", "firmwareSide"}},
      {"ipv4", {"mode", "address", "mask", "gateway", "current"}},
      {"ports", {"http", "telnet", "https", "ssh"}},
      {"ipv6", {"mode", "address", "gateway", "prefix", "linkLocal", "second"}},
      {"faults",
       {"replyDelayMs", "dropRate", "duplicateReplies", "decoy", "busy", "silent",
        "silentAfterDiscovery", "notReadyFirst", "noNotice", "silentFromBlock", "refusedBlocks",
        "preparingBlocks"}},
      {"firmwareSide",
       {"answersIdentification", "bootWord", "programmingMs", "versionAfter", "restartMs"}},
  };
  return keys;
}

void CheckKeys(const json& object, const std::string& where) {
  if (!object.is_object()) throw Problem("\"" + where + "\" must be an object");
  const auto& known = KnownKeys();
  for (const auto& item : object.items()) {
    // at() requires where to be one of the sections listed above, and every caller passes one of
    // them.
    if (known.at(where).contains(item.key())) continue;
    std::string message = "unknown key \"" + item.key() + "\" in " +
                          (where == "card" ? std::string("the card") : "\"" + where + "\"");
    // Looks for another section that knows the key: "linkLocal" placed in "ipv4" yields unknown
    // key "linkLocal" in "ipv4"; it belongs in "ipv6".
    for (const auto& [home, keys] : known) {
      if (home != where && keys.contains(item.key())) {
        message +=
            "; it belongs in " + (home == "card" ? std::string("the card") : "\"" + home + "\"");
        break;
      }
    }
    // The first unknown key stops the check, so later ones go unreported.
    throw Problem(message);
  }
}

std::string Path(const std::string& where, const char* key) {
  // The card's own keys are named bare, as in "level"; the others carry their section, as in
  // "ports.http".
  return where == "card" ? std::string(key) : where + "." + key;
}

// A whole number from `low` to `high`, or `fallback` when the key is left out.
std::int64_t Number(const json& object, const std::string& where, const char* key, std::int64_t low,
                    std::int64_t high, std::int64_t fallback) {
  if (!object.contains(key)) return fallback;
  const json& value = object.at(key);
  if (!value.is_number_integer()) {
    throw Problem("\"" + Path(where, key) + "\" must be a whole number");
  }
  // Unsigned values are compared as unsigned, so one above the int64 range is never converted. For
  // ipv6 mode 7 against the range 1 to 4, fits is false and the range message follows.
  const bool fits = value.is_number_unsigned()
                        ? value.get<std::uint64_t>() <= static_cast<std::uint64_t>(high)
                        : value.get<std::int64_t>() <= high;
  const std::int64_t number = fits ? value.get<std::int64_t>() : high;
  // Negative values pass the fits test and are caught here: mode -1 gives number -1, which is
  // below low 1.
  if (!fits || number < low) {
    throw Problem("\"" + Path(where, key) + "\" is " + value.dump() + "; it must lie from " +
                  std::to_string(low) + " to " + std::to_string(high));
  }
  return number;
}

std::string Text(const json& object, const std::string& where, const char* key,
                 const std::string& fallback) {
  if (!object.contains(key)) return fallback;
  if (!object.at(key).is_string()) throw Problem("\"" + Path(where, key) + "\" must be a text");
  return object.at(key).get<std::string>();
}

bool Flag(const json& object, const std::string& where, const char* key, bool fallback) {
  if (!object.contains(key)) return fallback;
  if (!object.at(key).is_boolean())
    throw Problem("\"" + Path(where, key) + "\" must be true or false");
  return object.at(key).get<bool>();
}

std::set<std::size_t> Blocks(const json& object, const std::string& where, const char* key) {
  std::set<std::size_t> blocks;
  // A missing key means no blocks, and repeated numbers collapse into one entry of the set.
  if (!object.contains(key)) return blocks;
  const json& list = object.at(key);
  if (!list.is_array())
    throw Problem("\"" + Path(where, key) + "\" must be a list of block numbers");
  for (const json& block : list) {
    // Fractions, negatives and numbers above 65535 are all rejected, since only unsigned integers
    // pass is_number_unsigned.
    if (!block.is_number_unsigned() || block.get<std::uint64_t>() > 65535) {
      throw Problem("\"" + Path(where, key) + "\" holds " + block.dump() +
                    ", not a block number (0 to 65535)");
    }
    blocks.insert(block.get<std::size_t>());
  }
  return blocks;
}

std::uint32_t ParseIpv4(const std::string& text) {
  in_addr address{};
  // inet_pton takes only the dotted four-part form and returns 1 on success.
  if (inet_pton(AF_INET, text.c_str(), &address) != 1) {
    throw Problem("\"" + text + "\" is not an IPv4 address");
  }
  return ntohl(address.s_addr);
}

std::uint16_t Port(const json& object, const char* key, std::uint16_t fallback) {
  return static_cast<std::uint16_t>(Number(object, "ports", key, 0, 65535, fallback));
}

void ApplyIpv4(CardBuilder& card, const json& ipv4) {
  CheckKeys(ipv4, "ipv4");
  DeviceConfig& config = card.config;
  // A missing mode means static, whatever mode the builder held before.
  const std::string mode = Text(ipv4, "ipv4", "mode", "static");
  if (mode == "static") {
    config.ipv4_mode = ipv4_mode::kStatic;
  } else if (mode == "dhcp") {
    config.ipv4_mode = ipv4_mode::kDhcp;
  } else if (mode == "bootp") {
    config.ipv4_mode = ipv4_mode::kBootp;
  } else {
    throw Problem("ipv4 mode \"" + mode + "\" is not static, dhcp or bootp");
  }
  auto address = [&](const char* key, std::uint32_t fallback) {
    // A present key must be a text holding an address; an absent one keeps the fallback.
    return ipv4.contains(key) ? ParseIpv4(Text(ipv4, "ipv4", key, "")) : fallback;
  };
  config.ip_address = address("address", config.ip_address);
  config.subnet_mask = address("mask", config.subnet_mask);
  config.gateway = address("gateway", config.gateway);
  // current is read last, so when it is left out it falls back to the address just taken from this
  // file rather than to the builder's default.
  config.current_address = address("current", config.ip_address);
}

void ApplyPorts(CardBuilder& card, const json& ports) {
  CheckKeys(ports, "ports");
  DeviceConfig& c = card.config;
  // Each port left out keeps the builder's value (80, 23, 443 and 22 by default), and each port
  // given must lie from 0 to 65535.
  card.Ports(Port(ports, "http", c.http_port), Port(ports, "telnet", c.telnet_port),
             Port(ports, "https", c.https_port), Port(ports, "ssh", c.ssh_port));
}

void ApplyIpv6(CardBuilder& card, const json& ipv6) {
  CheckKeys(ipv6, "ipv6");
  // Mode defaults to 1 and must lie from 1 to 4. Prefix defaults to 64 and must lie from 1 to 127.
  // Missing texts become empty fields.
  card.Ipv6(static_cast<int>(Number(ipv6, "ipv6", "mode", 1, 4, 1)),
            Text(ipv6, "ipv6", "address", ""), Text(ipv6, "ipv6", "gateway", ""),
            static_cast<std::uint16_t>(Number(ipv6, "ipv6", "prefix", 1, 127, 64)),
            Text(ipv6, "ipv6", "linkLocal", ""), Text(ipv6, "ipv6", "second", ""));
}

// Four numbers from 0 to 255 (the firmware's third may be a letter instead).
Byte VersionPart(const json& part, const char* key) {
  // is_number_unsigned also rules out negatives and fractions, so only 0 to 255 passes.
  if (!part.is_number_unsigned() || part.get<std::uint64_t>() > 255) {
    throw Problem("\"" + std::string(key) + "\" holds " + part.dump() +
                  "; the four-number form takes numbers from 0 to 255");
  }
  return part.get<Byte>();
}

void ApplyVersions(CardBuilder& card, const json& description) {
  for (const char* key : {"hardware", "firmware"}) {
    if (!description.contains(key)) continue;
    const json& version = description.at(key);
    const bool hardware = std::string(key) == "hardware";
    if (version.is_string()) {
      const std::string text = version.get<std::string>();
      // The field limits are checked here, before the builder stores the text: 16 bytes for
      // hardware and 32 for firmware.
      if (text.size() > (hardware ? 16u : 32u)) {
        throw Problem("\"" + std::string(key) + "\" is longer than its field");
      }
      hardware ? card.HardwareText(text) : card.FirmwareText(text);
      continue;
    }
    // The number form needs exactly four entries.
    if (!version.is_array() || version.size() != 4) {
      throw Problem("\"" + std::string(key) + "\" must be a text or four numbers");
    }
    if (hardware) {
      card.HardwareNumbers(VersionPart(version[0], key), VersionPart(version[1], key),
                           VersionPart(version[2], key), VersionPart(version[3], key));
    } else if (version[2].is_string() && version[2].get<std::string>().size() == 1) {
      card.FirmwareNumbers(VersionPart(version[0], key), VersionPart(version[1], key),
                           version[2].get<std::string>().front(), VersionPart(version[3], key));
    } else {
      throw Problem("\"firmware\" takes a letter as its third part, as in [1, 4, \"C\", 9]");
    }
  }
}

CardFaults ParseFaults(const json& faults) {
  CheckKeys(faults, "faults");
  const std::string where = "faults";
  CardFaults f;
  // replyDelayMs defaults to 0 and is capped at 60000; every other fault keeps the CardFaults
  // default unless its key is given.
  f.reply_delay = Millis{Number(faults, where, "replyDelayMs", 0, 60000, 0)};
  if (faults.contains("dropRate")) {
    const json& rate = faults.at("dropRate");
    // Any number from 0 to 1 is allowed, whole or fractional.
    if (!rate.is_number() || rate.get<double>() < 0.0 || rate.get<double>() > 1.0) {
      throw Problem("\"faults.dropRate\" is " + rate.dump() + "; it must lie from 0 to 1");
    }
    f.drop_rate = rate.get<double>();
  }
  f.duplicate_replies = Flag(faults, where, "duplicateReplies", false);
  // Only none, wrong-version and wrong-code are known; none leaves f.decoy as CardFaults set it.
  const std::string decoy = Text(faults, where, "decoy", "none");
  if (decoy == "wrong-version") {
    f.decoy = CardFaults::Decoy::kWrongVersion;
  } else if (decoy == "wrong-code") {
    f.decoy = CardFaults::Decoy::kWrongCode;
  } else if (decoy != "none") {
    throw Problem("decoy \"" + decoy + "\" is not none, wrong-version or wrong-code");
  }
  f.busy = Flag(faults, where, "busy", false);
  f.silent = Flag(faults, where, "silent", false);
  f.silent_after_discovery = Flag(faults, where, "silentAfterDiscovery", false);
  f.not_ready_first = Flag(faults, where, "notReadyFirst", false);
  f.no_notice = Flag(faults, where, "noNotice", false);
  // Read only when present, because 0 is a valid first block; an absent key leaves the optional
  // empty.
  if (faults.contains("silentFromBlock")) {
    f.silent_from_block =
        static_cast<std::size_t>(Number(faults, where, "silentFromBlock", 0, 65535, 0));
  }
  f.refused_blocks = Blocks(faults, where, "refusedBlocks");
  f.preparing_blocks = Blocks(faults, where, "preparingBlocks");
  return f;
}

FirmwareBehaviour ParseFirmwareSide(const json& side) {
  CheckKeys(side, "firmwareSide");
  const std::string where = "firmwareSide";
  FirmwareBehaviour f;
  // Left out, answers_identification keeps FirmwareBehaviour's default, and so does programmingMs
  // below.
  f.answers_identification = Flag(side, where, "answersIdentification", f.answers_identification);
  if (side.contains("bootWord")) {
    const json& word = side.at("bootWord");
    if (word.is_string()) {
      const std::string text = word.get<std::string>();
      char* end = nullptr;
      // strtoul with base 0 reads a "0x" prefix as hex, a leading 0 as octal and anything else as
      // decimal, and end must reach the text's end.
      const unsigned long value = std::strtoul(text.c_str(), &end, 0);
      // An empty text, trailing characters or a value wider than 32 bits are all refused.
      if (text.empty() || *end != '\0' || value > 0xFFFFFFFFul) {
        throw Problem("\"firmwareSide.bootWord\" \"" + text + "\" is not a 32-bit number");
      }
      f.boot_word = static_cast<std::uint32_t>(value);
    } else {
      // A bootWord that is not text must be a whole number from 0 to 0xFFFFFFFF.
      f.boot_word = static_cast<std::uint32_t>(Number(side, where, "bootWord", 0, 0xFFFFFFFF, 0));
    }
  }
  f.programming_time = Millis{Number(side, where, "programmingMs", 0, 600000,
                                     static_cast<std::int64_t>(f.programming_time.count()))};
  if (side.contains("versionAfter")) {
    const std::string text = Text(side, where, "versionAfter", "");
    if (text.empty() || text.size() > 32 || static_cast<unsigned char>(text.front()) <= 20) {
      throw Problem("\"firmwareSide.versionAfter\" must be a version text of 1 to 32 characters");
    }
    // The text goes into a zero-filled 32-byte field, matching the 32-byte limit on firmware text
    // above.
    std::array<Byte, 32> field{};
    StoreFieldText(field, text, /*terminated=*/false);
    f.version_after = field;
  }
  // Unlike programmingMs, a missing restartMs becomes 0 whatever FirmwareBehaviour's default is.
  f.restart_time = Millis{Number(side, where, "restartMs", 0, 600000, 0)};
  return f;
}

std::uint32_t SerialOf(const json& description) {
  // When both are given, "serial" wins and the mac is not parsed.
  if (description.contains("serial")) {
    return static_cast<std::uint32_t>(Number(description, "card", "serial", 0, 0xFFFFFFFF, 0));
  }
  if (!description.contains("mac")) throw Problem("it has neither \"serial\" nor \"mac\"");
  const auto mac = MacAddress::Parse(Text(description, "card", "mac", ""));
  if (!mac) throw Problem("\"mac\" is not a MAC address");
  // Only addresses with the maker's prefix carry a serial that SerialNumberOf can read back.
  if (!HasMakerPrefix(*mac)) {
    throw Problem("\"mac\" must begin 02-4B, the maker's prefix");
  }
  return SerialNumberOf(*mac);
}

CardBuilder ParseCard(const json& description, std::uint32_t serial) {
  CardBuilder card(serial);
  // Sections are applied in a fixed order over the builder's defaults, and each one present
  // replaces only its own fields.
  if (description.contains("level")) {
    card.Level(static_cast<std::uint16_t>(Number(description, "card", "level", 0, 65535, 0)));
  }
  if (description.contains("ipv4")) ApplyIpv4(card, description.at("ipv4"));
  if (description.contains("ports")) ApplyPorts(card, description.at("ports"));
  if (description.contains("ipv6")) ApplyIpv6(card, description.at("ipv6"));
  ApplyVersions(card, description);
  if (description.contains("password")) {
    const std::string password = Text(description, "card", "password", "");
    // The length is counted in bytes of the text as stored, and compared with
    // DevicePassword::kMaxLength.
    if (password.size() > DevicePassword::kMaxLength) {
      throw Problem("\"password\" has " + std::to_string(password.size()) +
                    " bytes; a card's password has at most " +
                    std::to_string(DevicePassword::kMaxLength));
    }
    card.Password(password);
  }
  if (description.contains("faults")) card.Faults(ParseFaults(description.at("faults")));
  if (description.contains("firmwareSide")) {
    card.FirmwareSide(ParseFirmwareSide(description.at("firmwareSide")));
  }
  return card;
}

}  // namespace

FleetFile ReadFleet(std::istream& input) {
  FleetFile fleet;
  json document;
  try {
    document = json::parse(input);
  } catch (const json::parse_error& error) {
    // The parser's byte offset is reported; its own message text is not.
    fleet.error = "not JSON: a mistake near byte " + std::to_string(error.byte);
    return fleet;
  }
  // Any other top-level shape fails the whole file before any card is read.
  if (!document.is_object() || !document.contains("cards") || !document.at("cards").is_array()) {
    fleet.error = "the file must be an object whose \"cards\" is a list";
    return fleet;
  }
  // Maps each serial to the index of the card that claimed it first, across all counts.
  std::map<std::uint32_t, std::size_t> taken;  // serial -> the card that has it
  std::size_t index = 0;
  // Grows as each card is read, so a Problem thrown before the serial is known carries only the
  // prefix "card N".
  std::string card_name;
  try {
    for (const json& description : document.at("cards")) {
      card_name = "card " + std::to_string(index);
      if (!description.is_object()) throw Problem("a card must be an object");
      const std::uint32_t first = SerialOf(description);
      card_name += " (serial " + std::to_string(first) + ")";
      // Keys are checked after the serial is known, so a message about an unknown key already
      // names the serial.
      CheckKeys(description, "card");
      const CardBuilder card = ParseCard(description, first);
      const auto count =
          static_cast<std::uint32_t>(Number(description, "card", "count", 1, 0xFFFFFFFF, 1));
      // Keeps first + count - 1 within 32 bits, and count is at least 1, so count - 1 cannot wrap.
      // First 4294967294 with count 3 gives 2 > 1 and is refused, while count 2 ends exactly at
      // 4294967295.
      if (count - 1 > 0xFFFFFFFFu - first) {
        throw Problem("\"count\" " + std::to_string(count) +
                      " runs past the last serial number, 4294967295");
      }
      for (std::uint32_t i = 0; i < count; ++i) {
        // emplace leaves an existing entry as it is, so other points at the earlier owner named in
        // the message.
        const auto [other, fresh] = taken.emplace(first + i, index);
        if (!fresh) {
          throw Problem("serial " + std::to_string(first + i) + " is card " +
                        std::to_string(other->second) + "'s already");
        }
        // The copies differ only in their MAC, which carries the serial; Build then encodes the
        // shared config for each.
        CardBuilder copy = card;
        copy.profile.mac = MakerAddress(first + i);
        fleet.cards.push_back(copy.Build());
      }
      ++index;
    }
  } catch (const Problem& problem) {
    // One bad card voids the whole fleet, and any cards already built are dropped.
    fleet.cards.clear();
    fleet.error = card_name + ": " + problem.what();
  }
  return fleet;
}

}  // namespace quillon::sim
