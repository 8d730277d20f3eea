/*
 * Builds a CardMatch from key/value text and tests found cards against it. AddMatchOption splits
 * "KEY=VALUE" and hands both halves to AddMatchKey, which fills one field per key; Matches then
 * requires every field that is set to agree with the card. A match with neither "all" nor any
 * restriction matches no card.
 */
#include "fleet/CardMatch.h"

#include <algorithm>
#include <iterator>

namespace quillon::fleet {

namespace {

// A name fits only when CardName accepts it and it parses as a serial number exactly when a serial
// is wanted, so a MAC address given under "serial" gets the serial message.
std::optional<std::string> AddName(CardMatch& match, std::string_view text, bool serial) {
  const std::optional<CardName> name = CardName::Parse(text);
  const bool is_serial = ParseSerialNumber(text).has_value();
  if (!name || is_serial != serial) {
    return serial ? "not a serial number: " + std::string(text)
                  : "not a MAC address: " + std::string(text);
  }
  match.names.push_back(*name);
  return std::nullopt;
}

}  // namespace

bool CardMatch::Matches(const FoundDevice& card, const std::string& adapter_name) const {
  // With "all" true and nothing else set, every card matches; with neither, none does.
  const bool restricted = !names.empty() || hardware || firmware || adapter || level;
  if (!all && !restricted) return false;
  // One of the names fitting the card's MAC address is enough.
  if (!names.empty() && std::none_of(names.begin(), names.end(), [&](const CardName& name) {
        return name.Names(card.record.mac);
      })) {
    return false;
  }
  if (hardware && *hardware != card.record.HardwareVersionText()) return false;
  if (firmware && *firmware != card.record.FirmwareVersionText()) return false;
  if (adapter && *adapter != adapter_name) return false;
  if (level && *level != card.details.config_level) return false;
  return true;
}

std::optional<std::string> AddMatchKey(CardMatch& match, std::string_view key,
                                       std::string_view value) {
  if (key == "all") {
    if (value != "true" && value != "false") return "all takes true or false";
    match.all = value == "true";
    return std::nullopt;
  }
  if (key == "serial") return AddName(match, value, true);
  if (key == "mac") return AddName(match, value, false);
  // Pieces are added one at a time and the first bad one ends the loop, leaving the names added
  // before it in the match; a trailing comma adds nothing, while "a,,b" hands an empty piece to
  // AddName.
  if (key == "serials") {
    std::string_view rest = value;
    while (!rest.empty()) {
      const std::size_t comma = rest.find(',');
      if (auto error = AddName(match, rest.substr(0, comma), true)) return error;
      rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    }
    return std::nullopt;
  }
  if (key == "level") {
    // The level is read with the serial number parser and must lie in 0 to 65535.
    const std::optional<std::uint32_t> level = ParseSerialNumber(value);
    if (!level || *level > 0xFFFF) return "level takes a number";
    match.level = static_cast<int>(*level);
    return std::nullopt;
  }
  // These three keys take any text, the empty one included, and replace an earlier value for the
  // same key.
  if (key == "hardware") match.hardware = std::string(value);
  if (key == "adapter") match.adapter = std::string(value);
  if (key == "firmware") match.firmware = std::string(value);
  if (key == "hardware" || key == "adapter" || key == "firmware") return std::nullopt;
  return "unknown match key " + std::string(key);
}

std::optional<std::string> AddMatchOption(CardMatch& match, std::string_view option) {
  // Splits at the first '=', so the value may hold more: "firmware=a=b" gives the value "a=b".
  const std::size_t equals = option.find('=');
  if (equals == std::string_view::npos) return "--match takes KEY=VALUE";
  return AddMatchKey(match, option.substr(0, equals), option.substr(equals + 1));
}

}  // namespace quillon::fleet
