/*
 * Opens one adapter through the packet driver and runs a receive thread. The thread passes
 * ordinary frames to the queue, and passes card notices to the notify handler, the notice board
 * and FuseOK. OpenLink must come before sending or receiving. CloseLink stops the port and waits
 * up to stop_wait for the thread, and detaches it if it has not ended. The Receiver, shared by the
 * link and the thread, outlives a detached thread; its gate and `attached` flag keep that thread's
 * frames and errors out of the link. port_lock_ guards the receiver and the open results against
 * concurrent senders.
 */
#include "link/Link.h"

#include <condition_variable>
#include <cstdio>
#include <system_error>

namespace quillon {

// What the receive thread shares with the link. The gate keeps the thread's frames out of the
// link once the link has let go of it.
struct Link::Receiver {
  std::unique_ptr<AdapterPort> port;
  std::mutex gate;
  bool attached = true;
  std::mutex ended_lock;
  std::condition_variable ended_signal;
  bool ended = false;
};

Link::Link(PacketDriver& driver, Diagnostics diagnostics)
    : Link(driver, std::move(diagnostics), Options{}) {}

Link::Link(PacketDriver& driver, Diagnostics diagnostics, Options options)
    : driver_(driver), diagnostics_(std::move(diagnostics)), options_(std::move(options)) {}

Link::~Link() {
  CloseLink();
}

void Link::WriteToStandardOutput(const std::string& line) {
  std::fputs(line.c_str(), stdout);
  std::fflush(stdout);
}

void Link::Diagnose(const std::string& line) const {
  if (diagnostics_) diagnostics_(line);
}

bool Link::OpenLink(const std::string& driver_name) {
  if (open_) CloseLink();
  stop_ = false;
  // Frames from the previous adapter are dropped, so none is read as a reply on this one.
  queue_.Clear();

  OpenedAdapter opened = driver_.OpenAdapter(driver_name);
  std::unique_lock lock(port_lock_);
  if (!opened) {
    last_open_failure_ = opened.error().failure;
    last_open_error_ = opened.error().text;
    return false;
  }
  last_open_failure_ = OpenFailure::kNone;
  last_open_error_.clear();

  // When the driver cannot tell the address, the default MacAddress is kept.
  own_address_ = (*opened)->OwnAddress().value_or(MacAddress{});
  auto receiver = std::make_shared<Receiver>();
  receiver->port = std::move(*opened);
  // Set before the thread starts, because Enqueue drops every frame while open_ is false.
  open_ = true;
  try {
    // The lambda holds its own copy of the shared_ptr, so the Receiver lives as long as the
    // thread.
    receive_thread_ = options_.start_thread([this, receiver] { ReceiveThread(receiver); });
  } catch (const std::system_error& error) {
    // A link that could send but never hear a reply would only make every transaction wait.
    open_ = false;
    last_open_failure_ = OpenFailure::kOther;
    last_open_error_ = std::string("cannot start the receive thread: ") + error.what();
    lock.unlock();
    Diagnose("Could Not Start Receive Thread\n");
    return false;
  }
  // On a failed start this stays null and the local receiver, port included, is released on
  // return.
  receiver_ = std::move(receiver);
  return true;
}

void Link::CloseLink() {
  std::shared_ptr<Receiver> receiver;
  {
    std::unique_lock lock(port_lock_);
    // Closing a link that was never opened, or is already closed, returns at once.
    if (!receiver_) return;
    stop_ = true;
    receiver = std::move(receiver_);
  }
  // Makes ReceiveUntilStopped return; the wait that follows is bounded by stop_wait, 5000 ms by
  // default.
  receiver->port->Stop();
  bool ended = false;
  {
    std::unique_lock lock(receiver->ended_lock);
    ended =
        receiver->ended_signal.wait_for(lock, options_.stop_wait, [&] { return receiver->ended; });
  }
  if (ended) {
    receive_thread_.join();
  } else {
    {
      // Taking the gate waits for a frame being queued right now; after it, nothing from that
      // thread reaches the link.
      std::lock_guard gate(receiver->gate);
      receiver->attached = false;
    }
    receive_thread_.detach();  // it holds its receiver, and frees it when it ends at last
    Diagnose("Receive thread did not end within " + std::to_string(options_.stop_wait.count()) +
             " ms; left behind\n");
  }
  // Transactions still waiting look again, find the link closed, and give up at their deadline.
  queue_.Arrivals().NotifyAll();
}

bool Link::SendFrame(ByteView frame) {
  // A frame longer than kMaxFrameLength (1600), e.g. 1601 bytes, is refused before reaching the
  // driver.
  if (!open_ || stop_ || frame.empty() || frame.size() > kMaxFrameLength) return false;
  // Shared, so senders run together; CloseLink's exclusive lock waits for them before taking the
  // receiver.
  std::shared_lock lock(port_lock_);
  if (!receiver_) return false;
  const DriverStatus sent = receiver_->port->Send(frame);
  if (sent) return true;
  Diagnose("Send Failed; Error: " + sent.error().text + "\n");
  return false;
}

std::optional<Frame> Link::ReceiveFrame() {
  // After CloseLink this gives nothing, even when frames remain queued.
  if (!open_ || stop_) return std::nullopt;
  return queue_.Pop();
}

MacAddress Link::OwnAddress() const {
  std::shared_lock lock(port_lock_);
  return own_address_;
}

OpenFailure Link::LastOpenFailure() const {
  std::shared_lock lock(port_lock_);
  return last_open_failure_;
}

std::string Link::LastOpenError() const {
  std::shared_lock lock(port_lock_);
  return last_open_error_;
}

void Link::SetNotifyWindow(NotifyHandler handler) {
  std::lock_guard lock(notify_lock_);
  notify_window_ = std::move(handler);
}

void Link::ReceiveThread(const std::shared_ptr<Receiver>& receiver) {
  const DriverStatus ended = receiver->port->ReceiveUntilStopped([&](ByteView frame) {
    std::lock_guard gate(receiver->gate);
    if (receiver->attached) Enqueue(frame);
  });
  {
    std::lock_guard gate(receiver->gate);
    // A read error is reported only when reception ended by itself, not after a stop or once the
    // link let go.
    if (receiver->attached && !ended && !stop_)
      Diagnose("Read Error: " + ended.error().text + "\n");
  }
  // Set last, after the thread's final use of the link, so CloseLink joins only a thread that is
  // done with it.
  std::lock_guard lock(receiver->ended_lock);
  receiver->ended = true;
  receiver->ended_signal.notify_all();
}

void Link::Enqueue(ByteView frame) {
  if (!open_ || stop_ || frame.empty() || frame.size() > kMaxFrameLength) return;
  // A frame shorter than 18 bytes cannot hold the code field and is queued as an ordinary frame.
  const bool notice =
      frame.size() >= frame::kCode + 2 && LoadBe16(frame, frame::kCode) == frame::kNoticeCode;
  if (!notice) {
    queue_.Push(frame);
    return;
  }
  const MacAddress card = MacAddress::From(frame, frame::kSource);
  {
    // Held through the call, so that a window that unregisters is not called after it has gone.
    std::lock_guard lock(notify_lock_);
    if (notify_window_) notify_window_(card);
  }
  // Posted before FuseOK is set, so a waiter woken by the event finds the notice on the board.
  notices_.Post(card);
  fuse_ok_.Set();
}

}  // namespace quillon
