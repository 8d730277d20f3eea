// A wire layout written once: a table of fields (member, offset, byte order) that the encoder and
// the decoder both walk, and a compile-time check that the fields follow one another without a
// gap or an overlap up to the layout's size.
#pragma once

#include <array>
#include <cstdint>
#include <tuple>
#include <type_traits>

#include "base/Bytes.h"
#include "base/MacAddress.h"

namespace quillon {

enum class ByteOrder { kBig, kLittle };

// How many bytes a value takes on the wire.
template <class Value>
struct WireWidth : std::integral_constant<std::size_t, sizeof(Value)> {
  static_assert(std::is_integral_v<Value> && sizeof(Value) <= 4);
};
template <>
struct WireWidth<MacAddress> : std::integral_constant<std::size_t, 6> {};
template <std::size_t N>
struct WireWidth<std::array<Byte, N>> : std::integral_constant<std::size_t, N> {};

template <class Record, class Value>
struct WireField {
  static constexpr std::size_t kWidth = WireWidth<Value>::value;

  constexpr WireField(Value Record::*field, std::size_t at, ByteOrder byte_order = ByteOrder::kBig)
      : member(field), offset(at), order(byte_order) {}

  Value Read(ByteView bytes) const {
    if constexpr (std::is_same_v<Value, MacAddress>) {
      return MacAddress::From(bytes, offset);
    } else if constexpr (std::is_integral_v<Value>) {
      if constexpr (kWidth == 1) {
        RequireRange(bytes, offset, 1);
        return static_cast<Value>(bytes[offset]);
      } else if constexpr (kWidth == 2) {
        return static_cast<Value>(order == ByteOrder::kBig ? LoadBe16(bytes, offset)
                                                           : LoadLe16(bytes, offset));
      } else {
        static_assert(kWidth == 4);
        return static_cast<Value>(LoadBe32(bytes, offset));
      }
    } else {
      Value value{};
      LoadArray(bytes, offset, value);
      return value;
    }
  }

  void Write(MutableByteView bytes, const Value& value) const {
    if constexpr (std::is_same_v<Value, MacAddress>) {
      value.StoreTo(bytes, offset);
    } else if constexpr (std::is_integral_v<Value>) {
      if constexpr (kWidth == 1) {
        RequireRange(bytes, offset, 1);
        bytes[offset] = static_cast<Byte>(value);
      } else if constexpr (kWidth == 2) {
        const auto half = static_cast<std::uint16_t>(value);
        order == ByteOrder::kBig ? StoreBe16(bytes, offset, half) : StoreLe16(bytes, offset, half);
      } else {
        StoreBe32(bytes, offset, static_cast<std::uint32_t>(value));
      }
    } else {
      StoreArray(bytes, offset, value);
    }
  }

  void Load(ByteView bytes, Record& record) const { record.*member = Read(bytes); }
  void Store(MutableByteView bytes, const Record& record) const { Write(bytes, record.*member); }

  Value Record::*member;
  std::size_t offset;
  ByteOrder order;
};

// The size a table of fields covers when each begins where the one before it ends, the first at
// 0; 0 when they leave a gap or overlap. Checked against the layout's size by static_assert.
template <class Fields>
consteval std::size_t ContiguousSize(const Fields& fields) {
  std::size_t next = 0;
  bool contiguous = true;
  std::apply(
      [&](const auto&... field) {
        ((contiguous = contiguous && field.offset == next,
          next += std::remove_cvref_t<decltype(field)>::kWidth),
         ...);
      },
      fields);
  return contiguous ? next : 0;
}

template <class Record, class Fields>
void LoadFields(const Fields& fields, ByteView bytes, Record& record) {
  std::apply([&](const auto&... field) { (field.Load(bytes, record), ...); }, fields);
}

template <class Record, class Fields>
void StoreFields(const Fields& fields, const Record& record, MutableByteView bytes) {
  std::apply([&](const auto&... field) { (field.Store(bytes, record), ...); }, fields);
}

}  // namespace quillon
