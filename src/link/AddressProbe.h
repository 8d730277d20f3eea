// Whether an IPv4 address is in use on an adapter's segment: ARP probes for it, and a bounded
// wait for an answer. The settings ask it before a card is given a new static address.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/MacAddress.h"
#include "base/Timing.h"
#include "link/DriverResult.h"

namespace quillon {

class AddressProbe {
 public:
  virtual ~AddressProbe() = default;

  // Asks for `address` (host order) and waits at most `wait`: true when a host answered for it.
  // The probes claim no address of this machine's, so that they can be sent where it has none.
  // Fails when the question could not be asked (the adapter could not be opened, a probe could
  // not be sent); the caller then counts the address as free: nobody was heard.
  virtual DriverResult<bool> AddressAnswers(std::uint32_t address, Millis wait) = 0;

  // The same question, where the answers of the hosts in `holders` (cards known to hold the
  // address) do not count: whether anyone else claims it. A probe that cannot tell who answered
  // counts every answer.
  virtual DriverResult<bool> OtherHostAnswers(std::uint32_t address,
                                              const std::vector<MacAddress>& holders, Millis wait) {
    (void)holders;
    return AddressAnswers(address, wait);
  }
};

}  // namespace quillon
