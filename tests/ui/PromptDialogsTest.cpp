// The password prompt (alone and through the desktop program's prompter) and the serial number
// prompt.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <functional>

#include "ui/main/DialogPrompter.h"
#include "ui/main/SerialNumberDlg.h"
#include "ui/settings/PasswordDlg.h"

namespace quillon {
namespace {

// Finds a descendant by object name; gives nullptr when none has that name.
template <typename T>
T* Child(QWidget& parent, const char* name) {
  return parent.findChild<T*>(QString::fromLatin1(name));
}

// ---- PasswordDlg

class PasswordDlgTest : public ::testing::Test {
 protected:
  // Shows the dialog, activates it and waits until it is active, so that focus checks and key
  // clicks reach it.
  PasswordDlgTest() {
    dialog.show();
    dialog.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
  }
  QLineEdit* Edit() { return Child<QLineEdit>(dialog, "passwordEdit"); }

  PasswordDlg dialog;
};

TEST_F(PasswordDlgTest, TitleLabelAndHiddenCharacters) {
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Password Input"));
  EXPECT_EQ(Child<QLabel>(dialog, "passwordLabel")->text(),
            QStringLiteral("Quillon Utility &Password:"));
  // The information line starts empty and is filled only by SetInformation.
  EXPECT_EQ(Child<QLabel>(dialog, "informationLine")->text(), QString());
  EXPECT_EQ(Edit()->echoMode(), QLineEdit::Password);
  // The password field has the focus from the start.
  EXPECT_EQ(QApplication::focusWidget(), Edit());
  dialog.SetInformation(QStringLiteral("02-4B-51-00-00-2A"));
  EXPECT_EQ(Child<QLabel>(dialog, "informationLine")->text(), QStringLiteral("02-4B-51-00-00-2A"));
}

TEST_F(PasswordDlgTest, PrefillIsSelectedSoThatTypingReplacesIt) {
  dialog.SetPassword(QStringLiteral("remembered"));
  EXPECT_EQ(dialog.Password(), QStringLiteral("remembered"));
  // The prefill is selected, so the typed keys replace it and leave only "new".
  QTest::keyClicks(Edit(), QStringLiteral("new"));
  EXPECT_EQ(dialog.Password(), QStringLiteral("new"));
}

TEST_F(PasswordDlgTest, EnterConfirmsCancelDeclines) {
  QSignalSpy accepted(&dialog, &QDialog::accepted);
  QTest::keyClicks(Edit(), QStringLiteral("secret"));
  // Return accepts the dialog, which also hides it.
  QTest::keyClick(Edit(), Qt::Key_Return);
  EXPECT_EQ(accepted.size(), 1);
  EXPECT_EQ(dialog.Password(), QStringLiteral("secret"));

  // Shown again, since the accept above closed it.
  dialog.show();
  QSignalSpy rejected(&dialog, &QDialog::rejected);
  QTest::mouseClick(Child<QPushButton>(dialog, "cancelButton"), Qt::LeftButton);
  EXPECT_EQ(rejected.size(), 1);
}

TEST_F(PasswordDlgTest, AtMostWhatACardTakes) {
  QTest::keyClicks(Edit(), QStringLiteral("0123456789abcdefgh"));
  // Of the 18 characters typed, the field keeps the first 15.
  EXPECT_EQ(dialog.Password(), QStringLiteral("0123456789abcde"));
}

// ---- DialogPrompter::AskPassword

class PrompterTest : public ::testing::Test {
 protected:
  // Runs `answer` on the password prompt once it is up.
  std::optional<std::string> Ask(const std::string& information, const std::string& prefill,
                                 const std::function<void(PasswordDlg&)>& answer) {
    const QObject call;  // no look after this call ends
    // Fires once AskPassword's modal loop is running. It records what the prompt shows before
    // `answer` changes or closes it.
    QTimer::singleShot(0, &call, [&] {
      auto* dialog = qobject_cast<PasswordDlg*>(QApplication::activeModalWidget());
      seen = dialog != nullptr;
      if (dialog) {
        shown_information = Child<QLabel>(*dialog, "informationLine")->text();
        shown_password = dialog->Password();
        answer(*dialog);
      }
    });
    // Blocks until the prompt is closed, then gives the typed text, or nullopt on cancel.
    return prompter.AskPassword(information, prefill);
  }

