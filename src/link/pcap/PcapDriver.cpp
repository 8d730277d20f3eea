/*
 * Lists the machine's usable Ethernet adapters through pcap_findalldevs and remembers each one's
 * hardware address. An adapter opens either as a Port, one capture handle shared by the receive
 * loop and senders, or as an ArpProbe with a handle of its own. ListAdapters fills the address
 * cache under a mutex; AddressOf reads it and lists again only for a name it does not know.
 * CheckPrivilege opens every adapter once to find those refused for lack of permission.
 * PrivilegeAdvice fits its remedy to where the executable lives.
 */
#include "link/pcap/PcapDriver.h"

#include <unistd.h>

#include <climits>
#include <map>

#include "link/pcap/ArpProbe.h"
#include "link/pcap/InterfaceAddress.h"
#include "link/pcap/PcapCapture.h"

namespace quillon::pcap {

namespace {

bool IsPseudoDevice(const std::string& name) {
  for (const char* prefix : {"any", "nflog", "nfqueue", "dbus-", "usbmon", "bluetooth"}) {
    // A prefix match: "usbmon1" and "any" are both left out.
    if (name.rfind(prefix, 0) == 0) return true;
  }
  return false;
}

struct EthernetAdapter {
  AdapterInfo info;
  MacAddress mac;
};

DriverResult<std::vector<EthernetAdapter>> EnumerateEthernet() {
  char error[PCAP_ERRBUF_SIZE] = {};
  pcap_if_t* devices = nullptr;
  if (pcap_findalldevs(&devices, error) != 0) return DriverError{error};
  std::vector<EthernetAdapter> found;
  for (const pcap_if_t* device = devices; device; device = device->next) {
    const std::string name = device->name;
    // Loopback adapters and those that are down are skipped; one without an Ethernet address is
    // skipped just below.
    if ((device->flags & PCAP_IF_LOOPBACK) || !(device->flags & PCAP_IF_UP)) continue;
    if (IsPseudoDevice(name)) continue;
    const auto mac = EthernetAddress(*device);
    if (!mac) continue;
    // Falls back to the name when libpcap gives no description.
    const std::string description = device->description ? device->description : name;
    found.push_back({{name, description}, *mac});
  }
  // Freed only after every name and description has been copied into found.
  pcap_freealldevs(devices);
  return found;
}

std::string ExecutablePath() {
  char path[PATH_MAX];
  // readlink writes no terminating zero, so the returned length bounds the copy, and one byte is
  // kept spare.
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  // On failure the advice names no path but still reads as a sentence.
  if (length <= 0) return "the program";
  return std::string(path, static_cast<std::size_t>(length));
}

// One open adapter: one handle, which the receive thread captures on and any thread sends
// through.
class Port : public AdapterPort {
 public:
  Port(std::unique_ptr<PcapCapture> capture, std::optional<MacAddress> own)
      : capture_(std::move(capture)), own_(own) {}

  std::optional<MacAddress> OwnAddress() const override { return own_; }

  DriverStatus Send(ByteView frame) override { return capture_->Send(frame); }

  DriverStatus ReceiveUntilStopped(const FrameSink& sink) override {
    return capture_->DispatchUntilWoken(sink, wake_);
  }

  // Makes the pipe readable, which ends ReceiveUntilStopped on the receive thread.
  void Stop() override { wake_.Wake(); }

 private:
  std::unique_ptr<PcapCapture> capture_;
  std::optional<MacAddress> own_;
  WakePipe wake_;
};

}  // namespace

DriverResult<AdapterList> PcapDriver::ListAdapters() {
  auto found = EnumerateEthernet();
  if (!found) return found.error();
  AdapterList list;
  std::lock_guard lock(addresses_lock_);
  // Cleared and refilled in one locked step, so a removed adapter's address does not linger; a
  // failed listing returns above and leaves the old cache untouched.
  addresses_.clear();
  for (EthernetAdapter& adapter : *found) {
    addresses_[adapter.info.driver_name] = adapter.mac;
    list.push_back(std::move(adapter.info));
  }
  return list;
}

std::optional<MacAddress> PcapDriver::AddressOf(const std::string& driver_name) {
  {
    std::lock_guard lock(addresses_lock_);
    // The lock is released before listing again, so a slow enumeration does not block
    // ListAdapters; what the fresh listing finds is not stored.
    if (const auto known = addresses_.find(driver_name); known != addresses_.end()) {
      return known->second;
    }
  }
  const auto found = EnumerateEthernet();
  if (!found) return std::nullopt;
  for (const EthernetAdapter& adapter : *found) {
    if (adapter.info.driver_name == driver_name) return adapter.mac;
  }
  return std::nullopt;
}

OpenedAdapter PcapDriver::OpenAdapter(const std::string& driver_name) {
  // Default options: the program's own frame type only, inbound only, not promiscuous, a 4 MiB
  // buffer.
  auto opened = PcapCapture::Open(driver_name, {});
  if (!opened) return opened.error();
  return std::make_unique<Port>(std::move(*opened), AddressOf(driver_name));
}

std::unique_ptr<AddressProbe> PcapDriver::OpenAddressProbe(const std::string& driver_name) {
  return std::make_unique<ArpProbe>(driver_name, AddressOf(driver_name));
}

DriverStatus PcapDriver::CheckPrivilege() {
  // Every adapter is tried, so that the notice names each one the program cannot capture on, as
  // the command line does.
  std::string refused;
  std::string reason;
  const auto found = EnumerateEthernet();
  if (!found) return DriverOk();  // no adapter to be refused
  for (const EthernetAdapter& adapter : *found) {
    const std::string& name = adapter.info.driver_name;
    const auto probe = PcapCapture::Open(name, {});
    // Each trial handle closes when probe goes out of scope. Failures other than permission, such
    // as a vanished adapter, do not count.
    if (probe || probe.error().failure != OpenFailure::kPermissionDenied) continue;
    refused += (refused.empty() ? "" : ", ") + name;
    // Only the last refused adapter's text is kept: with eth0 and eth1 refused, the notice names
    // both and gives eth1's reason.
    reason = probe.error().text;
  }
  if (refused.empty()) return DriverOk();
  return DriverError{
      "Raw frames cannot be captured on " + refused + " (" + reason + "). " + PrivilegeAdvice(),
      OpenFailure::kPermissionDenied};
}

// The package gives the capability to the members of the group quillon; a program built by hand
// needs it given to its file.
std::string PcapDriver::PrivilegeAdvice() {
  const std::string path = ExecutablePath();
  // An executable under /usr/bin/ is taken as installed by the package, so group membership is
  // advised; any other path gets the setcap line with that path.
  if (path.rfind("/usr/bin/", 0) == 0) {
    return "Ask to be added to the group quillon (sudo adduser $USER quillon), then log in "
           "again; or run as root.";
  }
  return "Run as root, or grant the capability once: sudo setcap cap_net_raw+ep " + path;
}

}  // namespace quillon::pcap
