/*
 * An in-process segment that stands in for a packet driver: each virtual adapter holds simulated
 * cards and any number of open ports. A frame the program sends goes through Port::Send to
 * Transmit, which records it and hands it to every card on that adapter; each card's answers go
 * through InjectFrame, either at once or through the delay line, to Deliver, which gives them to
 * every open port on the adapter. Each port filters and queues frames until its receive thread
 * drains them. Probes answer ARP-style questions from the cards' current configuration and from
 * addresses tests added.
 */
#include "sim/SimulatedSegment.h"

#include <algorithm>
#include <condition_variable>
#include <deque>

#include "link/ReceiveFilter.h"
#include "protocol/FrameFormat.h"

namespace quillon::sim {

// One virtual adapter opened by the program: frames for the host wait in an inbox until the
// link's receive thread takes them.
class SimulatedSegment::Port : public AdapterPort {
 public:
  Port(SimulatedSegment& segment, int adapter, MacAddress own)
      : segment_(segment), adapter_(adapter), own_(own) {}
  // Unregisters the port so that Deliver stops calling into it once it is gone.
  ~Port() override { segment_.Detach(adapter_, this); }

  std::optional<MacAddress> OwnAddress() const override { return own_; }

  DriverStatus Send(ByteView frame) override {
    // Refused before it reaches the wire, so neither the sent-frame record nor the cards ever see
    // an oversized frame.
    if (frame.size() > kMaxFrameLength) return DriverError{"frame too long"};
    segment_.Transmit(adapter_, frame);
    return DriverOk();
  }

  // Only frames for this adapter or for everyone, of the program's own type, as the real
  // adapter's filters let through.
  void Receive(const Bytes& frame) {
    if (!PassesReceiveFilter(frame)) return;
    const MacAddress destination = DestinationOf(frame);
    // A frame for another host's address is dropped even on the same adapter, the way a real
    // adapter's address filter would.
    if (destination != own_ && destination != MacAddress::Broadcast()) return;
    {
      std::lock_guard lock(mutex_);
      // After Stop nothing more is queued, so the inbox does not grow while nobody reads it.
      if (stopped_) return;
      inbox_.push_back(frame);
    }
    arrived_.notify_one();
  }

  DriverStatus ReceiveUntilStopped(const FrameSink& sink) override {
    std::unique_lock lock(mutex_);
    for (;;) {
      arrived_.wait(lock, [this] { return stopped_ || !inbox_.empty(); });
      if (stopped_) return DriverOk();
      std::deque<Bytes> batch;
      // The whole inbox is taken at once and the sink runs without the lock, so Receive and Stop
      // are never blocked by a slow sink; frames that arrive meanwhile go into the next batch. A
      // batch already taken is still handed over in full even if Stop comes during it.
      batch.swap(inbox_);
      lock.unlock();
      for (const Bytes& frame : batch) sink(frame);
      lock.lock();
    }
  }

  void Stop() override {
    {
      std::lock_guard lock(mutex_);
      stopped_ = true;
    }
    // notify_all wakes every thread waiting in ReceiveUntilStopped.
    arrived_.notify_all();
  }

 private:
  SimulatedSegment& segment_;
  const int adapter_;
  const MacAddress own_;
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::deque<Bytes> inbox_;
  bool stopped_ = false;
};

class SimulatedSegment::Probe : public AddressProbe {
 public:
  Probe(SimulatedSegment& segment, int adapter) : segment_(segment), adapter_(adapter) {}
  DriverResult<bool> AddressAnswers(std::uint32_t address, Millis wait) override {
    return segment_.AddressAnswers(adapter_, address, wait);
  }
  DriverResult<bool> OtherHostAnswers(std::uint32_t address, const std::vector<MacAddress>& holders,
                                      Millis wait) override {
    return segment_.AddressAnswers(adapter_, address, wait, holders);
  }

