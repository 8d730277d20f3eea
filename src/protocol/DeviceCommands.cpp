/*
 * Sends the card commands through Transactions: a query fills a caller's buffer from the reply,
 * and a command sends a byte range. The password and factory blocks are built the same way: a
 * Fields struct is filled, laid out by its WireField table into a zeroed array, then sealed. The
 * decoders reverse this and refuse data that is not sealed. WriteConfig stamps the magic number
 * and checksum into the caller's block itself, so callers pass the block as edited.
 */
#include "protocol/DeviceCommands.h"

#include <stdexcept>

#include "protocol/Checksum.h"

namespace quillon {

ReplyStatus ReadConfig(Transactions& transactions, const MacAddress& card,
                       const DevicePassword& password, MutableByteView block) {
  // The size is checked before anything goes on the network: 256 reads the whole block, 68 the
  // short form.
  if (block.size() != kConfigBlockSize && block.size() != kShortConfigSize) {
    throw std::invalid_argument("a configuration read asks for 256 or 68 bytes");
  }
  return transactions.QueryTransaction(card, exchange::kReadConfig, password, 0, block);
}

ReplyStatus WriteConfig(Transactions& transactions, const MacAddress& card,
                        const DevicePassword& password, ConfigBlock& block, std::size_t length) {
  // This throws for a length other than 256 or 68 before anything is sent, and it changes the
  // caller's block in place.
  PrepareConfigWrite(block, length);
  // Only the first `length` bytes are sent, so with 68, bytes 0 to 67.
  return transactions.CommandTransaction(card, exchange::kWriteConfig, password, 0,
                                         Slice(ByteView(block), 0, length));
}

ReplyStatus CheckPassword(Transactions& transactions, const MacAddress& card,
                          const DevicePassword& password) {
  // No data is sent; the password under test travels in the header.
  return transactions.QueryTransaction(card, exchange::kCheckPassword, password, 0, {});
}

PasswordBlock MakePasswordBlock(std::string_view new_password) {
  // At most 19 characters, so the text plus its NUL fits the 20-byte field.
  if (new_password.size() > kMaxNewPasswordLength) {
    throw std::invalid_argument("a new password has at most 19 characters");
  }
  password_block::Fields fields;
  StoreFieldText(fields.text, new_password);
  // The block starts zeroed, so the bytes after the terminator are zeros.
  PasswordBlock block{};
  StoreFields(password_block::kFields, fields, block);
  // Sealing comes after StoreFields, once every field holds its final bytes.
  SealBlock(block);
  return block;
}

namespace {

// The fields of a sealed block at the start of `data`.
template <class Block, class Fields, class Table>
std::optional<Fields> SealedFields(ByteView data, const Table& table) {
  // 24 for a password block, 28 for a factory block.
  constexpr std::size_t kSize = std::tuple_size_v<Block>;
  // Longer data are accepted and only their first kSize bytes are checked; shorter data give
  // nothing.
  if (data.size() < kSize || !IsSealed(data.first(kSize))) return std::nullopt;
  Fields fields;
  LoadFields(table, data, fields);
  return fields;
}

}  // namespace

std::optional<std::string> DecodePasswordBlock(ByteView data) {
  const auto fields =
      SealedFields<PasswordBlock, password_block::Fields>(data, password_block::kFields);
  if (!fields) return std::nullopt;
  // FieldText stops at the terminator.
  return FieldText(fields->text);
}

ReplyStatus ChangePassword(Transactions& transactions, const MacAddress& card,
                           const DevicePassword& request_password, const PasswordBlock& block) {
  return transactions.CommandTransaction(card, exchange::kChangePassword, request_password, 0,
                                         block);
}

FactoryBlock MakeFactoryBlock(const MacAddress& new_mac, const std::array<Byte, 16>& hardware) {
  factory_block::Fields fields;
  fields.new_mac = new_mac;
  fields.hardware = hardware;
  // The reserved bytes stay zero from their initializer.
  FactoryBlock block{};
  StoreFields(factory_block::kFields, fields, block);
  SealBlock(block);
  return block;
}

std::optional<MacAddress> DecodeFactoryBlock(ByteView data) {
  const auto fields =
      SealedFields<FactoryBlock, factory_block::Fields>(data, factory_block::kFields);
  if (!fields) return std::nullopt;
  return fields->new_mac;
}

std::array<Byte, 16> FactoryHardwareField(const DeviceRecord& card) {
  std::array<Byte, 16> field{};
  // Unterminated, so a 16-character text fills the whole field; a shorter one leaves the zeros
  // from the initializer after it.
  StoreFieldText(field, card.HardwareVersionText(), /*terminated=*/false);
  return field;
}

ReplyStatus SetHardwareAddress(Transactions& transactions, const MacAddress& card,
                               const DevicePassword& password, const FactoryBlock& block) {
  return transactions.CommandTransaction(card, exchange::kSetHardwareAddress, password, 0, block);
}

}  // namespace quillon
