/*
 * Tests Link against a fake packet driver: the length limits it enforces on sent and received
 * frames, and how notice frames skip the receive queue to reach the notify callback and the FuseOk
 * event. They also cover how opening, reopening and closing decide what is queued and what is
 * refused. A driver whose receive loop ignores Stop() shows that closing gives up on the thread
 * after a set wait, and a thread starter that throws shows that OpenLink then fails. The last
 * tests show that NoticeBoard keeps an expected card's notice through a flood of others, and that
 * Expect() drops notices posted before it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <system_error>

#include "link/Link.h"
#include "link/NoticeBoard.h"
#include "support/FakeDriver.h"

namespace quillon {
namespace {

using testing::FakeDriver;

const MacAddress kCard{{0x02, 0x4B, 0x51, 0x00, 0x00, 0x2A}};

// Frames of 18 bytes or more get the card as source (offset 6), the type bytes at 12 and a code at
// 16. Shorter ones stay all zeros, since the code needs bytes 16 and 17. The default code makes an
// ordinary frame that the link queues.
Bytes FrameOfLength(std::size_t length, std::uint16_t code = 0x2003) {
  Bytes frame(length, 0);
  if (length >= 18) {
    kCard.StoreTo(frame, 6);
    frame[12] = 0x4D;
    frame[13] = 0x45;
    StoreBe16(frame, 16, code);
  }
  return frame;
}

class LinkTest : public ::testing::Test {
 protected:
  // ASSERT in SetUp stops each test before its body runs if the fake adapter cannot be opened.
  void SetUp() override { ASSERT_TRUE(link.OpenLink("fake0")); }

  FakeDriver driver;
  std::vector<std::string> diagnostics;
  // Must stay declared after driver and diagnostics: members are built in declaration order, and
  // the link takes both when it is constructed.
  Link link{driver, [this](const std::string& line) { diagnostics.push_back(line); }};
};

struct LengthCase {
  std::size_t length;
  bool accepted;
};

class LengthRules : public LinkTest, public ::testing::WithParamInterface<LengthCase> {};

// The same length is both sent and delivered, so one case checks that outgoing and incoming frames
// share the limits: 1600 passes, 1601 and 0 fail.
TEST_P(LengthRules, HoldInBothDirections) {
  const LengthCase c = GetParam();
  EXPECT_EQ(link.SendFrame(FrameOfLength(c.length)), c.accepted);
  EXPECT_EQ(driver.Sent().size(), c.accepted ? 1u : 0u);

  driver.Deliver(FrameOfLength(c.length));
  const auto received = link.ReceiveFrame();
  ASSERT_EQ(received.has_value(), c.accepted);
  if (received) {
    EXPECT_EQ(received->size(), c.length);
  }
}

INSTANTIATE_TEST_SUITE_P(Lengths, LengthRules,
                         ::testing::Values(LengthCase{1600, true}, LengthCase{1601, false},
                                           LengthCase{0, false}, LengthCase{60, true}),
                         [](const ::testing::TestParamInfo<LengthCase>& tested) {
                           // Each case is named by its length, so the generated test names stay
                           // unique.
                           return std::to_string(tested.param.length);
                         });

TEST_F(LinkTest, NoticeGoesToTheWindowAndTheEventNeverToTheQueue) {
  std::vector<MacAddress> notified;
  link.SetNotifyWindow([&](const MacAddress& card) { notified.push_back(card); });

  driver.Deliver(FrameOfLength(60, frame::kNoticeCode));

  EXPECT_FALSE(link.ReceiveFrame().has_value());
  ASSERT_EQ(notified.size(), 1u);
  EXPECT_EQ(notified[0], kCard);
  // WaitFor consumes the set event: the first zero-wait call returns true and the second finds it
  // cleared.
  EXPECT_TRUE(link.FuseOk().WaitFor(Millis{0}));
  EXPECT_FALSE(link.FuseOk().WaitFor(Millis{0})) << "one notice sets the event once";
}

TEST_F(LinkTest, NoticeWithoutWindowStillSetsTheEvent) {
  driver.Deliver(FrameOfLength(60, frame::kNoticeCode));
  EXPECT_FALSE(link.ReceiveFrame().has_value());
  EXPECT_TRUE(link.FuseOk().WaitFor(Millis{0}));
}

// At 17 bytes a frame cannot hold the code at 16 and 17, so it is delivered as data and the FuseOk
// event stays unset.
TEST_F(LinkTest, RuntTooShortForACodeIsQueuedNotTakenForANotice) {
  driver.Deliver(Bytes(17, 0));
  const auto frame = link.ReceiveFrame();
  ASSERT_TRUE(frame.has_value());
  EXPECT_EQ(frame->size(), 17u);
  EXPECT_FALSE(link.FuseOk().WaitFor(Millis{0}));
}

// OpenLink on a link that is already open switches to the new adapter and discards the frame
// queued from the old one.
TEST_F(LinkTest, ReopeningDiscardsQueuedFrames) {
  driver.Deliver(FrameOfLength(60));
  ASSERT_TRUE(link.OpenLink("fake1"));
  EXPECT_TRUE(link.IsOpen());
  EXPECT_FALSE(link.ReceiveFrame().has_value());
  EXPECT_EQ(driver.LastOpened(), "fake1");

  driver.Deliver(FrameOfLength(60));
  EXPECT_TRUE(link.ReceiveFrame().has_value()) << "the reopened link receives again";
}

// The frame delivered before CloseLink is not returned afterwards, so closing also empties the
// queue.
TEST_F(LinkTest, ClosedLinkRefusesAtOnce) {
  driver.Deliver(FrameOfLength(60));
  link.CloseLink();
  EXPECT_FALSE(link.IsOpen());
  EXPECT_FALSE(link.SendFrame(FrameOfLength(60)));
  EXPECT_FALSE(link.ReceiveFrame().has_value());
}

TEST_F(LinkTest, TakesTheAdapterAddressAsItsOwn) {
  EXPECT_EQ(link.OwnAddress(), driver.own);
}

TEST(LinkOpenTest, AdapterThatCannotBeOpenedLeavesTheLinkClosed) {
  FakeDriver driver;
  driver.refuse_with = OpenFailure::kPermissionDenied;
  // A null diagnostics callback is accepted; LastOpenFailure keeps the driver's refusal reason.
  Link link(driver, nullptr);
  EXPECT_FALSE(link.OpenLink("fake0"));
  EXPECT_FALSE(link.IsOpen());
  EXPECT_EQ(link.LastOpenFailure(), OpenFailure::kPermissionDenied);
  EXPECT_FALSE(link.SendFrame(Bytes(60, 0)));
}

}  // namespace
}  // namespace quillon

namespace quillon {
namespace {

// An adapter whose receive loop does not hear Stop() until the test lets it go.
class StuckDriver : public PacketDriver {
 public:
  // ReceiveUntilStopped blocks until the test sets released, whatever Stop() is called. It then
  // hands one frame to the sink and sets returned, so the thread can outlive the Link that started
  // it.
  class Port : public AdapterPort {
   public:
    explicit Port(StuckDriver& driver) : driver_(driver) {}
    std::optional<MacAddress> OwnAddress() const override { return std::nullopt; }
    DriverStatus Send(ByteView) override { return DriverOk(); }
    DriverStatus ReceiveUntilStopped(const FrameSink& sink) override {
      std::unique_lock lock(driver_.mutex);
      driver_.changed.wait(lock, [&] { return driver_.released; });
      lock.unlock();
      sink(Bytes(60, 0));  // a frame for a link that has let go of it
      lock.lock();
      driver_.returned = true;
      driver_.changed.notify_all();
      return DriverOk();
    }
    void Stop() override {}

   private:
    StuckDriver& driver_;
  };

  DriverResult<AdapterList> ListAdapters() override {
    return AdapterList{{"stuck0", "Stuck adapter"}};
  }
  OpenedAdapter OpenAdapter(const std::string&) override { return std::make_unique<Port>(*this); }
  // Waits for returned so the test does not finish, and destroy the mutex and condition variable,
  // while the receive thread still uses them.
  void ReleaseAndWait() {
    std::unique_lock lock(mutex);
    released = true;
    changed.notify_all();
    changed.wait(lock, [&] { return returned; });
  }

  std::mutex mutex;
  std::condition_variable changed;
  bool released = false;
  bool returned = false;
};

TEST(LinkCloseTest, AReceiveThreadThatDoesNotEndIsLeftBehindAfterTheStopWait) {
  StuckDriver driver;
  std::vector<std::string> diagnostics;
  {
    // A 20 ms stop wait makes CloseLink give up on the stuck thread quickly. It writes the
    // diagnostic line below instead of blocking until the thread ends.
    Link link(driver, [&](const std::string& line) { diagnostics.push_back(line); },
              {Millis{20}, StartThread});
    ASSERT_TRUE(link.OpenLink("stuck0"));
    link.CloseLink();
    EXPECT_FALSE(link.IsOpen());
    EXPECT_FALSE(link.SendFrame(Bytes(60, 0)));
  }  // the link goes while its thread still runs
  EXPECT_EQ(diagnostics, std::vector<std::string>{"Receive thread did not end within 20 ms; "
                                                  "left behind\n"});
  driver.ReleaseAndWait();  // the thread hands its frame to nobody and ends
}

TEST(LinkOpenTest, AReceiveThreadThatCannotStartFailsTheOpen) {
  FakeDriver driver;
  std::vector<std::string> diagnostics;
  // The starter throws as std::thread does when no thread can be created. OpenLink must turn this
  // into a failed open, an error text and one diagnostic line.
  const ThreadStarter no_threads = [](std::function<void()>) -> std::thread {
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
  };
  Link link(driver, [&](const std::string& line) { diagnostics.push_back(line); },
            {Millis{5000}, no_threads});
  EXPECT_FALSE(link.OpenLink("fake0"));
  EXPECT_FALSE(link.IsOpen());
  EXPECT_FALSE(link.SendFrame(Bytes(60, 0)));
  EXPECT_NE(link.LastOpenError().find("cannot start the receive thread"), std::string::npos);
  EXPECT_EQ(diagnostics, std::vector<std::string>{"Could Not Start Receive Thread\n"});
}

}  // namespace
}  // namespace quillon

namespace quillon {
namespace {

TEST(NoticeBoardTest, AnExpectedNoticeSurvivesAFloodOfStrangers) {
  NoticeBoard board;
  const MacAddress card{{0x02, 0x4B, 0x51, 0x00, 0x00, 0x2A}};
  board.Expect(card);
  board.Post(card);
  // StoreBe32 writes i into bytes 2 to 5, so every stranger is a distinct card. The three times
  // kMaxCards posts overflow the board's capacity many times over.
  for (std::uint32_t i = 0; i < 3 * NoticeBoard::kMaxCards; ++i) {
    MacAddress stranger{{0x0A, 0, 0, 0, 0, 0}};
    StoreBe32(stranger.bytes, 2, i);
    board.Post(stranger);
  }
  EXPECT_TRUE(board.WaitFor(card, Millis{0}));
}

TEST(NoticeBoardTest, ExpectDropsWhatTheCardSentBefore) {
  NoticeBoard board;
  const MacAddress card{{0x02, 0x4B, 0x51, 0x00, 0x00, 0x2A}};
  board.Post(card);
  // Expect after the Post clears that earlier notice; only the Post that follows counts.
  board.Expect(card);
  EXPECT_FALSE(board.WaitFor(card, Millis{0}));
  board.Post(card);
  EXPECT_TRUE(board.WaitFor(card, Millis{0})) << "a notice without Expect() is kept too";
}

}  // namespace
}  // namespace quillon
