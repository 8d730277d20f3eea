/*
 * Implements the settings checks as plain functions over the entered values. Each check returns
 * nothing when it passes, or its first failure with the text to show and the field to focus. The
 * composite checks (page leave, sheet before and after the conflict question) chain the small ones
 * in a fixed order and stop at the first failure. Helpers in the unnamed namespace hold the shared
 * pieces, and the stranding tests are run only by SheetChecksAfterConflict. Ipv6EntriesOf and
 * StoreIpv6Entries convert between the IPv6 page's texts and the settings. No state is kept
 * between calls.
 */
#include "flows/SettingsChecks.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <iterator>

#include "protocol/DeviceConfig.h"
#include "protocol/DevicePassword.h"

namespace quillon {

namespace {

constexpr std::uint32_t kAllOnes = 0xFFFFFFFF;
// Port ranges run from 1 to this value inclusive, so 65535 is refused by both range checks and
// replaced by TickedPort.
constexpr std::uint32_t kHighestPort = 65534;

CheckFailure Fail(std::string message, SettingsField field) {
  return {std::move(message), field};
}

// Tests the top byte, which the other checks also read as the first dotted part (127 loopback, 224
// and up multicast).
bool FirstByteZero(std::uint32_t address) {
  return (address >> 24) == 0;
}

// The leading decimal digits of a text, saturating at 4294967295; 0 when there are none.
std::uint32_t LeadingNumber(std::string_view text) {
  // Held in 64 bits so that value * 10 + digit cannot overflow before the clamp. Once at
  // 4294967295, each later digit is clamped again. Example: "4294967296" reaches 4294967296 and
  // becomes 4294967295, "80x" stops at 'x' and gives 80, and "-5" gives 0.
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') break;
    value = std::min<std::uint64_t>(value * 10 + static_cast<std::uint64_t>(c - '0'), kAllOnes);
  }
  return static_cast<std::uint32_t>(value);
}

CheckResult MaskAndGatewayCheck(std::uint32_t mask, std::uint32_t gateway) {
  // Only all-zeros and all-ones masks are refused here. A mask with holes passes and is left for
  // ContiguityCheck, which every caller runs afterwards.
  if (mask == 0 || mask == kAllOnes) {
    return Fail("Invalid Input Subnet Mask 0.0.0.0 or 255.255.255.255", SettingsField::kMask);
  }
  if (gateway == kAllOnes) {
    return Fail("Invalid Input Gateway Address 255.255.255.255", SettingsField::kGateway);
  }
  if (FirstByteZero(gateway)) return Fail("Invalid Gateway Address", SettingsField::kGateway);
  return std::nullopt;
}

CheckResult StaticAddressCheck(std::uint8_t mode, std::uint32_t address) {
  if (mode == ipv4_mode::kStatic && FirstByteZero(address)) {
    return Fail("Invalid IP Address", SettingsField::kAddress);
  }
  return std::nullopt;
}

CheckResult ContiguityCheck(std::uint32_t mask) {
  if (!MaskContiguityCheck(mask)) return Fail("Invalid Subnet Mask", SettingsField::kMask);
  return std::nullopt;
}

std::string Unreachable(const std::string& address, const char* why) {
  return "The card could not be reached at " + address + ": it is " + why + ".";
}

// Addresses that pass the pages' checks but would leave a card out of reach: nothing could talk
// to it there, and only this program could set it right again.
CheckResult StrandingIpv4Check(const NetworkSettings& s) {
  // Only a static address is tested, because no other mode takes the address from these settings.
  if (s.ipv4_mode != ipv4_mode::kStatic) return std::nullopt;
  const std::string text = Ipv4Text(s.address);
  const std::uint32_t first = s.address >> 24;
  const char* why = nullptr;
  if (s.address == kAllOnes) {
    why = "the broadcast address";
  } else if (first == 127) {
    why = "a loopback address";
  } else if (first >= 224 && first <= 239) {
    why = "a multicast address";
  } else if (first >= 240) {
    why = "a reserved address";
  } else if (s.mask < 0xFFFFFFFE && (s.address & ~s.mask) == 0) {
    why = "the network address of its subnet";
  } else if (s.mask < 0xFFFFFFFE && (s.address | s.mask) == kAllOnes) {
    why = "the broadcast address of its subnet";
  }
  if (why) return Fail(Unreachable(text, why), SettingsField::kAddress);
  // Reached only when the address itself passed.
  if (s.gateway == s.address) {
    return Fail("The gateway cannot be the card's own address " + text + ".",
                SettingsField::kGateway);
  }
  return std::nullopt;
}

CheckResult StrandingIpv6Check(const Ipv6Entries& entries) {
  if (entries.method_index != kIpv6ManualMethod) return std::nullopt;
  std::string bare = entries.address;
  // The page keeps the address in brackets (see Ipv6TextCheck), and inet_pton takes it without
  // them, so the first and last characters are dropped: "[fe80::1]" becomes "fe80::1".
  if (bare.size() >= 2 && bare.front() == '[') bare = bare.substr(1, bare.size() - 2);
  in6_addr address{};
  // An address that inet_pton cannot parse raises no failure here.
  if (inet_pton(AF_INET6, bare.c_str(), &address) != 1) return std::nullopt;
  // Value-initialised, so all 16 bytes are zero; comparing against it detects "::".
  const in6_addr unspecified{};
  const char* why = nullptr;
  if (std::equal(std::begin(address.s6_addr), std::end(address.s6_addr),
                 std::begin(unspecified.s6_addr))) {
    why = "the unspecified address";
  } else if (address.s6_addr[0] == 0xFF) {
    why = "a multicast address";
  }
  // The message quotes the text as typed, brackets included.
  if (why) return Fail(Unreachable(entries.address, why), SettingsField::kIpv6Address);
  return std::nullopt;
}

}  // namespace

