// The Settings command and the hidden commands, from the main window down to simulated cards:
// the sheet and the pages shown alone are driven by object name while they are open, the
// prompter's answers are scripted, and what the cards were sent is read back from them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <functional>

#include "MainWindowFixture.h"
#include "WidgetDriving.h"
#include "protocol/DeviceCommands.h"
#include "protocol/FrameFormat.h"
#include "sim/DemoFleet.h"
#include "sim/SimulatedSegment.h"
#include "support/ScriptedPrompter.h"
#include "ui/controls/IpAddressEdit.h"
#include "ui/controls/ListCtrlCl.h"
#include "ui/main/ClosingBox.h"
#include "ui/main/Commands.h"
#include "ui/main/KestrelDlg.h"
#include "ui/main/SerialNumberDlg.h"
#include "ui/settings/CfgSheet.h"
#include "ui/settings/PageDlg.h"

namespace quillon {
namespace {

using sim::CardBuilder;
using sim::CardProfile;

using testing::Child;
using testing::Click;
using testing::ClickTab;
using testing::CurrentTab;
using testing::HasFocus;
using testing::Ip;
using testing::SetAddress;
using testing::SetText;

// The same base serial as the fixture, so cards here are numbered from it.
constexpr std::uint32_t kSerial = testing::MainWindowFixture::kSerial;

// Decodes the configuration block the card holds, so tests compare fields instead of bytes.
DeviceConfig ConfigOf(const sim::SimulatedCard& card) {
  return DeviceConfig::Decode(card.Config());
}

class SettingsCommandTest : public testing::MainWindowFixture {
 protected:
  // One adapter, unless the test brings its own.
  explicit SettingsCommandTest(int adapters = 1) : MainWindowFixture(adapters) {
    // Told apart from the search's own interval.
    timing.refresh_after_command = Millis{45000};
  }

  // Runs `act` on the dialog of type T once it shows, modal, during the command that follows.
  template <typename T>
  void WhenShown(std::function<void(T&)> act) {
    // Reset, so `shown` reflects only the dialog of the command that follows.
    shown = false;
    // RunCommand blocks in the dialog's modal loop, so a 5 ms poll is what lets the test act on
    // the dialog while it is open. Parenting the timer to the window deletes it with the window if
    // no dialog ever comes.
    auto* poll = new QTimer(window.get());
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, window.get(), [this, poll, act] {
      auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
      // Waits for a visible modal of type T. `shown` keeps `act` from running a second time.
      if (!dialog || !dialog->isVisible() || shown) return;
      shown = true;
      // Stopped before `act`, since `act` may click buttons that spin nested event loops in which
      // the timer would fire again.
      poll->stop();
      poll->deleteLater();
      act(*dialog);
    });
    poll->start();
  }

  // The Settings command on the selected card, with the sheet in the hands of `act`.
  void Settings(std::function<void(CfgSheet&)> act) {
    // The poll is armed first, because RunCommand only returns once the sheet has closed.
    WhenShown<CfgSheet>(std::move(act));
    window->RunCommand(CommandId::kSettings);
  }

  // Finds a button by name, whether or not it is shown.
  QPushButton* Hidden(const char* name) { return window->findChild<QPushButton*>(name); }
  bool TimerRestartedAfterCommand() {
    // The 45000 ms set in the constructor differs from the search's own interval, so a matching
    // interval proves the restart came after the command.
    return RefreshTimer()->isActive() &&
           RefreshTimer()->intervalAsDuration() == timing.refresh_after_command;
  }
  std::vector<std::string> Messages() const {
    std::vector<std::string> messages;
    // The prompter records every prompt as a string. Those starting with the 8-character "message
    // " prefix are messages, and substr(8) leaves their text.
    for (const std::string& asked : prompter.Asked()) {
      if (asked.starts_with("message ")) messages.push_back(asked.substr(8));
    }
    return messages;
  }

