// Every export format, the print and the copy write what the grid shows: a picture column as
// its mark, titles of several levels in rows of their own, texts without their padding.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDate>
#include <QDir>
#include <QHeaderView>
#include <QPainter>
#include <QPixmap>

#include "platform/grid/gridview.h"
#include "tests/support/exportreader.h"
#include "tests/support/testsupport.h"

namespace {

// Builds a 12 by 12 solid icon, green when ticked and white otherwise. The tests only check that
// the mark column's decoration is not null, so any non-empty pixmap serves.
QIcon box(bool ticked) {
    QPixmap pm(12, 12);
    pm.fill(ticked ? Qt::green : Qt::white);
    return QIcon(pm);
}

class GridCellsTest : public ::testing::Test {
  protected:
    // Each test starts from an empty scratch folder, so a test never reads back a file left there
    // by an earlier run.
    void SetUp() override {
        dir = testsupport::scratchDir() + QStringLiteral("/gridcells");
        QDir(dir).removeRecursively();
        QDir().mkpath(dir);
        // The mark column has no format and a width of 40. Its icon and iconText both treat only
        // the value 1 as ticked, so row 0 shows "✓" and row 1 shows an empty text.
        grid::GridColumn mark{QStringLiteral("SELL"), QStringLiteral("Д.П."), {}, 40};
        mark.icon = [](const QVariant& v) { return box(v.toInt() == 1); };
        mark.iconText = [](const QVariant& v) { return v.toInt() == 1 ? QStringLiteral("✓") : QString(); };
        // The "|" splits a title into levels. These two columns share the band "Салдо", which the
        // expected titles show once, over DT only. The format "##0.00" turns 12.5 into "12.50" and
        // 1000.0 into "1000.00", as in the expected cells.
        grid::GridColumn dt{QStringLiteral("DT"), QStringLiteral("Салдо|ДТ"), QStringLiteral("##0.00"), 80};
        grid::GridColumn kt{QStringLiteral("KT"), QStringLiteral("Салдо|КТ"), QStringLiteral("##0.00"), 80};
        grid.setColumns({mark,
                         {QStringLiteral("SINS"), QStringLiteral("С-ка|1"), {}, 60},
                         {QStringLiteral("SUBANS"), QStringLiteral("Под с-ка|2"), {}, 70},
                         {QStringLiteral("NAME"), QStringLiteral("Наименование")},
                         dt,
                         kt,
                         {QStringLiteral("D"), QStringLiteral("Дата"), QStringLiteral("dd.MM.yyyy")}});
        // Fixed-length texts come padded, as the database gives them.
        grid.rows().setRows(
            {QStringLiteral("SELL"), QStringLiteral("SINS"), QStringLiteral("SUBANS"), QStringLiteral("NAME"),
             QStringLiteral("DT"), QStringLiteral("KT"), QStringLiteral("D")},
            {{1, QStringLiteral("4511"), QStringLiteral("01    "), QStringLiteral("Начислен ДДС, \"А\""),
              12.5, 0.0, QDate(2026, 1, 5)},
             {0, QStringLiteral("503 "), QStringLiteral("      "), QStringLiteral("Разплащателна <сметка>"),
              0.0, 1000.0, QDate(2026, 2, 6)}});
        // Exports, print and copy work on the selection, so every test relies on selectAll having
        // selected both rows here.
        grid.resize(800, 300);
        grid.selectAll();
    }

    // The titles as the grid draws them (a shared band once, a title of one level over both
    // rows) and the rows as the grid shows them, the ticked box as its mark.
    const std::vector<QStringList> titles = {
        {QStringLiteral("Д.П."), QStringLiteral("С-ка"), QStringLiteral("Под с-ка"),
         QStringLiteral("Наименование"), QStringLiteral("Салдо"), QString(), QStringLiteral("Дата")},
        {QString(), QStringLiteral("1"), QStringLiteral("2"), QString(), QStringLiteral("ДТ"),
         QStringLiteral("КТ"), QString()},
    };
    // These are the padded values from SetUp with their padding trimmed: "503 " becomes "503", "01
    // " becomes "01", and the all-space SUBANS becomes an empty string.
    const std::vector<QStringList> cells = {
        {QStringLiteral("✓"), QStringLiteral("4511"), QStringLiteral("01"),
         QStringLiteral("Начислен ДДС, \"А\""), QStringLiteral("12.50"), QStringLiteral("0.00"),
         QStringLiteral("05.01.2026")},
        {QString(), QStringLiteral("503"), QString(), QStringLiteral("Разплащателна <сметка>"),
         QStringLiteral("0.00"), QStringLiteral("1000.00"), QStringLiteral("06.02.2026")},
    };

