/*
 * The main window, a fixed-size picture with a device list, an info box, a count box and command
 * buttons. Searches run on a startup delay, then on a repeating refresh timer or F5; each result
 * refills the device tables and the list, and reselects the row of the remembered serial-number
 * key. Buttons, shortcuts, the context menu and hidden buttons all go through RunCommand, which
 * mostly emits request signals with device-table indices. search_busy_, closing_ and
 * close_finished_ gate most handlers. Closing takes two steps: closeEvent starts BeginClosing, and
 * only FinishClosing lets the window really close.
 */
#include "ui/main/KestrelDlg.h"

#include <QCloseEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QSignalBlocker>
#include <QStyle>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <memory>

#include "flows/DeviceInfo.h"
#include "flows/StandaloneFlows.h"
#include "ui/controls/EditCl.h"
#include "ui/controls/HoverButtonCl.h"
#include "ui/controls/ListCtrlCl.h"
#include "ui/controls/Pictures.h"
#include "ui/main/ClosingBox.h"
#include "ui/main/CommandButtonSkins.h"
#include "ui/main/DeviceListMenu.h"
#include "ui/main/MainLayout.h"
#include "ui/main/SelectionTexts.h"
#include "ui/main/StringTable.h"

namespace quillon {

namespace {

// Every command without its own name here, kRefresh among them, is named "refreshButton".
QString ButtonName(CommandId command) {
  switch (command) {
    case CommandId::kLaunch:
      return QStringLiteral("launchButton");
    case CommandId::kSettings:
      return QStringLiteral("settingsButton");
    case CommandId::kUpgrade:
      return QStringLiteral("upgradeButton");
    case CommandId::kAbout:
      return QStringLiteral("aboutButton");
    default:
      break;
  }
  return QStringLiteral("refreshButton");
}

// Rounded top corners: the rounded rectangle reaches below the list, so its bottom corners are
// cut off.
QRegion RoundedTopRegion(QSize size) {
  QPainterPath path;
  const qreal radius = main_layout::kListCornerDiameter / 2.0;
  path.addRoundedRect(QRectF(0, 0, size.width(), size.height() + main_layout::kListRegionOverhang),
                      radius, radius);
  // The mask is a QRegion built from the polygon, so its edge is in whole pixels.
  return QRegion(path.toFillPolygon().toPolygon());
}

QTimer* MakeTimer(QObject* parent, const char* name, bool single_shot) {
  // Parented to the window, which deletes the timer with itself.
  auto* timer = new QTimer(parent);
  timer->setObjectName(QString::fromLatin1(name));
  timer->setSingleShot(single_shot);
  return timer;
}

}  // namespace

KestrelDlg::KestrelDlg(Session& session, QWidget* parent)
    : QDialog(parent), session_(session), search_(session) {
  setObjectName(QStringLiteral("kestrelDlg"));
  // There is no maximise button; the size is fixed just below.
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  setWindowTitle(QString::fromLatin1(strings::kTitle));
  setWindowIcon(QIcon(QStringLiteral(":/icons/quillon.svg")));
  setFixedSize(main_layout::kClientSize);
  // Rendered once at a fixed size; paintEvent stretches it to the window.
  background_ =
      RenderSvg(QStringLiteral(":/pictures/background.svg"), main_layout::kBackgroundPictureSize);

  // The timers and buttons must exist before ConnectSignals connects them.
  BuildControls();
  ConnectSignals();

  session_.EnumerateAdapters();
  if (const QScreen* screen = this->screen()) {
    // Centres the window on the screen's available area.
    move(screen->availableGeometry().center() - rect().center());
  }
  // The adapters are opened by the first search, not here.
  startup_timer_->start(session_.timing().startup_delay);
}

KestrelDlg::~KestrelDlg() = default;

void KestrelDlg::BuildControls() {
  list_ = new ListCtrlCl(this);
  list_->setObjectName(QStringLiteral("deviceList"));
  LayOutList();

  info_box_ = new EditCl(this);
  info_box_->setObjectName(QStringLiteral("deviceInfoBox"));
  info_box_->setGeometry(main_layout::kInfoBox);
  count_box_ = new EditCl(this);
  count_box_->setObjectName(QStringLiteral("selectionCountBox"));
  count_box_->setGeometry(main_layout::kCountBox);
  count_box_->SetRightAligned(true);

  int position = 0;
  for (const CommandId command : main_layout::kButtonOrder) {
    auto* button = new HoverButtonCl(this);
    button->setObjectName(ButtonName(command));
    button->SetSkin(CommandButtonSkin(command));
    button->setGeometry(main_layout::ButtonRect(position++));
    // TabFocus only: clicking a button leaves keyboard focus on the list.
    button->setFocusPolicy(Qt::TabFocus);
    buttons_[command] = button;
  }

  // Needs list_ to exist, since UpdateHiddenButtons reads the list's selection.
  BuildHiddenButtons();

  // The startup timer fires once, the refresh timer repeats and the closing timer fires once.
  startup_timer_ = MakeTimer(this, "startupTimer", true);
  refresh_timer_ = MakeTimer(this, "refreshTimer", false);
  closing_timer_ = MakeTimer(this, "closingTimer", true);
}

// A row of small buttons that the window never shows; their commands run when they arrive at
// RunCommand. 1089 and 1090 are picture buttons that never got a picture.
void KestrelDlg::BuildHiddenButtons() {
  struct Hidden {
    CommandId command;
    const char* text;
    const char* name;
  };
  const Hidden hidden[] = {
      {CommandId::kIpSettings, "&IP Settings...", "ipSettingsButton"},
      {CommandId::kSetPassword, "Set &Password...", "setPasswordButton"},
      {CommandId::kSerialNumber, "Serial &Number...", "serialNumberButton"},
      {CommandId::kMac, "MAC", "macButton"},
      {CommandId::kRun, "RUN", "runButton"},
      {CommandId::kMinimise, "", "minimiseButton"},
      {CommandId::kEnd, "", "endButton"},
  };
  for (const Hidden& h : hidden) {
    auto* button = new QPushButton(QString::fromLatin1(h.text), this);
    button->setObjectName(QString::fromLatin1(h.name));
    button->hide();
    // The command is captured by value, so each button keeps its own.
    connect(button, &QPushButton::clicked, this, [this, id = h.command] { RunCommand(id); });
    hidden_buttons_[h.command] = button;
  }
  // With no row selected yet, the MAC, IP settings and password buttons start disabled.
  UpdateHiddenButtons();
}

void KestrelDlg::UpdateHiddenButtons() {
  // These three commands need exactly one selected row.
  const bool one = list_->SelectedRows().size() == 1;
  for (const CommandId command :
       {CommandId::kMac, CommandId::kIpSettings, CommandId::kSetPassword}) {
    hidden_buttons_.at(command)->setEnabled(one);
  }
  const int device = SelectedDevice();
  // The serial-number command also needs a selected device whose MAC SerialNumberCommandOffered
  // accepts.
  hidden_buttons_.at(CommandId::kSerialNumber)
      ->setEnabled(device >= 0 && SerialNumberCommandOffered(tables_.Key(device).mac));
}

// Columns first, then the list is trimmed so that only whole rows show under its taller header.
void KestrelDlg::LayOutList() {
  // Anything above 96 logical dots per inch, such as 120, counts as high DPI for the column
  // widths.
  const bool high_dpi = screen() && screen()->logicalDotsPerInch() > 96;
  const int mac_text_width =
      list_->fontMetrics().horizontalAdvance(QStringLiteral("G8-G8-G8-G8-G8-G8"));
  // Wide enough for the header and a 10-digit serial number in whatever fonts the desktop uses.
  constexpr int kCellMargin = 12;
  // The wider of the header title and ten digits, plus 12: widths of 70 and 80 give 92.
  const int serial_fit =
      std::max(list_->Header().fontMetrics().horizontalAdvance(
                   QString::fromLatin1(strings::kSerialColumn)),
               list_->fontMetrics().horizontalAdvance(QStringLiteral("8888888888"))) +
      kCellMargin;
  const main_layout::ColumnWidths widths =
      main_layout::Columns(mac_text_width, list_->style()->pixelMetric(QStyle::PM_ScrollBarExtent),
                           high_dpi, serial_fit);
  // Set before the columns and before ListRect reads the header's height.
  list_->SetHeaderHeightScale(1.5);
  using Alignment = HeaderCtrlCl::Alignment;
  list_->InsertColumn(QString::fromLatin1(strings::kSerialColumn), Alignment::kLeft, widths.serial);
  list_->InsertColumn(QString::fromLatin1(strings::kMacColumn), Alignment::kLeft, widths.mac);
  list_->InsertColumn(QString::fromLatin1(strings::kIpv4Column), Alignment::kLeft, widths.ipv4);

  const QRect rect = main_layout::ListRect(list_->Header().sizeHint().height(), list_->RowHeight());
  list_->setGeometry(rect);
  list_->setMask(RoundedTopRegion(rect.size()));
}

void KestrelDlg::ConnectSignals() {
  for (const auto& [command, button] : buttons_) {
    connect(button, &QAbstractButton::clicked, this, [this, id = command] { RunCommand(id); });
  }
  connect(list_, &ListCtrlCl::Clicked, this, &KestrelDlg::OnListClicked);
  connect(list_, &ListCtrlCl::RowChanged, this, &KestrelDlg::OnRowChanged);
  connect(list_, &ListCtrlCl::DoubleClicked, this, &KestrelDlg::OnListDoubleClicked);
  // For a scroll area, customContextMenuRequested gives the position in viewport coordinates,
  // which OnListRightClicked maps from.
  list_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(list_, &QWidget::customContextMenuRequested, this, &KestrelDlg::OnListRightClicked);

  auto accelerator = [this](const QKeySequence& key, CommandId command) {
    auto* shortcut = new QShortcut(key, this);
    connect(shortcut, &QShortcut::activated, this, [this, command] { RunCommand(command); });
  };
  // The shortcuts belong to the window, so they fire while the buttons are disabled; the handlers
  // check search_busy_ themselves.
  accelerator(QKeySequence(Qt::Key_F5), CommandId::kRefresh);
  accelerator(QKeySequence(Qt::Key_Return), CommandId::kSettings);
  accelerator(QKeySequence(Qt::Key_Enter), CommandId::kSettings);

  connect(startup_timer_, &QTimer::timeout, this, &KestrelDlg::Refresh);
  connect(refresh_timer_, &QTimer::timeout, this, &KestrelDlg::Refresh);
  connect(closing_timer_, &QTimer::timeout, this, &KestrelDlg::FinishClosing);
}

// About is left out and stays usable during a search.
void KestrelDlg::SetCommandButtonsEnabled(bool enabled) {
  for (const CommandId command :
       {CommandId::kLaunch, CommandId::kSettings, CommandId::kUpgrade, CommandId::kRefresh}) {
    buttons_.at(command)->setEnabled(enabled);
  }
}

// ---- Commands

void KestrelDlg::RunCommand(CommandId command) {
  switch (command) {
    case CommandId::kLaunch:
      return LaunchCommand();
    case CommandId::kSettings:
      return SettingsCommand();
    case CommandId::kUpgrade:
      return UpgradeCommand();
    case CommandId::kAbout:
      return AboutCommand();
    case CommandId::kRefresh:
      return Refresh();
    case CommandId::kIpSettings:
    case CommandId::kSetPassword:
    case CommandId::kSerialNumber:
      return HiddenCardCommand(command);
    case CommandId::kMinimise:
      return showMinimized();
    case CommandId::kEnd:
      return EndAsWithOk();
    case CommandId::kMac:
    // These two commands do nothing.
    case CommandId::kRun:
      return;
  }
}

void KestrelDlg::LaunchCommand() {
  // During a search nothing is launched; an empty selection emits nothing.
  if (search_busy_) return;
  const QList<int> devices = SelectedDevices();
  if (!devices.isEmpty()) emit LaunchRequested(devices);
}

void KestrelDlg::SettingsCommand() {
  // Settings needs exactly one selected row.
  if (search_busy_ || list_->SelectedRows().size() != 1) return;
  const int device = SelectedDevice();
  if (device >= 0) emit SettingsRequested(device);
}

void KestrelDlg::UpgradeCommand() {
  if (search_busy_) return;
  const QList<int> devices = SelectedDevices();
  if (!devices.isEmpty()) emit UpgradeRequested(devices);
}

void KestrelDlg::AboutCommand() {
  emit AboutRequested();
  list_->setFocus();
}

// Runs only where its hidden button would be enabled.
void KestrelDlg::HiddenCardCommand(CommandId command) {
  // The enable state is recomputed first, because a command can arrive from the menu or a shortcut
  // after the selection changed.
  UpdateHiddenButtons();
  if (!hidden_buttons_.at(command)->isEnabled()) return;
  const int device = SelectedDevice();
  if (device < 0) return;
  if (command == CommandId::kIpSettings) emit IpSettingsRequested(device);
  if (command == CommandId::kSetPassword) emit SetPasswordRequested(device);
  if (command == CommandId::kSerialNumber) emit SerialNumberRequested(device);
}

// The window ends at once, as with OK: no closing box, nothing waited for here.
void KestrelDlg::EndAsWithOk() {
  refresh_timer_->stop();
  // Setting this first lets any later close or Escape pass straight to QDialog instead of opening
  // the closing box.
  close_finished_ = true;
  accept();
}

void KestrelDlg::FocusList() {
  list_->setFocus();
}

void KestrelDlg::StopRefreshTimer() {
  refresh_timer_->stop();
}

void KestrelDlg::RestartRefreshTimer(Millis delay) {
  // While closing, the timer stays stopped as BeginClosing left it.
  if (!closing_) refresh_timer_->start(delay);
}

// ---- Search

// The F5 key reaches here even while the Refresh button is disabled; one search at a time.
void KestrelDlg::Refresh() {
  if (search_busy_ || closing_) return;
  // With the tables empty, DeviceOfRow maps every row to -1 during the search, so selection-driven
  // commands find no device.
  tables_.Clear();
  search_busy_ = true;
  // With the tables cleared, this disables the serial-number button as well.
  UpdateHiddenButtons();
  info_box_->SetText(QString::fromLatin1(strings::kSearchingDevice));
  count_box_->SetText(QString());
  RepaintInfoAreas();
  list_->setFocus();
  SetCommandButtonsEnabled(false);
  // OnSearchFinished restarts the timer once the result is in.
  refresh_timer_->stop();
  search_.Start([this](SearchResult result) {
    // The result is moved into a shared_ptr so the queued lambda can be copied and still move it
    // out once; the queued call runs OnSearchFinished through the window's event loop, after the
    // callback has returned.
    auto shared = std::make_shared<SearchResult>(std::move(result));
    QMetaObject::invokeMethod(
        this, [this, shared] { OnSearchFinished(std::move(*shared)); }, Qt::QueuedConnection);
  });
}

// The adapters the search could not capture on for want of the right to, by name.
std::string KestrelDlg::RefusedAdapters(const SearchResult& result) const {
  std::string names;
  for (const OpenProblem& problem : result.unopened) {
    // Only permission refusals are named; other open failures are left out.
    if (problem.failure != OpenFailure::kPermissionDenied) continue;
    // Names are joined with ", ", e.g. two refused adapters give "a, b".
    names += (names.empty() ? "" : ", ") + session_.adapters().Entry(problem.adapter).driver_name;
  }
  return names;
}

void KestrelDlg::OnSearchFinished(SearchResult result) {
  // While closing, the tables and the list stay as they are.
  if (closing_) return FinishClosing();
  if (result.cancelled) return;

  // The tables are loaded before the list so that DeviceOfRow's range check passes for the new
  // rows.
  tables_.Load(std::move(result.devices));
  FillList(result.rows);
  const int reselect = RowToReselect();
  if (reselect >= 0) {
    list_->SelectAndFocusRow(reselect);
    // Kept for the context menu, which reselects this row when nothing is selected.
    current_row_ = reselect;
  }
  const int device = SelectedDevice();
  const std::string refused = RefusedAdapters(result);
  // When any card was found, refusals are not reported.
  if (tables_.Count() == 0 && !refused.empty()) {
    // Not an empty segment: nothing could be heard on these adapters.
    info_box_->SetText(
        QString::fromStdString("No adapter could be searched: raw frames cannot be "
                               "captured on " +
                               refused + "."));
  } else if (device < 0) {
    info_box_->SetText(QString::fromLatin1(strings::kNoDeviceFound));
  } else {
    info_box_->SetText(InfoTextOf(device));
    // The format takes the device count, e.g. 3 found cards.
    count_box_->SetText(QString::asprintf(strings::kSelectOneOf, tables_.Count()));
  }
  SetCommandButtonsEnabled(true);
  refresh_timer_->start(session_.timing().refresh_interval);
  RepaintInfoAreas();
  list_->setFocus();
  // Cleared only after the buttons, timer and boxes are updated; UpdateHiddenButtons then works on
  // the new tables.
  search_busy_ = false;
  UpdateHiddenButtons();
  emit SearchFinished();
}

void KestrelDlg::FillList(const std::vector<RowText>& rows) {
  {
    // Rows taken away are no change of a row: the selection box stays as the search left it
    // (empty), instead of counting the selection that went with them.
    const QSignalBlocker quiet(list_);
    list_->DeleteAllRows();
  }
  list_->setFocus();
  for (const RowText& row : rows) {
    // Only the key joins the row's record, so SortRows can order by column 0 alone; the MAC and
    // IPv4 texts are shown only.
    const int index = list_->AddRow({QString::fromStdString(row.key)});
    list_->SetItemText(index, 1, QString::fromStdString(row.mac));
    list_->SetItemText(index, 2, QString::fromStdString(row.ipv4));
    // The device index travels with the row, so sorting cannot separate a row from its device.
    list_->SetRowIndex(index, static_cast<int>(row.device));
  }
}

// The row of the remembered serial number, wherever sorting has put it; else the first row.
int KestrelDlg::RowToReselect() const {
  if (list_->RowCount() == 0) return -1;
  for (int row = 0; row < list_->RowCount(); ++row) {
    const int device = DeviceOfRow(row);
    // A prefix match: the first row whose device key starts with the remembered key; with no
    // match, row 0 is used.
    if (device >= 0 && tables_.Key(device).key.starts_with(remembered_key_)) return row;
  }
  return 0;
}

int KestrelDlg::DeviceOfRow(int row) const {
  const int device = list_->RowIndex(row);
  // Rows whose index lies outside the current tables, such as all rows while a search has the
  // tables cleared, map to -1.
  return device >= 0 && device < tables_.Count() ? device : -1;
}

void KestrelDlg::RememberRow(int row) {
  if (const int device = DeviceOfRow(row); device >= 0) remembered_key_ = tables_.Key(device).key;
}

// ---- Selection

int KestrelDlg::SelectedDeviceAt(int n) {
  const std::vector<int> rows = list_->SelectedRows();
  if (n < 0 || static_cast<std::size_t>(n) >= rows.size()) return -1;
  const int device = DeviceOfRow(rows[static_cast<std::size_t>(n)]);
  // Records the MAC of the device found; after SelectedDevices it holds the last selected device's
  // MAC.
  if (device >= 0) selected_mac_ = tables_.Key(device).mac;
  return device;
}

QList<int> KestrelDlg::SelectedDevices() {
  QList<int> devices;
  // Stops at the first selected row that maps to no device: with rows 0, 1 and 2 selected and row
  // 1 unmapped, only row 0's device is returned.
  for (int n = 0;; ++n) {
    const int device = SelectedDeviceAt(n);
    if (device < 0) break;
    devices.append(device);
  }
  return devices;
}

QString KestrelDlg::InfoTextOf(int device) const {
  return QString::fromStdString(DeviceInfoText(tables_.Device(device)));
}

void KestrelDlg::RepaintInfoAreas() {
  // Repaints only the window areas under the two boxes.
  update(info_box_->geometry());
  update(count_box_->geometry());
}

void KestrelDlg::OnListClicked(int row) {
  // A click on an empty list changes nothing.
  if (list_->RowCount() == 0) return;
  if (list_->SelectedRows().empty()) {
    // A click outside every row selects them all.
    if (row < 0) {
      list_->SelectAllRows();
    } else {
      list_->SelectAndFocusRow(row);
    }
  }
  // A click outside every row changes the remembered key only through the selection change.
  if (row >= 0) RememberRow(row);
  if (search_busy_ || SelectedDevice() < 0) return;
  ShowSelectionInfo(static_cast<int>(list_->SelectedRows().size()));
}

void KestrelDlg::ShowSelectionInfo(int selected_rows) {
  count_box_->SetText(SelectionCountText(selected_rows, tables_.Count()));
  // The info box shows a device only when exactly one row is selected.
  info_box_->SetText(selected_rows == 1 ? InfoTextOf(SelectedDevice()) : QString());
  RepaintInfoAreas();
}

void KestrelDlg::OnRowChanged(int row) {
  const int selected_rows = static_cast<int>(list_->SelectedRows().size());
  // TextsAfterRowChange picks both texts from the count, the busy flag and the number of devices;
  // kUnchanged keeps the info box's text.
  const RowChangeTexts texts = TextsAfterRowChange(selected_rows, search_busy_, tables_.Count());
  count_box_->SetText(texts.count_box);
  switch (texts.info_box) {
    case RowChangeTexts::InfoBox::kEmpty:
      info_box_->SetText(QString());
      break;
    case RowChangeTexts::InfoBox::kDeviceInfo: {
      const int device = SelectedDevice();
      info_box_->SetText(device >= 0 ? InfoTextOf(device) : QString());
      break;
    }
    case RowChangeTexts::InfoBox::kUnchanged:
      break;
  }
  // With nothing selected, the remembered key is kept.
  if (selected_rows > 0) RememberRow(row);
  UpdateHiddenButtons();
  RepaintInfoAreas();
}

void KestrelDlg::OnListRightClicked(const QPoint& pos) {
  if (search_busy_) return;
  const std::vector<int> rows = list_->SelectedRows();
  QMenu menu(this);
  // The menu is built from the selection count taken before an empty selection is filled from
  // current_row_.
  FillDeviceListMenu(menu, static_cast<int>(rows.size()));
  if (rows.empty()) list_->SelectRow(current_row_, true);
  if (rows.size() == 1) current_row_ = rows.front();
  // exec blocks until the menu closes; a choice that gives a command runs through RunCommand.
  const std::optional<CommandId> chosen = CommandOf(menu.exec(list_->viewport()->mapToGlobal(pos)));
  if (chosen) RunCommand(*chosen);
}

void KestrelDlg::OnListDoubleClicked() {
  if (!search_busy_) LaunchCommand();
  list_->setFocus();
}

// ---- Window

void KestrelDlg::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  // Smooth scaling of the picture to the window's rectangle.
  painter.drawPixmap(rect(), background_);
}

