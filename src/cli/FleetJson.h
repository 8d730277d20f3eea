// The cards of plan and apply under the JSON contract: each with serial, mac, adapter, status,
// changes (field, before, after) and, when it failed, error (the text standard error shows).
#pragma once

#include "cli/JsonReport.h"
#include "fleet/Plan.h"

namespace quillon::cli {

void AddPlanCards(JsonReport& report, const fleet::Plan& plan);

}  // namespace quillon::cli
