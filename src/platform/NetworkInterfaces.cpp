/*
 * Tells why a named interface is unusable by reading its flags and type files under a sysfs-style
 * directory, without opening the interface.
 */
#include "platform/NetworkInterfaces.h"

#include <fstream>

namespace quillon {

namespace {

constexpr unsigned long kInterfaceUp = 0x1;        // IFF_UP
constexpr unsigned long kInterfaceLoopback = 0x8;  // IFF_LOOPBACK
constexpr unsigned long kEthernetType = 1;         // ARPHRD_ETHER

// Reads the first whitespace-separated word. A missing file, an empty one, or text stoul rejects
// gives nothing. Base 16 also accepts a leading 0x, as in "0x1003".
std::optional<unsigned long> ReadNumber(const std::filesystem::path& file, int base) {
  std::ifstream in(file);
  std::string text;
  if (!(in >> text)) return std::nullopt;
  try {
    return std::stoul(text, nullptr, base);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace

std::optional<std::string> UnusableAdapterReason(const std::filesystem::path& sys_class_net,
                                                 const std::string& name) {
  // A name with a slash would leave the directory; no interface is named so.
  if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") {
    return std::nullopt;
  }
  const std::filesystem::path interface = sys_class_net / name;
  std::error_code error;
  // A failed check is treated as no such interface.
  if (!std::filesystem::exists(interface, error)) return std::nullopt;
  // Unreadable flags count as 0, so such an interface is reported as down if its type is Ethernet.
  // For example, 0x1003 has bit 0x1 set and bit 0x8 clear: up, not loopback.
  const unsigned long flags = ReadNumber(interface / "flags", 16).value_or(0);
  // Tested before the type, so a loopback adapter is named as such rather than as not Ethernet.
  if (flags & kInterfaceLoopback) return "is a loopback adapter";
  if (ReadNumber(interface / "type", 10).value_or(0) != kEthernetType) {
    return "is not an Ethernet adapter";
  }
  if (!(flags & kInterfaceUp)) return "is down";
  return std::string();
}

}  // namespace quillon
