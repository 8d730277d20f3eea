// One search as the exports (list --format, watch) take it.
#pragma once

#include "cli/CliContext.h"
#include "fleet/CardMatch.h"
#include "fleet/Inventory.h"

namespace quillon::cli {

// Every card found, or those `match` takes when given, by serial number; every adapter searched;
// how long the search took on the session's clock. `found`, when given, receives the search
// itself (for an audit of the same cards).
fleet::Inventory SearchInventory(CliContext& context, const fleet::CardMatch* match = nullptr,
                                 SearchResult* found = nullptr);

}  // namespace quillon::cli
