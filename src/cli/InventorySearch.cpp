/*
 * Runs one search and turns it into a fleet inventory. It times the search on the session clock,
 * lists every adapter of the session and keeps the cards that pass the optional match.
 */
#include "cli/InventorySearch.h"

namespace quillon::cli {

fleet::Inventory SearchInventory(CliContext& context, const fleet::CardMatch* match,
                                 SearchResult* found) {
  SessionClock& clock = context.session().clock();
  const Clock::time_point start = clock.Now();
  const SearchResult result = context.Search();
  fleet::Inventory inventory;
  inventory.search_seconds = std::chrono::duration<double>(clock.Now() - start).count();
  for (const AdapterInfo& adapter : context.session().adapters().Entries()) {
    inventory.adapters.push_back(adapter.driver_name);
  }
  for (const RowText& row : result.rows) {
    const FoundDevice& device = result.devices[row.device];
    const std::string& adapter = context.AdapterOf(device.record).driver_name;
    // The match sees the driver name of the card's adapter as well as the card itself.
    if (match && !match->Matches(device, adapter)) continue;
    inventory.cards.push_back(fleet::InventoryCardOf(device, adapter));
  }
  if (found) *found = result;
  return inventory;
}

}  // namespace quillon::cli