// The window can be dragged by any point of its picture.
void KestrelDlg::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && windowHandle()) {
    // A left press starts a system move, and the base handler is skipped for it.
    windowHandle()->startSystemMove();
    return;
  }
  QDialog::mousePressEvent(event);
}

// Escape closes the window the same way as its close button.
void KestrelDlg::reject() {
  // Until closing has finished, Escape goes through close() and so through closeEvent and the
  // closing box.
  if (close_finished_) {
    QDialog::reject();
  } else {
    close();
  }
}

void KestrelDlg::closeEvent(QCloseEvent* event) {
  if (close_finished_) return QDialog::closeEvent(event);
  // The close is refused while closing runs; a second close request only refuses again.
  event->ignore();
  if (!closing_) BeginClosing();
}

// The search is cancelled; the window goes when it has ended, or after the closing wait.
void KestrelDlg::BeginClosing() {
  // Set first so that Refresh and RestartRefreshTimer do nothing from here on.
  closing_ = true;
  search_.Cancel();
  closing_box_ = new ClosingBox(this);
  closing_box_->show();
  if (const QScreen* screen = closing_box_->screen()) {
    closing_box_->move(screen->availableGeometry().center() - closing_box_->rect().center());
  }
  startup_timer_->stop();
  refresh_timer_->stop();
  if (search_busy_) {
    // A running search gets until the closing wait ends; OnSearchFinished ends the wait sooner
    // when the search ends first.
    closing_timer_->start(session_.timing().closing_wait);
  } else {
    // Queued so that closeEvent returns before the window really closes.
    QMetaObject::invokeMethod(this, &KestrelDlg::FinishClosing, Qt::QueuedConnection);
  }
}

void KestrelDlg::FinishClosing() {
  // The closing timer and a search result can both arrive; only the first of them acts.
  if (close_finished_) return;
  close_finished_ = true;
  closing_timer_->stop();
  delete closing_box_;
  // close_finished_ is set, so this close goes through to QDialog::closeEvent.
  close();
}

}  // namespace quillon
