// The packet-driver interface: what the link needs from whatever moves raw frames (libpcap on a
// real adapter, or the in-process simulated segment).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Bytes.h"
#include "base/MacAddress.h"
#include "link/AddressProbe.h"
#include "link/DriverResult.h"

namespace quillon {

inline constexpr std::size_t kMaxFrameLength = 1600;

struct AdapterInfo {
  std::string driver_name;   // what OpenAdapter() takes
  std::string display_text;  // for people
};

using AdapterList = std::vector<AdapterInfo>;

using FrameSink = std::function<void(ByteView frame)>;

// One adapter opened for sending and receiving frames of the program's own type.
class AdapterPort {
 public:
  virtual ~AdapterPort() = default;

  // The adapter's own address, when the driver can tell it.
  virtual std::optional<MacAddress> OwnAddress() const = 0;

  // Sends one whole frame (Ethernet header included).
  virtual DriverStatus Send(ByteView frame) = 0;

  // Runs on the link's receive thread: hands every received frame to `sink` until Stop() is
  // called. Succeeds when stopped; fails with why reception ended otherwise.
  virtual DriverStatus ReceiveUntilStopped(const FrameSink& sink) = 0;

  // Makes ReceiveUntilStopped() return promptly; may be called from any thread.
  virtual void Stop() = 0;
};

using OpenedAdapter = DriverResult<std::unique_ptr<AdapterPort>>;

class PacketDriver {
 public:
  virtual ~PacketDriver() = default;
  virtual DriverResult<AdapterList> ListAdapters() = 0;
  virtual OpenedAdapter OpenAdapter(const std::string& driver_name) = 0;

  // A probe for addresses in use on that adapter's segment, or null when the driver has none (an
  // address then counts as free). Each probe sends on its own adapter only.
  virtual std::unique_ptr<AddressProbe> OpenAddressProbe(const std::string& /*driver_name*/) {
    return nullptr;
  }

  // Fails, saying why and how to grant it, when this program cannot capture raw frames here.
  // Drivers that need no privilege always succeed.
  virtual DriverStatus CheckPrivilege() { return DriverOk(); }
  // How to give the program the privilege this driver needs.
  virtual std::string PrivilegeAdvice() { return {}; }
};

}  // namespace quillon
