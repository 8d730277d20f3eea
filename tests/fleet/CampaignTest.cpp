/*
 * Exercises a fleet firmware campaign against simulated cards. The fixture builds cards that
 * program quickly and may come back with a chosen version after a chosen delay. It wraps them as
 * found records and runs one Campaign with a prompter and a view that watches for block transfers.
 * Each test then reads the status and reason the campaign wrote into each CampaignCard. The tests
 * cover confirming the version by searching again, skipping cards already at the version, failure
 * reasons, canaries, the failure threshold and stopping.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "fleet/Campaign.h"
#include "protocol/FrameFormat.h"
#include "protocol/MakerAddress.h"
#include "support/ScriptedPrompter.h"
#include "support/SimFixture.h"
#include "support/TestImages.h"

namespace quillon::fleet {
namespace {

using sim::CardBuilder;
using sim::FirmwareBehaviour;

constexpr const char* kOld = "v3.2.0K build 41";  // what a built card reports
// The version Card() makes a card come back with by default, and the version ToNew() asks for.
constexpr const char* kNew = "v3.4.0K build 60";

// Builds the 32-byte version field a simulated card reports after programming, stored
// unterminated.
std::array<Byte, 32> VersionField(const std::string& text) {
  std::array<Byte, 32> field{};
  StoreFieldText(field, text, /*terminated=*/false);
  return field;
}

// Lets a test act when a card starts its blocks.
class StartWatch : public UpgradeView {
 public:
  // Called with the row key each time a row's text becomes "Downloading...". When unset,
  // SetRowText does nothing.
  std::function<void(const std::string& key)> downloading;
  void SetRowText(const std::string& key, const std::string& text) override {
    // Every other row text is ignored, so only the start of a transfer reaches the test.
    if (text == "Downloading..." && downloading) downloading(key);
  }
};

// Each test adds its cards to the shared simulated segment and runs them through one Campaign.
class CampaignTest : public testing::SimFixture {
 protected:
  // A card that programs at once and comes back with `after` (its old version when empty) after
  // `restart`.
  std::shared_ptr<sim::SimulatedCard> Card(std::uint32_t serial, const std::string& after = kNew,
                                           Millis restart = Millis{0},
                                           const std::string& password = "") {
    // Programming takes 5 ms, so no test waits long for the transfer itself.
    FirmwareBehaviour firmware;
    firmware.programming_time = Millis{5};
    // With `after` empty, version_after stays unset and the card still reports kOld after the
    // restart.
    if (!after.empty()) firmware.version_after = VersionField(after);
    firmware.restart_time = restart;
    CardBuilder builder(serial);
    builder.FirmwareSide(firmware);
    // A card given a password always fails with "password refused", because the prompter supplies
    // none.
    if (!password.empty()) builder.Password(password);
    return AddCard(builder);
  }

  // Campaign::Run fills in the vector it is given and sorts it by serial number. Results are
  // therefore read from campaign_cards, not in the order `cards` was passed.
  std::vector<CampaignCard> Run(const std::vector<std::shared_ptr<sim::SimulatedCard>>& cards,
                                CampaignOptions options) {
    std::vector<CampaignCard> campaign_cards;
    for (const auto& card : cards) campaign_cards.push_back(CampaignCard::Found(card->Record()));
    Campaign campaign(*session, prompter, view, std::move(options));
    campaign.Run(image, campaign_cards);
    return campaign_cards;
  }

  // Setting to_version makes the campaign search for each card again and compare its version. The
  // 60000 ms confirm_timeout is what the "did not come back within 60 s" reason reports.
  static CampaignOptions ToNew() {
    CampaignOptions options;
    options.to_version = kNew;
    options.confirm_timeout = Millis{60000};
    options.confirm_pace = Millis{20000};
    return options;
  }

  // One image built by MakeImage({}) is sent to every card in every test.
  const Bytes image = testing::MakeImage({});
  testing::ScriptedPrompter prompter;  // refuses every password
  StartWatch view;
};

