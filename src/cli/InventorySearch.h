// One search as the exports (list --format, watch) take it.
#pragma once

#include "cli/CliContext.h"
#include "fleet/CardMatch.h"
#include "fleet/Inventory.h"

namespace quillon::cli {

// Every card found, or those `match` takes when given, by serial number; every adapter searched;
// how long the search took on the session's clock.
fleet::Inventory SearchInventory(CliContext& context, const fleet::CardMatch* match = nullptr);

}  // namespace quillon::cli
