/*
 * Places the five command buttons down a column 90 pixels apart, trims the list so that only whole
 * rows show under its header, and splits the list's width among the serial, MAC and IPv4 columns.
 */
#include "ui/main/MainLayout.h"

#include <algorithm>

namespace quillon::main_layout {

QRect ButtonRect(int position) {
  constexpr int kLeft = 32;
  constexpr int kFirstTop = 25;
  constexpr int kPitch = 90;
  return QRect(QPoint(kLeft, kFirstTop + kPitch * position), kButtonSize);
}

QRect ListRect(int header_height, int row_height) {
  if (row_height <= 0) return kListArea;
  // Example: header 20, rows 17: (186 − 20) % 17 = 13, less 2 gives 11, so the list starts 11
  // pixels lower and is 175 high.
  const int trim = (kListArea.height() - header_height) % row_height - 2;
  return QRect(kListArea.left(), kListArea.top() + trim, kListArea.width(),
               kListArea.height() - trim);
}

ColumnWidths Columns(int mac_text_width, int scroll_bar_width, bool high_dpi, int serial_fit) {
  constexpr int kSerialWidth = 92;
  constexpr int kColumnsWidth = 319;  // the list's width less the serial column and a border
  ColumnWidths widths;
  widths.serial = std::max(kSerialWidth, serial_fit);
  widths.mac = mac_text_width + (high_dpi ? 12 : 25);
  widths.ipv4 = kColumnsWidth - scroll_bar_width - widths.mac - (widths.serial - kSerialWidth);
  return widths;
}

}  // namespace quillon::main_layout
