/*
 * Turns the text a person gives into a card name and matches that name against a card's MAC,
 * either directly or through the card's serial number.
 */
#include "flows/CardName.h"

#include <charconv>

#include "protocol/MakerAddress.h"

namespace quillon {

std::string DidNotAnswerText(const MacAddress& card) {
  return DeviceKey(card) + " did not answer.";
}

std::optional<std::uint32_t> ParseSerialNumber(std::string_view text) {
  std::uint32_t number = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, number, 10);
  // Rejects empty text, values above 4294967295 and any trailing characters: "12a" stops at 'a'
  // and fails.
  if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
  return number;
}

std::optional<CardName> CardName::Parse(std::string_view text) {
  // Digits are tried as a serial number before the MAC forms are tried.
  if (const auto serial = ParseSerialNumber(text)) return CardName(std::string(text), *serial);
  if (const auto mac = MacAddress::Parse(text)) return CardName(std::string(text), *mac);
  return std::nullopt;
}

bool CardName::Names(const MacAddress& card) const {
  if (const auto* mac = std::get_if<MacAddress>(&name_)) return *mac == card;
  return SerialNumberOf(card) == std::get<std::uint32_t>(name_);
}

}  // namespace quillon