CheckResult PasswordEntriesCheck(const PasswordEntries& entries) {
  // With the box cleared, nothing is checked; PasswordChangeFor then removes the card's password.
  if (!entries.enabled) return std::nullopt;
  // A mismatch is reported before the emptiness, blank and length tests.
  if (entries.new_password != entries.confirm) {
    return Fail("New Password and Confirm Password are different. Please check again.",
                SettingsField::kNewPassword);
  }
  // A tab or any other white space is as much a blank as the space.
  const bool blank =
      std::any_of(entries.new_password.begin(), entries.new_password.end(),
                  [](char c) { return std::isspace(static_cast<unsigned char>(c)); });
  // The placeholder held in both fields passes these tests, since it is neither empty nor blank.
  if (entries.new_password.empty() || blank) {
    return Fail("Password could not have space or left empty. \nPlease input a valid password.",
                SettingsField::kNewPassword);
  }
  // Every later request carries the password in its header, which holds 15 bytes.
  if (entries.new_password.size() > DevicePassword::kMaxLength) {
    // The size is counted in bytes, not characters, so text in a multi-byte encoding reaches the
    // limit sooner.
    return Fail("Password could not be longer than " + std::to_string(DevicePassword::kMaxLength) +
                    " bytes (this one has " + std::to_string(entries.new_password.size()) + ").",
                SettingsField::kNewPassword);
  }
  return std::nullopt;
}

PortConflictResult PortConflictCheck(const std::vector<std::uint32_t>& ports) {
  // Equal pairs are tested first, so a list holding both an equal pair and a reserved port reports
  // the equal ports.
  for (std::size_t i = 0; i < ports.size(); ++i) {
    for (std::size_t k = i + 1; k < ports.size(); ++k) {
      // The port stays 0 for equal ports; only kReservedPort fills it.
      if (ports[i] == ports[k]) return {PortConflict::kEqualPorts, 0};
    }
  }
  // Walks kReservedPorts in its own order, not the list's, so a list holding both 21 and 503
  // reports 503.
  for (const std::uint16_t reserved : kReservedPorts) {
    if (std::find(ports.begin(), ports.end(), reserved) != ports.end()) {
      return {PortConflict::kReservedPort, reserved};
    }
  }
  return {};
}

// Enabled flags are ignored, so a disabled service's port still takes part. HTTP and Telnet are
// left out only when the card has no such settings.
std::vector<std::uint32_t> ConflictCheckedPorts(const NetworkSettings& settings) {
  std::vector<std::uint32_t> ports;
  if (settings.has_http_telnet) ports.push_back(settings.http.port);
  ports.push_back(settings.https.port);
  ports.push_back(settings.ssh.port);
  if (settings.has_http_telnet) ports.push_back(settings.telnet.port);
  return ports;
}

CheckResult PortConflictText(const NetworkSettings& settings) {
  const PortConflictResult conflict = PortConflictCheck(ConflictCheckedPorts(settings));
  switch (conflict.result) {
    case PortConflict::kEqualPorts:
      return Fail("Port numbers should not be same", SettingsField::kNone);
    case PortConflict::kReservedPort:
      return Fail("Invalid port: " + std::to_string(conflict.port), SettingsField::kNone);
    case PortConflict::kAcceptable:
      break;
  }
  return std::nullopt;
}

