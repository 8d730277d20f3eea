/*
 * Stands in for the packet driver with at most one open Port at a time. OpenAdapter counts and
 * records each open, then either fails with refuse_with or makes a Port and points port_ at it.
 * Deliver puts a frame in that Port's inbox and blocks until ReceiveUntilStopped has run the sink
 * on it, the port stops, or another port replaces it. Every member works under the driver's single
 * mutex and condition variable.
 */
#include "support/FakeDriver.h"

namespace quillon::testing {

class FakeDriver::Port : public AdapterPort {
 public:
  explicit Port(FakeDriver& driver) : driver_(driver) {}
  // Clears port_ only while it still points here, so a port opened later keeps its place.
  ~Port() override {
    std::lock_guard lock(driver_.mutex_);
    if (driver_.port_ == this) driver_.port_ = nullptr;
  }

  std::optional<MacAddress> OwnAddress() const override { return driver_.own; }

  DriverStatus Send(ByteView frame) override {
    std::lock_guard lock(driver_.mutex_);
    driver_.sent_.emplace_back(frame.begin(), frame.end());
    return DriverOk();
  }

  DriverStatus ReceiveUntilStopped(const FrameSink& sink) override {
    std::unique_lock lock(driver_.mutex_);
    for (;;) {
      driver_.changed_.wait(lock, [this] { return stopped_ || !inbox_.empty(); });
      if (stopped_) return DriverOk();
      Bytes frame = std::move(inbox_.front());
      // The mutex is released while the sink runs, so the sink can call Send, which takes the same
      // mutex.
      lock.unlock();
      sink(frame);
      lock.lock();
      inbox_.pop_front();  // taken only now, so that Deliver() returns after the sink ran
      driver_.changed_.notify_all();
    }
  }

  void Stop() override {
    std::lock_guard lock(driver_.mutex_);
    stopped_ = true;
    driver_.changed_.notify_all();
  }

  std::deque<Bytes> inbox_;
  bool stopped_ = false;

 private:
  FakeDriver& driver_;
};

OpenedAdapter FakeDriver::OpenAdapter(const std::string& name) {
  std::lock_guard lock(mutex_);
  ++opens_;
  last_opened_ = name;
  if (refuse_with != OpenFailure::kNone) return DriverError{"refused by the test", refuse_with};
  auto port = std::make_unique<Port>(*this);
  port_ = port.get();
  return port;
}

void FakeDriver::Deliver(Bytes frame) {
  std::unique_lock lock(mutex_);
  if (!port_) return;
  Port* port = port_;
  port->inbox_.push_back(std::move(frame));
  changed_.notify_all();
  changed_.wait(lock, [&] { return port_ != port || port->inbox_.empty() || port->stopped_; });
}

std::vector<Bytes> FakeDriver::Sent() const {
  std::lock_guard lock(mutex_);
  return sent_;
}

int FakeDriver::Opens() const {
  std::lock_guard lock(mutex_);
  return opens_;
}

std::string FakeDriver::LastOpened() const {
  std::lock_guard lock(mutex_);
  return last_opened_;
}

}  // namespace quillon::testing
