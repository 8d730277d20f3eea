/*
 * Builds the demonstration fleet and loads any fleet into a simulated segment. CardBuilder starts
 * from a complete static-IPv4 card, and each chained setter overwrites part of either its profile
 * or its decoded DeviceConfig. Build then encodes that config into the profile's raw config block,
 * so setters must come before Build. DemoFleet describes two adapters card by card, then gives
 * every card the same post-upgrade firmware and restart time. Populate walks the adapters in order
 * and attaches their cards and answering hosts under the index the segment returned.
 */
#include "sim/DemoFleet.h"

namespace quillon::sim {

namespace {

// Packs four octets most significant first, so Ip(192, 168, 1, 1) is 0xC0A80101, the same
// host-order form that ParseIpv4 in the fleet file yields.
constexpr std::uint32_t Ip(unsigned a, unsigned b, unsigned c, unsigned d) {
  return (a << 24) | (b << 16) | (c << 8) | d;
}

constexpr std::uint32_t kMask24 = Ip(255, 255, 255, 0);
// Demo serials are offsets from the first factory serial, and each card's MAC follows from that
// base plus its offset.
constexpr std::uint32_t kSerialBase = maker::kFactoryFirst;

}  // namespace

CardBuilder::CardBuilder(std::uint32_t serial) {
  profile.mac = MakerAddress(serial);
  config.config_version = 32;
  config.ipv4_mode = ipv4_mode::kStatic;
  config.ip_address = Ip(192, 168, 1, 100);
  config.subnet_mask = kMask24;
  config.gateway = Ip(192, 168, 1, 1);
  config.http_port = 80;
  config.telnet_port = 23;
  config.https_port = 443;
  config.ssh_port = 22;
  HardwareText("QN-9100 rev B");
  FirmwareText("v3.2.0K build 41");
}

CardBuilder& CardBuilder::Level(std::uint16_t level) {
  config.config_version = level;
  return *this;
}

CardBuilder& CardBuilder::Static(std::uint32_t address, std::uint32_t mask, std::uint32_t gateway) {
  config.ipv4_mode = ipv4_mode::kStatic;
  config.ip_address = address;
  config.subnet_mask = mask;
  config.gateway = gateway;
  return *this;
}

// Both the configured and the current address take the given value, so a DHCP card reads back one
// address. Mask and gateway keep their earlier values.
CardBuilder& CardBuilder::Dhcp(std::uint32_t current_address) {
  config.ipv4_mode = ipv4_mode::kDhcp;
  config.current_address = current_address;
  config.ip_address = current_address;
  return *this;
}

// Only the mode changes; an address set earlier by Static stays in the config, which is how the
// offset-5 demo card keeps 192.168.1.5.
CardBuilder& CardBuilder::Bootp() {
  config.ipv4_mode = ipv4_mode::kBootp;
  return *this;
}

CardBuilder& CardBuilder::Ports(std::uint16_t http, std::uint16_t telnet, std::uint16_t https,
                                std::uint16_t ssh) {
  config.http_port = http;
  config.telnet_port = telnet;
  config.https_port = https;
  config.ssh_port = ssh;
  return *this;
}

CardBuilder& CardBuilder::Ipv6(int mode, const std::string& address, const std::string& gateway,
                               std::uint16_t prefix, const std::string& link_local,
                               const std::string& second_address) {
  // The mode is narrowed to one byte; the fleet file passes only 1 to 4.
  config.ipv6_mode = static_cast<std::uint8_t>(mode);
  StoreFieldText(config.ipv6_address, address);
  StoreFieldText(config.ipv6_gateway, gateway);
  StoreFieldText(config.ipv6_address2, second_address);
  StoreFieldText(config.link_local_address, link_local);
  config.ipv6_prefix_length = prefix;
  return *this;
}

CardBuilder& CardBuilder::HardwareText(const std::string& text) {
  StoreFieldText(profile.hardware_version, text, /*terminated=*/false);
  return *this;
}

CardBuilder& CardBuilder::HardwareNumbers(Byte a, Byte b, Byte c, Byte d) {
  profile.hardware_version = {a, b, c, d};
  return *this;
}

CardBuilder& CardBuilder::FirmwareText(const std::string& text) {
  StoreFieldText(profile.firmware_version, text, /*terminated=*/false);
  return *this;
}

CardBuilder& CardBuilder::FirmwareNumbers(Byte major, Byte minor, char letter, Byte build) {
  profile.firmware_version = {major, minor, static_cast<Byte>(letter), build};
  return *this;
}

CardBuilder& CardBuilder::Password(const std::string& text) {
  profile.password = text;
  return *this;
}

CardBuilder& CardBuilder::Faults(const CardFaults& faults) {
  profile.faults = faults;
  return *this;
}

CardBuilder& CardBuilder::FirmwareSide(const FirmwareBehaviour& firmware) {
  profile.firmware = firmware;
  return *this;
}

// Build is const, so one builder can yield many profiles, as ReadFleet does when it copies the
// builder once per serial.
CardProfile CardBuilder::Build() const {
  CardProfile built = profile;
  built.config = config.Encode();
  return built;
}

std::vector<FleetAdapter> DemoFleet() {
  CardFaults slow;
  // A 400 ms reply delay, given below to the lab card at serial offset 460.
  slow.reply_delay = Millis{400};

  FleetAdapter office{"sim0", "Simulated segment A (office)", {}, {}};
  office.cards = {
      CardBuilder(kSerialBase + 42)
          .Static(Ip(192, 168, 1, 21), kMask24, Ip(192, 168, 1, 1))
          .Build(),
      CardBuilder(kSerialBase + 7)
          .Level(33)
          .Static(Ip(192, 168, 1, 22), kMask24, Ip(192, 168, 1, 1))
          .Ipv6(4, "[2001:db8:10::22]", "[2001:db8:10::1]", 64, "fe80::4b:51ff:fe00:7")
          .Build(),
      CardBuilder(kSerialBase + 311)
          .Level(33)
          .Dhcp(Ip(192, 168, 1, 143))
          .Ipv6(1, "", "", 64, "fe80::4b:51ff:fe00:137", "[2001:db8:10::137]")
          .FirmwareText(kDemoNewestFirmware)
          .Build(),
      CardBuilder(kSerialBase + 12)
          .Level(30)
          .Dhcp(Ip(192, 168, 1, 117))
          .Ports(80, 23, 0, 0)
          .HardwareNumbers(1, 1, 0, 0)
          .FirmwareNumbers(1, 4, 'C', 9)
          .Build(),
      CardBuilder(kSerialBase + 88)
          .Static(Ip(192, 168, 1, 30), kMask24, Ip(192, 168, 1, 1))
          .Password("demo")
          .Ports(kPortDisabled, 2323, 8443, kPortDisabled)
          .Build(),
      CardBuilder(kSerialBase + 5)
          .Static(Ip(192, 168, 1, 5), kMask24, Ip(192, 168, 1, 1))
          .Bootp()
          .Ports(0, 23, kPortDisabled, 22)
          .FirmwareNumbers(2, 1, 'K', 3)
          .Build(),
      CardBuilder(kSerialBase + 64)
          .Level(800)
          .Dhcp(Ip(192, 168, 1, 164))
          .Ports(80, 23, 0, 0)
          .Build(),
  };
  // A host that took the address the DHCP server gave a card.
  office.other_hosts = {Ip(192, 168, 1, 143)};

  FleetAdapter lab{"sim1", "Simulated segment B (lab)", {}, {}};
  lab.cards = {
      CardBuilder(kSerialBase + 1000).Static(Ip(10, 0, 0, 10), kMask24, Ip(10, 0, 1, 1)).Build(),
      CardBuilder(kSerialBase + 25)
          .Level(33)
          .Static(Ip(10, 0, 0, 25), kMask24, Ip(10, 0, 0, 1))
          .Ipv6(3, "[2001:db8:20::25]", "[2001:db8:20::1]", 48, "fe80::4b:51ff:fe00:19",
                "[2001:db8:20::8025]")
          .Build(),
      CardBuilder(kSerialBase + 3)
          .Level(800)
          .Static(Ip(10, 0, 0, 3), kMask24, Ip(10, 0, 0, 1))
          .Build(),
      CardBuilder(kSerialBase + 460)
          .Level(32)
          .Dhcp(Ip(10, 0, 0, 87))
          .Ports(8080, 0, kPortDisabled, 22)
          .HardwareText("QN-9200")
          .Faults(slow)
          .Build(),
      // The DHCP server gave it the address of a card with a static one.
      CardBuilder(kSerialBase + 2049).Level(31).Dhcp(Ip(10, 0, 0, 25)).Build(),
  };
  // Every demo card comes back from an upgrade with the newest release, after a short restart,
  // so that a campaign to that version can be tried out.
  for (FleetAdapter* adapter : {&office, &lab}) {
    // This runs after all the builders, so it overrides any firmware side set above: each card
    // reports kDemoNewestFirmware after an upgrade and restarts for 1000 ms.
    for (CardProfile& card : adapter->cards) {
      // emplace gives version_after an empty field, which StoreFieldText then fills.
      card.firmware.version_after.emplace();
      StoreFieldText(*card.firmware.version_after, kDemoNewestFirmware, /*terminated=*/false);
      card.firmware.restart_time = Millis{1000};
    }
  }
  return {office, lab};
}

void Populate(SimulatedSegment& segment, const std::vector<FleetAdapter>& fleet) {
  for (const FleetAdapter& adapter : fleet) {
    // Cards and other hosts are attached by the index AddAdapter returned for this adapter.
    const int index = segment.AddAdapter(adapter.name, adapter.display_text);
    for (const CardProfile& card : adapter.cards) segment.AddCard(index, card);
    for (const std::uint32_t address : adapter.other_hosts) {
      segment.AddAnsweringAddress(index, address);
    }
  }
}

}  // namespace quillon::sim
