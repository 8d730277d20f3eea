// The configuration level of a card's firmware (the block's `config_version`) and what it gives
// the card. Every rule that depends on the level asks this type; the limits live here alone:
//   exactly 33   IPv6 settings
//   above 31     HTTP and Telnet ports
//   31 and up    full IPv4 form (address, mask and gateway under DHCP; BOOTP may be offered)
//   above 750    an older family: the settings treat it as level 0, and the list shows its
//                address in use under DHCP
#pragma once

#include <cstdint>

namespace quillon {

class ConfigLevel {
 public:
  constexpr explicit ConfigLevel(std::uint16_t config_version) : raw_(config_version) {}
  // From a level the settings already hold (0 to 750); a negative one counts as 0.
  static constexpr ConfigLevel FromSettings(int level) {
    return ConfigLevel(level < 0 ? std::uint16_t{0} : static_cast<std::uint16_t>(level));
  }

  static constexpr std::uint16_t kIpv6 = 33;

  constexpr std::uint16_t Raw() const { return raw_; }
  constexpr bool OlderFamily() const { return raw_ > kOlderFamilyAbove; }
  // The level as the settings see it: the older family counts as 0.
  constexpr int Effective() const { return OlderFamily() ? 0 : raw_; }

  constexpr bool HasIpv6() const { return raw_ == kIpv6; }
  constexpr bool HasHttpTelnet() const { return Effective() > kPortsAbove; }
  constexpr bool FullIpv4Form() const { return Effective() >= kFullIpv4; }
  // BOOTP is offered to firmware variant K at the full IPv4 level.
  constexpr bool BootpOffered(bool firmware_k) const { return firmware_k && FullIpv4Form(); }
  // The list's rule, not the settings' rule: only the older family under DHCP shows the address
  // in use.
  constexpr bool ListShowsAddressInUse(bool dhcp) const { return dhcp && OlderFamily(); }

  friend constexpr bool operator==(ConfigLevel, ConfigLevel) = default;

 private:
  static constexpr std::uint16_t kPortsAbove = 31;
  static constexpr std::uint16_t kFullIpv4 = 31;
  static constexpr std::uint16_t kOlderFamilyAbove = 750;

  std::uint16_t raw_;
};

}  // namespace quillon
