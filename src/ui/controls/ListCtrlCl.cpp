/*
 * Turns a QTreeWidget into a flat, non-editable list of whole rows under a HeaderCtrlCl. Each
 * row's column-0 item holds two hidden values: the record of texts given to AddRow (kRecordRole)
 * and the owner's index (kIndexRole); texts in other columns are only shown. SortRows reorders
 * rows by the record, and the index travels with the row. drawRow paints each row by hand. Mouse
 * releases, double clicks and selection-model changes become the Clicked, DoubleClicked and
 * RowChanged signals.
 */
#include "ui/controls/ListCtrlCl.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace quillon {

namespace {

// Both roles are stored on column 0 of each item, whatever column the data belongs to.
constexpr int kRecordRole = Qt::UserRole;
constexpr int kIndexRole = Qt::UserRole + 1;
// drawRow writes text in at most this many columns; any later column gets the row's background but
// no text.
constexpr int kColumnsPainted = 10;

}  // namespace

ListCtrlCl::ListCtrlCl(QWidget* parent) : QTreeWidget(parent), header_(new HeaderCtrlCl(this)) {
  setHeader(header_);
  // Starts with no columns, so the first InsertColumn returns 0.
  setColumnCount(0);
  setRootIsDecorated(false);
  setItemsExpandable(false);
  setIndentation(0);
  setUniformRowHeights(true);
  setAllColumnsShowFocus(true);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setSortingEnabled(false);
  // The list's own selection model reports every change; OnSelectionChanged reduces it to one row
  // for RowChanged.
  connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &ListCtrlCl::OnSelectionChanged);
}

int ListCtrlCl::InsertColumn(const QString& title, HeaderCtrlCl::Alignment alignment, int width) {
  // The new column's index is the old count: with three columns, the new one is 3.
  const int column = columnCount();
  header_->AppendColumn(title, alignment);
  setColumnCount(column + 1);
  // The header paints the titles itself; the model's copy only keeps accessibility working.
  headerItem()->setText(column, title);
  setColumnWidth(column, width);
  return column;
}

int ListCtrlCl::AddRow(const QStringList& texts) {
  auto* item = new QTreeWidgetItem(this);
  if (!texts.isEmpty()) item->setText(0, texts.front());
  // mid keeps at most kMaxRecordTexts: six texts keep the first four, and an empty list stores an
  // empty record.
  item->setData(0, kRecordRole, texts.mid(0, kMaxRecordTexts));
  // The item was appended, so its index equals the previous row count.
  return indexOfTopLevelItem(item);
}

QStringList ListCtrlCl::RowTexts(int row) const {
  const QTreeWidgetItem* item = topLevelItem(row);
  return item ? item->data(0, kRecordRole).toStringList() : QStringList();
}

void ListCtrlCl::SetRowIndex(int row, int index) {
  if (QTreeWidgetItem* item = topLevelItem(row)) item->setData(0, kIndexRole, index);
}

int ListCtrlCl::RowIndex(int row) const {
  const QTreeWidgetItem* item = topLevelItem(row);
  if (!item) return -1;
  bool ok = false;
  // A row never given an index holds an invalid QVariant, so toInt fails and -1 is returned.
  const int index = item->data(0, kIndexRole).toInt(&ok);
  return ok ? index : -1;
}

void ListCtrlCl::SetItemText(int row, int column, const QString& text) {
  if (QTreeWidgetItem* item = topLevelItem(row)) item->setText(column, text);
}

QString ListCtrlCl::ItemText(int row, int column) const {
  const QTreeWidgetItem* item = topLevelItem(row);
  return item ? item->text(column) : QString();
}

void ListCtrlCl::SortRows(int column, bool ascending) {
  sort_column_ = column;
  sort_ascending_ = ascending;
  QList<QTreeWidgetItem*> items;
  while (topLevelItemCount() > 0) items.append(takeTopLevelItem(0));
  auto key = [&](const QTreeWidgetItem* item) {
    // value() gives an empty string past the record's end: sorting by column 2 a row added with
    // one text uses "".
    return item->data(0, kRecordRole).toStringList().value(sort_column_);
  };
  // A stable sort keeps rows with equal keys in their previous order, in both directions.
  std::stable_sort(items.begin(), items.end(), [&](QTreeWidgetItem* a, QTreeWidgetItem* b) {
    const int order = QString::localeAwareCompare(key(a), key(b));
    return sort_ascending_ ? order < 0 : order > 0;
  });
  addTopLevelItems(items);
}