CheckResult PortRangeCheck(const NetworkSettings& settings) {
  struct Service {
    const ServicePort& port;
    const char* name;
    SettingsField field;
  };
  // The array order decides which failure is reported when several services are out of range.
  const Service services[] = {{settings.http, "HTTP", SettingsField::kHttpPort},
                              {settings.telnet, "Telnet", SettingsField::kTelnetPort},
                              {settings.https, "HTTPS", SettingsField::kHttpsPort},
                              {settings.ssh, "SSH", SettingsField::kSshPort}};
  for (const Service& service : services) {
    // Disabled services are skipped, unlike in the conflict check. has_http_telnet is not
    // consulted, so an enabled HTTP or Telnet entry is range-checked either way.
    if (!service.port.enabled) continue;
    if (service.port.port < 1 || service.port.port > kHighestPort) {
      return Fail(std::string(service.name) + " port should be in between 1 to 65534",
                  service.field);
    }
  }
  return std::nullopt;
}

std::uint32_t TickedPort(std::uint32_t port, std::uint16_t default_port) {
  // Example with default 80: a port of 0 or 70000 gives 80, and 8080 stays 8080.
  return port == 0 || port > kHighestPort ? default_port : port;
}

std::uint32_t PortEntryValue(std::string_view text) {
  // Unlike LenientSerialNumber, leading white space is not skipped, so " 80" gives 0.
  return LeadingNumber(text);
}

CheckResult PortsPageLeaveCheck(const NetworkSettings& settings) {
  // Conflicts come first. Only HTTP and Telnet are range-checked after that; HTTPS and SSH are
  // left to the sheet's PortRangeCheck.
  if (auto failure = PortConflictText(settings)) return failure;
  struct Service {
    const ServicePort& port;
    SettingsField field;
  };
  for (const Service& service : {Service{settings.http, SettingsField::kHttpPort},
                                 Service{settings.telnet, SettingsField::kTelnetPort}}) {
    if (!settings.has_http_telnet || !service.port.enabled) continue;
    if (service.port.port < 1 || service.port.port > kHighestPort) {
      return Fail("Please enter an integer between 1 and 65534.", service.field);
    }
  }
  return std::nullopt;
}

bool MaskContiguityCheck(std::uint32_t mask) {
  bool zero_seen = false;
  // Example: 0xFFFFFF00 passes, and 0xFF00FF00 fails at bit 15. All-zero and all-ones masks pass
  // here; MaskAndGatewayCheck refuses them.
  for (int bit = 31; bit >= 0; --bit) {
    const bool one = (mask >> bit) & 1u;
    if (one && zero_seen) return false;
    if (!one) zero_seen = true;
  }
  return true;
}

CheckResult Ipv4PageLeaveCheck(std::uint8_t mode, std::uint32_t address, std::uint32_t mask,
                               std::uint32_t gateway) {
  // Static address, then mask and gateway, then contiguity; the first failure ends the check.
  if (auto failure = StaticAddressCheck(mode, address)) return failure;
  if (auto failure = MaskAndGatewayCheck(mask, gateway)) return failure;
  // The page's data exchange refuses 0.0.0.0 as a static address too; the checks above have
  // refused it already, with their own text.
  return ContiguityCheck(mask);
}

void NormaliseIpv4Members(std::uint32_t& mask, std::uint32_t& gateway) {
  // Only exact all-ones values change. Any other value is kept, a non-contiguous mask included.
  if (mask == kAllOnes) mask = 0xFFFFFF00;
  if (gateway == kAllOnes) gateway = 0;
}

bool BootpOffered(int level, bool firmware_k) {
  return ConfigLevel::FromSettings(level).BootpOffered(firmware_k);
}

bool Ipv6TextCheck(std::string_view text) {
  // Empty text passes, which leaves the gateway optional; Ipv6EntriesCheck refuses an empty
  // address before calling this.
  if (text.empty()) return true;
  constexpr std::string_view kAllowed = "[].0123456789abcdef:ABCDEF";
  const bool allowed = std::all_of(
      text.begin(), text.end(), [&](char c) { return kAllowed.find(c) != std::string_view::npos; });
  // Only the characters and the bracket ends are tested, so "[]" and "[::::]" both pass.
  return allowed && text.front() == '[' && text.back() == ']';
}

