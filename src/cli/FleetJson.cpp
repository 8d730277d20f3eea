/*
 * Turns a fleet plan into report cards: one entry per planned card with its identity, its field
 * changes and its status. Empty mac or adapter text becomes null, and field values are typed the
 * way show prints them. The status goes through the report's SetStatus so that the report's
 * summary counts it.
 */
#include "cli/FleetJson.h"

namespace quillon::cli {

namespace {

Json TextOrNull(const std::string& text) {
  return text.empty() ? Json(nullptr) : Json(text);
}

// A value as show writes it: ports and the prefix length as numbers, everything else as text.
Json FieldValueJson(const std::string& field, const std::string& value) {
  // Only all-digit values shorter than ten characters become numbers, which keeps stoi within int.
  // "off" or an empty value stays text; for example, services.http "8080" becomes 8080.
  const bool numeric_field = field.starts_with("services.") || field == "ipv6.prefix";
  if (numeric_field && !value.empty() &&
      value.find_first_not_of("0123456789") == std::string::npos && value.size() < 10) {
    return std::stoi(value);
  }
  return value;
}

// kNotStarted, and any value outside the listed cases, map to kNotStarted.
CardStatus StatusOf(fleet::CardStatus status) {
  switch (status) {
    case fleet::CardStatus::kUnchanged:
      return CardStatus::kUnchanged;
    case fleet::CardStatus::kPending:
      return CardStatus::kPending;
    case fleet::CardStatus::kChanged:
      return CardStatus::kChanged;
    case fleet::CardStatus::kFailed:
      return CardStatus::kFailed;
    case fleet::CardStatus::kNotStarted:
      break;
  }
  return CardStatus::kNotStarted;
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
                  {"status", nullptr},  // in its place; set below
                  {"changes", std::move(changes)}};
    if (!card.error.empty()) entry["error"] = card.error;
    // SetStatus must get the reference that AddCard returned, because it finds the stored entry by
    // that address.
    report.SetStatus(report.AddCard(std::move(entry)), StatusOf(card.status));
  }
}

}  // namespace quillon::cli
