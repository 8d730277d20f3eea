/*
 * Drives UpgradeRun against simulated cards on the fixture's segment and checks what it sends to
 * the cards, what it asks the user and what it draws. RecordingView turns each text call into an
 * event string and keeps progress values apart, all under one mutex, because tests read it while a
 * run's workers may still be drawing. The ScriptedPrompter hands out queued answers and records
 * every question. Upgrade builds the records discovery would have produced and runs a fresh
 * UpgradeRun. BlocksSent and EndSentTo then read the frames captured on segment 0.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <map>
#include <system_error>
#include <thread>

#include "flows/UpgradeRun.h"
#include "flows/UpgradeTexts.h"
#include "protocol/Checksum.h"
#include "protocol/FirmwareImage.h"
#include "support/ScriptedPrompter.h"
#include "support/SimFixture.h"
#include "support/TestImages.h"

namespace quillon {
namespace {

using sim::CardBuilder;
using sim::CardFaults;
using sim::FirmwareBehaviour;
using Choice = Prompter::Choice;

using testing::ImageShape;
using testing::kImage;
using testing::MakeImage;

// Every member locks the same mutex, so tests can poll it, as WaitUntil does, while a run is still
// updating it from other threads.
class RecordingView : public UpgradeView {
 public:
  // Tests check that "idle" is the last event once a run returns.
  void SetBusy(bool busy) override { Log(busy ? "busy" : "idle"); }
  // Rows are logged as "row <key> <text>", the same string the tests build from DeviceKey and an
  // upgrade_text constant.
  void SetRowText(const std::string& key, const std::string& text) override {
    Log("row " + key + " " + text);
  }
  void SetStatusLine(const std::string& text) override { Log("status " + text); }
  // Overall percentages are kept in arrival order apart from the events, so a test can check that
  // the bar never goes back.
  void SetProgress(int percent) override {
    std::lock_guard lock(mutex_);
    progress_.push_back(percent);
  }
  void ShowResults(const std::vector<std::pair<std::string, bool>>& results) override {
    std::lock_guard lock(mutex_);
    results_ = results;
  }
  // Only the latest value per card key is kept.
  void SetCardProgress(const std::string& key, int percent) override {
    std::lock_guard lock(mutex_);
    card_progress_[key] = percent;
  }
  // The card's bar as last drawn; -1 when it never was.
  int CardProgress(const std::string& key) const {
    std::lock_guard lock(mutex_);
    const auto found = card_progress_.find(key);
    return found == card_progress_.end() ? -1 : found->second;
  }

  // Returns a copy, so callers search it without holding the lock while other threads keep
  // logging.
  std::vector<std::string> Events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }
  int Count(const std::string& event) const {
    const auto events = Events();
    return static_cast<int>(std::count(events.begin(), events.end(), event));
  }
  // Position of the first event, or -1.
  int IndexOf(const std::string& event) const {
    const auto events = Events();
    const auto it = std::find(events.begin(), events.end(), event);
    return it == events.end() ? -1 : static_cast<int>(it - events.begin());
  }
  // Only events and overall progress are cleared; card bars and results stay. The nine-card test
  // clears between passes so that IndexOf finds this pass's rows.
  void Clear() {
    std::lock_guard lock(mutex_);
    events_.clear();
    progress_.clear();
  }
  std::vector<int> Progress() const {
    std::lock_guard lock(mutex_);
    return progress_;
  }

 private:
  void Log(const std::string& event) {
    std::lock_guard lock(mutex_);
    events_.push_back(event);
  }
  // mutable so that the const readers can lock it.
  mutable std::mutex mutex_;
  std::vector<std::string> events_;
  std::vector<int> progress_;
  std::vector<std::pair<std::string, bool>> results_;
  std::map<std::string, int> card_progress_;
};

// Waits, a bounded time, for something another thread does.
bool WaitUntil(const std::function<bool()>& done) {
  // The deadline is 20 seconds and the poll is every 2 ms. A result that never comes returns false
  // and fails an expectation instead of hanging the test.
  const auto deadline = Clock::now() + std::chrono::seconds(20);
  while (!done()) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(Millis{2});
  }
  return true;
}

class UpgradeTest : public testing::SimFixture {
 protected:
  // A card that programs at once.
  CardBuilder Card(std::uint32_t serial) {
    FirmwareBehaviour firmware;
    // 5 ms of programming keeps each run short. The nine-card test overrides it to make one card
    // slow.
    firmware.programming_time = Millis{5};
    return std::move(CardBuilder(serial).FirmwareSide(firmware));
  }

  std::shared_ptr<sim::SimulatedCard> Add(CardBuilder builder) { return AddCard(builder); }

  // The card's record as discovery would have found it.
  DeviceRecord RecordOf(const std::shared_ptr<sim::SimulatedCard>& card) { return card->Record(); }

  // Each call makes a new UpgradeRun, so remembered passwords and results never carry from one
  // call to the next. Tests that need that build and reuse their own run.
  UpgradeSummary Upgrade(std::vector<std::shared_ptr<sim::SimulatedCard>> cards, ByteView image,
                         UpgradeRun::Options options = {}) {
    std::vector<DeviceRecord> records;
    for (const auto& card : cards) records.push_back(RecordOf(card));
    UpgradeRun run(*session, prompter, view, options);
    return run.Run(image, records);
  }

  // Block numbers and sizes the host sent, in order.
  std::vector<std::pair<int, std::size_t>> BlocksSent() {
    std::vector<std::pair<int, std::size_t>> blocks;
    // SentFrames(0) holds every frame the host sent on segment 0, to all cards, so frames of other
    // codes are skipped.
    for (const Bytes& frame : segment.SentFrames(0)) {
      if (LoadBe16(frame, frame::kCode) != code::kImageBlock) continue;
      // The block number is in the parameter field and the byte count in the data-length field. An
      // image of kImage + 1 bytes ends with the pair (64, 1).
      blocks.emplace_back(LoadBe16(frame, frame::kParameter), LoadBe16(frame, frame::kDataLength));
    }
    return blocks;
  }

  // The end-of-image data sent to a card.
  std::optional<std::pair<std::uint32_t, std::uint32_t>> EndSentTo(const MacAddress& card) {
    // Returns the first end frame addressed to this card. Its data holds two big-endian 32-bit
    // words, and the tests read the first as the checksum and the second as the info-block state.
    for (const Bytes& frame : segment.SentFrames(0)) {
      if (LoadBe16(frame, frame::kCode) == code::kImageEnd && DestinationOf(frame) == card) {
        return std::pair{LoadBe32(frame, frame::kData), LoadBe32(frame, frame::kData + 4)};
      }
    }
    return std::nullopt;
  }

  testing::ScriptedPrompter prompter;
  RecordingView view;
};

// Image size, the number of image blocks expected, and the byte count of the last one.
struct BlockCase {
  std::size_t size;
  std::size_t blocks;
  std::size_t last;
};

class UpgradeBlocksTest : public UpgradeTest, public ::testing::WithParamInterface<BlockCase> {};

TEST_P(UpgradeBlocksTest, ImageGoesOutInNumberedBlocksOf1024) {
  const BlockCase c = GetParam();
  auto card = Add(Card(kSerial));
  const Bytes image = MakeImage({.size = c.size});
  EXPECT_EQ(Upgrade({card}, image).successes, 1);
  const auto blocks = BlocksSent();
  ASSERT_EQ(blocks.size(), c.blocks);
  for (std::size_t n = 0; n < c.blocks; ++n) {
    EXPECT_EQ(blocks[n].first, static_cast<int>(n));
    EXPECT_EQ(blocks[n].second, n + 1 == c.blocks ? c.last : 1024u);
  }
  // The card keeps the image with its own MAC written into the info block, so the expected bytes
  // are personalised the same way.
  Bytes expected = image;
  PersonaliseInfoBlock(expected, card->Mac());
  EXPECT_EQ(card->ProgrammedImage(), expected);
}

// kImage fills exactly 64 full blocks. One byte more adds a 65th block of 1 byte, and 1023 bytes
// more adds a 65th block of 1023.
INSTANTIATE_TEST_SUITE_P(Sizes, UpgradeBlocksTest,
                         ::testing::Values(BlockCase{kImage, 64, 1024},
                                           BlockCase{kImage + 1, 65, 1},
                                           BlockCase{kImage + 1023, 65, 1023}));

// answers: whether the card replies to identification. card_word: the boot word it reports.
// answer: queued yes/no replies. question: whether the boot-version question is expected.
struct IdentificationCase {
  const char* name;
  bool answers;
  std::uint32_t card_word;
  ImageShape image;
  std::deque<bool> answer;
  bool succeeds;
  bool question;
};

void PrintTo(const IdentificationCase& c, std::ostream* out) {
  *out << c.name;
}

class UpgradeIdentificationTest : public UpgradeTest,
                                  public ::testing::WithParamInterface<IdentificationCase> {};

TEST_P(UpgradeIdentificationTest, DecidesWhetherTheImageFits) {
  const IdentificationCase& c = GetParam();
  FirmwareBehaviour firmware;
  firmware.programming_time = Millis{5};
  firmware.answers_identification = c.answers;
  firmware.boot_word = c.card_word;
  auto card = Add(CardBuilder(kSerial + 100).FirmwareSide(firmware));
  // Only the older-image cases queue an answer, and the yes/no queue is consumed by that question
  // alone.
  prompter.yes_no = c.answer;
  EXPECT_EQ(Upgrade({card}, MakeImage(c.image)).successes, c.succeeds ? 1 : 0);
  const auto asked = prompter.Asked();
  // Only the boot-version question may be asked; every other mismatch fails without any message.
  EXPECT_EQ(asked.size(), c.question ? 1u : 0u) << "no message on failure";
  if (c.question) {
    EXPECT_EQ(asked.back(), std::string("yes/no ") + upgrade_text::kBootVersionOlder);
  }
  if (!c.succeeds) {
    // A rejected image is stopped before the download starts, so no image-block frame reaches the
    // segment.
    EXPECT_TRUE(BlocksSent().empty()) << "no block sent";
  }
}

// Against the first case's word, the older-image cases change only the upper 16 bits and the
// compatibility cases only the lower 16 bits. Without an identification reply, even a mismatching
// word passes.
INSTANTIATE_TEST_SUITE_P(
    Cases, UpgradeIdentificationTest,
    ::testing::Values(
        IdentificationCase{"same version", true, 0x00010005, {}, {}, true, false},
        IdentificationCase{"newer image", true, 0x00010005, {.boot_version = 2}, {}, true, false},
        IdentificationCase{"older image, yes", true, 0x00020005, {}, {true}, true, true},
        IdentificationCase{"older image, no", true, 0x00020005, {}, {false}, false, true},
        IdentificationCase{"other compatibility", true, 0x00010006, {}, {}, false, false},
        IdentificationCase{
            "compatibility above 0x0F never matches", true, 0x00010015, {}, {}, false, false},
        IdentificationCase{
            "no identification: no checks", false, 0x00090006, {}, {}, true, false}));

// Each card gets its own MAC in the info block. The end frames therefore carry different checksums
// and the personalised flag.
TEST_F(UpgradeTest, ValidInfoBlockCarriesEachCardsOwnAddress) {
  auto a = Add(Card(kSerial + 1));
  auto b = Add(Card(kSerial + 2));
  EXPECT_EQ(Upgrade({a, b}, MakeImage({})).successes, 2);
  EXPECT_EQ(InfoBlockAddress(a->ProgrammedImage()), a->Mac());
  EXPECT_EQ(InfoBlockAddress(b->ProgrammedImage()), b->Mac());
  EXPECT_TRUE(InfoBlockValid(a->ProgrammedImage()));
  const auto end_a = EndSentTo(a->Mac());
  const auto end_b = EndSentTo(b->Mac());
  ASSERT_TRUE(end_a && end_b);
  EXPECT_NE(end_a->first, end_b->first) << "the checksum is taken after personalisation";
  EXPECT_EQ(end_a->second, kInfoBlockPersonalised);
}

// An invalid info block is sent as it is, flagged unchanged, to the ordinary card. The cards with
// the given hardware or firmware numbers fail before any end frame and without a question.
TEST_F(UpgradeTest, InvalidInfoBlockGoesUnchangedExceptToCardsThatNeedAValidOne) {
  const Bytes image = MakeImage({.valid_info_block = false});
  auto ordinary = Add(Card(kSerial + 1));
  auto first_hardware = Add(Card(kSerial + 2).HardwareNumbers(1, 1, 0, 0));
  auto first_firmware = Add(Card(kSerial + 3).FirmwareNumbers(1, 4, 'C', 9));
  const UpgradeSummary summary = Upgrade({ordinary, first_hardware, first_firmware}, image);
  EXPECT_EQ(summary.successes, 1);
  EXPECT_EQ(ordinary->ProgrammedImage(), image);
  EXPECT_EQ(EndSentTo(ordinary->Mac())->second, kInfoBlockUnchanged);
  EXPECT_FALSE(EndSentTo(first_hardware->Mac()));
  EXPECT_FALSE(EndSentTo(first_firmware->Mac()));
  EXPECT_TRUE(prompter.Asked().empty()) << "they fail without a message";
}

// The card answers "preparing" to blocks 0 and 5. The first answer shows the Preparing row once
// and causes block 0 to be resent. The second is not waited for, so block 5 goes out only once.
TEST_F(UpgradeTest, PreparingIsWaitedForOncePerRun) {
  CardFaults preparing;
  preparing.preparing_blocks = {0, 5};
  auto card = Add(Card(kSerial + 1).Faults(preparing));
  EXPECT_EQ(Upgrade({card}, MakeImage({})).successes, 1);
  const std::string key = DeviceKey(card->Mac());
  EXPECT_EQ(view.Count("row " + key + " " + upgrade_text::kPreparing), 1);
  const auto blocks = BlocksSent();
  EXPECT_EQ(std::count(blocks.begin(), blocks.end(), std::pair<int, std::size_t>{0, 1024}), 2)
      << "the first block is sent again after the pause";
  EXPECT_EQ(std::count(blocks.begin(), blocks.end(), std::pair<int, std::size_t>{5, 1024}), 1)
      << "the second 3 counts as accepted";
}

// block3_sent and block0_sent are how often blocks 3 and 0 of 1024 bytes appear among the frames
// sent.
struct RefusedBlockCase {
  Choice choice;
  int succeeds;
  int block3_sent;
  int block0_sent;
};

class UpgradeRefusedBlockTest : public UpgradeTest,
                                public ::testing::WithParamInterface<RefusedBlockCase> {};

TEST_P(UpgradeRefusedBlockTest, AsksAbortRetryIgnore) {
  const RefusedBlockCase c = GetParam();
  CardFaults refuse;
  // Block 3 is refused, which raises the abort/retry/ignore question answered from
  // prompter.choices.
  refuse.refused_blocks = {3};
  auto card = Add(Card(kSerial + 10).Faults(refuse));
  prompter.choices = {c.choice};
  EXPECT_EQ(Upgrade({card}, MakeImage({})).successes, c.succeeds);
  const auto blocks = BlocksSent();
  EXPECT_EQ(std::count(blocks.begin(), blocks.end(), std::pair<int, std::size_t>{3, 1024}),
            c.block3_sent);
  EXPECT_EQ(std::count(blocks.begin(), blocks.end(), std::pair<int, std::size_t>{0, 1024}),
            c.block0_sent);
  EXPECT_EQ(RequestsSent(code::kIdentify), c.choice == Choice::kIgnore ? 2 : 1)
      << "Ignore starts again at the identification";
  // The Aborted row is drawn once whatever the choice, before the retry or the restart.
  EXPECT_EQ(view.Count("row " + DeviceKey(card->Mac()) + " " + upgrade_text::kAborted), 1);
  EXPECT_EQ(prompter.Asked().back(), std::string("abort/retry/ignore ") + upgrade_text::kFailed);
}

// Abort: block 3 is sent once and the card fails. Retry: only block 3 is sent again. Ignore: the
// card is identified again and the image restarts, so blocks 0 and 3 are each sent twice.
INSTANTIATE_TEST_SUITE_P(Choices, UpgradeRefusedBlockTest,
                         ::testing::Values(RefusedBlockCase{Choice::kAbort, 0, 1, 1},
                                           RefusedBlockCase{Choice::kRetry, 1, 2, 1},
                                           RefusedBlockCase{Choice::kIgnore, 1, 2, 2}));

// Silence after discovery is not a card that wants a password: nobody is asked for one.
TEST_F(UpgradeTest, ACardSilentAfterDiscoveryDidNotAnswer) {
  CardFaults mute;
  // The card is found by discovery but answers nothing after that. It counts as one failure with a
  // single "did not answer." message.
  mute.silent_after_discovery = true;
  auto card = Add(Card(kSerial + 1).Faults(mute));
  EXPECT_EQ(Upgrade({card}, MakeImage({})).failures, 1);
  EXPECT_EQ(prompter.Asked(),
            std::vector<std::string>{"message " + DeviceKey(card->Mac()) + " did not answer."});
}

// Where the cards' questions meet in one place, each names its card by serial number.
TEST_F(UpgradeTest, NamedCardsQuestionsStartWithTheSerialNumber) {
  auto card = Add(Card(kSerial + 1).Password("secret"));
  prompter.passwords = {std::string("wrong")};
  UpgradeRun::Options options;
  // With name_cards set, both the password prompt and the refusal message begin with the card's
  // key, as the expected texts show.
  options.name_cards = true;
  EXPECT_EQ(Upgrade({card}, MakeImage({}), options).failures, 1);
  const std::string key = DeviceKey(card->Mac());
  EXPECT_EQ(prompter.Asked(),
            (std::vector<std::string>{"password " + key + " []",
                                      "message " + key + ": Incorrect Password."}));
}

TEST_F(UpgradeTest, PasswordIsAskedWithTheCardsAddressAndRemembered) {
  auto card = Add(Card(kSerial + 1).Password("secret"));
  // The queued answers are used in order. The 16-byte one is refused at the prompt, "wrong" by the
  // card, and "secret" is first used by the second run.
  prompter.passwords = {std::string(16, 'x'), std::string("wrong"), std::string("secret")};
  std::vector<DeviceRecord> records{RecordOf(card)};
  UpgradeRun run(*session, prompter, view);
  std::string remembered;
  // Called with the card's MAC and the password the card accepted; the test keeps only the
  // password.
  run.password_accepted = [&](const MacAddress&, const std::string& p) { remembered = p; };
  // A password too long for the field is refused at the prompt; "wrong" is refused by the card.
  EXPECT_EQ(run.Run(MakeImage({}), records).successes, 0);
  const auto asked = prompter.Asked();
  ASSERT_GE(asked.size(), 3u);
  EXPECT_EQ(asked[0], "password MAC:" + card->Mac().ToString() + " []");
  EXPECT_NE(asked[1].find("at most 15 bytes"), std::string::npos);
  EXPECT_EQ(asked.back(), std::string("message ") + upgrade_text::kIncorrectPassword);

  // The next run asks again; the accepted password is kept with the card.
  EXPECT_EQ(run.Run(MakeImage({}), records).successes, 1);
  // Run writes the accepted password back into the caller's records, which is what lets the third
  // run skip the prompt.
  EXPECT_EQ(records[0].RememberedPassword(), "secret");
  EXPECT_EQ(remembered, "secret");
  // A third run is prefilled from the remembered password and needs no prompt.
  const std::size_t asked_before = prompter.Asked().size();
  EXPECT_EQ(run.Run(MakeImage({}), records).successes, 1);
  EXPECT_EQ(prompter.Asked().size(), asked_before);
}

// The mute card programs but sends no notice. The talking card's notice must not end the mute
// card's wait, so it counts as a failure and never shows Succeeded.
TEST_F(UpgradeTest, NoticeFromAnotherCardDoesNotReleaseThisCardsWait) {
  CardFaults quiet;
  quiet.no_notice = true;
  auto mute = Add(Card(kSerial + 1).Faults(quiet));
  auto talking = Add(Card(kSerial + 2));
  const UpgradeSummary summary = Upgrade({mute, talking}, MakeImage({}));
  EXPECT_EQ(summary.successes, 1);
  EXPECT_EQ(summary.failures, 1);
  EXPECT_FALSE(mute->ProgrammedImage().empty()) << "it did program, but never said so";
  EXPECT_EQ(view.Count("row " + DeviceKey(talking->Mac()) + " " + upgrade_text::kSucceeded), 1);
  EXPECT_EQ(view.Count("row " + DeviceKey(mute->Mac()) + " " + upgrade_text::kSucceeded), 0);
}

TEST_F(UpgradeTest, NineCardsGoInABatchOfEightThenOne) {
  struct Case {
    bool fixed_batches;
    bool ninth_waits_for_the_slowest;
  };
  for (const Case c : {Case{true, true}, Case{false, false}}) {
    SCOPED_TRACE(c.fixed_batches);
    std::vector<std::shared_ptr<sim::SimulatedCard>> cards;
    // Each pass uses its own serial range, so the cards added in the first pass do not clash with
    // those of the second.
    const std::uint32_t base = kSerial + (c.fixed_batches ? 1000 : 2000);
    for (std::uint32_t i = 0; i < 9; ++i) {
      FirmwareBehaviour firmware;
      // 400 ms against 5 ms keeps card 0 the last of the first eight to finish.
      firmware.programming_time = Millis{i == 0 ? 400 : 5};  // the first card is slow
      cards.push_back(Add(CardBuilder(base + i).FirmwareSide(firmware)));
    }
    view.Clear();
    UpgradeRun::Options options;
    options.fixed_batches = c.fixed_batches;
    EXPECT_EQ(Upgrade(cards, MakeImage({}), options).successes, 9);
    const int slowest_done =
        view.IndexOf("row " + DeviceKey(cards[0]->Mac()) + " " + upgrade_text::kSucceeded);
    const int ninth_starts =
        view.IndexOf("row " + DeviceKey(cards[8]->Mac()) + " " + upgrade_text::kDownloading);
    ASSERT_GE(slowest_done, 0);
    ASSERT_GE(ninth_starts, 0);
    // With fixed batches the ninth card waits for the whole first batch of eight, so it starts
    // after the slow card succeeds. Without them it takes the first free slot, before that.
    EXPECT_EQ(ninth_starts > slowest_done, c.ninth_waits_for_the_slowest);
  }
}

TEST_F(UpgradeTest, ProgressBarDividesInTheOriginalOrder) {
  struct Case {
    std::int64_t sum, cards, length;
    int percent;
  };
  // The expected 66, not 83, fits dividing the sum by the cards first: 5 / 2 = 2, then 2 * 100 / 3
  // = 66. Zero cards gives 0. The last case needs 64-bit arithmetic: 256 * 64 MiB / 256 * 100 / 64
  // MiB = 100.
  for (const Case c : {Case{5, 2, 3, 66}, Case{0, 0, 100, 0}, Case{300, 3, 100, 100},
                       Case{256LL * 64 * 1024 * 1024, 256, 64 * 1024 * 1024, 100}}) {
    EXPECT_EQ(UpgradeProgressPercent(c.sum, c.cards, c.length), c.percent);
  }
  auto ok = Add(Card(kSerial + 1));
  // No password is queued, so the prompter gives none and the card fails before any block.
  auto refused = Add(Card(kSerial + 2).Password("pw"));  // fails at once: no password given
  Upgrade({ok, refused}, MakeImage({}));
  const auto progress = view.Progress();
  ASSERT_FALSE(progress.empty());
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  EXPECT_EQ(progress.back(), 100) << "a failed card counts as fully sent";
  EXPECT_EQ(view.CardProgress(DeviceKey(ok->Mac())), 100);
  EXPECT_LT(view.CardProgress(DeviceKey(refused->Mac())), 100)
      << "but its own bar shows what it took: nothing";
}

TEST_F(UpgradeTest, ResultsAreInTextOrderAndTheSummaryCountsWorkers) {
  auto a = Add(Card(1000));
  auto b = Add(Card(25));
  auto c = Add(Card(3).Password("pw"));
  // Records are given in the order 3, 1000, 25. Results come back as text order of the serials
  // ("1000" < "25" < "3"), not in record order or numeric order.
  std::vector<DeviceRecord> records{RecordOf(c), RecordOf(a), RecordOf(b)};
  UpgradeRun run(*session, prompter, view);
  const UpgradeSummary summary = run.Run(MakeImage({}), records);
  EXPECT_EQ(summary.text, "2 unit success, 1 unit fail. ");
  const std::vector<std::pair<std::string, bool>> expected{
      {"1000", true}, {"25", true}, {"3", false}};
  EXPECT_EQ(run.Results(), expected);
  EXPECT_EQ(view.Events().back(), "idle");
  // The summary status line is the second-to-last event, directly before "idle".
  EXPECT_EQ(view.IndexOf("status 2 unit success, 1 unit fail. ") + 1,
            static_cast<int>(view.Events().size()) - 1);

  // A notice from a card nobody selected is listed, and counted nowhere else.
  FrameHeader notice;
  notice.code = code::kNotice;
  // A notice from serial 77, which is not among the records, is injected as if a card had sent it.
  segment.InjectFrame(0,
                      BuildReplyFrame(segment.HostAddress(0), sim::MakerAddress(77), notice, {}));
  // First waits until the link has seen the notice, then polls the view, which is updated
  // asynchronously.
  ASSERT_TRUE(link().Notices().WaitFor(sim::MakerAddress(77), Millis{1000}));
  const std::string stranger = std::string("row 77 ") + upgrade_text::kSucceeded;
  EXPECT_TRUE(WaitUntil([&] { return view.Count(stranger) == 1; }));
  // The stranger's row adds a fourth result, although no run counted it.
  EXPECT_EQ(run.Results().size(), 4u);

  // Another run starts the selected cards from "not successful" again.
  std::vector<DeviceRecord> again{RecordOf(c)};
  // The run object is reused. Card 3 fails again and is listed as not successful at the same place
  // in text order.
  EXPECT_EQ(run.Run(MakeImage({}), again).failures, 1);
  EXPECT_EQ(run.Results()[2], (std::pair<std::string, bool>{"3", false}));
}

// A password question that nobody answers for a while: the other cards load, are programmed and
// are shown as done meanwhile.
class HeldPrompter : public testing::ScriptedPrompter {
 public:
  // Announces that it is asking, then blocks until Release before giving the scripted answer.
  // released_ stays true, so any later question passes straight through.
  std::optional<std::string> AskPassword(const std::string& information,
                                         const std::string& prefill) override {
    std::unique_lock lock(mutex_);
    asking_ = true;
    changed_.notify_all();
    changed_.wait(lock, [this] { return released_; });
    // The lock is dropped before delegating, so WaitUntilAsking and Release never wait on the
    // scripted answer.
    lock.unlock();
    return ScriptedPrompter::AskPassword(information, prefill);
  }
  // Bounded like WaitUntil; false means the question never came within 20 seconds.
  bool WaitUntilAsking() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(20), [this] { return asking_; });
  }
  void Release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool asking_ = false;
  bool released_ = false;
};

TEST_F(UpgradeTest, AnOpenQuestionHoldsUpOnlyItsOwnCard) {
  auto locked = Add(Card(kSerial + 1).Password("pw"));
  auto others = {Add(Card(kSerial + 2)), Add(Card(kSerial + 3))};
  HeldPrompter held;
  held.passwords = {std::string("pw")};
  std::vector<DeviceRecord> records{RecordOf(locked)};
  for (const auto& card : others) records.push_back(RecordOf(card));
  UpgradeRun run(*session, held, view);
  UpgradeSummary summary;
  // The run goes on its own thread because the held question blocks it until Release.
  std::thread running([&] { summary = run.Run(MakeImage({}), records); });

  ASSERT_TRUE(held.WaitUntilAsking());
  std::vector<DeviceRecord> second{RecordOf(locked)};
  // While the first run is open, a second Run on the same object is refused with a reason instead
  // of starting.
  EXPECT_EQ(run.Run(MakeImage({}), second).refusal, "an upgrade is running already");
  // These are the two other cards' row keys. Both must finish while the locked card's question is
  // still unanswered.
  for (const std::string key : {"1358954498", "1358954499"}) {
    EXPECT_TRUE(WaitUntil([&] { return view.Count("row " + key + " Download Successfully") == 1; }))
        << key << " is done while the question is open";
  }
  EXPECT_TRUE(locked->ProgrammedImage().empty());
  held.Release();
  running.join();
  EXPECT_EQ(summary.text, "3 unit success, 0 unit fail. ");
}

TEST_F(UpgradeTest, ACardWhoseWorkerCannotBeCreatedFailsAndTheOthersGoOn) {
  std::vector<std::shared_ptr<sim::SimulatedCard>> cards{
      Add(Card(kSerial + 1)), Add(Card(kSerial + 2)), Add(Card(kSerial + 3))};
  int started = 0;
  UpgradeRun::Options options;
  // The hook throws on the second call only. That card's worker never starts, and the third card's
  // worker still does.
  options.start_worker = [&](std::function<void()> body) -> std::thread {
    if (++started == 2) {
      throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    }
    return std::thread(std::move(body));
  };
  const UpgradeSummary summary = Upgrade(cards, MakeImage({}), options);
  EXPECT_EQ(summary.text, "2 unit success, 1 unit fail. ");
  EXPECT_TRUE(cards[1]->ProgrammedImage().empty());
  EXPECT_FALSE(cards[2]->ProgrammedImage().empty());
  // The overall bar still reaches 100 because the failed card is counted as fully sent.
  EXPECT_EQ(view.Progress().back(), 100) << "the card counts as fully sent";
  EXPECT_EQ(prompter.Asked(), std::vector<std::string>{"message No worker could be started for "
                                                       "card 1358954498; it was not upgraded."});
}

TEST_F(UpgradeTest, MoreCardsThanARunHoldsAreRefusedBeforeAnyFrame) {
  // One record over the 256 limit. Only the MACs are set, since the run refuses before it touches
  // any card.
  std::vector<DeviceRecord> records(257);
  for (std::uint32_t i = 0; i < records.size(); ++i)
    records[i].mac = sim::MakerAddress(kSerial + i);
  UpgradeRun run(*session, prompter, view);
  const UpgradeSummary summary = run.Run(MakeImage({}), records);
  EXPECT_EQ(summary.refusal, "one upgrade takes at most 256 cards, not 257");
  EXPECT_EQ(summary.successes + summary.failures, 0);
  EXPECT_TRUE(segment.SentFrames(0).empty());
}

TEST_F(UpgradeTest, ImageTooShortIsRefusedBeforeAnyFrame) {
  auto card = Add(Card(kSerial + 1));
  const std::string path = ::testing::TempDir() + "/short.bin";
  // The file is one byte shorter than kMinimumImageSize. Run takes the path and checks the size
  // before sending any frame.
  std::ofstream(path, std::ios::binary) << std::string(kMinimumImageSize - 1, 'x');
  std::vector<DeviceRecord> records{RecordOf(card)};
  UpgradeRun run(*session, prompter, view);
  const UpgradeSummary summary = run.Run(path, records);
  // The refused image counts as one failure for the single card, and the message shows the
  // required minimum.
  EXPECT_EQ(summary.text, "0 unit success, 1 unit fail. ");
  EXPECT_TRUE(segment.SentFrames(0).empty());
  ASSERT_EQ(prompter.Asked().size(), 1u);
  EXPECT_NE(prompter.Asked()[0].find("at least 65512"), std::string::npos);
}

}  // namespace
}  // namespace quillon
