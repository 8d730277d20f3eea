/*
 * Turns rounds of fleet inventory into appeared, changed and disappeared events, and runs the
 * search loop that feeds them. WatchRound is the pure step: it merges each card of a round with
 * the last known card of the same MAC, compares the watched fields, and counts missed searches
 * before a card is dropped. Run carries the returned state from round to round and hands each
 * round's events to the report callback. WatchEventEnvironment turns an event into KEY=VALUE
 * lines, and ReplaceFileAtomically writes a whole file through a temporary file and a rename.
 */
#include "fleet/Watch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <set>
#include <system_error>

namespace quillon::fleet {

namespace {

// What the round learnt; what it did not (the reads) stays as last known.
InventoryCard Merge(const InventoryCard& known, const InventoryCard& seen) {
  // A card that answered the reads carries all its values, so it replaces the known card whole.
  // Otherwise only adapter, hardware and firmware come from the round, and everything else,
  // address, settings and password included, stays as last known.
  if (seen.answered) return seen;
  InventoryCard merged = known;
  merged.adapter = seen.adapter;
  merged.hardware = seen.hardware;
  merged.firmware = seen.firmware;
  return merged;
}

std::string FieldValue(const InventoryCard& card, std::string_view field) {
  if (field == "adapter") return card.adapter;
  if (field == "address") return card.ipv4;
  if (field == "firmware") return card.firmware;
  if (field == "settings") return card.SettingsText();
  // kWatchFields names five fields, and the fifth, "password", is the one that reaches this line.
  return card.password;
}

// A value that was not known before, or is not now, is no change.
std::vector<WatchChange> Changes(const InventoryCard& before, const InventoryCard& after) {
  std::vector<WatchChange> changes;
  for (const char* field : kWatchFields) {
    std::string old_value = FieldValue(before, field);
    std::string new_value = FieldValue(after, field);
    // Example: firmware "1.2" then "" gives no change, while "1.2" then "1.3" gives one
    // WatchChange {firmware, 1.2, 1.3}.
    if (!old_value.empty() && !new_value.empty() && old_value != new_value) {
      changes.push_back({field, std::move(old_value), std::move(new_value)});
    }
  }
  return changes;
}

std::string ErrorText(int error) {
  return std::error_code(error, std::generic_category()).message();
}

}  // namespace

const char* WatchEventName(WatchEventKind kind) {
  switch (kind) {
    case WatchEventKind::kAppeared:
      return "appeared";
    case WatchEventKind::kDisappeared:
      return "disappeared";
    case WatchEventKind::kChanged:
      return "changed";
  }
  // Reached only for a value outside the three enumerators the switch covers.
  return "changed";
}

WatchStep WatchRound(const WatchState& previous, const std::vector<InventoryCard>& round) {
  WatchStep step;
  std::set<std::string> seen;
  for (const InventoryCard& card : round) {
    // A MAC seen twice in one round keeps its first card, and later duplicates are skipped
    // entirely.
    if (!seen.insert(card.mac).second) continue;
    const auto known = previous.cards.find(card.mac);
    if (known == previous.cards.end()) {
      // A new MAC starts with no misses and appears without being compared with anything.
      step.state.cards[card.mac] = {card, 0};
      step.events.push_back({WatchEventKind::kAppeared, card, {}});
      continue;
    }
    InventoryCard merged = Merge(known->second.card, card);
    // Changes are taken against the merged card, so a field the round did not learn cannot show as
    // a change.
    std::vector<WatchChange> changes = Changes(known->second.card, merged);
    if (!changes.empty()) {
      step.events.push_back({WatchEventKind::kChanged, merged, std::move(changes)});
    }
    // Seeing the card resets its miss count to zero.
    step.state.cards[card.mac] = {std::move(merged), 0};
  }
  for (const auto& [mac, known] : previous.cards) {
    if (seen.contains(mac)) continue;
    // With kMissedSearchesToDisappear at 2, the first round without a card stores missed 1 and
    // gives no event. The second gives 1 + 1 >= 2, emits disappeared with the last known card, and
    // leaves the card out of the new state.
    if (known.missed + 1 >= kMissedSearchesToDisappear) {
      step.events.push_back({WatchEventKind::kDisappeared, known.card, {}});
    } else {
      step.state.cards[mac] = {known.card, known.missed + 1};
    }
  }
  return step;
}

std::vector<std::string> WatchEventEnvironment(const WatchEvent& event) {
  std::string fields;
  for (const WatchChange& change : event.changes) {
    // Example: changes to adapter and firmware give "adapter,firmware"; an event without changes
    // gives an empty value.
    fields += (fields.empty() ? "" : ",") + change.field;
  }
  const InventoryCard& card = event.card;
  return {"QUILLON_EVENT=" + std::string(WatchEventName(event.kind)),
          "QUILLON_SERIAL=" + card.serial,
          "QUILLON_MAC=" + card.mac,
          "QUILLON_ADAPTER=" + card.adapter,
          "QUILLON_HARDWARE=" + card.hardware,
          "QUILLON_FIRMWARE=" + card.firmware,
          "QUILLON_IPV4=" + card.ipv4,
          "QUILLON_PASSWORD=" + card.password,
          "QUILLON_FIELDS=" + fields};
}

std::optional<std::string> ReplaceFileAtomically(const std::string& path, const std::string& text) {
  // The collector reads only *.prom files: the temporary name does not end so.
  std::string temporary = path + ".XXXXXX";
  // mkstemp replaces the six X's with a unique suffix and creates the file in the target's own
  // folder, so the later rename stays within one file system.
  const int fd = mkstemp(temporary.data());
  if (fd < 0) return "cannot write in the folder of " + path + ": " + ErrorText(errno);
  const char* data = text.data();
  std::size_t left = text.size();
  int error = 0;
  while (left > 0 && error == 0) {
    const ssize_t written = write(fd, data, left);
    // An interrupted write is retried. Any other error ends the loop and is reported once the file
    // is closed.
    if (written < 0 && errno != EINTR) error = errno;
    if (written > 0) {
      data += written;
      left -= static_cast<std::size_t>(written);
    }
  }
  // mkstemp creates the file readable only by its owner; 0644 lets other users read the result.
  if (error == 0 && fchmod(fd, 0644) != 0) error = errno;
  // Synced before the rename, so the new name never points at data that is not yet on disk.
  if (error == 0 && fsync(fd) != 0) error = errno;
  if (close(fd) != 0 && error == 0) error = errno;
  // rename replaces the target in one step, so a reader opens either the whole old file or the
  // whole new one.
  if (error == 0 && std::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
  if (error == 0) return std::nullopt;
  // On any failure the temporary file is removed, so no stray file stays in the folder.
  unlink(temporary.c_str());
  return "cannot write " + path + ": " + ErrorText(error);
}

void WatchLoop::Run(SessionClock& clock) const {
  WatchState state;
  while (!stop()) {
    // The deadline is taken before the search, so the interval runs from the start of each search.
    // A search that takes longer than the interval leaves next in the past, and the wait loop does
    // not run.
    const Clock::time_point next = clock.Now() + interval;
    const Inventory round = search();
    WatchStep step = WatchRound(state, round.cards);
    state = std::move(step.state);
    report(round, step.events);
    for (Clock::time_point now = clock.Now(); now < next && !stop(); now = clock.Now()) {
      // Waits in slices of at most stop_check, so a stop is seen within about that time. ceil
      // rounds a sub-millisecond remainder up, so a slice is never zero. Example: 120000 ms left
      // with stop_check 200 gives 200 ms slices, the last one possibly shorter.
      clock.SleepFor(std::min(stop_check, std::chrono::ceil<Millis>(next - now)));
    }
  }
}

}  // namespace quillon::fleet
