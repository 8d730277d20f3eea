// The "Firmware Upgrade" dialog on the simulated segment, and the Upgrade command that opens it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "MainWindowFixture.h"
#include "flows/UpgradeTexts.h"
#include "support/ScriptedPrompter.h"
#include "support/SimFixture.h"
#include "support/TestImages.h"
#include "ui/controls/DialogUnits.h"
#include "ui/main/DialogPrompter.h"
#include "ui/settings/PasswordDlg.h"
#include "ui/upgrade/UpgradeDlg.h"

namespace quillon {
namespace {

using sim::CardBuilder;
using sim::FirmwareBehaviour;
using Rows = std::vector<std::pair<std::string, std::string>>;

// Upper bound on waiting for a whole run to end, used by WaitUntilIdle and by the nested wait for
// the other rows while a password question is open.
constexpr int kRunWaitMs = 20000;

template <typename T>
T* Child(QWidget& parent, const char* name) {
  // findChild searches all descendants by object name and yields nullptr when none matches, so
  // every caller that dereferences the result relies on the dialog having a widget of that name
  // and type.
  return parent.findChild<T*>(QString::fromLatin1(name));
}

// Reads each top-level item of the status list as a (column 0, column 1) pair in display order, so
// comparing against a Rows value checks the order of the rows as well as their texts.
Rows RowsOf(QWidget& dialog) {
  Rows rows;
  auto* list = Child<QTreeWidget>(dialog, "statusList");
  for (int row = 0; row < list->topLevelItemCount(); ++row) {
    rows.emplace_back(list->topLevelItem(row)->text(0).toStdString(),
                      list->topLevelItem(row)->text(1).toStdString());
  }
  return rows;
}

// The Device column shows the serial in decimal, so expected rows are built from the serial rather
// than typed out.
std::string Key(std::uint32_t serial) {
  return std::to_string(serial);
}

// Each Card call appends that card's record to records, and Open hands the dialog every record
// made so far, so cards must be made before Open to get a row.
class UpgradeDlgTest : public testing::SimFixture {
 protected:
  // A card that takes the test image and programs it at once.
  std::shared_ptr<sim::SimulatedCard> Card(std::uint32_t serial,
                                           const std::function<void(CardBuilder&)>& shape = {}) {
    FirmwareBehaviour firmware;
    // Keeps every default card's programming short so that whole runs finish well inside
    // kRunWaitMs.
    firmware.programming_time = Millis{5};
    CardBuilder builder(serial);
    builder.FirmwareSide(firmware);
    // The shape callback runs after the default firmware side is set, so it can replace it, as the
    // boot-word card does.
    if (shape) shape(builder);
    auto card = AddCard(builder);
    // Records keep creation order; before a run the dialog lists rows in this order, not sorted
    // (the first test expects +25, +3, +1000).
    records.push_back(card->Record());
    return card;
  }

  // The dialog for the cards made so far, shown.
  void Open(Prompter& asking) {
    // Replaces any dialog an earlier Open made in the same test.
    dialog = std::make_unique<UpgradeDlg>(*session, asking, records);
    dialog->show();
  }

  QLineEdit* FileName() { return Child<QLineEdit>(*dialog, "fileNameEdit"); }
  QPushButton* DownloadButton() { return Child<QPushButton>(*dialog, "downloadButton"); }
  QPushButton* CancelButton() { return Child<QPushButton>(*dialog, "cancelButton"); }
  QString StatusLine() { return Child<QLabel>(*dialog, "statusLine")->text(); }

  // Types the image's name and presses Download; false when Download was not enabled.
  bool StartRun(const std::string& image_path) {
    FileName()->setText(QString::fromStdString(image_path));
    // Returns before clicking when the dialog refuses the typed name, so a test can tell a
    // disabled Download from a run that ended.
    if (!DownloadButton()->isEnabled()) return false;
    QTest::mouseClick(DownloadButton(), Qt::LeftButton);
    // Busy is read straight after the click, so true means the run began and was still going once
    // the click returned.
    return dialog->Busy();
  }
  bool WaitUntilIdle() {
    // qWaitFor keeps processing events while it polls, which lets the dialog's queued progress and
    // completion updates reach the window thread.
    return QTest::qWaitFor([&] { return !dialog->Busy(); }, kRunWaitMs);
  }

