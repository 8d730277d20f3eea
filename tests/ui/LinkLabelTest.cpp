/*
 * Tests a hyperlink label and a desktop URL opener. The label's tests cover hover colour and the
 * three underline modes, opening the address on a click and tracking the visited state, failure
 * messages, what the constructor does with an empty text or an empty address, and resizing to the
 * text by alignment. The fixture gives the label a recording opener and an error reporter that
 * collects messages, so each test can read back what was opened and what was reported. The
 * opener's tests register a Qt scheme handler and check that it is tried before the fallback
 * opener.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include "support/RecordingOpener.h"
#include "ui/controls/DesktopUrlOpener.h"
#include "ui/controls/LinkLabelCl.h"

namespace quillon {
namespace {

// Serves as the label's address, and as the expected tooltip and recorded address.
constexpr char kSite[] = "https://quillon.example/";
// Upper bound for the leave poll; when it runs out, qWaitFor returns false and the ASSERT that
// uses it fails.
constexpr int kLeaveWaitMs = 2000;

// Scans every pixel for an exact match, so only a pixel painted in precisely `colour` counts. An
// empty image gives false.
bool Shows(const QImage& image, QRgb colour) {
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (image.pixel(x, y) == colour) return true;
    }
  }
  return false;
}

class LinkLabelTest : public ::testing::Test {
 protected:
  LinkLabelTest() {
    window.resize(400, 120);
    // The window is the label's Qt parent and deletes it, so `label` only points to it and owns
    // nothing.
    label = new LinkLabelCl(QStringLiteral("Quillon Systems"), QString::fromLatin1(kSite), &window);
    label->setGeometry(40, 40, 200, 20);
    // The fixture keeps its own reference to the opener, so tests can read `addresses` and set
    // `result` after the label has it.
    label->SetOpener(opener);
    // Collects failure texts in `reports`. The test without a reporter (WarningBoxWithTheMessage)
    // shows that the default is a warning box.
    label->SetErrorReporter([this](LinkLabelCl&, const QString& message) { reports << message; });
    window.show();
  }

  // The point (5, 5) lies inside the label's 200 x 20 geometry.
  void MoveOnto() { QTest::mouseMove(label, QPoint(5, 5)); }
  // To the window beside the label: the label itself hears nothing of it.
  void MoveAway() { QTest::mouseMove(&window, QPoint(350, 100)); }
  // Press and release both land at the same inside point, so this counts as a full click.
  void Click() { QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(5, 5)); }
  // Since only the window sees the move, the label finds out later. This polls MouseOver until it
  // is false or kLeaveWaitMs has passed.
  bool WaitUntilLeft() {
    return QTest::qWaitFor([&] { return !label->MouseOver(); }, kLeaveWaitMs);
  }
  // Renders the label's current look, for the pixel checks done with Shows.
  QImage Shown() { return label->grab().toImage(); }

  QWidget window;
  LinkLabelCl* label = nullptr;
  std::shared_ptr<RecordingOpener> opener = std::make_shared<RecordingOpener>();
  QStringList reports;
};

TEST_F(LinkLabelTest, HoverTurnsItRedAndUnderlinedUntilTheMouseHasLeft) {
  EXPECT_EQ(label->TextColour(), QColor(LinkLabelCl::kLinkColour));
  // Before any hover, no pixel of the label is painted in the hover colour.
  EXPECT_FALSE(Shows(Shown(), LinkLabelCl::kHoverColour));
  MoveOnto();
  EXPECT_TRUE(label->MouseOver());
  EXPECT_TRUE(label->Underlined());
  EXPECT_TRUE(Shows(Shown(), LinkLabelCl::kHoverColour));
  MoveAway();
  // ASSERT, so the later checks never run on a label that still counts as hovered.
  ASSERT_TRUE(WaitUntilLeft());
  EXPECT_FALSE(label->Underlined());
  EXPECT_EQ(label->TextColour(), QColor(LinkLabelCl::kLinkColour));
  EXPECT_FALSE(Shows(Shown(), LinkLabelCl::kHoverColour));
}

TEST_F(LinkLabelTest, AlwaysUnderlinedStaysUnderlinedAfterTheMouseLeaves) {
  label->SetUnderline(LinkLabelCl::kUnderlineAlways);
  EXPECT_TRUE(label->Underlined());
  MoveOnto();
  MoveAway();
  ASSERT_TRUE(WaitUntilLeft());
  EXPECT_TRUE(label->Underlined());
  // Switching back to on-hover while the mouse is away drops the underline at once.
  label->SetUnderline(LinkLabelCl::kUnderlineOnHover);
  EXPECT_FALSE(label->Underlined());
}

TEST_F(LinkLabelTest, NeverUnderlinedEvenUnderTheMouse) {
  label->SetUnderline(LinkLabelCl::kUnderlineNever);
  MoveOnto();
  // The colour still turns to the hover colour: colour and underline are set independently.
  EXPECT_EQ(label->TextColour(), QColor(LinkLabelCl::kHoverColour));
  EXPECT_FALSE(label->Underlined());
}

TEST_F(LinkLabelTest, ClickOpensTheUrlAndMarksItVisited) {
  MoveOnto();
  Click();
  // Exactly one open, with the address exactly as given to the constructor.
  EXPECT_EQ(opener->addresses, std::vector<std::string>{kSite});
  EXPECT_TRUE(label->Visited());
  EXPECT_EQ(label->TextColour(), QColor(LinkLabelCl::kVisitedColour));
  EXPECT_TRUE(reports.isEmpty());
}

TEST_F(LinkLabelTest, FailedOpenExplainsTheCodeAndClearsVisited) {
  // Starting as visited shows that a failure clears an earlier visited state and puts the colour
  // back to the link colour.
  label->SetVisited(true);
  opener->result = UrlOpenResult::kFileNotFound;
  Click();
  EXPECT_FALSE(label->Visited());
  EXPECT_EQ(label->TextColour(), QColor(LinkLabelCl::kLinkColour));
  ASSERT_EQ(reports.size(), 1);
  // The message is a fixed first line, a blank line, then the text for the returned code.
  EXPECT_EQ(reports[0],
            QStringLiteral("Unable to open hyperlink:\n\nThe specified file was not found."));
}

TEST_F(LinkLabelTest, CodeWithoutATextIsAnUnknownError) {
  opener->result = UrlOpenResult::kUnknownFailure;
  Click();
  ASSERT_EQ(reports.size(), 1);
  // A code without a text of its own falls back to the generic "Unknown Error" form, which shows
  // the code's number.
  EXPECT_EQ(reports[0], QStringLiteral("Unable to open hyperlink:\n\nUnknown Error (1) occurred."));
}

TEST_F(LinkLabelTest, ReleaseOutsideTheLabelOpensNothing) {
  QTest::mousePress(label, Qt::LeftButton, {}, QPoint(5, 5));
  // The release lands at y = 300, below the 20-pixel label, so the press and release do not make a
  // click.
  QTest::mouseRelease(label, Qt::LeftButton, {}, QPoint(5, 300));
  EXPECT_TRUE(opener->addresses.empty());
}

TEST_F(LinkLabelTest, TooltipAndCursor) {
  EXPECT_EQ(label->toolTip(), QString::fromLatin1(kSite));
  label->SetUrl(QStringLiteral("http://other.example/"));
  EXPECT_EQ(label->toolTip(), QStringLiteral("http://other.example/"));
  // A bitmap cursor rather than one of Qt's standard shapes.
  EXPECT_EQ(label->cursor().shape(), Qt::BitmapCursor);
}

TEST_F(LinkLabelTest, BackgroundIsTheFaceColour) {
  const QImage shown = Shown();
  // The bottom-right pixel is taken as background, away from the text, and must match the window's
  // face colour.
  EXPECT_EQ(shown.pixelColor(shown.width() - 1, shown.height() - 1),
            window.palette().color(QPalette::Window));
}

// No error reporter is set here, so the label's default reporter runs.
TEST(LinkLabelDefaultReport, WarningBoxWithTheMessage) {
  QWidget window;
  auto* label = new LinkLabelCl(QStringLiteral("x"), QStringLiteral("http://x.example/"), &window);
  auto opener = std::make_shared<RecordingOpener>(UrlOpenResult::kNoAssociation);
  label->SetOpener(opener);
  window.show();
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  const QObject call;  // no look after this call ends
  // The box runs its own modal loop inside mouseClick. This zero-delay timer fires inside that
  // loop, reads the box and accepts it so the click can return.
  QTimer::singleShot(0, &call, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    // Only the box named linkErrorBox is touched. Otherwise `text` stays empty and the check below
    // fails.
    if (box == nullptr || box->objectName() != QStringLiteral("linkErrorBox")) return;
    text = box->text();
    icon = box->icon();
    box->accept();
  });
  QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(2, 2));
  EXPECT_EQ(text, QStringLiteral("Unable to open hyperlink:\n\nThere is no application "
                                 "associated\nwith the given filename extension."));
  EXPECT_EQ(icon, QMessageBox::Warning);
}

// `text` and `url` go to the constructor; `shown` and `target` are the expected text() and Url().
struct AttachCase {
  const char* name;
  const char* text;
  const char* url;
  const char* shown;
  const char* target;
};

// Lets gtest print the case's name instead of the raw bytes of the struct.
void PrintTo(const AttachCase& c, std::ostream* out) {
  *out << c.name;
}

class LinkLabelAttach : public ::testing::TestWithParam<AttachCase> {};

TEST_P(LinkLabelAttach, EmptyUrlTakesTheTextAndEmptyTextShowsTheUrl) {
  const AttachCase& c = GetParam();
  LinkLabelCl label{QString::fromLatin1(c.text), QString::fromLatin1(c.url)};
  EXPECT_EQ(label.text(), QString::fromLatin1(c.shown));
  EXPECT_EQ(label.Url(), QString::fromLatin1(c.target));
}

// An empty address takes the text, an empty text shows the address, and when both are given each
// keeps its own value.
INSTANTIATE_TEST_SUITE_P(Texts, LinkLabelAttach,
                         ::testing::Values(AttachCase{"textOnly", "Site", "", "Site", "Site"},
                                           AttachCase{"urlOnly", "", "http://a.example/",
                                                      "http://a.example/", "http://a.example/"},
                                           AttachCase{"both", "Site", "http://a.example/", "Site",
                                                      "http://a.example/"}));

struct FitCase {
  const char* name;
  Qt::Alignment alignment;
  // Which edge of the old rectangle (40, 40, 200 x 30) the fitted label keeps.
  enum { kLeft, kRight, kCentre } horizontal;
  // True when the fitted label must share the old centre line; false when it must keep the old
  // top.
  bool vertical_centre;
};

void PrintTo(const FitCase& c, std::ostream* out) {
  *out << c.name;
}

class LinkLabelFit : public ::testing::TestWithParam<FitCase> {};

TEST_P(LinkLabelFit, ResizesToTheTextKeepingTheAlignedEdge) {
  const FitCase& c = GetParam();
  QWidget window;
  // Built empty and then given its text, so the fitting under test is the one SetText does.
  LinkLabelCl label(QString(), QString(), &window);
  const QRect old(40, 40, 200, 30);
  label.setGeometry(old);
  label.setAlignment(c.alignment);
  label.SetText(QStringLiteral("Quillon Systems"));
  QFont underline = label.font();
  underline.setUnderline(true);
  // The expected size is measured in an underlined copy of the label's font, for a single line of
  // its text.
  const QSize text = QFontMetrics(underline).size(Qt::TextSingleLine, label.text());
  const QRect fitted = label.geometry();
  EXPECT_EQ(fitted.size(), text);
  switch (c.horizontal) {
    case FitCase::kLeft:
      EXPECT_EQ(fitted.left(), old.left());
      break;
    case FitCase::kRight:
      EXPECT_EQ(fitted.right(), old.right());
      break;
    case FitCase::kCentre:
      // Allows one pixel, since centring an odd difference in width rounds.
      EXPECT_LE(std::abs(fitted.center().x() - old.center().x()), 1);
      break;
  }
  if (c.vertical_centre) {
    EXPECT_LE(std::abs(fitted.center().y() - old.center().y()), 1);
  } else {
    EXPECT_EQ(fitted.top(), old.top());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Alignments, LinkLabelFit,
    ::testing::Values(FitCase{"left", Qt::AlignLeft | Qt::AlignTop, FitCase::kLeft, false},
                      FitCase{"right", Qt::AlignRight | Qt::AlignTop, FitCase::kRight, false},
                      FitCase{"centre", Qt::AlignCenter, FitCase::kCentre, true}));

// ---- DesktopUrlOpener

class UrlHandler : public QObject {
  Q_OBJECT

 public slots:
  // Records each URL that QDesktopServices hands to this slot.
  void Handle(const QUrl& url) { urls << url; }

 public:
  QList<QUrl> urls;
};

class DesktopUrlOpenerTest : public ::testing::Test {
 protected:
  DesktopUrlOpenerTest() {
    // QDesktopServices::openUrl on the quillontest scheme now calls Handle with the URL.
    QDesktopServices::setUrlHandler(QStringLiteral("quillontest"), &handler, "Handle");
  }
  ~DesktopUrlOpenerTest() override {
    // Removed in the destructor, so no later test reaches a handler object that no longer exists.
    QDesktopServices::unsetUrlHandler(QStringLiteral("quillontest"));
  }

  UrlHandler handler;
  // Declared before `opener`, so it is created first. `opener` then owns it, and this pointer is
  // only for reading what it recorded.
  RecordingOpener* fallback = new RecordingOpener(UrlOpenResult::kNoAssociation);
  DesktopUrlOpener opener{std::unique_ptr<UrlOpener>(fallback)};
};

TEST_F(DesktopUrlOpenerTest, DesktopHandlerFirst) {
  // When the desktop handler takes the URL, Open reports kOpened.
  EXPECT_EQ(opener.Open("quillontest://card.example:8080/"), UrlOpenResult::kOpened);
  ASSERT_EQ(handler.urls.size(), 1);
  EXPECT_EQ(handler.urls[0], QUrl(QStringLiteral("quillontest://card.example:8080/")));
  // The fallback is not called once the handler has taken the URL.
  EXPECT_TRUE(fallback->addresses.empty());
}

TEST_F(DesktopUrlOpenerTest, AddressQtCannotTakeGoesToTheFallbackAsWritten) {
  // One address has an unbracketed IPv6 host and one has no scheme. Each must reach the fallback
  // unchanged, and Open returns the fallback's result.
  for (const char* address : {"quillontest://2001:db8::21:80/", "card.example"}) {
    SCOPED_TRACE(address);
    // Cleared on each pass, so every check sees only its own address.
    fallback->addresses.clear();
    EXPECT_EQ(opener.Open(address), UrlOpenResult::kNoAssociation);
    EXPECT_EQ(fallback->addresses, std::vector<std::string>{address});
  }
  EXPECT_TRUE(handler.urls.empty());
}

}  // namespace
}  // namespace quillon

#include "LinkLabelTest.moc"
