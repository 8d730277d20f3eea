// The address probe on a real adapter: a libpcap handle of its own on that adapter alone, taking
// only ARP, that sends RFC 5227 probes and listens for a host that uses the address.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "link/AddressProbe.h"
#include "link/pcap/PcapCapture.h"

namespace quillon::pcap {

class ArpProbe : public AddressProbe {
 public:
  // Probes sent per question, spread evenly over the wait: one lost frame does not make a taken
  // address look free.
  static constexpr int kProbes = 3;

  // Opens the handle at once; when it cannot, every question fails with why. `own` is the adapter's
  // own address, the probes' sender.
  ArpProbe(const std::string& device, std::optional<MacAddress> own);

  // False when nobody answered within `wait`; fails when the probe could not be sent or the
  // handle failed (the conflict test then lets the address through, as when the system's ARP
  // service fails).
  DriverResult<bool> AddressAnswers(std::uint32_t address, Millis wait) override;
  DriverResult<bool> OtherHostAnswers(std::uint32_t address, const std::vector<MacAddress>& holders,
                                      Millis wait) override;

 private:
  DriverResult<bool> Ask(std::uint32_t address, const std::vector<MacAddress>& holders,
                         Millis wait);
  DriverError Fail(const std::string& what, const DriverError& error) const;

  std::string device_;
  std::optional<MacAddress> own_;
  std::unique_ptr<PcapCapture> capture_;
  std::string open_error_;  // why the handle could not be opened
};

}  // namespace quillon::pcap