  // Every fixture instance writes the test image under the same name, and all run tests type this
  // path.
  const std::string image = testing::WriteImageFile("upgrade-dlg.bin", testing::MakeImage({}));
  std::vector<DeviceRecord> records;
  testing::ScriptedPrompter prompter;
  std::unique_ptr<UpgradeDlg> dialog;
};

TEST_F(UpgradeDlgTest, CutAtTheLineWithOneEmptyRowPerCard) {
  Card(kSerial + 25);
  Card(kSerial + 3);
  Card(kSerial + 1000);
  Open(prompter);
  EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Firmware Upgrade"));
  // The dialog's size is fixed in dialog units, converted with the same helper the dialog uses.
  EXPECT_EQ(dialog->size(), dialog_units::Size(248, 211));
  EXPECT_EQ(RowsOf(*dialog),
            (Rows{{Key(kSerial + 25), ""}, {Key(kSerial + 3), ""}, {Key(kSerial + 1000), ""}}));

  auto* list = Child<QTreeWidget>(*dialog, "statusList");
  EXPECT_EQ(list->headerItem()->text(0), QStringLiteral("Device"));
  EXPECT_EQ(list->headerItem()->text(1), QStringLiteral("Download Status"));
  // The status list splits its client width a third and two thirds with integer division; a
  // 301-pixel client gives 100 and 200.
  const int client = list->contentsRect().width();
  EXPECT_EQ(list->columnWidth(0), client / 3);
  EXPECT_EQ(list->columnWidth(1), client * 2 / 3);

  // The etched line and the lower panel's controls exist but stay hidden; only the progress bar is
  // shown under the list, starting at 0.
  for (const char* name : {"etchedLine", "autoCheckBox", "offsetEdit", "flashList",
                           "startAddressEdit", "lowerPanel"}) {
    EXPECT_FALSE(Child<QWidget>(*dialog, name)->isVisible()) << name;
  }
  EXPECT_TRUE(Child<QWidget>(*dialog, "progressBar")->isVisible());
  EXPECT_EQ(Child<QProgressBar>(*dialog, "progressBar")->value(), 0);
}

// The offset edit is enabled only while the auto box is unchecked, and the start address only
// while any flash type other than index 0 ("0 None") is chosen.
TEST_F(UpgradeDlgTest, LowerPanelKeepsItsRules) {
  Open(prompter);
  auto* auto_check = Child<QCheckBox>(*dialog, "autoCheckBox");
  auto* offset = Child<QLineEdit>(*dialog, "offsetEdit");
  auto* flash = Child<QComboBox>(*dialog, "flashList");
  auto* start = Child<QLineEdit>(*dialog, "startAddressEdit");
  EXPECT_TRUE(auto_check->isChecked());
  EXPECT_EQ(offset->text(), QStringLiteral("0x0"));
  EXPECT_FALSE(offset->isEnabled());
  EXPECT_EQ(flash->currentText(), QStringLiteral("0 None"));
  EXPECT_EQ(flash->count(), 3);
  EXPECT_EQ(start->text(), QStringLiteral("0x80000"));
  EXPECT_FALSE(start->isEnabled());

  auto_check->click();
  EXPECT_TRUE(offset->isEnabled());
  auto_check->click();
  EXPECT_FALSE(offset->isEnabled());
  flash->setCurrentIndex(flash->findText(QStringLiteral("0xA4 MX29F040")));
  EXPECT_TRUE(start->isEnabled());
  flash->setCurrentIndex(flash->findText(QStringLiteral("0x2258 MX29F800B")));
  EXPECT_TRUE(start->isEnabled());
  flash->setCurrentIndex(0);
  EXPECT_FALSE(start->isEnabled());
}

// One case of the Download rule: a file name under the temporary directory and whether Download
// should end up enabled.
struct FileCase {
  const char* name;
  // An empty name leaves the path as the temporary directory itself, which tests that a directory
  // does not count as a readable file.
  const char* file;  // in the test's directory; made with `bytes` unless empty
  int bytes;         // -1: not made
  bool enabled;
};

// Lets GoogleTest print a failing case by its name instead of its raw bytes.
void PrintTo(const FileCase& c, std::ostream* out) {
  *out << c.name;
}

class DownloadRule : public UpgradeDlgTest, public ::testing::WithParamInterface<FileCase> {};

TEST_P(DownloadRule, EnabledForAReadableNonEmptyFile) {
  const FileCase& c = GetParam();
  // The name is appended straight to TempDir, which GoogleTest returns with a trailing separator.
  const QString path = QString::fromStdString(::testing::TempDir()) + QString::fromLatin1(c.file);
  // Clears a file left by an earlier run so that the Missing case really has no file.
  QFile::remove(path);
  if (c.bytes >= 0) {
    // The QFile closes at the end of this block, so the bytes are on disk before the dialog checks
    // the file.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(c.bytes, 'x'));
  }
  Open(prompter);
  EXPECT_FALSE(DownloadButton()->isEnabled()) << "nothing typed yet";
  // keyClicks types the path one character at a time, so the rule is applied while text is being
  // edited, not only to a finished name.
  QTest::keyClicks(FileName(), path);
  EXPECT_EQ(DownloadButton()->isEnabled(), c.enabled);
  EXPECT_TRUE(CancelButton()->isEnabled());
  QFile::remove(path);
}

INSTANTIATE_TEST_SUITE_P(Files, DownloadRule,
                         ::testing::Values(FileCase{"Missing", "missing.bin", -1, false},
                                           FileCase{"Empty", "empty.bin", 0, false},
                                           FileCase{"OneByte", "one.bin", 1, true},
                                           FileCase{"Directory", "", -1, false}),
                         [](const ::testing::TestParamInfo<FileCase>& tested) {
                           // Names each instance after its case, for example
                           // Files/DownloadRule.Missing/… rather than a numeric index.
                           return std::string(tested.param.name);
                         });

// The name is set while no file exists; the dialog must re-check on its idle update, since no
// further keystroke arrives once the file is written.
TEST_F(UpgradeDlgTest, AFileThatAppearsLaterEnablesDownloadWithoutAKeystroke) {
  const QString path = QString::fromStdString(::testing::TempDir()) + QStringLiteral("later.bin");
  QFile::remove(path);
  Open(prompter);
  FileName()->setText(path);
  ASSERT_FALSE(DownloadButton()->isEnabled());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("x");
  // Closing flushes the byte before the wait starts polling the button.
  file.close();
  EXPECT_TRUE(QTest::qWaitFor([&] { return DownloadButton()->isEnabled(); },
                              UpgradeDlg::kIdleUpdateMs * 10));
  QFile::remove(path);
}

TEST_F(UpgradeDlgTest, BrowseOffersTheImagesAndAllFiles) {
  Open(prompter);
  QStringList filters;
  // As the context object, call makes Qt drop the queued lambda if it has not run by the time this
  // scope ends, so it never uses the locals afterwards.
  const QObject call;  // no look after this call ends
  // A zero-delay timer fires once the browse click's modal file chooser is running its own event
  // loop, which is when activeModalWidget returns the chooser.
  QTimer::singleShot(0, &call, [&] {
    auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (chooser == nullptr) return;
    filters = chooser->nameFilters();
    chooser->selectFile(QString::fromStdString(image));
    QDialog* as_dialog = chooser;
    // Accepting with the image selected ends the chooser's loop, so mouseClick returns with the
    // chosen name already in the edit.
    as_dialog->accept();
  });
  QTest::mouseClick(Child<QPushButton>(*dialog, "browseButton"), Qt::LeftButton);
  ASSERT_EQ(filters.size(), 2);
  EXPECT_EQ(filters[0], QStringLiteral("*.bin"));
  EXPECT_TRUE(filters[1].startsWith(QStringLiteral("All Files (*.*)"))) << filters[1].toStdString();
  // The edit holds the chosen path in cleaned form, so the expected value goes through cleanPath
  // too.
  EXPECT_EQ(FileName()->text(), QDir::cleanPath(QString::fromStdString(image)));
  EXPECT_TRUE(DownloadButton()->isEnabled());
}

// One card needs a password, one takes no image of this kind: the run goes to its summary, and a
// second run in the same dialog asks no password again.
TEST_F(UpgradeDlgTest, RunGoesToItsSummaryAndASecondRunWorks) {
  // Cards are made in the order +2, +10, +1, +3, but the summary lists them by key as +1, +2, +3,
  // +10.
  Card(kSerial + 2);
  Card(kSerial + 10, [](CardBuilder& b) { b.Password("pw"); });
  Card(kSerial + 1);
  Card(kSerial + 3, [](CardBuilder& b) {
    FirmwareBehaviour other;
    other.programming_time = Millis{5};
    other.boot_word = 0x00010007;  // another compatibility code: refused without a word
    b.FirmwareSide(other);
  });
  // One scripted answer for the single password question; the second run must not need another.
  prompter.passwords = {std::string("pw")};
  std::vector<std::string> remembered;
  // remembered is only touched under this lock, both in the callback and never while a run is
  // active in the checks below.
  std::mutex remembered_lock;
  Open(prompter);
  dialog->SetPasswordAccepted([&](const MacAddress& card, const std::string& password) {
    const std::lock_guard lock(remembered_lock);
    remembered.push_back(card.ToString() + " " + password);
  });

  ASSERT_TRUE(StartRun(image));
  ASSERT_TRUE(WaitUntilIdle());
  const Rows results{{Key(kSerial + 1), "Download Successfully"},
                     {Key(kSerial + 2), "Download Successfully"},
                     {Key(kSerial + 3), "Download Failed"},
                     {Key(kSerial + 10), "Download Successfully"}};
  EXPECT_EQ(RowsOf(*dialog), results) << "the final list, in the order of the keys";
  // Four cards with only the boot-word card refused give three successes and one failure.
  EXPECT_EQ(StatusLine(), QStringLiteral("3 unit success, 1 unit fail. "));
  EXPECT_EQ(Child<QProgressBar>(*dialog, "progressBar")->value(), 100);
  // Exactly one question was asked, for the card with the password, and the scripted answer was
  // sent.
  EXPECT_EQ(prompter.Asked(), std::vector<std::string>{"password MAC:02-4B-51-00-00-0A []"});
  EXPECT_NE(std::find(remembered.begin(), remembered.end(), "02-4B-51-00-00-0A pw"),
            remembered.end());
  // Cards keeps creation order, so index 1 is the +10 card even though its row is last in the
  // summary.
  EXPECT_EQ(dialog->Cards()[1].RememberedPassword(), "pw");
  EXPECT_TRUE(DownloadButton()->isEnabled());
  EXPECT_TRUE(CancelButton()->isEnabled());
  EXPECT_TRUE(dialog->isVisible()) << "the results stay";

  // A second run in the same dialog must end with the same rows and no new question, since the
  // password was kept on the card.
  ASSERT_TRUE(StartRun(image));
  ASSERT_TRUE(WaitUntilIdle());
  EXPECT_EQ(RowsOf(*dialog), results);
  EXPECT_EQ(prompter.Asked().size(), 1u) << "the remembered password is taken";
}

// Eight cards at a time in a sliding window: the ninth starts as soon as one of the first eight
// has ended, not when the slowest of them has.
TEST_F(UpgradeDlgTest, TheNinthCardStartsWhileTheSlowestOfTheFirstEightStillPrograms) {
  Card(kSerial + 1, [](CardBuilder& b) {
    FirmwareBehaviour slow;
    // At 1800 ms the slow card is still programming when the 1500 ms wait for the ninth card ends.
    slow.programming_time = Millis{1800};  // within the shortened notice wait
    b.FirmwareSide(slow);
  });
  for (std::uint32_t k = 2; k <= 8; ++k) Card(kSerial + k);
  const auto ninth = Card(kSerial + 9);
  Open(prompter);
  ASSERT_TRUE(StartRun(image));
  // An image in the ninth card means a slot freed by one of the seven quick cards was reused
  // before the slow one finished.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !ninth->ProgrammedImage().empty(); }, 1500));
  EXPECT_TRUE(dialog->Busy()) << "the slow card has not said it is done";
  ASSERT_TRUE(WaitUntilIdle());
  EXPECT_EQ(StatusLine(), QStringLiteral("9 unit success, 0 unit fail. "));
}

// The desktop prompter's password question stays open on the window's thread while the other
// cards load and are shown as done; the dialog cannot be closed meanwhile.
TEST_F(UpgradeDlgTest, AnOpenQuestionHoldsUpOnlyItsCardAndTheDialogStaysOpen) {
  Card(kSerial + 1, [](CardBuilder& b) { b.Password("pw"); });
  Card(kSerial + 2);
  Card(kSerial + 3);
  DialogPrompter desktop;
  Open(desktop);

  bool asked = false;
  bool others_done_while_asked = false;
  // Starts true so that the test fails if the handler never reaches the close attempt.
  bool closed_while_busy = true;
  QTimer answer;
  // Polls every 10 ms until a password dialog is the active modal; asked guards against the timer
  // firing again during the handler's own nested waits.
  QObject::connect(&answer, &QTimer::timeout, [&] {
    auto* question = qobject_cast<PasswordDlg*>(QApplication::activeModalWidget());
    if (question == nullptr || asked) return;
    asked = true;
    EXPECT_EQ(Child<QLabel>(*question, "informationLine")->text(),
              QStringLiteral("MAC:02-4B-51-00-00-01"));
    // Waits inside the open question: rows 1 and 2 are the cards without a password, and they must
    // reach success while row 0 is still held up.
    others_done_while_asked = QTest::qWaitFor(
        [&] {
          const Rows rows = RowsOf(*dialog);
          return rows[1].second == upgrade_text::kSucceeded &&
                 rows[2].second == upgrade_text::kSucceeded;
        },
        kRunWaitMs);
    EXPECT_TRUE(dialog->Busy());
    EXPECT_FALSE(CancelButton()->isEnabled());
    EXPECT_FALSE(DownloadButton()->isEnabled());
    EXPECT_EQ(dialog->cursor().shape(), Qt::WaitCursor);
    EXPECT_EQ(FileName()->cursor().shape(), Qt::WaitCursor);
    // close returns false when the dialog ignores the close event during a run.
    closed_while_busy = dialog->close();
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    QTest::keyClick(FileName(), Qt::Key_Return);
    EXPECT_TRUE(dialog->isVisible()) << "neither the close button, Escape nor Enter end it";
    QTest::keyClicks(Child<QLineEdit>(*question, "passwordEdit"), QStringLiteral("pw"));
    QTest::mouseClick(Child<QPushButton>(*question, "okButton"), Qt::LeftButton);
  });
  answer.start(10);

  ASSERT_TRUE(StartRun(image));
  ASSERT_TRUE(WaitUntilIdle());
  EXPECT_TRUE(asked);
  EXPECT_TRUE(others_done_while_asked);
  EXPECT_FALSE(closed_while_busy);
  EXPECT_EQ(StatusLine(), QStringLiteral("3 unit success, 0 unit fail. "));
  EXPECT_NE(dialog->cursor().shape(), Qt::WaitCursor);
  EXPECT_EQ(FileName()->cursor().shape(), Qt::IBeamCursor);
  // After the run the dialog accepts closing, and the cursors are back to normal.
  EXPECT_TRUE(dialog->close()) << "closes once the run has ended";
}

// ---- The Upgrade command

class UpgradeCommandTest : public testing::MainWindowFixture {
 protected:
  // Answers questions the main window's command path may ask during the search or the command.
  testing::ScriptedPrompter prompter;
};

TEST_F(UpgradeCommandTest, ThreeSelectedCardsGiveThreeRowsAndTheRefreshWaitsForTheDialog) {
  AddCard(CardBuilder(kSerial + 1));
  // The card on adapter 1 is the second in the list, so rows 0, 2 and 3 select +1, +3 and +4,
  // matching the expected dialog rows.
  AddCard(CardBuilder(kSerial + 2), /*adapter=*/1);
  AddCard(CardBuilder(kSerial + 3));
  AddCard(CardBuilder(kSerial + 4));
  OpenAndSearch(prompter);
  SelectRows({0, 2, 3});
  // The window must be active for the check that focus returns to the list after the dialog
  // closes.
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  window->findChild<HoverButtonCl*>(QStringLiteral("upgradeButton"))->setFocus();

  Rows rows;
  bool refresh_running = true;
  const bool opened = WithModal([&] { Press("upgradeButton"); },
                                [&](QWidget& modal) {
                                  EXPECT_EQ(modal.objectName(), QStringLiteral("upgradeDlg"));
                                  rows = RowsOf(modal);
                                  // Read while the dialog is still open: the periodic refresh must
                                  // be stopped for as long as the dialog is shown.
                                  refresh_running = RefreshTimer()->isActive();
                                  modal.close();
                                });
  ASSERT_TRUE(opened);
  EXPECT_EQ(rows, (Rows{{Key(kSerial + 1), ""}, {Key(kSerial + 3), ""}, {Key(kSerial + 4), ""}}));
  EXPECT_FALSE(refresh_running);
  EXPECT_EQ(window->focusWidget(), list()) << "the list has the focus when the window is active";
  EXPECT_TRUE(RefreshTimer()->isActive());
  // After the dialog closes the refresh restarts with the interval used after a command.
  EXPECT_EQ(RefreshTimer()->interval(), timing.refresh_after_command.count());
}

TEST_F(UpgradeCommandTest, NothingOpensWithoutASelectionOrDuringASearch) {
  AddCard(CardBuilder(kSerial + 1));
  OpenAndSearch(prompter);
  // Kept so that the test can show an empty selection leaves the refresh timer's interval
  // unchanged.
  const int interval = RefreshTimer()->interval();
  EXPECT_FALSE(WithModal(
      [&] {
        // An empty selection must not open the dialog.
        RunUpgradeCommand(*window, {}, {prompter, opener});
      },
      [](QWidget& modal) { modal.close(); }));
  EXPECT_EQ(RefreshTimer()->interval(), interval) << "the refresh is left alone";

  // Starting a refresh makes a search busy, and while it is busy even a selected row must not open
  // the dialog.
  window->Refresh();
  ASSERT_TRUE(window->SearchBusy());
  EXPECT_FALSE(WithModal(
      [&] {
        RunUpgradeCommand(*window, {0}, {prompter, opener});
      },
      [](QWidget& modal) { modal.close(); }));
}

}  // namespace
}  // namespace quillon
