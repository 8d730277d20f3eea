/*
 * Checks the main window's pure layout and text functions with tables of inputs and expected
 * outputs. One function gives the selection count text and the state of the info box after a row
 * change. The others give the list rectangle, fitted to whole rows under the header, and the
 * column widths.
 */
#include <gtest/gtest.h>

#include "ui/main/MainLayout.h"
#include "ui/main/SelectionTexts.h"

namespace quillon {
namespace {

using InfoBox = RowChangeTexts::InfoBox;

// When not searching, the count reads "Select N of total", and the info box shows device details
// only for exactly one selection. During a search the count drops the total and uses the plural
// from two, and the info box is left unchanged.
TEST(SelectionTexts, AfterARowChange) {
  struct Case {
    int selected;
    bool searching;
    const char* count_box;
    InfoBox info_box;
  };
  const Case cases[] = {
      {0, false, "Select 0 of 7", InfoBox::kEmpty},
      {1, false, "Select 1 of 7", InfoBox::kDeviceInfo},
      {3, false, "Select 3 of 7", InfoBox::kEmpty},
      {0, true, "Select 0 item", InfoBox::kUnchanged},
      {1, true, "Select 1 item", InfoBox::kUnchanged},
      {2, true, "Select 2 items", InfoBox::kUnchanged},
  };
  for (const Case& c : cases) {
    // 7 is the total number of rows in every case.
    const RowChangeTexts texts = TextsAfterRowChange(c.selected, c.searching, 7);
    EXPECT_EQ(texts.count_box, QString::fromLatin1(c.count_box)) << c.selected << c.searching;
    EXPECT_EQ(texts.info_box, c.info_box) << c.selected << c.searching;
  }
}

TEST(MainLayout, ListShowsOnlyWholeRowsUnderItsHeader) {
  struct Case {
    int header;
    int row;
    QRect list;
  };
  const Case cases[] = {
      // (186 - 30) % 17 = 3: one pixel off the top.
      {30, 17, QRect(204, 170, 412, 185)},
      // (186 - 24) % 18 = 0: the list grows by two pixels.
      {24, 18, QRect(204, 167, 412, 188)},
  };
  for (const Case& c : cases) {
    const QRect list = main_layout::ListRect(c.header, c.row);
    EXPECT_EQ(list, c.list) << c.header << " " << c.row;
    // In every case the list ends at the list area's bottom, so only its top moves to fit whole
    // rows.
    EXPECT_EQ(list.bottom(), main_layout::kListArea.bottom());
  }
}

TEST(MainLayout, ColumnsFillTheListBesideTheScrollBar) {
  const main_layout::ColumnWidths normal = main_layout::Columns(110, 16, /*high_dpi=*/false);
  EXPECT_EQ(normal.serial, 92);
  EXPECT_EQ(normal.mac, 135);
  // The IPv4 column takes what is left of 319 once the scroll bar and the MAC column are taken
  // out. In high-DPI mode the MAC column narrows to 122.
  EXPECT_EQ(normal.ipv4, 319 - 16 - 135);
  EXPECT_EQ(main_layout::Columns(110, 16, /*high_dpi=*/true).mac, 122);
}

// Larger fonts widen the serial column at the IPv4 column's expense; the list keeps its width.
TEST(MainLayout, TheSerialColumnFitsItsHeaderAndTenDigits) {
  // A needed width of 80, below the usual 92, still gives 92.
  EXPECT_EQ(main_layout::Columns(110, 16, false, 80).serial, 92) << "never narrower than usual";
  const main_layout::ColumnWidths wide = main_layout::Columns(110, 16, false, 104);
  EXPECT_EQ(wide.serial, 104);
  // At 104 the serial column grows by 12, and the total width stays the same as at 92.
  EXPECT_EQ(wide.serial + wide.mac + wide.ipv4, 92 + 319 - 16);
}

}  // namespace
}  // namespace quillon
