/*
 * Maps the 256-byte configuration block onto DeviceConfig through a single WireField table, so
 * Decode and Encode share every offset. The static_assert makes the table end exactly at byte 256.
 * Also readies a block for writing and converts IPv4 addresses to and from dotted text.
 */
#include "protocol/DeviceConfig.h"

#include <algorithm>
#include <stdexcept>

#include "base/WireLayout.h"
#include "protocol/Checksum.h"

namespace quillon {

namespace {

using C = DeviceConfig;
// The fields follow each other without gaps, for example reserved_10 with 13 bytes ends at 23,
// where ipv4_mode starts. The prefix length is the only little-endian field.
constexpr auto kFields = std::tuple{
    WireField{&C::magic, 0},
    WireField{&C::checksum, 4},
    WireField{&C::config_version, 8},
    WireField{&C::reserved_10, 10},
    WireField{&C::ipv4_mode, 23},
    WireField{&C::gateway, 24},
    WireField{&C::current_address, 28},
    WireField{&C::ip_address, 32},
    WireField{&C::subnet_mask, 36},
    WireField{&C::http_port, 40},
    WireField{&C::telnet_port, 42},
    WireField{&C::https_port, 44},
    WireField{&C::ssh_port, 46},
    WireField{&C::reserved_48, 48},
    WireField{&C::ipv6_mode, 72},
    WireField{&C::ipv6_gateway, 73},
    WireField{&C::ipv6_address, 118},
    WireField{&C::ipv6_address2, 163},
    WireField{&C::ipv6_prefix_length, 208, ByteOrder::kLittle},
    WireField{&C::link_local_address, 210},
};
// link_local_address at 210 with 46 bytes ends at 256.
static_assert(ContiguousSize(kFields) == kConfigBlockSize);

}  // namespace

DeviceConfig DeviceConfig::Decode(const ConfigBlock& block) {
  DeviceConfig c;
  LoadFields(kFields, block, c);
  return c;
}

ConfigBlock DeviceConfig::Encode() const {
  // Encode copies magic and checksum as held in the struct; PrepareConfigWrite overwrites both
  // before a write.
  ConfigBlock block{};
  StoreFields(kFields, *this, block);
  return block;
}

void PrepareConfigWrite(ConfigBlock& block, std::size_t length) {
  if (length != kConfigBlockSize && length != kShortConfigSize) {
    throw std::invalid_argument("a configuration write carries 256 or 68 bytes");
  }
  StoreBe32(block, 0, kConfigMagic);
  // The checksum covers bytes 8 to length - 1, so a 68-byte write checks 60 bytes.
  StoreBe32(block, 4, BlockChecksum(Slice(ByteView(block), 8, length - 8)));
}

std::string Ipv4Text(std::uint32_t address) {
  return std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 0xFF) + "." +
         std::to_string((address >> 8) & 0xFF) + "." + std::to_string(address & 0xFF);
}

std::optional<std::uint32_t> ParseIpv4Text(std::string_view text) {
  std::uint32_t address = 0;
  for (int part = 0; part < 4; ++part) {
    if (part > 0) {
      if (text.empty() || text.front() != '.') return std::nullopt;
      text.remove_prefix(1);
    }
    std::size_t digits = 0;
    unsigned value = 0;
    // Reading up to 4 digits lets a run that is too long be refused here. The value stays at most
    // 9999, so it cannot overflow.
    while (digits < text.size() && digits < 4 && text[digits] >= '0' && text[digits] <= '9') {
      value = value * 10 + static_cast<unsigned>(text[digits] - '0');
      ++digits;
    }
    // "256" and "0001" are refused, while "01" is accepted as 1.
    if (digits == 0 || digits > 3 || value > 255) return std::nullopt;
    text.remove_prefix(digits);
    // After four parts, the first number sits in the top byte.
    address = (address << 8) | value;
  }
  // Trailing text such as "1.2.3.4." is refused.
  if (!text.empty()) return std::nullopt;
  return address;
}

}  // namespace quillon