std::vector<int> ListCtrlCl::SelectedRows() const {
  std::vector<int> rows;
  // selectedRows() follows the order of selection, so the rows are sorted into list order.
  for (const QModelIndex& index : selectionModel()->selectedRows()) rows.push_back(index.row());
  std::sort(rows.begin(), rows.end());
  return rows;
}

bool ListCtrlCl::IsRowSelected(int row) const {
  const QTreeWidgetItem* item = topLevelItem(row);
  return item && item->isSelected();
}

void ListCtrlCl::SelectRow(int row, bool selected) {
  if (QTreeWidgetItem* item = topLevelItem(row)) item->setSelected(selected);
}

void ListCtrlCl::SelectAndFocusRow(int row) {
  QTreeWidgetItem* item = topLevelItem(row);
  if (!item) return;
  item->setSelected(true);
  // NoUpdate moves the current index without touching the selection, so other selected rows stay
  // selected.
  selectionModel()->setCurrentIndex(indexFromItem(item), QItemSelectionModel::NoUpdate);
  scrollToItem(item);
}

void ListCtrlCl::SelectAllRows() {
  selectAll();
}

int ListCtrlCl::RowAt(const QPoint& viewport_pos) const {
  const QModelIndex index = indexAt(viewport_pos);
  // A point below the last row gives an invalid index, hence -1.
  return index.isValid() ? index.row() : -1;
}

// Rows keep the style's default height; a temporary row measures it when the list is empty.
int ListCtrlCl::RowHeight() const {
  // A throwaway list with the same font and one row measures the height even when this list is
  // empty; the probe deletes its item when it goes out of scope.
  QTreeWidget probe;
  probe.setFont(font());
  probe.setColumnCount(1);
  probe.setRootIsDecorated(false);
  auto* item = new QTreeWidgetItem(&probe);
  item->setText(0, QStringLiteral("0"));
  return probe.sizeHintForRow(0);
}

void ListCtrlCl::drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                         const QModelIndex& index) const {
  // The list always shows its selection, so a selected row is highlighted with or without focus.
  const bool highlighted = selectionModel()->isSelected(index);
  painter->save();
  // The base drawRow is never called, so this fill is the row's whole background.
  painter->fillRect(option.rect, highlighted ? QColor(kHighlightColour) : QColor(Qt::white));
  painter->setPen(Qt::black);
  painter->setFont(option.font);
  const int columns = std::min(columnCount(), kColumnsPainted);
  for (int column = 0; column < columns; ++column) {
    const QModelIndex cell = index.sibling(index.row(), column);
    // The text sits 5 pixels in from the cell's left edge and 1 from its right; a zero-width
    // column gives a width of -6, an invalid rect, and is skipped.
    const QRect text_rect = visualRect(cell).adjusted(5, 0, -1, 0);
    if (!text_rect.isValid()) continue;
    painter->drawText(text_rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                      cell.data(Qt::DisplayRole).toString());
  }
  painter->restore();
}

void ListCtrlCl::mouseReleaseEvent(QMouseEvent* event) {
  QTreeWidget::mouseReleaseEvent(event);
  // The base handler runs first, so the selection is already updated when Clicked reaches its
  // receivers.
  if (event->button() == Qt::LeftButton) emit Clicked(RowAt(event->position().toPoint()));
}

void ListCtrlCl::mouseDoubleClickEvent(QMouseEvent* event) {
  QTreeWidget::mouseDoubleClickEvent(event);
  if (event->button() == Qt::LeftButton) emit DoubleClicked();
}

void ListCtrlCl::OnSelectionChanged(const QItemSelection& selected,
                                    const QItemSelection& deselected) {
  // When rows were added to the selection, the last of them is reported, otherwise the last row
  // taken out of it; selecting rows 2 to 4 with Shift gives RowChanged(4).
  const QModelIndexList changed = selected.isEmpty() ? deselected.indexes() : selected.indexes();
  if (!changed.isEmpty()) emit RowChanged(changed.last().row());
}

}  // namespace quillon