  DialogPrompter prompter;
  bool seen = false;
  QString shown_information;
  QString shown_password;
};

TEST_F(PrompterTest, ShowsThePasswordPromptWithInformationAndPrefill) {
  const auto password = Ask("02-4B-51-00-00-2A", "demo", [](PasswordDlg& dialog) {
    // The keys replace the selected prefill "demo", so the result is "typed" alone.
    QTest::keyClicks(Child<QLineEdit>(dialog, "passwordEdit"), QStringLiteral("typed"));
    QTest::mouseClick(Child<QPushButton>(dialog, "okButton"), Qt::LeftButton);
  });
  ASSERT_TRUE(seen);
  EXPECT_EQ(shown_information, QStringLiteral("02-4B-51-00-00-2A"));
  EXPECT_EQ(shown_password, QStringLiteral("demo"));
  EXPECT_EQ(password, std::optional<std::string>("typed"));
}

TEST_F(PrompterTest, CancelGivesNothing) {
  const auto password = Ask("", "", [](PasswordDlg& dialog) {
    QTest::mouseClick(Child<QPushButton>(dialog, "cancelButton"), Qt::LeftButton);
  });
  ASSERT_TRUE(seen);
  // Cancel gives no value at all, rather than an empty string.
  EXPECT_EQ(password, std::nullopt);
}

TEST_F(PrompterTest, TheQuestionComesUpOverTheModalWindowInFront) {
  QDialog front;
  // Modal, so it is the active modal widget when AskPassword picks the prompt's parent.
  front.setModal(true);
  front.show();
  QWidget* owner = nullptr;
  Ask("MAC:02-4B-51-00-00-2A", "", [&](PasswordDlg& dialog) {
    owner = dialog.parentWidget();
    QTest::mouseClick(Child<QPushButton>(dialog, "cancelButton"), Qt::LeftButton);
  });
  ASSERT_TRUE(seen);
  // The prompt is parented to the modal dialog in front.
  EXPECT_EQ(owner, &front);
}

// ---- SerialNumberDlg

class SerialNumberDlgTest : public ::testing::Test {
 protected:
  SerialNumberDlgTest() {
    dialog.show();
    dialog.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
  }
  QLineEdit* Edit() { return Child<QLineEdit>(dialog, "serialNumberEdit"); }

  SerialNumberDlg dialog;
};

TEST_F(SerialNumberDlgTest, OneFieldAndNoButtons) {
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Set Serial Number"));
  EXPECT_EQ(Child<QLabel>(dialog, "serialNumberLabel")->text(),
            QStringLiteral("Input &Serial Number:"));
  // There are no buttons: only Return and Escape close this dialog.
  EXPECT_TRUE(dialog.findChildren<QPushButton*>().isEmpty());
  EXPECT_EQ(QApplication::focusWidget(), Edit());
}

TEST_F(SerialNumberDlgTest, EnterConfirmsWithTheTypedText) {
  dialog.SetNumberText(QStringLiteral("1358954496"));
  // SetNumberText selects the whole text, so typing replaces it.
  EXPECT_EQ(Edit()->selectedText(), QStringLiteral("1358954496"));
  QSignalSpy accepted(&dialog, &QDialog::accepted);
  QTest::keyClicks(Edit(), QStringLiteral("1358954497"));
  QTest::keyClick(Edit(), Qt::Key_Return);
  EXPECT_EQ(accepted.size(), 1);
  EXPECT_EQ(dialog.NumberText(), QStringLiteral("1358954497"));
}

TEST_F(SerialNumberDlgTest, EscapeCancels) {
  QSignalSpy rejected(&dialog, &QDialog::rejected);
  QTest::keyClick(Edit(), Qt::Key_Escape);
  EXPECT_EQ(rejected.size(), 1);
}

TEST_F(SerialNumberDlgTest, AtMost18CharactersAndNotOnlyDigits) {
  QTest::keyClicks(Edit(), QStringLiteral("12345678901234567890"));
  // Of the 20 digits typed, the first 18 are kept.
  EXPECT_EQ(dialog.NumberText(), QStringLiteral("123456789012345678"));
  Edit()->clear();
  QTest::keyClicks(Edit(), QStringLiteral(" 12ab"));
  // No check on the content: spaces and letters are kept as typed.
  EXPECT_EQ(dialog.NumberText(), QStringLiteral(" 12ab")) << "the caller reads the number";
}

}  // namespace
}  // namespace quillon