TEST_F(CampaignTest, EachCardIsSearchedForAgainAndMustReportTheVersion) {
  struct Case {
    const char* name;
    std::string after;
    Millis restart;
    CampaignStatus status;
    std::string reason;
    std::optional<std::string> version_after;
  };
  const Case cases[] = {
      {"comes back at once", kNew, Millis{0}, CampaignStatus::kConfirmed, "", kNew},
      // One search goes unanswered (five windows of 150 ms), the next finds it.
      {"comes back late", kNew, Millis{1000}, CampaignStatus::kConfirmed, "", kNew},
      {"another version", "v3.3.9K build 1", Millis{0}, CampaignStatus::kFailed,
       "not confirmed (v3.3.9K build 1)", "v3.3.9K build 1"},
      {"keeps its old version", "", Millis{0}, CampaignStatus::kFailed,
       std::string("not confirmed (") + kOld + ")", kOld},
      {"never comes back", kNew, Millis{600000}, CampaignStatus::kFailed,
       "did not come back within 60 s", std::nullopt},
  };
  UseFakeClock();  // the searches' pauses and the 60 s are not waited through
  // Each case gets its own serial from kSerial + 100 upward, so a card added by an earlier case is
  // never the one checked.
  std::uint32_t serial = kSerial + 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto card = Card(serial++, c.after, c.restart);
    const std::vector<CampaignCard> result = Run({card}, ToNew());
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(result[0].status, c.status);
    EXPECT_EQ(result[0].reason, c.reason);
    // version_before is kOld in every case, because Card() never sets the firmware text.
    EXPECT_EQ(result[0].version_before, kOld);
    // std::nullopt is expected only when the card never answered the search for it again.
    EXPECT_EQ(result[0].version_after, c.version_after);
    // Even the failed cases got the image; they fail only at confirmation.
    EXPECT_FALSE(card->ProgrammedImage().empty());
  }
}

TEST_F(CampaignTest, CardsAtTheVersionAreSkippedWithoutAFrame) {
  // This card already reports kNew, so comparing versions alone is enough to skip it.
  const auto there = AddCard(CardBuilder(kSerial + 1).FirmwareText(kNew));
  const auto behind = Card(kSerial + 2);
  const std::vector<CampaignCard> result = Run({behind, there}, ToNew());
  ASSERT_EQ(result.size(), 2u);
  // kSerial + 1 sorts ahead of kSerial + 2, even though it was passed second.
  EXPECT_EQ(result[0].record.mac, there->Mac()) << "in serial number order";
  EXPECT_EQ(result[0].status, CampaignStatus::kSkipped);
  EXPECT_EQ(result[0].reason, std::string("already at ") + kNew);
  // A skipped card gets neither a password check nor any image block.
  EXPECT_EQ(there->RequestCount(code::kCheckPassword), 0);
  EXPECT_EQ(there->RequestCount(code::kImageBlock), 0);
  EXPECT_EQ(result[1].status, CampaignStatus::kConfirmed);
}

TEST_F(CampaignTest, WithoutAVersionCardsAreUpgradedAndNotAskedAgain) {
  const auto card = Card(kSerial + 1);
  // With no to_version there is nothing to confirm, so the result is kUpgraded and no discovery
  // request reaches the card.
  const std::vector<CampaignCard> result = Run({card}, CampaignOptions{});
  EXPECT_EQ(result[0].status, CampaignStatus::kUpgraded);
  EXPECT_EQ(result[0].version_after, std::nullopt);
  EXPECT_EQ(card->RequestCount(code::kDiscover), 0);
}

TEST_F(CampaignTest, FailedCardsSayWhy) {
  struct Case {
    const char* name;
    std::function<CardBuilder(CardBuilder)> shape;
    std::string reason;
  };
  sim::CardFaults silent;
  silent.silent_after_discovery = true;
  sim::CardFaults mute_blocks;
  mute_blocks.silent_from_block = 3;
  sim::CardFaults refused_block;
  refused_block.refused_blocks = {2};  // and the question after it answered Abort
  sim::CardFaults no_notice;
  no_notice.no_notice = true;
  FirmwareBehaviour other_code;
  // Each boot_word is expected to produce the reason in its row of the table below.
  other_code.boot_word = 0x00010007;
  FirmwareBehaviour newer_boot;
  newer_boot.boot_word = 0x00090005;
  // Each shape adjusts a fresh builder. The lambdas capture the fault and firmware structs by
  // reference, and these outlive the loop.
  const Case cases[] = {
      {"silent", [&](CardBuilder b) { return b.Faults(silent); },
       "no answer to the password check"},
      {"password", [](CardBuilder b) { return b.Password("secret"); }, "password refused"},
      {"compatibility", [&](CardBuilder b) { return b.FirmwareSide(other_code); },
       "another compatibility code"},
      {"boot version", [&](CardBuilder b) { return b.FirmwareSide(newer_boot); },
       "older boot version refused"},
      {"block", [&](CardBuilder b) { return b.Faults(mute_blocks); }, "no answer to block 3"},
      {"refused block", [&](CardBuilder b) { return b.Faults(refused_block); }, "block refused: 2"},
      {"notice", [&](CardBuilder b) { return b.Faults(no_notice); }, "no notice within 2 s"},
  };
  std::uint32_t serial = kSerial + 200;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto card = AddCard(c.shape(CardBuilder(serial++)));
    // CampaignOptions{} has no target version, so each failure comes from the checks, the transfer
    // or the notice, never from confirmation.
    const std::vector<CampaignCard> result = Run({card}, CampaignOptions{});
    EXPECT_EQ(result[0].status, CampaignStatus::kFailed);
    EXPECT_EQ(result[0].reason, c.reason);
  }
}

