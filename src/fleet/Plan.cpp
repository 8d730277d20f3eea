/*
 * Plans a state file against the cards a search found. For each listed card, it merges the entries
 * that match, applies the wanted fields to the card's decoded block, and compares the result with
 * the block as read to get the changes or an error. Three fleet-wide passes then run in a fixed
 * order. Named cards that did not answer are added as failed. A static address given to more than
 * one card fails every one of those cards. The remaining pending cards with new addresses are
 * probed in parallel. These passes only ever move a card to failed, and Outcome reports errors as
 * soon as any card has failed.
 */
#include "fleet/Plan.h"

#include <algorithm>
#include <map>
#include <thread>

#include "flows/SettingsFlow.h"
#include "protocol/ConfigLevel.h"
#include "protocol/DeviceCommands.h"

namespace quillon::fleet {

namespace {

bool IsService(std::string_view name) {
  return name.starts_with("services.");
}

bool IsIpv6(std::string_view name) {
  return name.starts_with("ipv6.");
}

// Later entries override earlier ones field by field, and each field keeps the position it first
// got. For example, `services.telnet: off` followed by `services.telnet: 23` leaves one field
// whose value is "23". A later password replaces an earlier one, and an entry without a password
// leaves the earlier one in place.
void SetWanted(Wanted& wanted, const StateEntry& entry) {
  for (const auto& field : entry.fields) {
    auto same = [&](const auto& other) { return other.first == field.first; };
    const auto it = std::find_if(wanted.fields.begin(), wanted.fields.end(), same);
    if (it == wanted.fields.end()) {
      wanted.fields.push_back(field);
    } else {
      it->second = field.second;
    }
  }
  if (entry.password) wanted.password = entry.password;
}

// The password's change as the contract shows it: set, unset or changed, never the text.
void PasswordChange(WantedEntries& result, const PasswordWant& want, bool has_password,
                    bool password_current) {
  // Removing a password from a card that has none changes nothing. The change rows carry only
  // "set", "unset" or "changed", never the password's text.
  if (want.remove) {
    if (!has_password) return;
    result.entries.password = {};
    result.changes.push_back({field::kPassword, "set", "unset"});
    return;
  }
  // The wanted password is already the card's, so nothing is added.
  if (password_current) return;
  result.entries.password = {true, want.new_password, want.new_password};
  result.changes.push_back(
      {field::kPassword, has_password ? "set" : "unset", has_password ? "changed" : "set"});
}

}  // namespace

// Indexes kStatusNames by the enum's value, so the array must keep the enum's order.
const char* StatusName(CardStatus status) {
  return kStatusNames[static_cast<std::size_t>(status)];
}

// Starts from the sheet entries for the card as it is configured, edits their settings, and
// compares them with StoredSettings of the same read. Asking for a field that the card's
// configuration level lacks is an error, except for a service set to off.
WantedEntries EntriesFor(const DeviceConfig& read, bool has_password, bool firmware_k,
                         const Wanted& wanted, bool password_current) {
  WantedEntries result;
  result.entries = SettingsFlow::AsConfigured(read, has_password);
  NetworkSettings& s = result.entries.settings;
  const NetworkSettings before = StoredSettings(read);
  for (const auto& [name, value] : wanted.fields) {
    if (!HasField(before, name)) {
      // Off is what a card without the service has already.
      if (IsService(name) && value == "off") continue;
      result.error = "this card has no " + name + " setting (configuration level " +
                     std::to_string(read.config_version) + ")";
      return result;
    }
    SetFieldValue(s, name, value);
  }
  // BOOTP is refused only when it is newly chosen and the level does not offer it for this
  // firmware. A card already on BOOTP keeps it.
  if (s.ipv4_mode == ipv4_mode::kBootp && before.ipv4_mode != ipv4_mode::kBootp &&
      !ConfigLevel(read.config_version).BootpOffered(firmware_k)) {
    result.error = "this card cannot obtain its address by BOOTP";
    return result;
  }
  result.changes = CompareSettings(before, s);
  // The IPv6 entries are rebuilt from the edited settings only when some ipv6 field changed.
  if (std::any_of(result.changes.begin(), result.changes.end(),
                  [](const FieldChange& c) { return IsIpv6(c.field); })) {
    result.entries.ipv6 = Ipv6EntriesOf(s);
  }
  if (wanted.password) PasswordChange(result, *wanted.password, has_password, password_current);
  // Without changes, no sheet check runs, so a card already in the wanted state is never failed by
  // a check of its current settings.
  if (result.changes.empty()) return result;
  // The second set of checks runs only when the first passes, so the error is the first failure
  // found. Clearing the changes keeps a failed card from counting as pending.
  CheckResult failure = SheetChecksBeforeConflict(result.entries);
  if (!failure) failure = SheetChecksAfterConflict(result.entries);
  if (failure) {
    result.error = failure->message;
    result.changes.clear();
  }
  return result;
}

// The first failed card returns kErrors at once. Otherwise any pending card gives kChangesPending,
// and cards that are changed or not started count as nothing to change.
PlanOutcome Plan::Outcome() const {
  bool pending = false;
  for (const CardPlan& card : cards) {
    if (card.status == CardStatus::kFailed) return PlanOutcome::kErrors;
    pending = pending || card.status == CardStatus::kPending;
  }
  return pending ? PlanOutcome::kChangesPending : PlanOutcome::kNothingToChange;
}

std::optional<std::vector<CardName>> NamedCardsOnly(const StateFile& file) {
  std::vector<CardName> names;
  for (const StateEntry& entry : file.cards) {
    const CardMatch& m = entry.match;
    // One entry that matches by anything but names, or that matches all cards, means the search
    // cannot stop early. Names are kept once each, in the order first seen.
    if (!m.NamesCards() || m.all) return std::nullopt;
    for (const CardName& name : m.names) {
      if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    }
  }
  return names;
}

namespace {

CardPlan PlanCard(Session& session, const FoundDevice& device, const std::string& adapter,
                  Wanted wanted) {
  CardPlan card;
  card.wanted = std::move(wanted);
  card.device = device;
  card.serial = device.Key();
  card.mac = device.record.mac.ToString();
  card.adapter = adapter;
  // A card that answered discovery but not the reads has no block to plan against.
  if (!device.answered) {
    card.status = CardStatus::kFailed;
    card.error = settings_text::kNoRespond;
    return card;
  }
  // A refused read of the password state is taken to mean that the card has a password.
  const bool has_password = device.read_status == status::kRefused;
  if (card.wanted.password && !card.wanted.password->remove && has_password) {
    const std::string& text = card.wanted.password->new_password;
    // The card is asked only when a new password is wanted, the card already has one, and the text
    // passes DevicePassword::Problem. The question is a transaction with the card.
    card.password_current = DevicePassword::Problem(text).empty() &&
                            CheckPassword(session.ChannelOf(device.record).transactions(),
                                          device.record.mac, DevicePassword(text)) == status::kDone;
  }
  const WantedEntries entries =
      EntriesFor(DeviceConfig::Decode(device.config), has_password,
                 FirmwareVariantLetter(device.record) == 'K', card.wanted, card.password_current);
  card.changes = entries.changes;
  card.error = entries.error;
  // Only an address the file gives counts for the fleet-wide check; cards that share one
  // already are the probe's business when one of them is given it anew.
  const bool gives_ipv4 = std::any_of(card.wanted.fields.begin(), card.wanted.fields.end(),
                                      [](const auto& f) { return f.first.starts_with("ipv4."); });
  // The address counts only when the file gives some ipv4 field and the resulting mode is static.
  if (gives_ipv4 && entries.entries.settings.ipv4_mode == ipv4_mode::kStatic) {
    card.static_address = entries.entries.settings.address;
  }
  card.probe = AddressConflictAsked(entries.entries);
  // An error wins over any changes; otherwise the card is pending when something changes.
  card.status = !card.error.empty()    ? CardStatus::kFailed
                : card.changes.empty() ? CardStatus::kUnchanged
                                       : CardStatus::kPending;
  return card;
}

// A named card must be found, whether or not --match keeps it.
void AddMissingCards(Plan& plan, const SearchResult& found, const StateFile& file) {
  // A name is missing when no found device's MAC answers to it and no missing row for it exists
  // yet, so a name listed in two entries gives one row. These rows have no device and no address,
  // so the later passes leave them alone.
  for (const StateEntry& entry : file.cards) {
    for (const CardName& name : entry.match.names) {
      const bool answered =
          std::any_of(found.devices.begin(), found.devices.end(),
                      [&](const FoundDevice& d) { return name.Names(d.record.mac); });
      const bool listed = std::any_of(plan.cards.begin(), plan.cards.end(), [&](const CardPlan& c) {
        return !c.device && c.serial == name.Text();
      });
      if (answered || listed) continue;
      CardPlan missing;
      missing.serial = name.Text();
      missing.status = CardStatus::kFailed;
      missing.error = "no card " + name.Text() + " answered on any adapter";
      plan.cards.push_back(std::move(missing));
    }
  }
}

void RefuseSharedStaticAddresses(Plan& plan) {
  std::map<std::uint32_t, std::vector<CardPlan*>> statics;
  for (CardPlan& card : plan.cards) {
    if (card.static_address && card.status != CardStatus::kFailed) {
      statics[*card.static_address].push_back(&card);
    }
  }
  for (auto& [address, cards] : statics) {
    if (cards.size() < 2) continue;
    for (CardPlan* card : cards) {
      card->status = CardStatus::kFailed;
      card->changes.clear();
      card->error = "the static address " + Ipv4Text(address) + " is given to " +
                    std::to_string(cards.size()) + " cards";
    }
  }
}

// Every card's probe at once: each waits the whole probe window when nobody answers.
void ProbeNewAddresses(Session& session, Plan& plan, bool allow_in_use) {
  {
    // Each jthread joins when this block ends, so every probe has finished before the loop below
    // reads the results. Each thread writes only its own card.
    std::vector<std::jthread> probes;
    for (CardPlan& card : plan.cards) {
      if (card.status != CardStatus::kPending || !card.probe) continue;
      probes.emplace_back([&session, &card] {
        card.address_in_use =
            session.AddressInUse(card.device->record.adapter_index, *card.static_address);
      });
    }
  }
  // Only probed cards can have address_in_use set, because it defaults to false.
  for (CardPlan& card : plan.cards) {
    if (!card.address_in_use || allow_in_use) continue;
    card.status = CardStatus::kFailed;
    card.error = "IP address: " + Ipv4Text(*card.static_address) + " already exists on the LAN";
  }
}

}  // namespace

// Cards are planned in the order of found.rows. A card outside --match, or one that no entry asks
// anything of, gets no row. The fleet-wide passes must follow in this order: refusing shared
// addresses first keeps the refused cards from being probed.
Plan MakePlan(Session& session, const SearchResult& found, const StateFile& file,
              const PlanOptions& options) {
  Plan plan;
  const auto& adapters = session.adapters().Entries();
  // By serial number, as the list shows the cards.
  for (const RowText& row : found.rows) {
    const FoundDevice& device = found.devices[row.device];
    const auto index = static_cast<std::size_t>(device.record.adapter_index);
    // An adapter index outside the session's list shows as "?".
    const std::string adapter = index < adapters.size() ? adapters[index].driver_name : "?";
    if (options.only && !options.only->Matches(device, adapter)) continue;
    Wanted wanted;
    for (const StateEntry& entry : file.cards) {
      if (entry.match.Matches(device, adapter)) SetWanted(wanted, entry);
    }
    if (wanted.fields.empty() && !wanted.password) continue;
    plan.cards.push_back(PlanCard(session, device, adapter, std::move(wanted)));
  }
  AddMissingCards(plan, found, file);
  RefuseSharedStaticAddresses(plan);
  ProbeNewAddresses(session, plan, options.allow_address_in_use);
  return plan;
}

}  // namespace quillon::fleet
