// What a state file asks of the cards found, card by card: the fields that would change, or why
// the card cannot be changed. The planner runs every check of the settings sheet per card, then
// the checks that only the whole fleet can make: one static address given to two cards, a new
// static address that another host answers for, a named card that did not answer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fleet/Credentials.h"
#include "fleet/StateFile.h"
#include "flows/DeviceSearch.h"
#include "flows/Session.h"
#include "flows/SettingsChecks.h"
#include "protocol/SettingsFields.h"

namespace quillon::fleet {

enum class CardStatus { kUnchanged, kPending, kChanged, kFailed, kNotStarted };
inline constexpr const char* kStatusNames[] = {"unchanged", "pending", "changed", "failed",
                                               "not-started"};
const char* StatusName(CardStatus status);

// What the file wants of one card: its entries merged in order.
struct Wanted {
  std::vector<std::pair<std::string, std::string>> fields;
  std::optional<PasswordWant> password;
};

// The sheet's entries that stand for the wanted state of a card as read, and what they change.
struct WantedEntries {
  SheetEntries entries;
  std::vector<FieldChange> changes;
  std::string error;  // the card cannot take the wanted state
};
// `password_current`: the wanted new password is the card's password already.
WantedEntries EntriesFor(const DeviceConfig& read, bool has_password, bool firmware_k,
                         const Wanted& wanted, bool password_current);

struct CardPlan {
  std::optional<FoundDevice> device;  // nothing for a named card that did not answer
  std::string serial;
  std::string mac;
  std::string adapter;
  Wanted wanted;
  bool password_current = false;
  std::vector<FieldChange> changes;
  CardStatus status = CardStatus::kUnchanged;
  std::string error;
  std::optional<std::uint32_t> static_address;  // as the file gives it
  bool probe = false;           // the static address is new: another host may answer for it
  bool address_in_use = false;  // and one did
};

enum class PlanOutcome { kNothingToChange, kChangesPending, kErrors };

struct Plan {
  std::vector<CardPlan> cards;
  PlanOutcome Outcome() const;
};

// The names of the cards the file names, when every entry names its cards (the search can then
// end as soon as they have answered); nothing when an entry matches by anything else.
std::optional<std::vector<CardName>> NamedCardsOnly(const StateFile& file);

struct PlanOptions {
  const CardMatch* only = nullptr;  // --match: the cards outside it are left out
  bool allow_address_in_use = false;
};

// Plans the file against the cards found. Asks the cards that are to get a new password whether
// it is theirs already, and probes the new static addresses, every card's probe at once.
Plan MakePlan(Session& session, const SearchResult& found, const StateFile& file,
              const PlanOptions& options = {});

}  // namespace quillon::fleet
