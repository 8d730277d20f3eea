// Addresses as the tests write them.
#pragma once

#include <cstdint>

namespace quillon::testing {

// An IPv4 address in host order from its four parts: Ip(10, 0, 0, 1).
constexpr std::uint32_t Ip(unsigned a, unsigned b, unsigned c, unsigned d) {
  return (a << 24) | (b << 16) | (c << 8) | d;
}

}  // namespace quillon::testing
