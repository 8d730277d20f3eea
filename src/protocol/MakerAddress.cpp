/*
 * Converts between serial numbers and maker addresses by putting the number big-endian into bytes
 * 2 to 5 after the two prefix bytes. The prefix test, factory-range test, device key and range
 * text all build on that.
 */
#include "protocol/MakerAddress.h"

#include "base/Bytes.h"

namespace quillon {

MacAddress SerialNumberMac(std::uint32_t number) {
  MacAddress mac{{maker::kPrefix0, maker::kPrefix1, 0, 0, 0, 0}};
  // For example, 0x51000001 gives 02-4B-51-00-00-01.
  StoreBe32(mac.bytes, 2, number);
  return mac;
}

std::uint32_t SerialNumberOf(const MacAddress& mac) {
  return LoadBe32(mac.bytes, 2);
}

bool HasMakerPrefix(const MacAddress& mac) {
  return mac.bytes[0] == maker::kPrefix0 && mac.bytes[1] == maker::kPrefix1;
}

bool InFactoryRange(const MacAddress& mac) {
  const std::uint32_t number = SerialNumberOf(mac);
  // The prefix is checked separately because SerialNumberOf ignores the first two bytes.
  return HasMakerPrefix(mac) && number >= maker::kFactoryFirst && number <= maker::kFactoryLast;
}

std::string DeviceKey(const MacAddress& mac) {
  return std::to_string(SerialNumberOf(mac));
}

std::string FactoryRangeText() {
  return SerialNumberMac(maker::kFactoryFirst).ToString() + " to " +
         SerialNumberMac(maker::kFactoryLast).ToString();
}

}  // namespace quillon
