// How the command line shows cards to people: aligned tables and labelled lines. The JSON for
// scripts is JsonContract's.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "flows/DeviceSearch.h"

namespace quillon::cli {

void PrintDeviceTable(std::ostream& out, const SearchResult& result,
                      const std::vector<AdapterInfo>& adapters);
// Whether the card answered the questions about its settings after discovery.
bool SettingsRead(const FoundDevice& device);
void PrintDeviceDetail(std::ostream& out, const FoundDevice& device, const AdapterInfo& adapter);

}  // namespace quillon::cli