    grid::GridView grid;
    // The scratch folder for this test's exports, emptied in SetUp.
    QString dir;
};

TEST_F(GridCellsTest, TheGridShowsTheCellsThatTheExportsMustKeep) {
    for (int r = 0; r < 2; ++r)
        for (int c = 1; c < 7; ++c)  // the picture column shows no text
            EXPECT_EQ(grid.rows().index(r, c).data().toString(), cells[size_t(r)][c]) << r << ',' << c;
    // The picture column carries its mark as an icon in DecorationRole instead.
    EXPECT_FALSE(grid.rows().index(0, 0).data(Qt::DecorationRole).isNull());
}

TEST_F(GridCellsTest, EveryFormatKeepsEveryColumnAsTheGridShowsIt) {
    // The expected result is the two title rows followed by the two data rows. Every format, read
    // back, must give exactly these four lists.
    std::vector<QStringList> expected = titles;
    expected.insert(expected.end(), cells.begin(), cells.end());
    for (grid::ExportFormat f : {grid::ExportFormat::Text, grid::ExportFormat::Csv, grid::ExportFormat::Html,
                                 grid::ExportFormat::Rtf, grid::ExportFormat::Xlsx}) {
        // The extension names both the output file and the SCOPED_TRACE, so a failure shows which
        // format broke.
        const QString ext = grid::exportExtension(f);
        SCOPED_TRACE(ext.toStdString());
        const QString path = dir + QStringLiteral("/all.") + ext;
        grid.exportSelection(path, f);
        // ReadExport parses the file according to its format, giving one string list per written
        // row.
        const std::vector<QStringList> read = testsupport::ReadExport(path, f);
        // ASSERT returns from the whole test on a wrong row count. Later formats are then not
        // checked, and the loop below never indexes past expected.
        ASSERT_EQ(read.size(), expected.size());
        for (size_t r = 0; r < read.size(); ++r)
            EXPECT_EQ(read[r], expected[r]) << "row " << r << ": " << read[r].join(u'|').toStdString();
    }
}

TEST_F(GridCellsTest, AGridWithoutTitlesWritesNoTitleRow) {
    std::vector<grid::GridColumn> cols = grid.rows().columns();
    // The columns are copied out of the model, their titles are blanked, and they are set back.
    // selectAll is then repeated, as in SetUp, before the export.
    for (grid::GridColumn& c : cols) c.title.clear();
    grid.setColumns(cols);
    grid.selectAll();
    const QString path = dir + QStringLiteral("/untitled.csv");
    grid.exportSelection(path, grid::ExportFormat::Csv);
    // With no titles there are no title rows at all, not two empty ones: the CSV holds only the
    // two data rows.
    EXPECT_EQ(testsupport::ReadExport(path, grid::ExportFormat::Csv), cells);
}

TEST_F(GridCellsTest, PrintAndCopyKeepEveryColumnAsTheGridShowsIt) {
    // The report is returned as an owned pointer. The two strings passed in are headings of the
    // printout and are not checked here.
    const std::unique_ptr<report::TableReport> r =
        grid.printout({QStringLiteral("Община"), QStringLiteral("Сметкоплан")});
    // There are seven report columns, one per grid column, including the picture column.
    ASSERT_EQ(r->columns.size(), 7u);
    // In the printout, the levels of a title are joined by a newline.
    EXPECT_EQ(r->columns[1].title, QStringLiteral("С-ка\n1"));
    EXPECT_EQ(r->columns[3].title, QStringLiteral("Наименование"));
    EXPECT_EQ(r->columns[4].title, QStringLiteral("Салдо\nДТ"));
    // KT's upper level is empty, so its title starts with the newline.
    EXPECT_EQ(r->columns[5].title, QStringLiteral("\nКТ"));  // the band once, over its first column
    // The printed rows match the grid's display, with the ✓ mark and trimmed texts.
    EXPECT_EQ(r->rows, cells);

    grid.copySelection();
    // The copy writes no titles: each row's cells are joined by tabs and each row ends with a
    // newline.
    EXPECT_EQ(QApplication::clipboard()->text(), cells[0].join(u'\t') + u'\n' + cells[1].join(u'\t') + u'\n');
}

// Column P asks for 20 px, yet its title "Партида" needs more. The title width must hold both
// right after setColumns and after setRows with an empty row list.
TEST(GridTitles, AColumnOfAGivenWidthIsWidenedToItsTitleBeforeItHasRows) {
    grid::GridView g;
    g.setColumns({{QStringLiteral("N"), QStringLiteral("N:|1"), {}, 40},
                  {QStringLiteral("P"), QStringLiteral("Партида|2"), {}, 20}});
    EXPECT_GE(g.columnWidth(1),
              QFontMetrics(g.horizontalHeader()->font()).horizontalAdvance(QStringLiteral("Партида")) + 8);
    g.rows().setRows({QStringLiteral("N"), QStringLiteral("P")}, {});
    EXPECT_GE(g.columnWidth(1),
              QFontMetrics(g.horizontalHeader()->font()).horizontalAdvance(QStringLiteral("Партида")) + 8);
}

// With sortable titles, each titled column must fit its widest title line plus 20 px, which leaves
// room for the sort marker.
TEST(GridTitles, NoTitleIsNarrowerThanItsTextAndTheMarkerOfItsSorting) {
    grid::GridView g;
    grid::GridColumn bold{QStringLiteral("P"), QStringLiteral("Код плащане"), {}, 20};
    // titleBold and titleColor must reach the model's header data as FontRole and ForegroundRole.
    bold.titleBold = true;
    bold.titleColor = Qt::blue;
    g.setColumns({bold,
                  {QStringLiteral("A"), QStringLiteral("Партида|3"), {}, 20},
                  {QStringLiteral("B"), QString(), {}, 20}});
    g.setSortableTitles(true);
    g.rows().setRows({QStringLiteral("P"), QStringLiteral("A"), QStringLiteral("B")}, {{1, 2, 3}});
    // Column 0's title is drawn bold, so its needed width is measured with a bold copy of the
    // header font.
    QFont f = g.horizontalHeader()->font();
    f.setBold(true);
    EXPECT_GE(g.columnWidth(0), QFontMetrics(f).horizontalAdvance(QStringLiteral("Код плащане")) + 20);
    EXPECT_GE(g.columnWidth(1),
              QFontMetrics(g.horizontalHeader()->font()).horizontalAdvance(QStringLiteral("Партида")) + 20);
    EXPECT_LT(g.columnWidth(2), 40);  // a column without a title is not widened for one
    EXPECT_EQ(g.rows().headerData(0, Qt::Horizontal, Qt::ForegroundRole).value<QColor>(), QColor(Qt::blue));
    EXPECT_TRUE(g.rows().headerData(0, Qt::Horizontal, Qt::FontRole).value<QFont>().bold());
}

}  // namespace

