#include "cli/FleetJson.h"

namespace quillon::cli {

namespace {

Json TextOrNull(const std::string& text) {
  return text.empty() ? Json(nullptr) : Json(text);
}

// A value as show writes it: ports and the prefix length as numbers, everything else as text.
Json FieldValueJson(const std::string& field, const std::string& value) {
  const bool numeric_field = field.starts_with("services.") || field == "ipv6.prefix";
  if (numeric_field && !value.empty() &&
      value.find_first_not_of("0123456789") == std::string::npos && value.size() < 10) {
    return std::stoi(value);
  }
  return value;
}

}  // namespace

void AddPlanCards(JsonReport& report, const fleet::Plan& plan) {
  for (const fleet::CardPlan& card : plan.cards) {
    Json changes = Json::array();
    for (const FieldChange& change : card.changes) {
      changes.push_back(ChangeJson(change.field, FieldValueJson(change.field, change.before),
                                   FieldValueJson(change.field, change.after)));
    }
    Json entry = {{"serial", card.serial},
                  {"mac", TextOrNull(card.mac)},
                  {"adapter", TextOrNull(card.adapter)},
                  {"status", fleet::StatusName(card.status)},
                  {"changes", std::move(changes)}};
    if (!card.error.empty()) entry["error"] = card.error;
    report.AddCard(std::move(entry));
  }
}

}  // namespace quillon::cli
