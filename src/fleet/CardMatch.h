// Which cards a state file's entry (or the command line's --match) stands for. The keys combine
// with "and"; a match that names cards (serial, mac, serials) is also a promise that each of
// them is found.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "flows/CardName.h"
#include "flows/DeviceSearch.h"

namespace quillon::fleet {

struct CardMatch {
  bool all = false;
  std::vector<CardName> names;  // serial, mac and serials together
  std::optional<std::string> hardware;
  std::optional<std::string> adapter;  // the adapter's name
  std::optional<int> level;
  std::optional<std::string> firmware;

  bool NamesCards() const { return !names.empty(); }
  bool Matches(const FoundDevice& card, const std::string& adapter_name) const;
};

// The keys a match takes.
inline constexpr const char* kMatchKeys[] = {"all",     "serial", "mac",      "serials",
                                             "adapter", "level",  "hardware", "firmware"};

// Adds one key with its value as text ("serials" takes a comma-separated list, "all" true or
// false). Nothing on success, else why the value does not fit the key.
std::optional<std::string> AddMatchKey(CardMatch& match, std::string_view key,
                                       std::string_view value);

// "KEY=VALUE" as the command line's --match gives it.
std::optional<std::string> AddMatchOption(CardMatch& match, std::string_view option);

}  // namespace quillon::fleet
