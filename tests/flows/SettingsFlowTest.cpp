/*
 * Drives SettingsFlow and the standalone IPv4, password and serial-number flows against simulated
 * cards from SimFixture. A ScriptedPrompter plays the user and records each prompt as a "kind
 * text" string. ProbingDriver wraps the fixture's segment so that address probes answer from a set
 * the test fills and log what was asked. The tests check three things: the prompts shown, the
 * frames the host sent on adapter 0 filtered by command code, and the simulated card's decoded
 * config or password afterwards. A flow is read or begun first, then confirmed and applied, or
 * finished or assigned.
 */
#include <gtest/gtest.h>

#include <set>

#include "flows/SettingsFlow.h"
#include "flows/StandaloneFlows.h"
#include "protocol/DeviceCommands.h"
#include "support/Addresses.h"
#include "support/ScriptedPrompter.h"
#include "support/SimFixture.h"

namespace quillon {
namespace {

using sim::CardBuilder;
using sim::CardFaults;

using testing::Ip;

// The segment, with a probe that answers for the addresses a test names.
class ProbingDriver : public PacketDriver {
 public:
  // Listing and opening adapters go straight to the wrapped driver; only address probes are
  // replaced.
  explicit ProbingDriver(PacketDriver& inner) : inner_(inner) {}
  DriverResult<AdapterList> ListAdapters() override { return inner_.ListAdapters(); }
  OpenedAdapter OpenAdapter(const std::string& name) override { return inner_.OpenAdapter(name); }
  std::unique_ptr<AddressProbe> OpenAddressProbe(const std::string& name) override {
    struct Probe : AddressProbe {
      Probe(ProbingDriver& owner, std::string name) : driver(owner), adapter(std::move(name)) {}
      // Each probe logs its adapter name and the address asked for, and answers true only for
      // addresses in answering. The wait time is ignored. The probe holds a reference to its
      // driver, which must outlive it.
      DriverResult<bool> AddressAnswers(std::uint32_t address, Millis) override {
        driver.asked.emplace_back(adapter, address);
        return driver.answering.contains(address);
      }
      ProbingDriver& driver;
      std::string adapter;
    };
    return std::make_unique<Probe>(*this, name);
  }

  // Filled by the test before a Confirm that probes.
  std::set<std::uint32_t> answering;
  // Every probe in order, so a test can count probes and see which adapter each used.
  std::vector<std::pair<std::string, std::uint32_t>> asked;

 private:
  PacketDriver& inner_;
};

class SettingsFlowTest : public testing::SimFixture {
 protected:
  SettingsFlowTest() {
    // probing is constructed before this body runs, so the session sends every probe through it.
    // Enumeration happens here, before any flow is opened.
    session = std::make_unique<Session>(probing, timing, nullptr, clock);
    session->EnumerateAdapters();
  }

  // The flow on a card, its block read.
  std::unique_ptr<SettingsFlow> Open(const std::shared_ptr<sim::SimulatedCard>& card) {
    // A failed Read is recorded as a test failure, but the flow is still returned.
    auto flow = std::make_unique<SettingsFlow>(*session, prompter, card->Record());
    EXPECT_TRUE(flow->Read());
    return flow;
  }

  // The request frames of a code the host sent on adapter 0.
  std::vector<Bytes> Sent(std::uint16_t code) const {
    std::vector<Bytes> frames;
    for (const Bytes& frame : segment.SentFrames(0)) {
      // Frames shorter than frame::kData are skipped before the big-endian code at frame::kCode is
      // read.
      if (frame.size() >= frame::kData && LoadBe16(frame, frame::kCode) == code) {
        frames.push_back(frame);
      }
    }
    return frames;
  }
  static std::string RequestPassword(const Bytes& frame) {
    // The decoded header is dereferenced, so this is called only on frames the host built.
    return FrameHeader::Decode(frame)->PasswordText();
  }

