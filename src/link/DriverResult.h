// The one shape in which the packet drivers give back what can fail: the value asked for, or a
// DriverError that says why. Listing, opening, sending, receiving, probing and the privilege
// check all answer this way, on the real adapters, on the simulated segment and in the tests.
#pragma once

#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace quillon {

// What kind of failure opening an adapter met; the programs advise on kPermissionDenied. kNone
// is what the link reports while its adapter is open.
enum class OpenFailure { kNone, kNoSuchAdapter, kPermissionDenied, kOther };

struct DriverError {
  std::string text;  // for people
  OpenFailure failure = OpenFailure::kOther;
};

template <typename T>
class DriverResult;

// What a DriverResult<T> takes as its value: what makes a T, other than a result or an error.
template <typename U, typename T>
concept MakesDriverValue =
    std::is_constructible_v<T, U&&> && !std::is_same_v<std::remove_cvref_t<U>, DriverResult<T>> &&
    !std::is_same_v<std::remove_cvref_t<U>, DriverError>;

template <typename T>
class [[nodiscard]] DriverResult {
 public:
  // Implicit both ways, so that a driver returns its value or its error as it is.
  // (The concept keeps the forwarding constructor away from copies and moves.)
  template <MakesDriverValue<T> U>
  DriverResult(U&& value) : state_(std::in_place_index<0>, std::forward<U>(value)) {}    // NOLINT
  DriverResult(DriverError error) : state_(std::in_place_index<1>, std::move(error)) {}  // NOLINT

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() { return std::get<0>(state_); }
  const T& value() const { return std::get<0>(state_); }
  T& operator*() { return value(); }
  const T& operator*() const { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  const DriverError& error() const { return std::get<1>(state_); }

 private:
  std::variant<T, DriverError> state_;
};

// A call that gives nothing back but may fail.
using DriverStatus = DriverResult<std::monostate>;
inline DriverStatus DriverOk() {
  return std::monostate{};
}

}  // namespace quillon