 private:
  SimulatedSegment& segment_;
  const int adapter_;
};

SimulatedSegment::SimulatedSegment() = default;
SimulatedSegment::~SimulatedSegment() = default;

int SimulatedSegment::AddAdapter(const std::string& name, const std::string& display_text,
                                 std::optional<MacAddress> host_address) {
  std::lock_guard lock(mutex_);
  const auto index = static_cast<Byte>(adapters_.size());
  // A locally administered address with the adapter index as its last byte; the third adapter,
  // index 2, gets 02:00:5E:00:00:02.
  const MacAddress own = host_address.value_or(MacAddress{{0x02, 0x00, 0x5E, 0x00, 0x00, index}});
  adapters_.push_back({name, display_text, own, {}, {}, {}, {}});
  return index;
}

std::shared_ptr<SimulatedCard> SimulatedSegment::AddCard(int adapter, CardProfile profile) {
  auto card = std::make_shared<SimulatedCard>(std::move(profile));
  std::lock_guard lock(mutex_);
  adapters_.at(static_cast<std::size_t>(adapter)).cards.push_back(card);
  return card;
}

std::vector<std::shared_ptr<SimulatedCard>> SimulatedSegment::Cards(int adapter) const {
  std::lock_guard lock(mutex_);
  return adapters_.at(static_cast<std::size_t>(adapter)).cards;
}

std::shared_ptr<SimulatedCard> SimulatedSegment::FindCard(const MacAddress& mac) const {
  std::lock_guard lock(mutex_);
  for (const VirtualAdapter& adapter : adapters_) {
    for (const auto& card : adapter.cards) {
      // Searches adapters in the order they were added, so if two cards share a MAC the first one
      // found wins.
      if (card->Mac() == mac) return card;
    }
  }
  return nullptr;
}

MacAddress SimulatedSegment::HostAddress(int adapter) const {
  std::lock_guard lock(mutex_);
  return adapters_.at(static_cast<std::size_t>(adapter)).host_address;
}

std::vector<Bytes> SimulatedSegment::SentFrames(int adapter) const {
  std::lock_guard lock(mutex_);
  const auto& sent = adapters_.at(static_cast<std::size_t>(adapter)).sent;
  return {sent.begin(), sent.end()};
}

DriverResult<AdapterList> SimulatedSegment::ListAdapters() {
  std::lock_guard lock(mutex_);
  AdapterList list;
  for (const VirtualAdapter& adapter : adapters_) {
    list.push_back({adapter.name, adapter.display_text});
  }
  return list;
}

void SimulatedSegment::RefuseCapture(bool refuse) {
  std::lock_guard lock(mutex_);
  refuse_capture_ = refuse;
}

OpenedAdapter SimulatedSegment::OpenAdapter(const std::string& driver_name) {
  std::lock_guard lock(mutex_);
  // Checked before the name lookup, so a refusal is reported even for a name the segment does not
  // have.
  if (refuse_capture_) {
    return DriverError{"Operation not permitted", OpenFailure::kPermissionDenied};
  }
  for (std::size_t i = 0; i < adapters_.size(); ++i) {
    if (adapters_[i].name != driver_name) continue;
    auto port = std::make_unique<Port>(*this, static_cast<int>(i), adapters_[i].host_address);
    // Several ports may be open on one adapter; Deliver gives each of them every frame.
    adapters_[i].ports.push_back(port.get());
    return port;
  }
  return DriverError{"no simulated adapter named " + driver_name, OpenFailure::kNoSuchAdapter};
}

std::unique_ptr<AddressProbe> SimulatedSegment::OpenAddressProbe(const std::string& driver_name) {
  std::lock_guard lock(mutex_);
  for (std::size_t i = 0; i < adapters_.size(); ++i) {
    if (adapters_[i].name == driver_name)
      return std::make_unique<Probe>(*this, static_cast<int>(i));
  }
  return nullptr;
}

void SimulatedSegment::AddAnsweringAddress(int adapter, std::uint32_t address) {
  std::lock_guard lock(mutex_);
  adapters_.at(static_cast<std::size_t>(adapter)).answering.insert(address);
}

std::vector<SimulatedSegment::AddressQuestion> SimulatedSegment::AddressQuestions() const {
  std::lock_guard lock(mutex_);
  return questions_;
}

bool SimulatedSegment::AddressAnswers(int adapter, std::uint32_t address, Millis wait,
                                      const std::vector<MacAddress>& holders) {
  std::vector<std::shared_ptr<SimulatedCard>> cards;
  {
    std::lock_guard lock(mutex_);
    // Every question is recorded, including ones answered by an added address.
    questions_.push_back({adapter, address, wait});
    const VirtualAdapter& wire = adapters_.at(static_cast<std::size_t>(adapter));
    // Added addresses answer whoever the holders are; only cards are excluded by the holders list.
    if (wire.answering.contains(address)) return true;
    // Cards are copied so that UsesIpv4Address runs without the segment lock held.
    cards = wire.cards;
  }
  return std::any_of(cards.begin(), cards.end(), [&](const auto& card) {
    const bool holder = std::find(holders.begin(), holders.end(), card->Mac()) != holders.end();
    // A card listed as a holder does not count as another host, so a card holding its own address,
    // with its MAC in holders, gives false unless a test also added that address.
    return !holder && card->UsesIpv4Address(address);
  });
}

void SimulatedSegment::Detach(int adapter, Port* port) {
  std::lock_guard lock(mutex_);
  auto& ports = adapters_.at(static_cast<std::size_t>(adapter)).ports;
  ports.erase(std::remove(ports.begin(), ports.end(), port), ports.end());
}

void SimulatedSegment::Transmit(int adapter, ByteView frame) {
  std::vector<std::shared_ptr<SimulatedCard>> cards;
  {
    std::lock_guard lock(mutex_);
    VirtualAdapter& wire = adapters_.at(static_cast<std::size_t>(adapter));
    wire.sent.emplace_back(frame.begin(), frame.end());
    // Keeps at most kSentFramesKept frames by dropping the oldest.
    if (wire.sent.size() > kSentFramesKept) wire.sent.pop_front();
    // The lock is released before the cards are called: an immediate answer goes through Deliver,
    // which takes the same mutex again.
    cards = wire.cards;
  }
  // Taken once, so every card on the adapter sees the same time for this frame.
  const Clock::time_point now = Clock::now();
  for (const auto& card : cards) {
    for (OutgoingFrame& out : card->HandleFrame(frame, now)) {
      InjectFrame(adapter, std::move(out.frame), out.delay);
    }
  }
}

void SimulatedSegment::InjectFrame(int adapter, Bytes frame, Millis delay) {
  // With no delay the answer is delivered on the sender's thread, so it is already in the inbox
  // when Send returns.
  if (delay.count() <= 0) {
    Deliver(adapter, frame);
    return;
  }
  delay_line_.Schedule(Clock::now() + delay,
                       [this, adapter, frame = std::move(frame)] { Deliver(adapter, frame); });
}

void SimulatedSegment::Deliver(int adapter, const Bytes& frame) {
  std::lock_guard lock(mutex_);
  // The segment lock is held while delivering, so a port cannot be detached and destroyed while a
  // frame is being handed to it.
  for (Port* port : adapters_.at(static_cast<std::size_t>(adapter)).ports) port->Receive(frame);
}

}  // namespace quillon::sim
