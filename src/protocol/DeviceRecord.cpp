/*
 * Converts a card's device record to and from its wire bytes. Decode reads only the fields a card
 * sends; Encode writes those and the program's adapter index after them. The version fields hold
 * either text or four numbers, and the text getters handle both forms.
 */
#include "protocol/DeviceRecord.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "base/WireLayout.h"

namespace quillon {

namespace {

using R = DeviceRecord;
// What a card sends; the adapter index after it is the program's own, written but never read.
constexpr auto kCardFields = std::tuple{
    WireField{&R::address_value, 0},        WireField{&R::mac, 4},
    WireField{&R::reserved_10, 10},         WireField{&R::hardware_version, 12},
    WireField{&R::firmware_version, 28},    WireField{&R::reserved_60, 60},
    WireField{&R::device_key, 64},          WireField{&R::reserved_75, 75},
    WireField{&R::remembered_password, 92},
};
// Placed right after the card fields. The static_assert pins it at 124 and makes it end at the
// record's end.
constexpr WireField kAdapterIndex{&R::adapter_index, ContiguousSize(kCardFields)};
static_assert(kAdapterIndex.offset == 124 &&
              kAdapterIndex.offset + decltype(kAdapterIndex)::kWidth == kDeviceRecordSize);

}  // namespace

DeviceRecord DeviceRecord::Decode(ByteView data) {
  // The data must hold the whole record. adapter_index is not loaded, so it keeps its default.
  RequireRange(data, 0, kDeviceRecordSize);
  DeviceRecord record;
  LoadFields(kCardFields, data, record);
  return record;
}

std::array<Byte, kDeviceRecordSize> DeviceRecord::Encode() const {
  std::array<Byte, kDeviceRecordSize> data{};
  StoreFields(kCardFields, *this, data);
  kAdapterIndex.Store(data, *this);
  return data;
}

bool IsTextVersion(ByteView field) {
  // Read as signed, a first byte above 20 marks text: '1' (49) counts as text, while 1 or any byte
  // of 0x80 and up counts as numbers.
  return !field.empty() && static_cast<std::int8_t>(field[0]) > 20;
}

std::string DeviceRecord::HardwareVersionText() const {
  if (IsTextVersion(hardware_version)) return FieldText(hardware_version);
  char text[32];
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", hardware_version[0], hardware_version[1],
                hardware_version[2], hardware_version[3]);
  return text;
}

std::string DeviceRecord::FirmwareVersionText() const {
  if (IsTextVersion(firmware_version)) return FieldText(firmware_version);
  const Byte letter = firmware_version[2];
  char text[40];
  if (std::isalpha(letter)) {
    std::snprintf(text, sizeof text, "%u.%u%c.%u", firmware_version[0], firmware_version[1], letter,
                  firmware_version[3]);
  } else {
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", firmware_version[0], firmware_version[1],
                  letter, firmware_version[3]);
  }
  return text;
}

void DeviceRecord::SetRememberedPassword(std::string_view text) {
  // Stored in the record at offset 92, so it goes out with Encode.
  StoreFieldText(remembered_password, text);
}

}  // namespace quillon
