// The JSON of plan and apply: {"schema": 1, "cards": [...], "summary": {...}}, each card with
// serial, mac, adapter, status, changes (field, before, after) and error (null, or the text
// that standard error shows).
#pragma once

#include <nlohmann/json.hpp>

#include "fleet/Plan.h"

namespace quillon::cli {

nlohmann::ordered_json PlanJson(const fleet::Plan& plan);

}  // namespace quillon::cli