TEST_F(CampaignTest, AFailedCanaryLeavesTheRestUnstarted) {
  // First in serial order, so this is the single canary, even though it is passed last.
  const auto first = Card(kSerial + 1, kNew, Millis{0}, "secret");  // refused: no password given
  const auto second = Card(kSerial + 2);
  const auto third = Card(kSerial + 3);
  CampaignOptions options = ToNew();
  options.canary = 1;
  const std::vector<CampaignCard> result = Run({third, second, first}, options);
  EXPECT_EQ(result[0].status, CampaignStatus::kFailed);
  for (const std::size_t k : {1u, 2u}) {
    EXPECT_EQ(result[k].status, CampaignStatus::kNotStarted);
    EXPECT_EQ(result[k].reason, "a canary card failed");
  }
  // The card passed first to Run is last by serial and never reaches the password check.
  EXPECT_EQ(third->RequestCount(code::kCheckPassword), 0);
}

TEST_F(CampaignTest, SucceededCanariesLetTheRestGo) {
  const auto first = Card(kSerial + 1);
  const auto second = Card(kSerial + 2);
  CampaignOptions options = ToNew();
  options.canary = 1;
  // Once the canary passes, the remaining card runs too and is confirmed.
  for (const CampaignCard& card : Run({first, second}, options)) {
    EXPECT_EQ(card.status, CampaignStatus::kConfirmed);
  }
}

TEST_F(CampaignTest, NoCardStartsOnceTheFailuresReachTheThreshold) {
  const auto first = Card(kSerial + 1, kNew, Millis{0}, "secret");
  const auto second = Card(kSerial + 2, kNew, Millis{0}, "secret");
  const auto third = Card(kSerial + 3);
  CampaignOptions options;
  // With one card at a time in serial order, the two refused cards finish before the third could
  // start.
  options.parallel = 1;
  options.max_failures = 2;
  const std::vector<CampaignCard> result = Run({first, second, third}, options);
  EXPECT_EQ(result[0].status, CampaignStatus::kFailed);
  EXPECT_EQ(result[1].status, CampaignStatus::kFailed);
  EXPECT_EQ(result[2].status, CampaignStatus::kNotStarted);
  // Reaching max_failures blocks only new starts, and the reason gives the count.
  EXPECT_EQ(result[2].reason, "stopped after 2 failures");
  EXPECT_EQ(third->RequestCount(code::kCheckPassword), 0);
}

TEST_F(CampaignTest, AStopLetsTheCardsUnderWayFinishAndStartsNoOther) {
  std::vector<std::shared_ptr<sim::SimulatedCard>> cards;
  for (std::uint32_t i = 1; i <= 4; ++i) cards.push_back(Card(kSerial + i));
  std::atomic<bool> stop{false};
  std::atomic<int> started{0};
  // Counts transfers as they begin. The second start fills the two-card window and raises the stop
  // flag.
  view.downloading = [&](const std::string&) {
    if (++started == 2) stop = true;  // both places of the window are taken
  };
  CampaignOptions options = ToNew();
  options.parallel = 2;
  // The campaign polls this stop callback, so the flag set from the view is seen before a third
  // card starts.
  options.stop = [&] { return stop.load(); };
  const std::vector<CampaignCard> result = Run(cards, options);
  int finished = 0;
  for (const CampaignCard& card : result) {
    if (card.status == CampaignStatus::kNotStarted) {
      EXPECT_EQ(card.reason, "interrupted");
    } else {
      // Its transfer and its notice were waited for; the search afterwards was not.
      EXPECT_EQ(card.status, CampaignStatus::kUpgraded);
      ++finished;
    }
  }
  // Exactly the two cards that had started finish; the other two are interrupted.
  EXPECT_EQ(finished, 2);
}

}  // namespace
}  // namespace quillon::fleet
