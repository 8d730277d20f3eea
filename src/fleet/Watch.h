// A watch over the fleet: a search every interval, and what changed since the last one. The
// comparison is a pure function of the state so far and the cards of one round, so that a test
// feeds it rounds; the loop waits on the session's clock and stops when asked.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/SessionClock.h"
#include "fleet/Inventory.h"

namespace quillon::fleet {

enum class WatchEventKind { kAppeared, kDisappeared, kChanged };
const char* WatchEventName(WatchEventKind kind);

// What a watch compares, named as its events name them.
inline constexpr const char* kWatchFields[] = {"adapter", "address", "firmware", "settings",
                                               "password"};

struct WatchChange {
  std::string field;  // one of kWatchFields
  std::string before;
  std::string after;
};

struct WatchEvent {
  WatchEventKind kind = WatchEventKind::kAppeared;
  InventoryCard card;                // as last seen
  std::vector<WatchChange> changes;  // of a changed card
};

// The cards a watch knows, by MAC address.
struct WatchState {
  struct Known {
    InventoryCard card;
    int missed = 0;  // searches in a row without it
  };
  std::map<std::string, Known> cards;
};

// A card is gone after this many searches in a row without it: one lost reply is not an event.
inline constexpr int kMissedSearchesToDisappear = 2;

struct WatchStep {
  WatchState state;
  std::vector<WatchEvent> events;  // in the order of the round's cards, disappeared last
};

// Compares one round with what was known. Every card of the first round appears. A value the
// round did not learn (a card that answered discovery but not the reads) is no change: the last
// known value stays.
WatchStep WatchRound(const WatchState& previous, const std::vector<InventoryCard>& round);

// KEY=VALUE lines for a program run per event: QUILLON_EVENT, QUILLON_SERIAL, QUILLON_MAC,
// QUILLON_ADAPTER, QUILLON_HARDWARE, QUILLON_FIRMWARE, QUILLON_IPV4, QUILLON_PASSWORD and
// QUILLON_FIELDS (the changed fields, comma-separated; empty but for changed).
std::vector<std::string> WatchEventEnvironment(const WatchEvent& event);

// Replaces the file at `path` with `text` so that a reader sees the old file or the new one,
// never a part: a temporary file in the same folder, synced, then renamed over it. Readable by
// everyone (node_exporter runs as a user of its own). Nothing on success, else why not.
std::optional<std::string> ReplaceFileAtomically(const std::string& path, const std::string& text);

struct WatchLoop {
  Millis interval{120000};
  // How often a wait between searches looks at `stop`.
  Millis stop_check{200};
  std::function<Inventory()> search;
  std::function<void(const Inventory& round, const std::vector<WatchEvent>& events)> report;
  std::function<bool()> stop;

  // Searches until `stop` says so: one search every interval from the start of the last (at
  // once after one that took longer); `stop` is asked before each search and during the waits.
  void Run(SessionClock& clock) const;
};

}  // namespace quillon::fleet