CheckResult Ipv6EntriesCheck(const Ipv6Entries& entries) {
  if (entries.method_index != kIpv6ManualMethod) return std::nullopt;
  // The prefix is read by its leading digits: "64abc" gives 64, while "" or "abc" gives 0 and
  // fails. A huge number saturates and fails the upper bound.
  const std::uint32_t prefix = LeadingNumber(entries.prefix);
  if (prefix < 1 || prefix > 127) {
    return Fail("Please Input an intger(1~127)", SettingsField::kIpv6Prefix);
  }
  // The order is prefix, address emptiness, address length, gateway length, then the form of
  // address and gateway.
  if (entries.address.empty()) {
    return Fail("You must input an address.", SettingsField::kIpv6Address);
  }
  const std::string too_long = "IPv6 Address can not be longer than 44. ";
  // The length is counted with the brackets.
  if (entries.address.size() > kMaxIpv6TextLength) {
    return Fail(too_long, SettingsField::kIpv6Address);
  }
  if (entries.gateway.size() > kMaxIpv6TextLength) {
    return Fail(too_long, SettingsField::kIpv6Gateway);
  }
  const std::string incorrect = "Please input correct address!";
  if (!Ipv6TextCheck(entries.address)) return Fail(incorrect, SettingsField::kIpv6Address);
  if (!Ipv6TextCheck(entries.gateway)) return Fail(incorrect, SettingsField::kIpv6Gateway);
  return std::nullopt;
}

Ipv6Entries Ipv6EntriesOf(const NetworkSettings& settings) {
  // The prefix length is turned into decimal text, so the page and Ipv6EntriesCheck work on the
  // same digits.
  return {settings.ipv6_method_index, settings.ipv6_address,
          std::to_string(settings.ipv6_prefix_length), settings.ipv6_gateway};
}

void StoreIpv6Entries(const Ipv6Entries& entries, NetworkSettings& settings) {
  settings.ipv6_method_index = entries.method_index;
  // Other methods store only the method index.
  if (entries.method_index != kIpv6ManualMethod) return;
  settings.ipv6_address = entries.address;
  settings.ipv6_gateway = entries.gateway;
  // Meant for entries that passed Ipv6EntriesCheck, so the value is 1 to 127 and fits the 16-bit
  // field.
  settings.ipv6_prefix_length = static_cast<std::uint16_t>(LeadingNumber(entries.prefix));
}

CheckResult SheetChecksBeforeConflict(const SheetEntries& entries) {
  if (auto failure = PasswordEntriesCheck(entries.password)) return failure;
  return PortRangeCheck(entries.settings);
}

bool AddressConflictAsked(const SheetEntries& entries) {
  // Compared with opening_address, so a static address left as it was shown is not asked about,
  // and non-static modes never are.
  return entries.settings.ipv4_mode == ipv4_mode::kStatic &&
         entries.settings.address != entries.opening_address;
}

CheckResult SheetChecksAfterConflict(const SheetEntries& entries) {
  const NetworkSettings& s = entries.settings;
  // Mirrors Ipv4PageLeaveCheck's order, with the port conflicts inserted before contiguity.
  if (auto failure = StaticAddressCheck(s.ipv4_mode, s.address)) return failure;
  if (auto failure = MaskAndGatewayCheck(s.mask, s.gateway)) return failure;
  if (auto failure = PortConflictText(s)) return failure;
  if (auto failure = ContiguityCheck(s.mask)) return failure;
  // IPv6 is checked only when the card has it and its tab was opened (entries.ipv6 set).
  if (s.has_ipv6 && entries.ipv6) {
    if (auto failure = Ipv6EntriesCheck(*entries.ipv6)) return failure;
  }
  // The stranding tests run last, after every page check has passed, IPv4 before IPv6.
  if (auto failure = StrandingIpv4Check(s)) return failure;
  if (s.has_ipv6 && entries.ipv6) return StrandingIpv6Check(*entries.ipv6);
  return std::nullopt;
}

std::optional<std::string> GatewayOutsideSubnetQuestion(const SheetEntries& entries) {
  const NetworkSettings& s = entries.settings;
  if (s.ipv4_mode != ipv4_mode::kStatic || s.gateway == 0) return std::nullopt;
  if ((s.gateway & s.mask) == (s.address & s.mask)) return std::nullopt;
  return "The gateway " + Ipv4Text(s.gateway) + " lies outside the card's subnet " +
         Ipv4Text(s.address & s.mask) + "/" + std::to_string(std::popcount(s.mask)) +
         ". Are you sure you want to continue?";
}

std::string AddressConflictQuestion(std::uint32_t address) {
  return "IP address: " + Ipv4Text(address) +
         " already exists on the LAN. Are you sure you want to continue?";
}

std::uint32_t LenientSerialNumber(std::string_view text) {
  // Leading white space is skipped before the digits, so "  42x" gives 42.
  std::size_t start = 0;
  while (start < text.size() && std::isspace(static_cast<unsigned char>(text[start]))) ++start;
  return LeadingNumber(text.substr(start));
}

}  // namespace quillon
