// The commands that read and write a card's settings, test and change its password, and give it
// its hardware address.
//
//   command              request  reply   transaction  data sent
//   ReadConfig           0x2002   0x2003  query        none (N = 256 or 68)
//   WriteConfig          0x2001   0x2003  command      configuration block, 256 or 68 bytes
//   CheckPassword        0x7001   0x7003  query        none; the password to test in the header
//   ChangePassword       0x7002   0x7003  command      password block, 24 bytes
//   SetHardwareAddress   0xF0F0   0xF000  command      factory block, 28 bytes
//
// Status: 0 no reply; 1 refused, or a password is required (ReadConfig still returns the block);
// 2 done. SetHardwareAddress may answer 3 (not ready yet).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/WireLayout.h"
#include "protocol/DeviceConfig.h"
#include "protocol/DeviceRecord.h"
#include "protocol/MakerAddress.h"
#include "protocol/Transactions.h"

namespace quillon {

// Reads the first block.size() bytes (256 or 68) of the card's configuration into `block`.
ReplyStatus ReadConfig(Transactions& transactions, const MacAddress& card,
                       const DevicePassword& password, MutableByteView block);

// Sets the magic number and checksum of the first `length` bytes (256 or 68) and sends them.
ReplyStatus WriteConfig(Transactions& transactions, const MacAddress& card,
                        const DevicePassword& password, ConfigBlock& block, std::size_t length);

ReplyStatus CheckPassword(Transactions& transactions, const MacAddress& card,
                          const DevicePassword& password);

// Checksum, then the new password as NUL-terminated text in 20 bytes. An empty text (24 zero
// bytes) removes the password.
namespace password_block {
struct Fields {
  std::uint32_t checksum = 0;
  std::array<Byte, 20> text{};
};
inline constexpr auto kFields =
    std::tuple{WireField{&Fields::checksum, 0}, WireField{&Fields::text, 4}};
}  // namespace password_block
using PasswordBlock = std::array<Byte, ContiguousSize(password_block::kFields)>;
static_assert(std::tuple_size_v<PasswordBlock> == 24);
inline constexpr std::size_t kMaxNewPasswordLength = 19;
// Throws std::invalid_argument for a text longer than 19 characters.
PasswordBlock MakePasswordBlock(std::string_view new_password);
// The new password as a card reads the block at the start of `data`; nothing when the data are
// too short or the checksum is wrong.
std::optional<std::string> DecodePasswordBlock(ByteView data);

ReplyStatus ChangePassword(Transactions& transactions, const MacAddress& card,
                           const DevicePassword& request_password, const PasswordBlock& block);

// Checksum, the new MAC address, 2 zero bytes, then the card's hardware version field (16 bytes).
namespace factory_block {
struct Fields {
  std::uint32_t checksum = 0;
  MacAddress new_mac;
  std::array<Byte, 2> reserved{};
  std::array<Byte, 16> hardware{};
};
inline constexpr auto kFields =
    std::tuple{WireField{&Fields::checksum, 0}, WireField{&Fields::new_mac, 4},
               WireField{&Fields::reserved, 10}, WireField{&Fields::hardware, 12}};
}  // namespace factory_block
using FactoryBlock = std::array<Byte, ContiguousSize(factory_block::kFields)>;
static_assert(std::tuple_size_v<FactoryBlock> == 28);
FactoryBlock MakeFactoryBlock(const MacAddress& new_mac, const std::array<Byte, 16>& hardware);
// The new MAC address as a card reads the block at the start of `data`; nothing when the data are
// too short or the checksum is wrong.
std::optional<MacAddress> DecodeFactoryBlock(ByteView data);

// What the card gets back as its hardware version: the text of its record's field up to the
// text's end (the four-number form as its dotted text), padded with zeros. Whatever follows the
// text's end in the field, the card never sees again.
std::array<Byte, 16> FactoryHardwareField(const DeviceRecord& card);

ReplyStatus SetHardwareAddress(Transactions& transactions, const MacAddress& card,
                               const DevicePassword& password, const FactoryBlock& block);

}  // namespace quillon