  testing::ScriptedPrompter prompter;
  bool shown = false;
};

// ---- The sheet

struct LevelCase {
  std::uint16_t level;
  QStringList tabs;
};

void PrintTo(const LevelCase& c, std::ostream* out) {
  *out << "level " << c.level;
}

class CommandSheetTabsTest : public SettingsCommandTest,
                             public ::testing::WithParamInterface<LevelCase> {};

// In these cases, only level 33 gives the IPv6 page; levels 30, 32 and 800 give three tabs.
TEST_P(CommandSheetTabsTest, TheCardsLevelDecidesWhetherTheIpv6PageIsThere) {
  AddCard(CardBuilder(kSerial + 1).Level(GetParam().level));
  OpenAndSearch(prompter);
  QStringList tabs;
  Settings([&](CfgSheet& sheet) {
    const QTabWidget* pages = Child<QTabWidget>(sheet, "pageTabs");
    for (int i = 0; i < pages->count(); ++i) tabs << pages->tabText(i);
    // Rejecting closes the sheet, so RunCommand returns.
    sheet.reject();
  });
  // ASSERT, so the tab list is not compared when no sheet came.
  ASSERT_TRUE(shown);
  EXPECT_EQ(tabs, GetParam().tabs);
}

const QStringList kFourTabs{"IPv4 Address", "IPv6 Address", "Advanced", "Password"};
const QStringList kThreeTabs{"IPv4 Address", "Advanced", "Password"};

INSTANTIATE_TEST_SUITE_P(Levels, CommandSheetTabsTest,
                         ::testing::Values(LevelCase{33, kFourTabs}, LevelCase{32, kThreeTabs},
                                           LevelCase{30, kThreeTabs}, LevelCase{800, kThreeTabs}),
                         [](const auto& test) {
                           // Names each case by its level, such as Level33.
                           return "Level" + std::to_string(test.param.level);
                         });

TEST_F(SettingsCommandTest, OkWithoutChangesChecksThePasswordOnceAndWritesNothing) {
  auto card = AddCard(CardBuilder(kSerial + 1));
  OpenAndSearch(prompter);
  // The baseline of password checks, taken after the search, so that only the check from OK is
  // counted.
  const int checks = card->RequestCount(code::kCheckPassword);
  bool timer_stopped = false;
  Settings([&](CfgSheet& sheet) {
    // Read while the sheet is open: the refresh timer must be stopped.
    timer_stopped = !RefreshTimer()->isActive();
    Click(sheet, "okButton");
  });
  ASSERT_TRUE(shown);
  EXPECT_TRUE(timer_stopped);
  // OK with nothing changed sends exactly one password check and no write.
  EXPECT_EQ(card->RequestCount(code::kCheckPassword), checks + 1);
  EXPECT_EQ(card->RequestCount(code::kWriteConfig), 0);
  EXPECT_EQ(card->RequestCount(code::kChangePassword), 0);
  // Nothing at all was put to the prompter: no question and no message.
  EXPECT_TRUE(prompter.Asked().empty());
  EXPECT_FALSE(window->SearchBusy()) << "nothing was written, so nothing is searched again";
  EXPECT_TRUE(TimerRestartedAfterCommand());
  // The focus goes back to the device list.
  EXPECT_EQ(window->focusWidget(), list());
}

TEST_F(SettingsCommandTest, ChangesAreWrittenAndTheListShowsThem) {
  auto card = AddCard(CardBuilder(kSerial + 1).Level(33).Ipv6(1, "", "", 64, "fe80::1"));
  OpenAndSearch(prompter);
  Settings([&](CfgSheet& sheet) {
    SetAddress(sheet, "addressEdit", "192.168.1.50");
    SetAddress(sheet, "gatewayEdit", "192.168.1.254");
    ClickTab(sheet, "IPv6 Address");
    auto* method = Child<QComboBox>(sheet, "ipv6MethodList");
    method->setFocus();
    // End picks the last method in the list, which the written config shows as mode 4.
    QTest::keyClick(method, Qt::Key_End);
    // The bracketed form is the one the page accepts; see the Ipv6AddressForm case.
    SetText(sheet, "ipv6AddressEdit", "[2001:db8::50]");
    SetText(sheet, "ipv6PrefixEdit", "48");
    ClickTab(sheet, "Advanced");
    // Clicking the box turns telnet off, as the written kPortDisabled shows.
    Click(sheet, "telnetBox");
    SetText(sheet, "httpEdit", "8080");
    Click(sheet, "okButton");
  });
  ASSERT_TRUE(shown);
  // Read right after the sheet closes: a write starts a new search at once.
  EXPECT_TRUE(window->SearchBusy()) << "the list is searched again after a write";
  // Waits for that second search, so the list and info box show what was written.
  ASSERT_TRUE(WaitForSearches(2));

  const DeviceConfig written = ConfigOf(*card);
  EXPECT_EQ(written.ip_address, Ip(192, 168, 1, 50));
  EXPECT_EQ(written.gateway, Ip(192, 168, 1, 254));
  EXPECT_EQ(written.http_port, 8080);
  EXPECT_EQ(written.telnet_port, kPortDisabled);
  EXPECT_EQ(written.ipv6_mode, 4);
  EXPECT_EQ(written.Ipv6AddressText(), "[2001:db8::50]");
  EXPECT_EQ(written.ipv6_prefix_length, 48);
  // Column 2 of the row holds the IPv4 address.
  EXPECT_EQ(list()->ItemText(0, 2), QStringLiteral("192.168.1.50"));
  EXPECT_TRUE(InfoBox().contains(QStringLiteral("[2001:db8::50]"))) << InfoBox().toStdString();
}

struct FailureCase {
  const char* name;
  std::uint16_t level;
  // Puts the bad input into the sheet before OK is clicked.
  std::function<void(CfgSheet&)> enter;
  const char* message;
  const char* tab;      // where the sheet shows the fault
  const char* focused;  // the control that gets the focus; nullptr: none in particular
  const char* kept;     // a field that still holds what was entered ...
  const char* text;     // ... and its text
};

void PrintTo(const FailureCase& c, std::ostream* out) {
  *out << c.name;
}

class CommandSheetFailureTest : public SettingsCommandTest,
                                public ::testing::WithParamInterface<FailureCase> {};

TEST_P(CommandSheetFailureTest, TheSheetStaysOpenWithTheEntriesAndTheFocusOnTheField) {
  const FailureCase& c = GetParam();
  auto card = AddCard(CardBuilder(kSerial + 1).Level(c.level).Ipv6(1, "", "", 64, "fe80::1"));
  OpenAndSearch(prompter);
  bool still_open = false;
  QString tab;
  bool focused = false;
  QString kept;
  Settings([&](CfgSheet& sheet) {
    c.enter(sheet);
    Click(sheet, "okButton");
    still_open = sheet.isVisible();
    tab = CurrentTab(sheet);
    // A nullptr in `focused` means the focus is not checked.
    focused = !c.focused || HasFocus(sheet, c.focused);
    // The kept field is either a plain line edit or an address edit, so the line edit is tried
    // first.
    if (auto* line = sheet.findChild<QLineEdit*>(QString::fromLatin1(c.kept))) {
      kept = line->text();
    } else {
      kept = Child<IpAddressEdit>(sheet, c.kept)->Text();
    }
    // Closed only after everything is read, so that RunCommand returns.
    sheet.reject();
  });
  ASSERT_TRUE(shown);
  EXPECT_TRUE(still_open);
  // Exactly one message, the one for this fault.
  EXPECT_EQ(Messages(), std::vector<std::string>{c.message});
  EXPECT_EQ(tab, QString::fromLatin1(c.tab));
  EXPECT_TRUE(focused) << c.focused;
  EXPECT_EQ(kept, QString::fromLatin1(c.text));
  // A refused sheet writes nothing to the card.
  EXPECT_EQ(card->RequestCount(code::kWriteConfig), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Checks, CommandSheetFailureTest,
    ::testing::Values(
        FailureCase{"PasswordsDiffer", 32,
                    [](CfgSheet& s) {
                      ClickTab(s, "Password");
                      Click(s, "enableBox");
                      SetText(s, "newPasswordEdit", "secret");
                      // The confirmation differs from the new password by one character.
                      SetText(s, "confirmEdit", "secrets");
                    },
                    "New Password and Confirm Password are different. Please check again.",
                    "Password", "newPasswordEdit", "confirmEdit", "secrets"},
        FailureCase{"HttpsOutOfRange", 32,
                    [](CfgSheet& s) {
                      ClickTab(s, "Advanced");
                      // 65535 is just above the allowed 1 to 65534.
                      SetText(s, "httpsEdit", "65535");
                      // Leaving for another tab before OK shows that the sheet turns back to the
                      // tab with the fault.
                      ClickTab(s, "Password");
                    },
                    "HTTPS port should be in between 1 to 65534", "Advanced", "httpsEdit",
                    "httpsEdit", "65535"},
        FailureCase{
            "StaticAddress", 32, [](CfgSheet& s) { SetAddress(s, "addressEdit", "0.168.1.7"); },
            "Invalid IP Address", "IPv4 Address", "addressEdit", "addressEdit", "0.168.1.7"},
        FailureCase{"Mask", 32, [](CfgSheet& s) { SetAddress(s, "maskEdit", "255.255.255.1"); },
                    "Invalid Subnet Mask", "IPv4 Address", "maskEdit", "maskEdit", "255.255.255.1"},
        FailureCase{"Gateway", 32, [](CfgSheet& s) { SetAddress(s, "gatewayEdit", "0.0.0.0"); },
                    "Invalid Gateway Address", "IPv4 Address", "gatewayEdit", "gatewayEdit",
                    "0.0.0.0"},
        FailureCase{"HttpsOnTheDisabledHttpPort", 32,
                    [](CfgSheet& s) {
                      ClickTab(s, "Advanced");
                      Click(s, "httpBox");
                      // HTTPS on 80 clashes with the HTTP port even after httpBox is clicked.
                      SetText(s, "httpsEdit", "80");
                    },
                    "Port numbers should not be same", "Advanced", nullptr, "httpsEdit", "80"},
        FailureCase{"ReservedPort", 32,
                    [](CfgSheet& s) {
                      ClickTab(s, "Advanced");
                      // 161 is refused as a port.
                      SetText(s, "sshEdit", "161");
                    },
                    "Invalid port: 161", "Advanced", nullptr, "sshEdit", "161"},
        FailureCase{"Ipv6Prefix", 33,
                    [](CfgSheet& s) {
                      ClickTab(s, "IPv6 Address");
                      auto* method = Child<QComboBox>(s, "ipv6MethodList");
                      method->setFocus();
                      QTest::keyClick(method, Qt::Key_End);
                      SetText(s, "ipv6AddressEdit", "[2001:db8::9]");
                      // 128 lies just outside 1 to 127.
                      SetText(s, "ipv6PrefixEdit", "128");
                      ClickTab(s, "Password");
                    },
                    "Please Input an intger(1~127)", "IPv6 Address", "ipv6PrefixEdit",
                    "ipv6PrefixEdit", "128"},
        FailureCase{"Ipv6AddressForm", 33,
                    [](CfgSheet& s) {
                      ClickTab(s, "IPv6 Address");
                      auto* method = Child<QComboBox>(s, "ipv6MethodList");
                      method->setFocus();
                      QTest::keyClick(method, Qt::Key_End);
                      // The same address without brackets is refused.
                      SetText(s, "ipv6AddressEdit", "2001:db8::9");
                    },
                    "Please input correct address!", "IPv6 Address", "ipv6AddressEdit",
                    "ipv6AddressEdit", "2001:db8::9"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(SettingsCommandTest, AnIpv6TabNeverOpenedIsNotChecked) {
  // "Manual" with an address the page would refuse, left alone.
  auto card = AddCard(CardBuilder(kSerial + 1).Level(33).Ipv6(4, "2001:db8::9", "", 64, ""));
  OpenAndSearch(prompter);
  // OK without ever opening the IPv6 tab gives no message and writes nothing.
  Settings([](CfgSheet& sheet) { Click(sheet, "okButton"); });
  ASSERT_TRUE(shown);
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(card->RequestCount(code::kWriteConfig), 0);
}

TEST_F(SettingsCommandTest, ConflictQuestionAnsweredNoKeepsTheNewAddressAndYesTakesIt) {
  auto card = AddCard(CardBuilder(kSerial + 1));
  // Another host on adapter 0 answers at this address, so the conflict check finds it.
  segment.AddAnsweringAddress(0, Ip(192, 168, 1, 77));
  OpenAndSearch(prompter);
  bool open_after_no = false;
  QString kept;
  Settings([&](CfgSheet& sheet) {
    SetAddress(sheet, "addressEdit", "192.168.1.77");
    // No yes/no answer is queued, so the first question is answered No and the sheet stays open.
    Click(sheet, "okButton");
    open_after_no = sheet.isVisible();
    kept = Child<IpAddressEdit>(sheet, "addressEdit")->Text();
    // Yes is queued before the second OK, which takes the address.
    prompter.yes_no.push_back(true);
    Click(sheet, "okButton");
  });
  ASSERT_TRUE(shown);
  EXPECT_TRUE(open_after_no);
  EXPECT_EQ(kept, QStringLiteral("192.168.1.77"));
  const std::string question =
      "yes/no IP address: 192.168.1.77 already exists on the LAN. Are you sure you want to "
      "continue?";
  // The same question is asked once for each OK.
  EXPECT_EQ(prompter.Asked(), (std::vector<std::string>{question, question}));
  EXPECT_EQ(ConfigOf(*card).ip_address, Ip(192, 168, 1, 77));
  ASSERT_TRUE(WaitForSearches(2));
}

struct PasswordCase {
  const char* name;
  std::function<void(CfgSheet&)> enter;
  int changes;  // password commands sent
  const char* password_after;
};

void PrintTo(const PasswordCase& c, std::ostream* out) {
  *out << c.name;
}

class CommandSheetPasswordTest : public SettingsCommandTest,
                                 public ::testing::WithParamInterface<PasswordCase> {};

TEST_P(CommandSheetPasswordTest, PlaceholderChangesNothingAndTheBoxDecides) {
  auto card = AddCard(CardBuilder(kSerial + 1).Password("demo"));
  OpenAndSearch(prompter);
  // One scripted answer, for the single password prompt.
  prompter.passwords = {"demo"};
  PasswordEntries opened;
  Settings([&](CfgSheet& sheet) {
    // Read as the sheet opens, before the test changes anything.
    opened = sheet.Entries().password;
    ClickTab(sheet, "Password");
    GetParam().enter(sheet);
    Click(sheet, "okButton");
  });
  ASSERT_TRUE(shown);
  // A card with a password opens with the box ticked and both fields holding the placeholder.
  EXPECT_EQ(opened, (PasswordEntries{true, "********", "********"}));
  // The password was asked once, although both reading and writing the card happen in the same
  // command.
  EXPECT_EQ(prompter.Asked(), std::vector<std::string>{"password  []"}) << "asked once";
  EXPECT_EQ(card->RequestCount(code::kChangePassword), GetParam().changes);
  // A placeholder left as is keeps "demo". Clearing the box sends an empty password, and a new
  // entry sends "fresh", each with one change command.
  EXPECT_EQ(card->Password(), GetParam().password_after);
  // Only the password changed, so no configuration block is written.
  EXPECT_EQ(card->RequestCount(code::kWriteConfig), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CommandSheetPasswordTest,
    ::testing::Values(PasswordCase{"PlaceholderLeft", [](CfgSheet&) {}, 0, "demo"},
                      PasswordCase{"BoxCleared", [](CfgSheet& s) { Click(s, "enableBox"); }, 1, ""},
                      PasswordCase{"NewPassword",
                                   [](CfgSheet& s) {
                                     SetText(s, "newPasswordEdit", "fresh");
                                     SetText(s, "confirmEdit", "fresh");
                                   },
                                   1, "fresh"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(SettingsCommandTest, WrongPasswordKeepsTheSheetOpenAndAskingAgainWorks) {
  auto card = AddCard(CardBuilder(kSerial + 1).Password("demo"));
  OpenAndSearch(prompter);
  // The first OK gets "wrong", and the second gets "demo".
  prompter.passwords = {"wrong", "demo"};
  bool open_after_wrong = false;
  Settings([&](CfgSheet& sheet) {
    SetAddress(sheet, "gatewayEdit", "192.168.1.2");
    Click(sheet, "okButton");
    open_after_wrong = sheet.isVisible();
    // The second OK asks for the password again and then writes.
    Click(sheet, "okButton");
  });
  ASSERT_TRUE(shown);
  EXPECT_TRUE(open_after_wrong);
  // Only the wrong answer gives a message.
  EXPECT_EQ(Messages(), std::vector<std::string>{"Incorrect Password."});
  // The gateway entered before the wrong answer is written on the second try.
  EXPECT_EQ(ConfigOf(*card).gateway, Ip(192, 168, 1, 2));
}

TEST_F(SettingsCommandTest, ACardThatDoesNotAnswerTheReadGetsNoSheet) {
  sim::CardFaults mute;
  // The card answers the search, but no request after it.
  mute.silent_after_discovery = true;
  auto card = AddCard(CardBuilder(kSerial + 1));
  OpenAndSearch(prompter);
  // The faults are set after the search, so the card is already in the list when the command runs.
  card->SetFaults(mute);
  // Armed so that a sheet, if one came, would be closed and the test would not hang.
  WhenShown<CfgSheet>([](CfgSheet& sheet) { sheet.reject(); });
  window->RunCommand(CommandId::kSettings);
  // No sheet is opened for a card that does not answer the read.
  EXPECT_FALSE(shown);
  EXPECT_EQ(Messages(), std::vector<std::string>{"No respond!"});
  // The timer is restarted with the after-command interval even when no sheet came.
  EXPECT_TRUE(TimerRestartedAfterCommand());
}

TEST_F(SettingsCommandTest, CancelRestartsTheRefreshTimerWithTheShorterDelay) {
  AddCard(CardBuilder(kSerial + 1));
  OpenAndSearch(prompter);
  // Before any command, the timer runs at the regular interval.
  ASSERT_EQ(RefreshTimer()->intervalAsDuration(), timing.refresh_interval);
  bool active_while_open = true;
  Settings([&](CfgSheet& sheet) {
    active_while_open = RefreshTimer()->isActive();
    Click(sheet, "cancelButton");
  });
  ASSERT_TRUE(shown);
  EXPECT_FALSE(active_while_open);
  EXPECT_TRUE(TimerRestartedAfterCommand());
}

// Every card of the demonstration fleet, whatever its level, method, services and password,
// can be given a new static address through the sheet.
class DemoFleetSheetTest : public SettingsCommandTest,
                           public ::testing::WithParamInterface<std::size_t> {
 protected:
  // No default adapters: the fleet brings its own.
  DemoFleetSheetTest() : SettingsCommandTest(/*adapters=*/0) {
    std::vector<sim::FleetAdapter> fleet = sim::DemoFleet();
    for (sim::FleetAdapter& adapter : fleet) {
      // At the tests' pace: a card that answers late would miss the shortened windows.
      for (CardProfile& card : adapter.cards) card.faults = {};
      // Flattens the profiles in fleet order, so the test parameter indexes them.
      cards.insert(cards.end(), adapter.cards.begin(), adapter.cards.end());
    }
    sim::Populate(segment, fleet);
  }

  std::vector<CardProfile> cards;
};

TEST_P(DemoFleetSheetTest, EveryDemoCardTakesANewStaticAddress) {
  OpenAndSearch(prompter);
  const CardProfile& profile = cards.at(GetParam());
  // The row is found by the device key of the card's MAC, shown in column 0.
  const QString key = QString::fromStdString(DeviceKey(profile.mac));
  int row = 0;
  while (row < list()->RowCount() && list()->ItemText(row, 0) != key) ++row;
  // Stops here if the card never appeared in the list.
  ASSERT_LT(row, list()->RowCount()) << key.toStdString();
  ClickRow(row);
  // The click leaves exactly that one row selected.
  ASSERT_EQ(list()->SelectedRows(), std::vector<int>{row});
  prompter.passwords = {"demo"};  // asked only by the card that has it

  const std::uint32_t address = Ip(172, 16, 0, static_cast<unsigned>(10 + GetParam()));
  const QString text = QString::fromStdString(Ipv4Text(address));
  Settings([&](CfgSheet& sheet) {
    // Static, whatever method the card had before.
    Click(sheet, "staticRadio");
    Child<IpAddressEdit>(sheet, "addressEdit")->SetValue(address);
    // A gateway in the new subnet, so that no card is asked about one outside it.
    Child<IpAddressEdit>(sheet, "gatewayEdit")->SetValue(Ip(172, 16, 0, 1));
    Click(sheet, "okButton");
  });
  ASSERT_TRUE(shown);
  // The streamed text is evaluated only when the expectation fails, so front() runs only on a list
  // that is not empty.
  EXPECT_TRUE(Messages().empty()) << Messages().front();
  ASSERT_TRUE(WaitForSearches(2));
  // The card is looked up again by MAC to read what it now holds.
  const auto card = segment.FindCard(profile.mac);
  EXPECT_EQ(ConfigOf(*card).ip_address, address);
  EXPECT_EQ(ConfigOf(*card).ipv4_mode, ipv4_mode::kStatic);
  // After the new search the selection stays on the same card, which now shows its new address.
  EXPECT_EQ(list()->ItemText(list()->SelectedRows().front(), 0), key);
  EXPECT_EQ(list()->ItemText(list()->SelectedRows().front(), 2), text);
}

// Counts every demo card, to size the parameter range.
std::size_t DemoCardCount() {
  std::size_t count = 0;
  for (const sim::FleetAdapter& adapter : sim::DemoFleet()) count += adapter.cards.size();
  return count;
}

// One test for each demo card, by index.
INSTANTIATE_TEST_SUITE_P(Cards, DemoFleetSheetTest,
                         ::testing::Range<std::size_t>(0, DemoCardCount()));

// ---- The hidden buttons

TEST_F(SettingsCommandTest, HiddenButtonsAreNeverShownAndFollowTheSelection) {
  AddCard(CardBuilder(kSerial + 1));
  AddCard(CardBuilder(kSerial + 2));
  OpenAndSearch(prompter);
  // Names and expected texts; the minimise and end buttons have none.
  const std::map<const char*, QString> texts = {
      {"macButton", "MAC"},   {"ipSettingsButton", "&IP Settings..."},
      {"runButton", "RUN"},   {"setPasswordButton", "Set &Password..."},
      {"minimiseButton", ""}, {"serialNumberButton", "Serial &Number..."},
      {"endButton", ""}};
  for (const auto& [name, text] : texts) {
    ASSERT_NE(Hidden(name), nullptr) << name;
    // None of these buttons is ever shown.
    EXPECT_TRUE(Hidden(name)->isHidden()) << name;
    EXPECT_EQ(Hidden(name)->text(), text) << name;
  }
  // With one card selected, all five are enabled.
  for (const char* name :
       {"macButton", "ipSettingsButton", "setPasswordButton", "runButton", "serialNumberButton"}) {
    EXPECT_TRUE(Hidden(name)->isEnabled()) << name;
  }

  // Control-click adds row 1 to the selection, so two cards are selected.
  ClickRow(1, Qt::ControlModifier);
  for (const char* name : {"macButton", "ipSettingsButton", "setPasswordButton"}) {
    // These commands work on a single card and are disabled with two selected.
    EXPECT_FALSE(Hidden(name)->isEnabled()) << name;
  }
  EXPECT_TRUE(Hidden("runButton")->isEnabled());
  EXPECT_TRUE(Hidden("serialNumberButton")->isEnabled()) << "it looks at the first card alone";

  // Counts the request signals that these commands would emit.
  QSignalSpy ip(window.get(), &KestrelDlg::IpSettingsRequested);
  QSignalSpy password(window.get(), &KestrelDlg::SetPasswordRequested);
  window->RunCommand(CommandId::kIpSettings);
  window->RunCommand(CommandId::kSetPassword);
  // With two cards selected, RunCommand emits neither request.
  EXPECT_EQ(ip.size() + password.size(), 0) << "not with two cards selected";
}

struct SerialRangeCase {
  std::uint32_t serial;
  bool offered;
};

void PrintTo(const SerialRangeCase& c, std::ostream* out) {
  *out << "serial " << c.serial;
}

class SerialNumberRangeTest : public SettingsCommandTest,
                              public ::testing::WithParamInterface<SerialRangeCase> {};

TEST_P(SerialNumberRangeTest, OfferedFromTheFirstFactoryAddressToTheLast) {
  AddCard(CardBuilder(GetParam().serial));
  OpenAndSearch(prompter);
  EXPECT_EQ(Hidden("serialNumberButton")->isEnabled(), GetParam().offered);
  // Every receiver is disconnected, so the connected command does not run and only the spy sees
  // the request.
  QObject::disconnect(window.get(), &KestrelDlg::SerialNumberRequested, nullptr, nullptr);
  QSignalSpy requested(window.get(), &KestrelDlg::SerialNumberRequested);
  window->RunCommand(CommandId::kSerialNumber);
  // The command emits its request only when the button is enabled.
  EXPECT_EQ(requested.size(), GetParam().offered ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Edges, SerialNumberRangeTest,
    ::testing::Values(SerialRangeCase{kSerial, true},            // 02-4B-51-00-00-00
                      SerialRangeCase{kSerial + 0x1FF, true},    // 02-4B-51-00-01-FF
                      SerialRangeCase{kSerial + 0x200, false},   // 02-4B-51-00-02-00
                      SerialRangeCase{kSerial - 1, false},       // 02-4B-50-FF-FF-FF
                      SerialRangeCase{kSerial + 0x10000, false}  // 02-4B-51-01-00-00
                      ),
    [](const auto& test) { return "Serial" + std::to_string(test.param.serial); });

TEST_F(SettingsCommandTest, MacAndRunDoNothing) {
  AddCard(CardBuilder(kSerial + 1));
  OpenAndSearch(prompter);
  // Frames sent on adapter 0 before these commands, to show that they send none.
  const std::size_t frames = segment.SentFrames(0).size();
  window->RunCommand(CommandId::kMac);
  window->RunCommand(CommandId::kRun);
  EXPECT_EQ(segment.SentFrames(0).size(), frames);
  EXPECT_TRUE(window->isVisible());
  // The interval stays the regular one, so these commands do not restart the timer.
  EXPECT_EQ(RefreshTimer()->intervalAsDuration(), timing.refresh_interval);
}

TEST_F(SettingsCommandTest, MinimiseButtonMinimises) {
  OpenAndSearch(prompter);
  window->RunCommand(CommandId::kMinimise);
  EXPECT_TRUE(window->windowState() & Qt::WindowMinimized);
}

TEST_F(SettingsCommandTest, EndButtonEndsAsWithOkWithoutTheClosingBox) {
  OpenAndSearch(prompter);
  window->RunCommand(CommandId::kEnd);
  EXPECT_FALSE(window->isVisible());
  // kEnd closes the window as accepted, creates no ClosingBox, and stops the timer.
  EXPECT_EQ(window->result(), QDialog::Accepted);
  EXPECT_EQ(window->findChild<ClosingBox*>(), nullptr);
  EXPECT_FALSE(RefreshTimer()->isActive());
}

// ---- The standalone commands

TEST_F(SettingsCommandTest, IpSettingsAloneWritesTheShortBlockAndDoesNotSearchAgain) {
  // Level 30 with DHCP, so the page shows no mask.
  auto card = AddCard(CardBuilder(kSerial + 1).Level(30).Dhcp(Ip(10, 0, 0, 9)));
  OpenAndSearch(prompter);
  QString title;
  bool mask_shown = true;
  WhenShown<PageDlg>([&](PageDlg& dialog) {
    title = dialog.windowTitle();
    // IsBlank is true when the mask field is empty under DHCP.
    mask_shown = !Child<IpAddressEdit>(dialog, "maskEdit")->IsBlank();
    Click(dialog, "staticRadio");
    SetAddress(dialog, "addressEdit", "10.0.0.33");
    Click(dialog, "okButton");
  });
  window->RunCommand(CommandId::kIpSettings);
  ASSERT_TRUE(shown);
  EXPECT_EQ(title, QStringLiteral("IPv4 Address"));
  EXPECT_FALSE(mask_shown) << "the page assumes the card's own level: DHCP below 31";
  // The page on its own writes the short configuration block.
  EXPECT_EQ(card->LastWrite().size(), kShortConfigSize);
  EXPECT_EQ(ConfigOf(*card).ip_address, Ip(10, 0, 0, 33));
  EXPECT_EQ(ConfigOf(*card).ipv4_mode, ipv4_mode::kStatic);
  EXPECT_TRUE(Messages().empty());
  // Unlike the sheet, this write starts no new search.
  EXPECT_FALSE(window->SearchBusy());
  EXPECT_TRUE(TimerRestartedAfterCommand());
}

struct StandaloneCase {
  const char* name;
  CommandId command;
  const char* card_password;
  // Scripted password answers. When the queue is empty the prompt counts as cancelled, as
  // IpPromptCancelled shows.
  std::deque<std::optional<std::string>> typed;
  // True to mute the card after the search, so that it answers nothing more.
  bool silent;
  bool page_shown;
  std::vector<std::string> messages;
};

void PrintTo(const StandaloneCase& c, std::ostream* out) {
  *out << c.name;
}

class StandaloneStatusTest : public SettingsCommandTest,
                             public ::testing::WithParamInterface<StandaloneCase> {};

TEST_P(StandaloneStatusTest, ThePasswordDecidesWhetherThePageOpens) {
  const StandaloneCase& c = GetParam();
  auto card = AddCard(CardBuilder(kSerial + 1).Password(c.card_password));
  OpenAndSearch(prompter);
  if (c.silent) {
    sim::CardFaults mute;
    mute.silent_after_discovery = true;
    card->SetFaults(mute);
  }
  prompter.passwords = c.typed;
  auto cancel = [](QDialog& dialog) { dialog.reject(); };
  // Catches any modal dialog and cancels it.
  WhenShown<QDialog>(cancel);
  window->RunCommand(c.command);
  EXPECT_EQ(shown, c.page_shown);
  EXPECT_EQ(Messages(), c.messages);
  EXPECT_TRUE(TimerRestartedAfterCommand());
}

// Without a password the page opens; with the right answer it opens; with a wrong answer it gives
// "Incorrect Password." and no page. A cancelled prompt gives no page and no message, except for
// the serial number, which opens anyway. A muted card gives neither a page nor a message.
INSTANTIATE_TEST_SUITE_P(
    Cases, StandaloneStatusTest,
    ::testing::Values(
        StandaloneCase{"IpNoPassword", CommandId::kIpSettings, "", {}, false, true, {}},
        StandaloneCase{
            "IpRightPassword", CommandId::kIpSettings, "demo", {"demo"}, false, true, {}},
        StandaloneCase{"IpWrongPassword",
                       CommandId::kIpSettings,
                       "demo",
                       {"nope"},
                       false,
                       false,
                       {"Incorrect Password."}},
        StandaloneCase{"IpPromptCancelled", CommandId::kIpSettings, "demo", {}, false, false, {}},
        StandaloneCase{"IpNoAnswer", CommandId::kIpSettings, "", {}, true, false, {}},
        StandaloneCase{"PasswordWrong",
                       CommandId::kSetPassword,
                       "demo",
                       {"nope"},
                       false,
                       false,
                       {"Incorrect Password."}},
        StandaloneCase{"PasswordRight", CommandId::kSetPassword, "demo", {"demo"}, false, true, {}},
        StandaloneCase{
            "SerialPromptCancelledGoesOn", CommandId::kSerialNumber, "demo", {}, false, true, {}},
        StandaloneCase{"SerialWrong",
                       CommandId::kSerialNumber,
                       "demo",
                       {"nope"},
                       false,
                       false,
                       {"Incorrect Password."}},
        StandaloneCase{"SerialNoAnswer", CommandId::kSerialNumber, "", {}, true, false, {}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(SettingsCommandTest, SetPasswordAloneSendsTheNewTextWhateverTheBox) {
  auto card = AddCard(CardBuilder(kSerial + 1).Password("demo"));
  OpenAndSearch(prompter);
  prompter.passwords = {"demo"};
  bool fields_closed = false;
  WhenShown<PageDlg>([&](PageDlg& dialog) {
    // The page opens with its box unticked and the password fields disabled.
    fields_closed = !Child<QLineEdit>(dialog, "newPasswordEdit")->isEnabled();
    Click(dialog, "okButton");  // unticked and empty: the password goes
  });
  window->RunCommand(CommandId::kSetPassword);
  ASSERT_TRUE(shown);
  EXPECT_TRUE(fields_closed);
  // The empty password was sent.
  EXPECT_EQ(card->Password(), "");

  // The card now has no password, so no prompt comes and the queue is cleared.
  prompter.passwords.clear();
  WhenShown<PageDlg>([&](PageDlg& dialog) {
    Click(dialog, "enableBox");
    SetText(dialog, "newPasswordEdit", "a b");
    SetText(dialog, "confirmEdit", "a b");
    Click(dialog, "okButton");
    // A password with a space is refused, and the page stays open.
    EXPECT_TRUE(dialog.isVisible());
    SetText(dialog, "newPasswordEdit", "ab");
    SetText(dialog, "confirmEdit", "ab");
    Click(dialog, "okButton");
  });
  window->RunCommand(CommandId::kSetPassword);
  ASSERT_TRUE(shown);
  // Only the refusal of "a b" gave a message; "ab" was then accepted.
  EXPECT_EQ(Messages(), std::vector<std::string>{
                            "Password could not have space or left empty. \nPlease input a valid "
                            "password."});
  EXPECT_EQ(card->Password(), "ab");
}

TEST_F(SettingsCommandTest, SerialNumberGivesTheCardItsAddress) {
  auto card = AddCard(CardBuilder(kSerial + 5));
  OpenAndSearch(prompter);
  QString prefilled;
  WhenShown<SerialNumberDlg>([&](SerialNumberDlg& dialog) {
    // The prefill is kSerial's text, not the card's kSerial + 5.
    prefilled = dialog.NumberText();
    auto* edit = Child<QLineEdit>(dialog, "serialNumberEdit");
    // Everything is selected, so the typed digits replace the prefill.
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("1358954497"));
    QTest::keyClick(edit, Qt::Key_Return);
  });
  window->RunCommand(CommandId::kSerialNumber);
  ASSERT_TRUE(shown);
  EXPECT_EQ(prefilled, QStringLiteral("1358954496"));
  // Waits up to kWaitMs for the card's MAC to become the maker address for the number typed.
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return card->Mac() == sim::MakerAddress(kSerial + 1); }, kWaitMs));
  EXPECT_TRUE(Messages().empty());
  EXPECT_FALSE(window->SearchBusy()) << "the list is not searched again";
}

TEST_F(SettingsCommandTest, SerialNumberRefusedIsWriteAbortAndEscapeSendsNothing) {
  sim::CardFaults refusing;
  // The card refuses the factory command.
  refusing.factory_status = status::kRefused;
  auto card = AddCard(CardBuilder(kSerial + 5).Faults(refusing));
  OpenAndSearch(prompter);
  WhenShown<SerialNumberDlg>([](SerialNumberDlg& dialog) {
    QTest::keyClick(Child<QLineEdit>(dialog, "serialNumberEdit"), Qt::Key_Escape);
  });
  window->RunCommand(CommandId::kSerialNumber);
  ASSERT_TRUE(shown);
  // Escape cancels, so no set-address request is sent.
  EXPECT_EQ(card->RequestCount(code::kSetHardwareAddress), 0);

  // Accepting with the prefilled text sends exactly one request, and the refusal gives "Write
  // Abort".
  WhenShown<SerialNumberDlg>([](SerialNumberDlg& dialog) { dialog.accept(); });
  window->RunCommand(CommandId::kSerialNumber);
  ASSERT_TRUE(shown);
  EXPECT_EQ(card->RequestCount(code::kSetHardwareAddress), 1);
  EXPECT_EQ(Messages(), std::vector<std::string>{"Write Abort"});
}

// ---- After a refresh that finds nothing

TEST_F(SettingsCommandTest, ARefreshThatFindsNoCardLeavesTheSelectionBoxEmpty) {
  auto first = AddCard(CardBuilder(kSerial + 1));
  auto second = AddCard(CardBuilder(kSerial + 2));
  OpenAndSearch(prompter);
  ClickRow(1, Qt::ControlModifier);
  // Row 0 was already selected, so the control-click makes two.
  ASSERT_EQ(CountBox(), QStringLiteral("Select 2 of 2"));
  sim::CardFaults silent;
  // Muted entirely, so the cards do not even answer the search.
  silent.silent = true;
  first->SetFaults(silent);
  second->SetFaults(silent);
  // The refresh command runs a new search.
  window->RunCommand(CommandId::kRefresh);
  ASSERT_TRUE(WaitForSearches(2));
  EXPECT_EQ(list()->RowCount(), 0);
  EXPECT_EQ(InfoBox(), QStringLiteral("No device found"));
  // The count box ends up empty and the info box reads "No device found". The single-card buttons
  // are disabled.
  EXPECT_EQ(CountBox(), QString());
  EXPECT_FALSE(Hidden("serialNumberButton")->isEnabled());
  EXPECT_FALSE(Hidden("ipSettingsButton")->isEnabled());
}

}  // namespace
}  // namespace quillon
