// The maker's MAC addresses. Every card's address begins 02-4B; the four bytes after it, read as
// a big-endian number, are the card's serial number, and its decimal text is the key the card
// is listed by. Cards leave the factory in a small range below 02-4B-51-00-02-00 and are given
// their serial number (and so their address) there.
#pragma once

#include <cstdint>
#include <string>

#include "base/MacAddress.h"

namespace quillon::maker {

// The first two bytes of every address of the maker's.
inline constexpr Byte kPrefix0 = 0x02;
inline constexpr Byte kPrefix1 = 0x4B;
// The serial numbers of the factory range: 02-4B-51-00-00-00 to 02-4B-51-00-01-FF. The first is
// also where serial numbers begin, and the number the serial number page offers.
inline constexpr std::uint32_t kFactoryFirst = 0x5100'0000;  // 1358954496
inline constexpr std::uint32_t kFactoryLast = 0x5100'01FF;

}  // namespace quillon::maker

namespace quillon {

// The address a serial number stands for: 02-4B, then the number as 4 bytes, big-endian.
MacAddress SerialNumberMac(std::uint32_t number);

// Bytes 2 to 5 of an address read as a big-endian number, whatever its first two bytes.
std::uint32_t SerialNumberOf(const MacAddress& mac);

// Whether an address begins 02-4B.
bool HasMakerPrefix(const MacAddress& mac);

// Whether an address lies in the factory range, where the serial number command is offered.
bool InFactoryRange(const MacAddress& mac);

// The serial number of a card as its decimal text: 10 characters for every address of the
// factory's prefix 02-4B-51.
std::string DeviceKey(const MacAddress& mac);

// The factory range as people read it: "02-4B-51-00-00-00 to 02-4B-51-00-01-FF".
std::string FactoryRangeText();

}  // namespace quillon
