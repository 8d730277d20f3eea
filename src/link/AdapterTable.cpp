/*
 * Fills the adapter table from the packet driver's list, keeping at most kMaxAdapters entries, and
 * can then narrow it to named adapters; RestrictTo only filters what the last enumeration left.
 */
#include "link/AdapterTable.h"

#include <algorithm>

namespace quillon {

int AdapterTable::EnumerateAdapters() {
  DriverResult<AdapterList> list = driver_.ListAdapters();
  // A failed listing empties the table and keeps the driver's text; a successful one clears the
  // earlier error.
  enumeration_error_ = list ? std::string() : list.error().text;
  entries_ = list ? std::move(*list) : AdapterList();
  // Entries past the cap are dropped from the end, in the driver's order.
  if (entries_.size() > kMaxAdapters) entries_.resize(kMaxAdapters);
  return Count();
}

std::vector<std::string> AdapterTable::RestrictTo(const std::vector<std::string>& names) {
  std::vector<std::string> unknown;
  for (const std::string& name : names) {
    const bool known = std::any_of(entries_.begin(), entries_.end(),
                                   [&](const AdapterInfo& a) { return a.driver_name == name; });
    // A name that is not found and is given twice is reported twice.
    if (!known) unknown.push_back(name);
  }
  // An empty `names` removes every adapter.
  std::erase_if(entries_, [&](const AdapterInfo& adapter) {
    return std::find(names.begin(), names.end(), adapter.driver_name) == names.end();
  });
  return unknown;
}

}  // namespace quillon
