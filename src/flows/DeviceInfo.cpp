/*
 * Builds the CRLF-separated info text of one found card: the versions and the MAC always, then the
 * link-local address and one or two IPv6 addresses, only when the card's config level has IPv6 and
 * a link-local address is known.
 */
#include "flows/DeviceInfo.h"

#include "protocol/ConfigLevel.h"

namespace quillon {

std::string DeviceInfoText(const FoundDevice& device) {
  const DeviceRecord& record = device.record;
  const DeviceDetails& details = device.details;
  std::string text = "Hardware Version: " + record.HardwareVersionText() +
                     "\r\nFirmware Version: " + record.FirmwareVersionText() +
                     "\r\nMAC Address: " + record.mac.ToString();
  if (!ConfigLevel(details.config_level).HasIpv6() || details.link_local.empty())
    return text + "\r\n";
  text += "\r\nLocalLink Addr:" + details.link_local;
  if (details.ipv6_address2.empty()) return text + "\r\nIPv6 Addr:" + details.ipv6_address;
  return text + "\r\nIPv6 Addr1:" + details.ipv6_address +
         "\r\nIPv6 Addr2:" + details.ipv6_address2;
}

}  // namespace quillon
