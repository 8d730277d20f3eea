/*
 * Asks whether another host claims an IPv4 address, by sending ARP probes through a capture handle
 * that sees only inbound ARP and reading the replies. The constructor opens the handle once and
 * records why when it cannot. Both questions go through Ask, which spreads kProbes sends over the
 * wait. Between sends, DispatchReady hands each arriving frame to a sink that sets a flag.
 */
#include "link/pcap/ArpProbe.h"

#include <algorithm>

#include "link/ArpFrame.h"

namespace quillon::pcap {

namespace {

CaptureOptions ArpOnly() {
  CaptureOptions options;
  options.own_type = false;
  options.arp = true;
  options.inbound_only = true;       // our own probes are no answer
  options.buffer_bytes = 256 << 10;  // a segment's ARP traffic for one second
  return options;
}

}  // namespace

ArpProbe::ArpProbe(const std::string& device, std::optional<MacAddress> own)
    : device_(device), own_(own) {
  auto opened = PcapCapture::Open(device, ArpOnly());
  if (!opened) {
    open_error_ = "cannot open " + device + " for the address probe: " + opened.error().text;
    return;
  }
  // The handle is kept only when the sender address is also known, so a set capture_ means own_
  // holds a value, which Ask dereferences without checking.
  if (!own_) {
    open_error_ = "the address of " + device + " is unknown; no address probe can be sent";
    return;
  }
  capture_ = std::move(*opened);
}

DriverError ArpProbe::Fail(const std::string& what, const DriverError& error) const {
  return DriverError{what + " on " + device_ + ": " + error.text};
}

DriverResult<bool> ArpProbe::AddressAnswers(std::uint32_t address, Millis wait) {
  return Ask(address, {}, wait);
}

DriverResult<bool> ArpProbe::OtherHostAnswers(std::uint32_t address,
                                              const std::vector<MacAddress>& holders, Millis wait) {
  return Ask(address, holders, wait);
}

DriverResult<bool> ArpProbe::Ask(std::uint32_t address, const std::vector<MacAddress>& holders,
                                 Millis wait) {
  if (!capture_) return DriverError{open_error_};
  // A negative wait counts as zero: the first probe and the deadline both fall at start, so one
  // probe is sent, one poll runs without sleeping, and the answer is false unless a reply was
  // already buffered.
  wait = std::max(wait, Millis{0});
  const Bytes probe = MakeArpProbe(*own_, address).Encode();
  bool answered = false;
  const FrameSink sink = [&](ByteView frame) {
    const std::optional<ArpPacket> packet = ArpPacket::Decode(frame);
    if (!packet || !ShowsAddressInUse(*packet, address, *own_)) return;
    // A reply from a listed holder does not count; with the empty list that AddressAnswers passes,
    // every reply showing the address in use does.
    if (std::find(holders.begin(), holders.end(), packet->sender_mac) == holders.end()) {
      answered = true;
    }
  };

  const Clock::time_point start = Clock::now();
  const Clock::time_point deadline = start + wait;
  // Probe n goes out at start + wait·n/kProbes: for a wait of 900 ms that is 0, 300 and 600 ms,
  // leaving the last third for late answers.
  auto probe_time = [&](int n) { return start + wait * n / kProbes; };
  int sent = 0;
  for (;;) {
    if (sent < kProbes && Clock::now() >= probe_time(sent)) {
      if (auto status = capture_->Send(probe); !status) {
        return Fail("cannot send the ARP probe", status.error());
      }
      ++sent;
    }
    const Clock::time_point next = sent < kProbes ? probe_time(sent) : deadline;
    // Rounded down, so that the wait is never exceeded; the last fraction of a millisecond is
    // polled without sleeping.
    const auto timeout = std::chrono::floor<Millis>(next - Clock::now()).count();
    // Clamped to 0..60000 ms so it fits the int that poll takes; for example, 299.6 ms left floors
    // to 299.
    const int limit = static_cast<int>(std::clamp<decltype(timeout)>(timeout, 0, 60000));
    if (auto ready = capture_->DispatchReady(sink, limit); !ready) {
      return Fail("the address probe stopped capturing", ready.error());
    }
    // Checked after each batch of frames, so one reply ends the wait early.
    if (answered) return true;
    if (Clock::now() >= deadline) return false;
  }
}

}  // namespace quillon::pcap