  // Built from the fixture's segment, and named in the session's constructor above.
  ProbingDriver probing{segment};
  testing::ScriptedPrompter prompter;
};

TEST_F(SettingsFlowTest, CardThatDoesNotAnswerGetsNoRespondAndNoSheet) {
  CardFaults mute;
  mute.silent_after_discovery = true;
  const auto card = AddCard(CardBuilder(kSerial + 1).Faults(mute));
  SettingsFlow flow(*session, prompter, card->Record());
  EXPECT_FALSE(flow.Read());
  // A card silent after discovery fails Read, and the only prompt is the message "No respond!".
  EXPECT_EQ(prompter.Asked(), std::vector<std::string>{"message No respond!"});
}

TEST_F(SettingsFlowTest, OkWithoutChangesChecksThePasswordOnceAndWritesNothing) {
  const auto card = AddCard(CardBuilder(kSerial + 1));
  const auto flow = Open(card);
  const SheetEntries entries = flow->SheetOpening();
  EXPECT_FALSE(flow->Confirm(entries));
  const SettingsFlow::Applied applied = flow->Apply(entries);
  EXPECT_FALSE(applied.written);
  EXPECT_FALSE(applied.refresh);
  // One password check goes out with no prompt: the card has no password. The config is never
  // written.
  EXPECT_EQ(Sent(code::kCheckPassword).size(), 1u);
  EXPECT_TRUE(Sent(code::kWriteConfig).empty());
  EXPECT_TRUE(probing.asked.empty()) << "an unchanged address is not probed";
  EXPECT_TRUE(prompter.Asked().empty());
}

TEST_F(SettingsFlowTest, DhcpBelowTheFullFormWritesTheAddressInUseAsConfigured) {
  CardBuilder builder(kSerial + 1);
  builder.Level(30).Dhcp(Ip(10, 0, 0, 77));
  builder.config.ip_address = Ip(10, 0, 0, 5);
  const auto card = AddCard(builder);
  const auto flow = Open(card);
  const SheetEntries entries = flow->SheetOpening();
  // The sheet opens showing the address in use, not the configured one. That is why Changed is
  // true without any edit.
  EXPECT_EQ(entries.settings.address, Ip(10, 0, 0, 77));
  EXPECT_TRUE(flow->Changed(entries));
  EXPECT_FALSE(flow->Confirm(entries));
  EXPECT_TRUE(flow->Apply(entries).written);
  EXPECT_EQ(DeviceConfig::Decode(card->Config()).ip_address, Ip(10, 0, 0, 77));

  EXPECT_FALSE(flow->Changed(flow->AsConfigured())) << "as configured, nothing changed";
}

TEST_F(SettingsFlowTest, ChangedSettingsAreWrittenWithEverythingElseAsRead) {
  CardBuilder builder(kSerial + 1);
  builder.Level(33).Ipv6(4, "[2001:db8::5]", "[2001:db8::1]", 64, "fe80::5");
  // The write sends back the block as read with only the sheet's fields replaced, so this byte
  // must survive.
  builder.config.reserved_48[3] = 0x5A;  // nothing the program knows
  const auto card = AddCard(builder);
  const auto flow = Open(card);
  SheetEntries entries = flow->SheetOpening();
  entries.settings.mask = Ip(255, 255, 0, 0);
  entries.settings.https = {true, true, 8443};
  entries.settings.telnet.enabled = false;
  entries.ipv6 = Ipv6Entries{3, "[2001:db8::9]", "48", ""};
  ASSERT_FALSE(flow->Confirm(entries));
  const SettingsFlow::Applied applied = flow->Apply(entries);
  EXPECT_TRUE(applied.written);
  EXPECT_EQ(applied.write_status, status::kDone);
  EXPECT_TRUE(applied.refresh);

  const DeviceConfig now = DeviceConfig::Decode(card->Config());
  EXPECT_EQ(now.subnet_mask, Ip(255, 255, 0, 0));
  EXPECT_EQ(now.https_port, 8443);
  // A Telnet port that is no longer enabled is stored as kPortDisabled.
  EXPECT_EQ(now.telnet_port, kPortDisabled);
  EXPECT_EQ(now.http_port, 80);
  EXPECT_EQ(now.Ipv6AddressText(), "[2001:db8::9]");
  // An empty gateway entry is stored empty.
  EXPECT_EQ(now.Ipv6GatewayText(), "");
  EXPECT_EQ(now.ipv6_prefix_length, 48);
  EXPECT_EQ(now.reserved_48[3], 0x5A);
  // The address was never edited and keeps the builder's value.
  EXPECT_EQ(now.ip_address, Ip(192, 168, 1, 100));
}

TEST_F(SettingsFlowTest, SecureServicesChangedOnALowLevelCardAreWritten) {
  const auto card = AddCard(CardBuilder(kSerial + 1).Level(30).Ports(80, 23, 443, 22));
  const auto flow = Open(card);
  SheetEntries entries = flow->SheetOpening();
  entries.settings.ssh.port = 2222;
  EXPECT_TRUE(flow->Changed(entries));
  ASSERT_FALSE(flow->Confirm(entries));
  flow->Apply(entries);
  EXPECT_EQ(DeviceConfig::Decode(card->Config()).ssh_port, 2222);
  // Level 30 has no HTTP setting, so its port is left as the card had it.
  EXPECT_EQ(DeviceConfig::Decode(card->Config()).http_port, 80) << "not this level's to write";
}

TEST_F(SettingsFlowTest, AFailedCheckIsShownAndNothingIsSent) {
  const auto card = AddCard(CardBuilder(kSerial + 1));
  const auto flow = Open(card);
  SheetEntries entries = flow->SheetOpening();
  entries.settings.gateway = Ip(255, 255, 255, 255);
  const CheckResult failure = flow->Confirm(entries);
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->field, SettingsField::kGateway);
  EXPECT_EQ(prompter.Asked(),
            std::vector<std::string>{"message Invalid Input Gateway Address 255.255.255.255"});
  // The checks run before the card is contacted, so no password check is sent.
  EXPECT_TRUE(Sent(code::kCheckPassword).empty());
}

TEST_F(SettingsFlowTest, AnAddressThatAnswersAsksFirstAndNoKeepsTheSheetOpen) {
  const auto card = AddCard(CardBuilder(kSerial + 1));
  probing.answering = {Ip(192, 168, 1, 50)};
  const auto flow = Open(card);
  SheetEntries entries = flow->SheetOpening();
  entries.settings.address = Ip(192, 168, 1, 50);

  // The answer to the conflict question is No.
  prompter.yes_no = {false};
  const CheckResult no = flow->Confirm(entries);
  ASSERT_TRUE(no);
  // An empty message with the address field means the sheet stays open on that field without a
  // further message.
  EXPECT_EQ(no->message, "");
  EXPECT_EQ(no->field, SettingsField::kAddress);
  EXPECT_EQ(prompter.Asked().back(),
            "yes/no IP address: 192.168.1.50 already exists on the LAN. Are you sure you want to "
            "continue?");
  // Declining stops the flow before the card is contacted.
  EXPECT_TRUE(Sent(code::kCheckPassword).empty());
  ASSERT_EQ(probing.asked.size(), 1u);
  // The probe went out once, on the simulated adapter "sim0".
  EXPECT_EQ(probing.asked[0], (std::pair<std::string, std::uint32_t>{"sim0", Ip(192, 168, 1, 50)}));

  prompter.yes_no = {true};
  EXPECT_FALSE(flow->Confirm(entries));
  flow->Apply(entries);
  EXPECT_EQ(DeviceConfig::Decode(card->Config()).ip_address, Ip(192, 168, 1, 50));

  // An address that does not answer raises no question, so the prompt count stays the same.
  entries.settings.address = Ip(192, 168, 1, 51);  // nobody has it: no question
  const std::size_t questions = prompter.Asked().size();
  EXPECT_FALSE(flow->Confirm(entries));
  EXPECT_EQ(prompter.Asked().size(), questions);
}

TEST_F(SettingsFlowTest, TheSheetsPasswordTest) {
  struct Case {
    std::optional<std::string> typed;  // nothing: Cancel
    bool closes;
    std::vector<std::string> shown;
  };
  // "password  []" is the recorded prompt for the password. Cancel keeps the sheet open without a
  // message. A wrong password adds "Incorrect Password.", and the right one lets the sheet close.
  const Case cases[] = {
      {std::nullopt, false, {"password  []"}},
      {std::string("wrong"), false, {"password  []", "message Incorrect Password."}},
      {std::string("pw"), true, {"password  []"}},
  };
  const auto card = AddCard(CardBuilder(kSerial + 1).Password("pw"));
  for (const Case& c : cases) {
    testing::ScriptedPrompter asked;
    asked.passwords = {c.typed};
    SettingsFlow flow(*session, asked, card->Record());
    ASSERT_TRUE(flow.Read());
    SheetEntries entries = flow.SheetOpening();
    EXPECT_EQ(entries.password.new_password, kPasswordPlaceholder);
    EXPECT_EQ(!flow.Confirm(entries), c.closes) << c.typed.value_or("cancel");
    EXPECT_EQ(asked.Asked(), c.shown);
    if (!c.closes) continue;
    entries.settings.gateway = Ip(192, 168, 1, 254);
    flow.Apply(entries);
    // All cases share one card and segment, so back() picks the write this case sent.
    ASSERT_FALSE(Sent(code::kWriteConfig).empty());
    // The write request carries the password typed at the prompt.
    EXPECT_EQ(RequestPassword(Sent(code::kWriteConfig).back()), "pw");
    EXPECT_TRUE(Sent(code::kChangePassword).empty()) << "the placeholder changes nothing";
  }
}

struct PasswordPageCase {
  const char* name;
  // The card's password before OK.
  const char* card_password;  // "" none
  bool ticked;
  const char* new_text;
  bool sent;
  // The password the change request carries.
  const char* request;   // the request's password when sent
  const char* password;  // the card's afterwards
};

class PasswordChange : public SettingsFlowTest,
                       public ::testing::WithParamInterface<PasswordPageCase> {};

// What goes to the card after OK, by the password page's state; each case on a fresh segment.
TEST_P(PasswordChange, FollowsThePagesState) {
  const PasswordPageCase& c = GetParam();
  const auto card = AddCard(CardBuilder(kSerial + 1).Password(c.card_password));
  testing::ScriptedPrompter asked;
  // The prompter answers with the card's own password, so Confirm always passes the check.
  asked.passwords = {std::string(c.card_password)};
  SettingsFlow flow(*session, asked, card->Record());
  ASSERT_TRUE(flow.Read());
  SheetEntries entries = flow.SheetOpening();
  // The same text goes in both boxes, so the mismatch rule cannot stop the case.
  entries.password = {c.ticked, c.new_text, c.new_text};
  ASSERT_FALSE(flow.Confirm(entries));
  const SettingsFlow::Applied applied = flow.Apply(entries);
  EXPECT_EQ(applied.password_sent, c.sent);
  // A refresh is asked for exactly when a password change was sent.
  EXPECT_EQ(applied.refresh, c.sent);
  ASSERT_EQ(Sent(code::kChangePassword).size(), c.sent ? 1u : 0u);
  if (c.sent) {
    EXPECT_EQ(RequestPassword(Sent(code::kChangePassword).back()), c.request);
  }
  EXPECT_EQ(card->Password(), c.password);
}

// Setting a password on a card without one sends an empty request password, and changing one sends
// the old "pw". Clearing a password also sends an empty request password and leaves the card with
// none. The placeholder, or clearing where there is none, sends nothing.
INSTANTIATE_TEST_SUITE_P(
    Pages, PasswordChange,
    ::testing::Values(
        PasswordPageCase{"NoneTickedSetsIt", "", true, "fresh", true, "", "fresh"},
        PasswordPageCase{"OneTickedChangesIt", "pw", true, "fresh", true, "pw", "fresh"},
        PasswordPageCase{"PlaceholderChangesNothing", "pw", true, kPasswordPlaceholder, false, "",
                         "pw"},
        PasswordPageCase{"ClearedRemovesIt", "pw", false, "ignored", true, "", ""},
        PasswordPageCase{"ClearedWithoutOneSendsNothing", "", false, "ignored", false, "", ""}),
    [](const ::testing::TestParamInfo<PasswordPageCase>& tested) {
      return std::string(tested.param.name);
    });

TEST_F(SettingsFlowTest, ACardThatStopsAnsweringBeforeThePasswordChangeGetsTheAbort) {
  const auto card = AddCard(CardBuilder(kSerial + 1));
  const auto flow = Open(card);
  SheetEntries entries = flow->SheetOpening();
  entries.password = {true, "fresh", "fresh"};
  ASSERT_FALSE(flow->Confirm(entries));
  CardFaults mute;
  // The card goes silent after Confirm has already checked the password, so only Apply's change
  // request goes unanswered.
  mute.silent = true;
  card->SetFaults(mute);
  const SettingsFlow::Applied applied = flow->Apply(entries);
  EXPECT_EQ(applied.password_status, status::kNoReply);
  EXPECT_EQ(prompter.Asked().back(), "message Set Password Abort");
}

// ---- The hidden commands

TEST_F(SettingsFlowTest, Ipv4SettingsAloneReadAndWriteTheShortBlock) {
  const auto card =
      AddCard(CardBuilder(kSerial + 1).Level(30).Dhcp(Ip(10, 0, 0, 9)).Password("pw"));
  prompter.passwords = {std::string("pw")};
  Ipv4SettingsFlow flow(*session, prompter, card->Record());
  ASSERT_TRUE(flow.Begin());
  // The page reports DHCP, its box ticked and level 30.
  Ipv4Entries page = flow.Page();
  EXPECT_EQ(page.mode, ipv4_mode::kDhcp);
  EXPECT_TRUE(page.dhcp_box);
  EXPECT_EQ(page.level, 30);
  // The read request is 42 bytes plus the short block.
  EXPECT_EQ(Sent(code::kReadConfig).back().size(), 42u + kShortConfigSize);

  page.mask = Ip(255, 255, 255, 1);
  // When a check fails, Finish shows the message and returns true. After the write it returns
  // false.
  ASSERT_TRUE(flow.Finish(page));
  EXPECT_EQ(prompter.Asked().back(), "message Invalid Subnet Mask");
  // The aggregate fields are mode, address, mask, gateway, level and the DHCP box.
  page = {ipv4_mode::kStatic, Ip(10, 0, 0, 20), Ip(255, 255, 255, 0), Ip(10, 0, 0, 1), 30, false};
  EXPECT_FALSE(flow.Finish(page));
  EXPECT_EQ(flow.WriteStatus(), status::kDone);
  // Only the short block is written, not the full config.
  EXPECT_EQ(card->LastWrite().size(), kShortConfigSize);
  EXPECT_EQ(RequestPassword(Sent(code::kWriteConfig).back()), "pw");
  EXPECT_EQ(DeviceConfig::Decode(card->Config()).ip_address, Ip(10, 0, 0, 20));
}

TEST_F(SettingsFlowTest, StandaloneCommandsEndOnTheirStatusRules) {
  const auto card = AddCard(CardBuilder(kSerial + 1).Password("pw"));
  struct Case {
    std::optional<std::string> typed;
    bool begins;
    std::vector<std::string> shown;
  };
  // Both flows treat the password prompt alike: cancel ends Begin, a wrong password shows
  // "Incorrect Password.", and "pw" begins.
  const Case cases[] = {
      {std::nullopt, false, {"password  []"}},
      {std::string("wrong"), false, {"password  []", "message Incorrect Password."}},
      {std::string("pw"), true, {"password  []"}},
  };
  for (const Case& c : cases) {
    testing::ScriptedPrompter ipv4_asked;
    ipv4_asked.passwords = {c.typed};
    EXPECT_EQ(Ipv4SettingsFlow(*session, ipv4_asked, card->Record()).Begin(), c.begins);
    EXPECT_EQ(ipv4_asked.Asked(), c.shown);

    testing::ScriptedPrompter password_asked;
    password_asked.passwords = {c.typed};
    EXPECT_EQ(SetPasswordFlow(*session, password_asked, card->Record()).Begin(), c.begins);
    EXPECT_EQ(password_asked.Asked(), c.shown);
  }
  CardFaults mute;
  mute.silent_after_discovery = true;
  const auto silent = AddCard(CardBuilder(kSerial + 2).Faults(mute));
  // A card that does not answer ends each Begin without any prompt. NoReply tells that apart from
  // a refusal.
  EXPECT_FALSE(Ipv4SettingsFlow(*session, prompter, silent->Record()).Begin());
  SerialNumberFlow serial(*session, prompter, silent->Record());
  EXPECT_FALSE(serial.Begin());
  EXPECT_TRUE(serial.NoReply());
  SetPasswordFlow password(*session, prompter, silent->Record());
  EXPECT_FALSE(password.Begin());
  EXPECT_TRUE(password.NoReply());
  EXPECT_TRUE(prompter.Asked().empty()) << "no answer ends them silently";
}

TEST_F(SettingsFlowTest, SerialNumberOfAnotherCardIsRefusedBeforeAnyFrame) {
  const auto card = AddCard(CardBuilder(kSerial + 1));
  const auto other = AddCard(CardBuilder(kSerial + 2));
  std::vector<FoundDevice> found(2);
  found[0].record = card->Record();
  found[1].record = other->Record();
  SerialNumberFlow flow(*session, prompter, card->Record());
  // The number is compared against the other devices in found, and the message names both cards by
  // DeviceKey and the other's MAC.
  EXPECT_FALSE(flow.NumberFree(kSerial + 2, found));
  EXPECT_EQ(prompter.Asked(),
            std::vector<std::string>{"message " + DeviceKey(card->Record().mac) + ": card " +
                                     DeviceKey(other->Record().mac) + " (" +
                                     other->Record().mac.ToString() +
                                     ") already has this serial number; two cards would share "
                                     "one MAC address"});
  EXPECT_TRUE(flow.NumberFree(kSerial + 3, found));
  // The card's own current number is accepted.
  EXPECT_TRUE(flow.NumberFree(kSerial + 1, found)) << "its own number is no other card's";
  // NumberFree decides before any hardware-address frame is sent.
  EXPECT_TRUE(Sent(code::kSetHardwareAddress).empty());
}

TEST_F(SettingsFlowTest, SetPasswordAloneChecksTwiceAndSendsThePagesText) {
  const auto card = AddCard(CardBuilder(kSerial + 1));
  SetPasswordFlow flow(*session, prompter, card->Record());
  ASSERT_TRUE(flow.Begin());
  // The card has no password: the first check needs no prompt, and the second also goes out
  // without one.
  EXPECT_EQ(Sent(code::kCheckPassword).size(), 2u) << "the second check goes out without a prompt";
  // Finish returns true on a mismatch and sends nothing.
  ASSERT_TRUE(flow.Finish({true, "a", "b"}));
  EXPECT_TRUE(Sent(code::kChangePassword).empty());
  // With the box unticked the first text is still sent and becomes the card's password.
  EXPECT_FALSE(flow.Finish({false, "unticked", "whatever"}));
  EXPECT_EQ(card->Password(), "unticked") << "sent whatever the box says";

  testing::ScriptedPrompter asked;
  asked.passwords = {std::string("unticked")};
  SetPasswordFlow again(*session, asked, card->Record());
  ASSERT_TRUE(again.Begin());
  card->SetFaults([] {
    CardFaults silent;
    silent.silent = true;
    return silent;
  }());
  // The second flow has begun with the new password; then the card goes silent, so Finish returns
  // false and the abort message is shown.
  EXPECT_FALSE(again.Finish({true, "next", "next"}));
  EXPECT_EQ(asked.Asked().back(), "message Set Password Abort");
}

struct SerialNumberCase {
  const char* name;
  // Applied to every factory command; nullopt keeps the card's normal reply.
  std::optional<ReplyStatus> status;  // of every factory command; nothing: the card's own
  bool not_ready_first;
  SerialNumberFlow::Outcome outcome;
  // Stored without the "message " prefix, which the check adds back.
  const char* shown;  // the last message, or ""
  std::size_t sent;
};

class SerialNumberStatus : public SettingsFlowTest,
                           public ::testing::WithParamInterface<SerialNumberCase> {};

// Each case on a fresh segment, so that the requests and pauses counted are its own.
TEST_P(SerialNumberStatus, FollowsTheRules) {
  const SerialNumberCase& c = GetParam();
  CardFaults faults;
  faults.factory_status = c.status;
  faults.not_ready_first = c.not_ready_first;
  // The hardware text is carried in the request at frame::kData + 12, 16 bytes long.
  const auto card = AddCard(CardBuilder(kSerial + 10).HardwareText("QN-9100 rev B").Faults(faults));
  testing::ScriptedPrompter asked;
  SerialNumberFlow flow(*session, asked, card->Record());
  ASSERT_TRUE(flow.Begin());
  // 1358954497 is 0x51000001. Its four bytes follow 02-4B in the MAC the request carries at
  // frame::kData + 4.
  EXPECT_EQ(flow.Assign(1358954497), c.outcome);
  ASSERT_EQ(Sent(code::kSetHardwareAddress).size(), c.sent);
  // A resend waits the factory pause first.
  EXPECT_EQ(clock.PausesOf(timing.factory_busy_pause), static_cast<int>(c.sent) - 1);
  EXPECT_EQ(asked.Asked().empty() ? "" : asked.Asked().back(),
            std::string(*c.shown ? "message " : "") + c.shown);
  const Bytes block = Sent(code::kSetHardwareAddress).front();
  EXPECT_EQ(MacAddress::From(block, frame::kData + 4).ToString(), "02-4B-51-00-00-01");
  EXPECT_EQ(FieldText(Slice(block, frame::kData + 12, 16)), "QN-9100 rev B");
}

using SerialOutcome = SerialNumberFlow::Outcome;
// A not-ready first reply is sent again once and then done. Status 3 on both sends gives "Download
// Failed", and status 1 gives "Write Abort". 0x8002 ends without a message, and status 7 counts as
// done.
INSTANTIATE_TEST_SUITE_P(
    Statuses, SerialNumberStatus,
    ::testing::Values(
        SerialNumberCase{"Done", std::nullopt, false, SerialOutcome::kDone, "", 1},
        SerialNumberCase{"NotReadyFirst", std::nullopt, true, SerialOutcome::kDone, "", 2},
        SerialNumberCase{"BusyTwice", ReplyStatus{3}, false, SerialOutcome::kBusyTwice,
                         "Download Failed", 2},
        SerialNumberCase{"Refused", ReplyStatus{1}, false, SerialOutcome::kRefused, "Write Abort",
                         1},
        SerialNumberCase{"Ended", ReplyStatus{0x8002}, false, SerialOutcome::kEnded, "", 1},
        SerialNumberCase{"OtherStatusIsDone", ReplyStatus{7}, false, SerialOutcome::kDone, "", 1}),
    [](const ::testing::TestParamInfo<SerialNumberCase>& tested) {
      return std::string(tested.param.name);
    });

TEST_F(SettingsFlowTest, SerialNumberGoesOnWithTheEmptyPasswordWhenThePromptIsCancelled) {
  const auto card = AddCard(CardBuilder(kSerial + 1).Password("pw"));
  SerialNumberFlow flow(*session, prompter, card->Record());
  // No password is scripted, so the prompt is cancelled. Begin still succeeds.
  EXPECT_TRUE(flow.Begin());
  EXPECT_EQ(flow.Assign(0), SerialNumberFlow::Outcome::kRefused) << "the card wants its password";
  // The request then carries the empty password, which this card refuses.
  EXPECT_EQ(RequestPassword(Sent(code::kSetHardwareAddress).back()), "");
}

TEST(SerialNumberCommandOfferedTest, OnlyForTheFactoryRange) {
  struct Case {
    const char* mac;
    bool offered;
  };
  // 02-4B-51-00-00-00 through 02-4B-51-00-01-FF are offered. The next address and any change in a
  // higher byte are not.
  const Case cases[] = {{"02-4B-51-00-00-00", true},  {"02-4B-51-00-01-FF", true},
                        {"02-4B-51-00-02-00", false}, {"02-4B-51-01-00-00", false},
                        {"02-4B-52-00-00-00", false}, {"03-4B-51-00-00-00", false}};
  for (const Case& c : cases) {
    // The parsed address is dereferenced, so each text must parse.
    EXPECT_EQ(SerialNumberCommandOffered(*MacAddress::Parse(c.mac)), c.offered) << c.mac;
  }
}

}  // namespace
}  // namespace quillon
