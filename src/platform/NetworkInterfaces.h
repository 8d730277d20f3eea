// What the system says of a network interface that the search does not use, so that a person who
// names it learns why (down, loopback, not Ethernet) rather than that it does not exist.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace quillon {

// Read from `sys_class_net` (/sys/class/net): "is down", "is a loopback adapter", "is not an
// Ethernet adapter", or an empty text when it looks usable; nothing when there is no such
// interface.
std::optional<std::string> UnusableAdapterReason(const std::filesystem::path& sys_class_net,
                                                 const std::string& name);

}  // namespace quillon
