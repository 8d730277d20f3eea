/*
 * Tests the request and reply transactions a client runs against simulated cards on the SimFixture
 * segment. Most tests add a card through CardBuilder, some with CardFaults that delay, duplicate,
 * drop, decoy or withhold replies, then call ReadConfig, WriteConfig or CheckPassword through
 * transactions() and check the ReplyStatus and how many requests were sent. Others inject reply
 * frames by hand, put frames into the ReplyStash and notify the link's arrivals, or compare how
 * command and transfer transactions treat a reply sent to the broadcast address. The last tests
 * run eight threads against eight cards at once and pin the values of the Standard timing profile.
 */
#include <gtest/gtest.h>

#include <thread>

#include "protocol/DeviceCommands.h"
#include "protocol/Transactions.h"
#include "support/SimFixture.h"

namespace quillon {
namespace {

using sim::CardBuilder;
using sim::CardFaults;
using sim::MakerAddress;

class TransactionsTest : public testing::SimFixture {};

// A card with a password answers a read made without it with kRefused and still fills the block,
// so the caller has the data either way; with the right password the status is kDone.
TEST_F(TransactionsTest, QueryReturnsStatusAndData) {
  auto card = AddCard(CardBuilder(kSerial + 1).Level(33).Password("secret"));
  ConfigBlock block{};
  EXPECT_EQ(ReadConfig(transactions(), card->Mac(), {}, block), status::kRefused)
      << "a card with a password answers 1 and still returns its block";
  EXPECT_EQ(block, card->Config());
  EXPECT_EQ(ReadConfig(transactions(), card->Mac(), DevicePassword("secret"), block),
            status::kDone);
}

// One fault setting for a card, with the status CheckPassword must end in.
struct FaultCase {
  const char* name;
  CardFaults faults;
  ReplyStatus expected;
  int requests;  // check-password requests it took
};

// Turns a captureless lambda that sets one field into a CardFaults value, so each table row can
// name its fault inline.
CardFaults Faults(void (*set)(CardFaults&)) {
  CardFaults faults;
  set(faults);
  return faults;
}

class EveryFault : public TransactionsTest, public ::testing::WithParamInterface<FaultCase> {};

// Each fault on a card of its own, on a fresh segment: the requests counted are its own.
TEST_P(EveryFault, StillEndsInTheRightStatus) {
  const FaultCase& c = GetParam();
  auto card = AddCard(CardBuilder(kSerial + 100).Faults(c.faults));
  EXPECT_EQ(CheckPassword(transactions(), card->Mac(), {}), c.expected);
  EXPECT_EQ(RequestsSent(code::kCheckPassword), c.requests);
}

// Faults that still let one good reply through end in kDone after a single request; when no reply
// can ever arrive, because every reply is dropped or the card is silent, five requests go out
// before kNoReply.
INSTANTIATE_TEST_SUITE_P(
    Faults, EveryFault,
    ::testing::Values(
        FaultCase{"Late", Faults([](CardFaults& f) { f.reply_delay = Millis{40}; }), status::kDone,
                  1},
        FaultCase{"Duplicates", Faults([](CardFaults& f) { f.duplicate_replies = true; }),
                  status::kDone, 1},
        FaultCase{"Version2First",
                  Faults([](CardFaults& f) { f.decoy = CardFaults::Decoy::kWrongVersion; }),
                  status::kDone, 1},
        FaultCase{"OtherCodeFirst",
                  Faults([](CardFaults& f) { f.decoy = CardFaults::Decoy::kWrongCode; }),
                  status::kDone, 1},
        FaultCase{"EveryReplyLost", Faults([](CardFaults& f) { f.drop_rate = 1.0; }),
                  status::kNoReply, 5},
        FaultCase{"Silent", Faults([](CardFaults& f) { f.silent = true; }), status::kNoReply, 5}),
    [](const ::testing::TestParamInfo<FaultCase>& tested) {
      return std::string(tested.param.name);
    });

// A card set busy still lets a full-length write end in kDone: the busy answer does not reach the
// caller as a failure.
TEST_F(TransactionsTest, BusyCommandComesBackAsDone) {
  CardFaults busy;
  busy.busy = true;
  auto card = AddCard(CardBuilder(kSerial + 2).Faults(busy));
  ConfigBlock block = card->Config();
  EXPECT_EQ(WriteConfig(transactions(), card->Mac(), {}, block, kConfigBlockSize), status::kDone);
}

// No simulated card sits behind this address, so the only frame on the wire is the injected one. A
// reply with version 2, or with the config reply code where the password reply code is awaited,
// must be passed over, so the check runs out its windows and ends in kNoReply.
TEST_F(TransactionsTest, ReplyWithOtherVersionOrCodeIsIgnoredUntilTheWindowsEnd) {
  const MacAddress card = MakerAddress(kSerial + 3);  // no simulated card: the test answers
  for (const auto& [version, reply_code] :
       {std::pair<std::uint16_t, std::uint16_t>{2, code::kPasswordReply},
        {1, code::kConfigReply}}) {
    segment.InjectFrame(0, ReplyFrom(card, reply_code, status::kDone, {}, version));
    EXPECT_EQ(CheckPassword(transactions(), card, {}), status::kNoReply);
  }
}

// The card is made silent after its block is taken, so the read can only finish through the frame
// stashed below, not through a real answer.
TEST_F(TransactionsTest, ReplyTakenByAnotherTransactionArrivesWholeThroughTheStash) {
  auto other = AddCard(
      CardBuilder(kSerial + 4).Level(33).Ipv6(4, "2001:db8::4", "2001:db8::1", 64, "fe80::4"));
  const ConfigBlock full = other->Config();
  CardFaults silent;
  silent.silent = true;
  other->SetFaults(silent);

  // While the read waits, another transaction takes the card's reply off the queue and puts it
  // aside, as it does with any frame from a card it does not wait for.
  ConfigBlock block{};
  ReplyStatus status;
  // The read runs on its own thread so the main thread can stash the reply while it waits.
  std::thread reading([&] { status = ReadConfig(transactions(), other->Mac(), {}, block); });
  while (RequestsSent(code::kReadConfig) == 0) std::this_thread::sleep_for(Millis{1});
  transactions().stash().StashFrame(
      ReplyFrom(other->Mac(), code::kConfigReply, status::kDone, full));
  // Notifying the arrivals for the card's address wakes the waiting read so it looks in the stash
  // and finds its reply there.
  link().Arrivals().Notify(other->Mac());
  reading.join();
  EXPECT_EQ(status, status::kDone);
  EXPECT_EQ(block, full) << "every byte of the block, not only the first 60";
  EXPECT_EQ(DeviceConfig::Decode(block).LinkLocalText(), "fe80::4");
}

// A reply that sat in the link's queue before the write's request was sent is not taken as the
// write's answer, even though its code matches; with the card silent, the write must end in
// kNoReply.
TEST_F(TransactionsTest, AFrameThatWaitedBeforeTheRequestIsNotItsReply) {
  auto card = AddCard(CardBuilder(kSerial + 6));
  CardFaults silent;
  silent.silent = true;
  card->SetFaults(silent);
  // A duplicate of an earlier read's reply: the same reply code as the write's.
  segment.InjectFrame(0, ReplyFrom(card->Mac(), code::kConfigReply, status::kDone));
  while (link().QueuedFrames() == 0) std::this_thread::sleep_for(Millis{1});
  ConfigBlock block{};
  EXPECT_EQ(WriteConfig(transactions(), card->Mac(), {}, block, kConfigBlockSize),
            status::kNoReply);
}

// With four frames stashed, a TakeStashedReply for address a must return them in the order the
// name gives, and a frame from b is left for its own address.
TEST_F(TransactionsTest, StashIsSearchedFromTheSecondNewestTowardsTheOldestThenTheNewest) {
  ReplyStash stash;
  const MacAddress a = MakerAddress(1);
  const MacAddress b = MakerAddress(2);
  auto frame = [&](const MacAddress& from, Byte tag) {
    Bytes f = ReplyFrom(from, code::kPasswordReply, status::kDone);
    // Byte 59 of each frame is set to a tag, so the order of the takes can be read back.
    f[59] = tag;
    return f;
  };
  stash.StashFrame(frame(a, 1));  // oldest
  stash.StashFrame(frame(a, 2));
  stash.StashFrame(frame(b, 3));
  stash.StashFrame(frame(a, 4));  // newest
  std::vector<Byte> order;
  while (auto f = stash.TakeStashedReply(a)) order.push_back((*f)[59]);
  // Frames from a, oldest to newest, carry tags 1, 2 and 4; the second newest (2) comes first,
  // then the older 1, then the newest 4.
  EXPECT_EQ(order, (std::vector<Byte>{2, 1, 4}));
  EXPECT_FALSE(stash.TakeStashedReply(a).has_value());
  EXPECT_TRUE(stash.TakeStashedReply(b).has_value());
}

// A reply sent from the card to the broadcast address is accepted by CommandTransaction, while
// TransferTransaction ignores it and runs out to kNoReply.
TEST_F(TransactionsTest, TransferIgnoresABroadcastReplyCommandTakesIt) {
  const MacAddress card = MakerAddress(kSerial + 6);
  auto answer_to_broadcast = [&] {
    FrameHeader header;
    header.code = code::kImageReply;
    header.status = status::kDone.value();
    return testing::InjectAfterNextSend(segment, 0,
                                        BuildReplyFrame(MacAddress::Broadcast(), card, header, {}));
  };
  {
    // The jthread injects the reply after the next frame is sent and is joined when the block
    // ends, so its answer cannot reach the transfer below.
    const std::jthread answer = answer_to_broadcast();
    EXPECT_EQ(transactions().CommandTransaction(card, exchange::kImageEnd, {}, 0, Bytes(8, 0)),
              status::kDone);
  }
  const std::jthread answer = answer_to_broadcast();
  EXPECT_EQ(transactions().TransferTransaction(card, exchange::kImageBlock, {}, 0, Bytes(16, 0)),
            status::kNoReply);
}

// Each card answers after 5 ms; eight threads each read their own card ten times, and every read
// must end in kDone with that card's exact block, so a reply for one card never completes another
// thread's read.
TEST_F(TransactionsTest, ManyThreadsTalkToManyCardsAtOnce) {
  CardFaults late;
  late.reply_delay = Millis{5};
  std::vector<std::shared_ptr<sim::SimulatedCard>> cards;
  for (std::uint32_t i = 0; i < 8; ++i)
    cards.push_back(AddCard(CardBuilder(kSerial + 10 + i).Faults(late)));
  std::vector<std::thread> threads;
  // Each thread writes only its own element of done, so no lock is needed.
  std::vector<int> done(cards.size(), 0);
  for (std::size_t i = 0; i < cards.size(); ++i) {
    threads.emplace_back([&, i] {
      for (int k = 0; k < 10; ++k) {
        ConfigBlock block{};
        if (ReadConfig(transactions(), cards[i]->Mac(), {}, block) == status::kDone &&
            block == cards[i]->Config()) {
          ++done[i];
        }
      }
    });
  }
  for (auto& t : threads) t.join();
  for (std::size_t i = 0; i < cards.size(); ++i) EXPECT_EQ(done[i], 10) << "card " << i;
}

// Pins every value of the Standard profile, so a change to any window, count, pause or wait fails
// here.
TEST(TransactionTimingTest, StandardProfileKeepsTheWindowsAndTries) {
  const Timing t = Timing::Standard();
  EXPECT_EQ(t.query_window, Millis{1200});
  EXPECT_EQ(t.query_tries, 5);
  EXPECT_EQ(t.command_window, Millis{30000});
  EXPECT_EQ(t.command_tries, 5);
  EXPECT_EQ(t.command_send_pause, Millis{3});
  EXPECT_EQ(t.busy_pause, Millis{500});
  EXPECT_EQ(t.discovery_window, Millis{3600});
  EXPECT_EQ(t.address_probe_wait, Millis{1000});
  EXPECT_EQ(t.refresh_interval, Millis{120000});
  EXPECT_EQ(t.closing_wait, Millis{25000});
  EXPECT_EQ(t.launch_pause, Millis{920});
  EXPECT_EQ(t.notice_wait, Millis{120000});
}

}  // namespace
}  // namespace quillon
