// Leading columns of a grid that stay in view while the others scroll sideways.

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include "platform/grid/gridview.h"

namespace {

// The grid has eight columns, the first three fixed, each 90 px wide.
constexpr int kColumns = 8;
constexpr int kFixed = 3;
constexpr int kWidth = 90;

class FixedColumnsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::vector<grid::GridColumn> cols;
        QStringList fields;
        // Column 1 holds zero-padded counts from "40" down to "01", so text order matches number
        // order for the sorting test. Every other cell is unique per row and column.
        for (int c = 0; c < kColumns; ++c) {
            fields << QStringLiteral("F%1").arg(c);
            cols.push_back({fields.back(), QStringLiteral("Колона %1").arg(c), {}, kWidth});
        }
        grid.setColumns(cols);
        std::vector<QVariantList> rows;
        for (int r = 0; r < 40; ++r) {
            QVariantList row;
            for (int c = 0; c < kColumns; ++c)
                row << (c == 1 ? QVariant(QStringLiteral("%1").arg(40 - r, 2, 10, QLatin1Char('0')))
                               : QVariant(QStringLiteral("р%1к%2").arg(r).arg(c)));
            rows.push_back(row);
        }
        grid.rows().setRows(fields, std::move(rows));
        grid.resize(kFixed * kWidth + 2 * kWidth, 240);  // room for two scrolled columns
        // Fixed columns are set after the data and the size. show and processEvents then let the
        // layout and the scroll bar ranges settle before any geometry is read.
        grid.setFixedColumns(kFixed);
        grid.show();
        QApplication::processEvents();
    }

    // The view of the fixed columns laid over the grid.
    QTableView* fixedView() {
        // Only a visible direct child view counts. None exists when no columns are fixed, which
        // the last test relies on.
        for (QTableView* v : grid.findChildren<QTableView*>(QString(), Qt::FindDirectChildrenOnly))
            if (v->isVisible())
                return v;
        return nullptr;
    }
    // The sum is taken from the grid's current widths, so it follows the resize of column 1 in the
    // first test.
    int fixedWidth() const {
        int w = 0;
        for (int c = 0; c < kFixed; ++c) w += grid.columnWidth(c);
        return w;
    }
    QScrollBar* sideways() { return grid.horizontalScrollBar(); }

    grid::GridView grid;
};

TEST_F(FixedColumnsTest, LeadingColumnsStayInViewWhenTheOthersScroll) {
    QTableView* fixed = fixedView();
    ASSERT_NE(fixed, nullptr);
    EXPECT_EQ(grid.fixedColumns(), kFixed);
    // The overlay shows only the leading columns and hides every column from kFixed on.
    for (int c = 0; c < kColumns; ++c) EXPECT_EQ(fixed->isColumnHidden(c), c >= kFixed) << c;

    sideways()->setValue(sideways()->maximum());
    QApplication::processEvents();
    // This proves the grid really scrolled, so the checks below are not met trivially at offset 0.
    ASSERT_GT(sideways()->value(), 0);
    // The scrolled columns went under the fixed ones, which cover the left of the viewport.
    EXPECT_LT(grid.visualRect(grid.rows().index(0, kFixed)).right(), fixedWidth());
    // The overlay starts at the viewport's left edge and is exactly as wide as the fixed columns.
    EXPECT_EQ(fixed->geometry().left(), grid.viewport()->geometry().left());
    EXPECT_EQ(fixed->width(), fixedWidth());
    for (int c = 0; c < kFixed; ++c) {
        const QRect cell = fixed->visualRect(grid.rows().index(0, c));
        EXPECT_TRUE(fixed->viewport()->rect().contains(cell)) << c;
    }

    // A fixed column widened by the user widens the fixed part.
    grid.setColumnWidth(1, 150);
    QApplication::processEvents();
    // After the resize, the overlay's width follows: 150 + 90 + 90 = 330.
    EXPECT_EQ(fixed->columnWidth(1), 150);
    EXPECT_EQ(fixed->width(), fixedWidth());
}

TEST_F(FixedColumnsTest, TheCurrentCellIsNeverHiddenUnderTheFixedColumns) {
    // Focus lets the key clicks reach the grid. Making the last column current scrolls the grid to
    // the right.
    grid.setFocus();
    grid.setCurrentIndex(grid.rows().index(0, kColumns - 1));
    QApplication::processEvents();
    ASSERT_GT(sideways()->value(), 0);
    // Moving left from column 6 down to column 3, each current cell's left edge must stay at or
    // right of the fixed part, 270 px at the start.
    for (int c = kColumns - 2; c >= kFixed; --c) {
        QTest::keyClick(&grid, Qt::Key_Left);
        ASSERT_EQ(grid.currentIndex().column(), c);
        EXPECT_GE(grid.visualRect(grid.currentIndex()).left(), fixedWidth()) << c;
    }
    // Into a fixed column: it is in sight already, nothing scrolls.
    const int scrolled = sideways()->value();
    QTest::keyClick(&grid, Qt::Key_Left);
    EXPECT_EQ(grid.currentIndex().column(), kFixed - 1);
    EXPECT_EQ(sideways()->value(), scrolled);
}

TEST_F(FixedColumnsTest, AClickOnAFixedTitleIsAClickOnTheGridsTitle) {
    grid.setSortableTitles(true);
    // The spy watches the grid's own header, while the clicks go to the overlay's header.
    QSignalSpy clicked(grid.horizontalHeader(), &QHeaderView::sectionClicked);
    QHeaderView* titles = fixedView()->horizontalHeader();
    // The click point is 10 px into section 1, halfway down the title.
    const QPoint onTitle(titles->sectionViewportPosition(1) + 10, titles->height() / 2);
    QTest::mouseClick(titles->viewport(), Qt::LeftButton, {}, onTitle);
    ASSERT_EQ(clicked.size(), 1);
    EXPECT_EQ(clicked[0][0].toInt(), 1);
    // The first click sorts F1 ascending, so "01" comes first. The second click reverses the
    // order, so "40" comes first.
    EXPECT_EQ(grid.rows().value(0, QStringLiteral("F1")).toString(), QStringLiteral("01"));
    QTest::mouseClick(titles->viewport(), Qt::LeftButton, {}, onTitle);
    EXPECT_EQ(grid.rows().value(0, QStringLiteral("F1")).toString(), QStringLiteral("40"));
}

TEST_F(FixedColumnsTest, TheCountOfFixedColumnsCanChange) {
    // A negative count is kept as 0. A count of 0 leaves no visible overlay and makes
    // fixedFirstColumn false.
    const struct { int asked, kept; } cases[] = {{1, 1}, {0, 0}, {2, 2}, {-1, 0}, {kFixed, kFixed}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        grid.setFixedColumns(c.asked);
        QApplication::processEvents();
        EXPECT_EQ(grid.fixedColumns(), c.kept);
        EXPECT_EQ(grid.fixedFirstColumn(), c.kept > 0);
        QTableView* fixed = fixedView();
        ASSERT_EQ(fixed != nullptr, c.kept > 0);
        if (fixed) {
            for (int col = 0; col < kColumns; ++col) EXPECT_EQ(fixed->isColumnHidden(col), col >= c.kept);
        }
    }
}

}  // namespace