// setEditableFields matches field names without regard to case, since "name" enables NAME.
// valueEdited still reports the column's own field name, and it fires only for edits that were
// accepted.
TEST(GridEditing, OnlyTheWindowsFieldsAreEditedAndANumberStaysANumber) {
    grid::RowModel m;
    m.setColumns(
        {{QStringLiteral("NAME"), QStringLiteral("Име")}, {QStringLiteral("SUM"), QStringLiteral("Сума")}});
    m.setRows({QStringLiteral("NAME"), QStringLiteral("SUM")}, {{QStringLiteral("а"), 1.5}});
    QList<QString> told;
    QObject::connect(&m, &grid::RowModel::valueEdited, [&](int, const QString& field, const QVariant& v) {
        told << field + "=" + v.toString();
    });
    EXPECT_FALSE(m.setData(m.index(0, 0), QStringLiteral("б")));  // nothing editable yet
    // The lower-case "name" makes the NAME column editable, as the flags check below shows.
    m.setEditableFields({QStringLiteral("name"), QStringLiteral("SUM")});
    EXPECT_TRUE(m.flags(m.index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_TRUE(m.setData(m.index(0, 0), QStringLiteral("б")));
    EXPECT_FALSE(m.setData(m.index(0, 1), QStringLiteral("12,5лв")));  // not a number: kept
    // Surrounding spaces are accepted and the value is stored as the number 12.5.
    EXPECT_TRUE(m.setData(m.index(0, 1), QStringLiteral(" 12.5 ")));
    EXPECT_EQ(m.value(0, 1).toDouble(), 12.5);
    // The rejected "12,5лв" emitted nothing, so exactly two edits were reported.
    EXPECT_EQ(told, (QList<QString>{QStringLiteral("NAME=б"), QStringLiteral("SUM=12.5")}));
}
