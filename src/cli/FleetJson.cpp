#include "cli/FleetJson.h"

namespace quillon::cli {

nlohmann::ordered_json PlanJson(const fleet::Plan& plan) {
  nlohmann::ordered_json cards = nlohmann::ordered_json::array();
  nlohmann::ordered_json summary = nlohmann::ordered_json::object();
  for (const char* name : fleet::kStatusNames) summary[name] = 0;
  for (const fleet::CardPlan& card : plan.cards) {
    nlohmann::ordered_json changes = nlohmann::ordered_json::array();
    for (const FieldChange& change : card.changes) {
      changes.push_back(
          {{"field", change.field}, {"before", change.before}, {"after", change.after}});
    }
    const char* status = fleet::StatusName(card.status);
    cards.push_back(
        {{"serial", card.serial},
         {"mac", card.mac.empty() ? nullptr : nlohmann::ordered_json(card.mac)},
         {"adapter", card.adapter.empty() ? nullptr : nlohmann::ordered_json(card.adapter)},
         {"status", status},
         {"changes", changes},
         {"error", card.error.empty() ? nullptr : nlohmann::ordered_json(card.error)}});
    summary[status] = summary[status].get<int>() + 1;
  }
  return {{"schema", 1}, {"cards", cards}, {"summary", summary}};
}

}  // namespace quillon::cli
