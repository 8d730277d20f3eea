/*
 * Exercises fleet planning and applying against simulated cards, as the commands do. A state file
 * is parsed, the cards it names (or all cards) are searched for, and MakePlan gives a status and a
 * list of field changes for each card. Apply then runs ApplyPlan and records each write in a
 * journal kept in a scratch directory. Saved searches again and turns every card's stored settings
 * back into state file text, so a round trip can be compared. The tests check planning rules,
 * level-specific fields, address conflicts, failures and stops during a run, passwords, and undo
 * from the journal.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "fleet/Apply.h"
#include "fleet/Journal.h"
#include "fleet/Plan.h"
#include "flows/DeviceSearch.h"
#include "support/Addresses.h"
#include "support/ScratchDirectory.h"
#include "support/SimFixture.h"

namespace quillon::fleet {
namespace {

using sim::CardBuilder;

using testing::Ip;

// The state files spell kFirst and kFirst + 1 as 1358954600 and 1358954601.
constexpr std::uint32_t kFirst = 1358954600;

// Cards on the simulated segment, planned and applied as the commands do.
class FleetRunTest : public testing::SimFixture {
 protected:
  // Each test gets its own scratch directory holding the journal file. The destructor removes the
  // whole directory.
  FleetRunTest() : dir_(testing::MakeScratchDirectory("quillon-fleet-test")) {
    journal_ = std::make_unique<Journal>(dir_ / "journal.jsonl");
  }
  ~FleetRunTest() override { std::filesystem::remove_all(dir_); }

  // `count` level-32 cards with static addresses 10.0.0.1.. on adapter 0, the last on adapter 1.
  void AddCards(int count) {
    for (int i = 0; i < count; ++i) {
      const auto n = static_cast<std::uint32_t>(i);
      // Ports are given as 80, 23, 443, 22, which the expected changes read back as telnet "23"
      // and ssh "22".
      cards_.push_back(
          AddCard(CardBuilder(kFirst + n)
                      .Level(32)
                      .Static(Ip(10, 0, 0, 1 + n), Ip(255, 255, 255, 0), Ip(10, 0, 0, 254))
                      .Ports(80, 23, 443, 22),
                  i == count - 1 ? 1 : 0));
    }
  }

  Plan PlanText(const std::string& text, const PlanOptions& options = {}) {
    // Relative file names in the state file, such as new.pw, resolve against the scratch
    // directory.
    const StateFile file = ParseStateFile(text, dir_);
    DeviceSearch search(*session);
    const std::optional<std::vector<CardName>> named = NamedCardsOnly(file);
    // When the file names cards, only those are searched for, so a named card that does not answer
    // still appears in the plan. Otherwise every answering card is found.
    return MakePlan(*session, named ? search.Find(*named) : search.Run(), file, options);
  }

  Plan Apply(const std::string& text, ApplyOptions options = {}) {
    Plan plan = PlanText(text);
    // The fixture's journal is always used, replacing whatever journal the caller passed, so every
    // apply is recorded.
    options.journal = journal_.get();
    if (options.run.empty()) options.run = "run-1";
    ApplyPlan(*session, plan, options);
    return plan;
  }

  std::string Saved() {
    DeviceSearch search(*session);
    const SearchResult found = search.Run();
    std::vector<CardState> states;
    for (const RowText& row : found.rows) {
      // row.device indexes into found.devices; the state is built from each device's decoded
      // configuration.
      const FoundDevice& device = found.devices[row.device];
      states.push_back(
          StateOfCard(device.Key(), StoredSettings(DeviceConfig::Decode(device.config))));
    }
    return WriteStateFile(states);
  }

  static std::vector<CardStatus> Statuses(const Plan& plan) {
    std::vector<CardStatus> statuses;
    for (const CardPlan& card : plan.cards) statuses.push_back(card.status);
    return statuses;
  }

  static const CardPlan& Of(const Plan& plan, std::uint32_t serial) {
    for (const CardPlan& card : plan.cards) {
      // Serials are compared as decimal text, and a serial missing from the plan throws
      // std::out_of_range.
      if (card.serial == std::to_string(serial)) return card;
    }
    throw std::out_of_range("no such card in the plan");
  }

  // Reads the simulator's copy of card i directly, without a request over the segment.
  DeviceConfig ConfigOf(std::size_t i) const { return DeviceConfig::Decode(cards_[i]->Config()); }

  std::filesystem::path dir_;
  std::unique_ptr<Journal> journal_;
  std::vector<std::shared_ptr<sim::SimulatedCard>> cards_;
};

constexpr char kTelnetOff[] =
    "version: 1\ncards:\n  - match: {all: true}\n    services: {telnet: off}\n";

TEST_F(FleetRunTest, PlanShowsEachChangeAndWritesNothing) {
  AddCards(3);
  const Plan plan = PlanText(kTelnetOff);
  // Planning alone leaves every card pending, with telnet going from "23" to "off".
  EXPECT_EQ(Statuses(plan), std::vector<CardStatus>(3, CardStatus::kPending));
  EXPECT_EQ(plan.cards[0].changes, (std::vector<FieldChange>{{"services.telnet", "23", "off"}}));
  EXPECT_EQ(plan.Outcome(), fleet::PlanOutcome::kChangesPending);
  // No 0x2001 request is counted, so planning sent nothing of that kind.
  EXPECT_EQ(RequestsSent(0x2001), 0);
}

TEST_F(FleetRunTest, ALaterEntryOverridesTheFieldsItSets) {
  AddCards(2);
  const Plan plan = PlanText(
      "version: 1\ncards:\n"
      "  - match: {all: true}\n    services: {telnet: off, ssh: 2222}\n"
      "  - match: {serial: 1358954601}\n    services: {telnet: 2323}\n");
  // Both entries match kFirst + 1. The later entry replaces only telnet, and ssh from the first
  // entry still applies.
  EXPECT_EQ(Of(plan, kFirst).changes, (std::vector<FieldChange>{{"services.telnet", "23", "off"},
                                                                {"services.ssh", "22", "2222"}}));
  EXPECT_EQ(Of(plan, kFirst + 1).changes,
            (std::vector<FieldChange>{{"services.telnet", "23", "2323"},
                                      {"services.ssh", "22", "2222"}}));
}

TEST_F(FleetRunTest, ApplyChangesThenASecondApplyFindsEveryCardUnchanged) {
  AddCards(4);
  const Plan first = Apply(kTelnetOff);
  EXPECT_EQ(Statuses(first), std::vector<CardStatus>(4, CardStatus::kChanged));
  // "off" is stored in the card as telnet_port 0xFFFF.
  for (std::size_t i = 0; i < cards_.size(); ++i) EXPECT_EQ(ConfigOf(i).telnet_port, 0xFFFF);
  const int writes = RequestsSent(0x2001);
  const Plan second = Apply(kTelnetOff);
  EXPECT_EQ(Statuses(second), std::vector<CardStatus>(4, CardStatus::kUnchanged));
  // The second apply adds no 0x2001 request to the count taken after the first.
  EXPECT_EQ(RequestsSent(0x2001), writes);
}

TEST_F(FleetRunTest, SaveThenApplyChangesNothing) {
  AddCards(2);
  // Cards at levels 33 and 800, using DHCP, IPv6 and all-zero ports, check that Saved writes what
  // Apply reads back unchanged.
  AddCard(CardBuilder(kFirst + 50)
              .Level(33)
              .Dhcp(Ip(10, 0, 1, 9))
              .Ipv6(4, "[fd00::9]", "[fd00::1]", 64, "[fe80::9]"));
  AddCard(CardBuilder(kFirst + 51).Level(800).Dhcp(Ip(10, 0, 1, 10)).Ports(0, 0, 0, 0));
  const std::string saved = Saved();
  const Plan plan = Apply(saved);
  EXPECT_EQ(Statuses(plan), std::vector<CardStatus>(4, CardStatus::kUnchanged));
  // Both counts of 0x2001 requests must be zero.
  EXPECT_EQ(RequestsSent(0x2001) + RequestsSent(0x2001, 1), 0);
}

struct LevelFieldCase {
  const char* name;
  std::uint16_t level;
  const char* section;
  const char* value;
  CardStatus status;
  const char* error;
};

class LevelFieldTest : public FleetRunTest, public ::testing::WithParamInterface<LevelFieldCase> {};

TEST_P(LevelFieldTest, AFieldTheCardLacksIsAnErrorUnlessItAsksForOff) {
  const LevelFieldCase& c = GetParam();
  // The card's ssh port is 0, which is what the SshOffWithoutSsh and SshPortWithoutSsh cases rely
  // on.
  AddCard(CardBuilder(kFirst)
              .Level(c.level)
              .Static(Ip(10, 0, 0, 1), Ip(255, 255, 255, 0), Ip(10, 0, 0, 254))
              .Ports(80, 23, 443, 0));
  const Plan plan =
      PlanText(std::string("version: 1\ncards:\n  - match: {serial: 1358954600}\n    ") +
               c.section + ": {" + c.value + "}\n");
  ASSERT_EQ(plan.cards.size(), 1u);
  EXPECT_EQ(plan.cards[0].status, c.status);
  EXPECT_EQ(plan.cards[0].error, c.error);
}

// At level 31 there is no telnet setting, at 32 no IPv6, and at 30 no BOOTP. Asking for off where
// a setting is absent is unchanged rather than an error. The last two rows show the card's own
// port checks and their messages.
INSTANTIATE_TEST_SUITE_P(
    Levels, LevelFieldTest,
    ::testing::Values(
        LevelFieldCase{"TelnetOffAt31", 31, "services", "telnet: off", CardStatus::kUnchanged, ""},
        LevelFieldCase{"TelnetPortAt31", 31, "services", "telnet: 23", CardStatus::kFailed,
                       "this card has no services.telnet setting (configuration level 31)"},
        LevelFieldCase{"TelnetOffAt32", 32, "services", "telnet: off", CardStatus::kPending, ""},
        LevelFieldCase{"SshOffWithoutSsh", 32, "services", "ssh: off", CardStatus::kUnchanged, ""},
        LevelFieldCase{"SshPortWithoutSsh", 32, "services", "ssh: 22", CardStatus::kFailed,
                       "this card has no services.ssh setting (configuration level 32)"},
        LevelFieldCase{"Ipv6At32", 32, "ipv6", "mode: automatic", CardStatus::kFailed,
                       "this card has no ipv6.mode setting (configuration level 32)"},
        LevelFieldCase{"Ipv6At33", 33, "ipv6", "mode: automatic", CardStatus::kPending, ""},
        LevelFieldCase{"BootpNotOffered", 30, "ipv4", "mode: bootp", CardStatus::kFailed,
                       "this card cannot obtain its address by BOOTP"},
        LevelFieldCase{"SheetCheck", 32, "services", "http: 161", CardStatus::kFailed,
                       "Invalid port: 161"},
        LevelFieldCase{"SheetRange", 32, "services", "https: 65535", CardStatus::kFailed,
                       "HTTPS port should be in between 1 to 65534"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(FleetRunTest, OneStaticAddressForTwoCardsFailsBoth) {
  AddCards(3);
  const Plan plan = PlanText(
      "version: 1\ncards:\n  - match: {serials: [1358954600, 1358954601]}\n"
      "    ipv4: {mode: static, address: 10.0.0.77}\n");
  // Only the two named cards are in the plan, and both fail; the third card is not matched.
  EXPECT_EQ(Statuses(plan), std::vector<CardStatus>(2, CardStatus::kFailed));
  EXPECT_EQ(plan.cards[0].error, "the static address 10.0.0.77 is given to 2 cards");
  EXPECT_EQ(plan.Outcome(), fleet::PlanOutcome::kErrors);
}

TEST_F(FleetRunTest, ANewAddressAnotherHostAnswersForFailsUnlessAllowed) {
  AddCards(2);
  segment.AddAnsweringAddress(0, Ip(10, 0, 0, 99));
  const std::string text =
      "version: 1\ncards:\n"
      "  - match: {serial: 1358954600}\n    ipv4: {address: 10.0.0.99}\n"
      "  - match: {serial: 1358954601}\n    ipv4: {address: 10.0.0.98}\n";
  const Plan plan = PlanText(text);
  EXPECT_EQ(Of(plan, kFirst).status, CardStatus::kFailed);
  EXPECT_EQ(Of(plan, kFirst).error, "IP address: 10.0.0.99 already exists on the LAN");
  EXPECT_EQ(Of(plan, kFirst + 1).status, CardStatus::kPending);
  // The second PlanOptions field allows a taken address; the first is the match filter, left null
  // here.
  const Plan allowed = PlanText(text, {nullptr, true});
  EXPECT_EQ(Statuses(allowed), std::vector<CardStatus>(2, CardStatus::kPending));
}

TEST_F(FleetRunTest, ANamedCardThatDoesNotAnswerIsAnError) {
  AddCards(1);
  const Plan plan = PlanText(
      "version: 1\ncards:\n  - match: {serials: [1358954600, 1358954999]}\n"
      "    services: {telnet: off}\n");
  ASSERT_EQ(plan.cards.size(), 2u);
  EXPECT_EQ(plan.cards[0].status, CardStatus::kPending);
  // The card that did not answer is kept, in the order it was listed.
  EXPECT_EQ(plan.cards[1].serial, "1358954999");
  EXPECT_EQ(plan.cards[1].status, CardStatus::kFailed);
  EXPECT_EQ(plan.cards[1].error, "no card 1358954999 answered on any adapter");
}

TEST_F(FleetRunTest, MatchOptionLeavesOtherCardsOut) {
  AddCards(3);
  CardMatch only;
  // A false result means the option was accepted.
  ASSERT_FALSE(AddMatchOption(only, "adapter=sim1"));
  const Plan plan = PlanText(kTelnetOff, {&only, false});
  ASSERT_EQ(plan.cards.size(), 1u);
  // Only the last card, the one AddCards put on adapter 1, is left in the plan.
  EXPECT_EQ(plan.cards[0].serial, std::to_string(kFirst + 2));
}

TEST_F(FleetRunTest, ACardThatFailsMidRunLeavesTheOthersToComplete) {
  AddCards(4);
  Plan plan = PlanText(kTelnetOff);
  sim::CardFaults silent;
  silent.silent = true;
  cards_[1]->SetFaults(silent);
  // The silent fault is set after planning, so the card fails only when it is written, and the
  // other three still change.
  ApplyPlan(*session, plan, {0, nullptr, journal_.get(), "run-1", {}, {}});
  EXPECT_EQ(Of(plan, kFirst + 1).status, CardStatus::kFailed);
  EXPECT_EQ(Of(plan, kFirst + 1).error, "No respond!");
  for (const std::uint32_t serial : {kFirst, kFirst + 2, kFirst + 3}) {
    EXPECT_EQ(Of(plan, serial).status, CardStatus::kChanged) << serial;
  }
}

TEST_F(FleetRunTest, AStopLetsTheCardsUnderWayFinishAndStartsNoOther) {
  AddCards(4);
  Plan plan = PlanText(kTelnetOff);
  std::atomic<bool> stop{false};
  // Cards run one at a time. The callback taking an index raises the stop flag once card 0 is
  // done, so no further card starts.
  ApplyPlan(*session, plan,
            {1, nullptr, journal_.get(), "run-1", [&] { return stop.load(); },
             [&](std::size_t) { stop = true; }});
  EXPECT_EQ(plan.cards[0].status, CardStatus::kChanged);
  EXPECT_EQ(ConfigOf(0).telnet_port, 0xFFFF);
  for (std::size_t i = 1; i < plan.cards.size(); ++i) {
    EXPECT_EQ(plan.cards[i].status, CardStatus::kNotStarted);
  }
  // Card 3 keeps telnet on 23, so nothing was written to it.
  EXPECT_EQ(ConfigOf(3).telnet_port, 23);
}

TEST_F(FleetRunTest, PasswordsComeFromTheCredentialsAndNeverShow) {
  AddCard(CardBuilder(kFirst)
              .Level(32)
              .Static(Ip(10, 0, 0, 1), Ip(255, 255, 255, 0), Ip(10, 0, 0, 254))
              .Password("old"));
  // The file ends with a line feed, yet the card ends up with "fresh".
  std::ofstream(dir_ / "new.pw") << "fresh\n";
  const std::string text =
      "version: 1\ncards:\n  - match: {all: true}\n    services: {telnet: off}\n"
      "    password: {new-file: new.pw}\n";
  const Plan refused = Apply(text);
  EXPECT_EQ(refused.cards[0].status, CardStatus::kFailed);
  // With no credentials the card is not written, and the error names the options that would supply
  // its password.
  EXPECT_EQ(refused.cards[0].error,
            "the card wants its password (give --password-file or --credentials)");

  const Credentials credentials = Credentials::FromText("1358954600 old\n");
  const Plan plan = Apply(text, {0, &credentials, nullptr, "run-2", {}, {}});
  ASSERT_EQ(plan.cards[0].status, CardStatus::kChanged) << plan.cards[0].error;
  // The password change is listed last, with the words "set" and "changed" in place of the
  // password itself.
  EXPECT_EQ(plan.cards[0].changes.back(), (FieldChange{"password", "set", "changed"}));
  EXPECT_EQ(segment.FindCard(sim::MakerAddress(kFirst))->Password(), "fresh");
  // The new password is the card's already.
  EXPECT_EQ(Statuses(PlanText(text)), std::vector<CardStatus>{CardStatus::kUnchanged});
}

TEST_F(FleetRunTest, TheJournalKeepsEveryWriteAndItsUndoPutsTheCardsBack) {
  AddCards(2);
  const std::string before = Saved();
  Apply(
      "version: 1\ncards:\n  - match: {all: true}\n"
      "    ipv4: {mode: dhcp}\n    services: {telnet: off, https: 8443}\n",
      {0, nullptr, nullptr, "run-7", {}, {}});
  const std::vector<JournalEntry> entries = journal_->Read();
  // One entry per card is written for run-7.
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].run, "run-7");
  EXPECT_EQ(entries[0].outcome, "changed");
  // Each entry keeps the card's whole 512-byte configuration from before the write.
  EXPECT_EQ(entries[0].before.size(), 512u);
  EXPECT_NE(entries[0].before, entries[0].after);
  // The journal file is readable and writable by its owner only.
  EXPECT_EQ(std::filesystem::status(journal_->path()).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

  const std::optional<std::string> undo = UndoStateFile(entries, "run-7");
  ASSERT_TRUE(undo);
  // run-8 has no entries yet, so there is nothing to undo for it.
  EXPECT_FALSE(UndoStateFile(entries, "run-8"));
  const Plan restored = Apply(*undo, {0, nullptr, nullptr, "run-8", {}, {}});
  EXPECT_EQ(Statuses(restored), std::vector<CardStatus>(2, CardStatus::kChanged));
  // Undo brings every card back to the exact settings saved before run-7.
  EXPECT_EQ(Saved(), before);
}

}  // namespace
}  // namespace quillon::fleet
