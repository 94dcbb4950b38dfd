/*
 * Tests the register grid on a three-row fixture. The tests cover saving the selection through the
 * file dialog in five formats, exporting directly, copy and select-all, footer sums, printing to a
 * preview and a PDF, row colours, keeping the current row across reloads and sorting, per-column
 * display texts, and passing rows to a text template. Dialogs go through a recording UI whose
 * queued handlers answer them in turn, and answerSaveDialog queues one such answer. Each test
 * works in its own scratch folder named after the test.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMap>

#include "platform/grid/gridview.h"
#include "platform/rtf/rtftemplate.h"
#include "platform/sys/clock.h"
#include "platform/ui/recordingui.h"
#include "tests/support/exportreader.h"
#include "tests/support/previewcheck.h"
#include "tests/support/testsupport.h"

namespace {

// A file that cannot be opened gives empty bytes, which the tests then catch with their emptiness
// or content checks.
QByteArray readAll(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// A small register: three rows with Cyrillic names, amounts and dates.
class GridTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The folder is named after the running test, then removed and recreated, so files left by
        // an earlier run cannot satisfy an exists check.
        dir = testsupport::scratchDir() + QStringLiteral("/grid-") +
              QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name());
        QDir(dir).removeRecursively();
        QDir().mkpath(dir);
        // Four visible columns. "Сума|в лв" is a two-level title that exports and prints as two
        // title rows, AMOUNT takes the "##0.00" format and is summed in the footer, and NAME's
        // footer shows a fixed text.
        grid.setColumns({
            {QStringLiteral("BIN"), QStringLiteral("БИН")},
            {QStringLiteral("NAME"),
             QStringLiteral("Наименование"),
             {},
             0,
             {},
             {},
             false,
             QStringLiteral("Общо")},
            {QStringLiteral("AMOUNT"),
             QStringLiteral("Сума|в лв"),
             QStringLiteral("##0.00"),
             0,
             {},
             {},
             true},
            {QStringLiteral("DATE_O"), QStringLiteral("Дата"), QStringLiteral("dd.MM.yyyy")},
        });
        // BIN is the key by which the current row is found again after setRows reloads the data.
        grid.rows().setKeyField(QStringLiteral("BIN"));
        // The rows carry an ID field with no column, so it shows in no export, copy or selection.
        grid.rows().setRows(
            fields,
            {{QStringLiteral("100"), QStringLiteral("Община Пловдив"), 12.5, QDate(2024, 1, 5), 1},
             {QStringLiteral("200"), QStringLiteral("Училище \"Св. Климент\", град"), 0.25, QDate(2024, 2, 6),
              2},
             {QStringLiteral("300"), QStringLiteral("Детска градина Ёлха"), 1000.0, QDate(2024, 3, 7), 3}});
        grid.resize(600, 300);
    }

    // Each index is turned into a whole-row selection, added after clearing what was selected
    // before.
    void selectRows(std::initializer_list<int> rows) {
        grid.clearSelection();
        for (int r : rows)
            grid.selectionModel()->select(grid.rows().index(r, 0),
                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    // Answers the save dialog with a file name and a filter (1-based).
    void answerSaveDialog(ui::RecordingUi& rec, const QString& name, int filter) {
        // The handler records the dialog's title and initial file for the test, then points it at
        // the scratch folder. The filter number is 1-based, hence filter - 1, and the handler
        // accepts with the chosen name.
        rec.dialogHandlers.push_back([this, name, filter](QDialog& d) {
            auto& fd = dynamic_cast<QFileDialog&>(d);
            dialogTitle = fd.windowTitle();
            initialFile = fd.selectedFiles().value(0);
            fd.setDirectory(dir);
            fd.selectNameFilter(grid::exportFilters()[filter - 1]);
            fd.selectFile(dir + u'/' + name);
            return int(QDialog::Accepted);
        });
    }

    const QStringList fields = {QStringLiteral("BIN"), QStringLiteral("NAME"), QStringLiteral("AMOUNT"),
                                QStringLiteral("DATE_O"), QStringLiteral("ID")};
    grid::GridView grid;
    QString dir;
    QString dialogTitle, initialFile;
};

// The extension is appended unless the name already ends in a dot and that extension in any case.
// "reportcsv" has no dot and gets ".csv", while "book.xls" does not end in ".xlsx" and gets it.
TEST(GridExtension, AppendedUnlessTheNameEndsInIt) {
    struct Case {
        const char* name;
        const char* ext;
        const char* file;
    } cases[] = {
        {"report", "csv", "report.csv"},         {"report.csv", "csv", "report.csv"},
        {"report.CSV", "txt", "report.CSV.txt"}, {"report.Csv", "csv", "report.Csv"},
        {"reportcsv", "csv", "reportcsv.csv"},   {"book", "xlsx", "book.xlsx"},
        {"book.XLSX", "xlsx", "book.XLSX"},      {"book.xls", "xlsx", "book.xls.xlsx"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(grid::withExtension(QString::fromLatin1(c.name), QString::fromLatin1(c.ext)),
                  QString::fromLatin1(c.file));
}

TEST_F(GridTest, SaveDialogOffersFile1AndTheFiveFilters) {
    ui::ScopedRecordingUi rec;
    // Filter 2 is CSV, so "report" is saved as report.csv.
    answerSaveDialog(*rec, QStringLiteral("report"), 2);
    selectRows({0});
    ASSERT_TRUE(grid.saveSelectionAs());
    EXPECT_EQ(dialogTitle, QStringLiteral("Запази селектираното като..."));
    EXPECT_TRUE(initialFile.endsWith(QStringLiteral("/file1"))) << initialFile.toStdString();
    EXPECT_TRUE(QFile::exists(dir + QStringLiteral("/report.csv")));
    EXPECT_EQ(
        grid::exportFilters(),
        (QStringList{QStringLiteral("Text files (*.txt)"), QStringLiteral("Comma separated values (*.csv)"),
                     QStringLiteral("HTML file (*.htm)"), QStringLiteral("Rich Text Format (*.rtf)"),
                     QStringLiteral("Microsoft Excel Workbook (*.xlsx)")}));
    // Cancel writes nothing.
    EXPECT_FALSE(grid.saveSelectionAs());
}

TEST_F(GridTest, NameWithAnotherExtensionKeepsItAndGetsTheFilters) {
    ui::ScopedRecordingUi rec;
    // Filter 1 is text, and ".CSV" is not ".txt", so the file becomes report.CSV.txt and no
    // report.CSV is written.
    answerSaveDialog(*rec, QStringLiteral("report.CSV"), 1);
    selectRows({0});
    ASSERT_TRUE(grid.saveSelectionAs());
    EXPECT_TRUE(QFile::exists(dir + QStringLiteral("/report.CSV.txt")));
    EXPECT_FALSE(QFile::exists(dir + QStringLiteral("/report.CSV")));
}

// Each format writes the selected rows only, with the titles and the Cyrillic texts intact.
TEST_F(GridTest, EachFormatWritesOnlyTheSelection) {
    const QString name0 = QStringLiteral("Община Пловдив");
    const QString name1 = QStringLiteral("Училище");
    const QString name2 = QStringLiteral("Детска градина Ёлха");
    for (int filter = 1; filter <= 5; ++filter) {
        SCOPED_TRACE(filter);
        ui::ScopedRecordingUi rec;
        answerSaveDialog(*rec, QStringLiteral("sel"), filter);
        // Rows 0 and 2 are selected, so row 1's school never appears in any format.
        selectRows({0, 2});
        ASSERT_TRUE(grid.saveSelectionAs());
        const QString ext = grid::exportExtension(grid::exportFormatOfFilter(filter));
        const QByteArray bytes = readAll(dir + QStringLiteral("/sel.") + ext);
        ASSERT_FALSE(bytes.isEmpty());
        switch (filter) {
            case 1: {
                const QString text = QString::fromUtf8(bytes);
                // The two-level title takes two rows, as in the grid.
                EXPECT_EQ(text, QStringLiteral("БИН\tНаименование\tСума\tДата\r\n"
                                               "\t\tв лв\t\r\n"
                                               "100\tОбщина Пловдив\t12.50\t05.01.2024\r\n"
                                               "300\tДетска градина Ёлха\t1000.00\t07.03.2024\r\n"));
                break;
            }
            case 2: {
                // CSV begins with the UTF-8 byte order mark EF BB BF, which mid(3) strips before
                // the text is compared.
                ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
                EXPECT_EQ(QString::fromUtf8(bytes.mid(3)),
                          QStringLiteral("БИН,Наименование,Сума,Дата\r\n"
                                         ",,в лв,\r\n"
                                         "100,Община Пловдив,12.50,05.01.2024\r\n"
                                         "300,Детска градина Ёлха,1000.00,07.03.2024\r\n"));
                break;
            }
            case 3: {
                const QString html = QString::fromUtf8(bytes);
                EXPECT_TRUE(html.contains(QStringLiteral("<meta charset=\"utf-8\">")));
                // A title with one level spans both HTML title rows through rowspan="2".
                EXPECT_TRUE(html.contains(QStringLiteral("<th rowspan=\"2\">Наименование</th>")));
                EXPECT_TRUE(html.contains(QStringLiteral("<td>") + name0 + QStringLiteral("</td>")));
                EXPECT_TRUE(html.contains(QStringLiteral("<td align=\"right\">1000.00</td>")));
                EXPECT_TRUE(html.contains(name2));
                EXPECT_FALSE(html.contains(name1));
                break;
            }
            case 4: {
                // RTF is written in code page 1251; texts are compared as encoded by
                // rtf::encodeText.
                EXPECT_TRUE(bytes.startsWith("{\\rtf1\\ansi\\ansicpg1251"));
                EXPECT_TRUE(bytes.contains(rtf::encodeText(name0)));
                EXPECT_TRUE(bytes.contains(rtf::encodeText(name2)));
                EXPECT_FALSE(bytes.contains(rtf::encodeText(name1)));
                EXPECT_EQ(bytes.count("\\row"), 4);  // two title rows and two rows
                break;
            }
            case 5: {
                ASSERT_TRUE(bytes.startsWith("PK"));
                const QMap<QString, QByteArray> parts = testsupport::Unzip(bytes);
                ASSERT_TRUE(parts.contains(QStringLiteral("xl/workbook.xml")));
                ASSERT_TRUE(parts.contains(QStringLiteral("xl/worksheets/sheet1.xml")));
                const QString sheet =
                    QString::fromUtf8(parts.value(QStringLiteral("xl/worksheets/sheet1.xml")));
                EXPECT_TRUE(sheet.contains(QStringLiteral("Наименование")));
                EXPECT_TRUE(sheet.contains(name0));
                EXPECT_TRUE(sheet.contains(name2));
                EXPECT_FALSE(sheet.contains(name1));
                // The workbook stores amounts as raw numbers: 12.5, not the formatted 12.50. 0.25
                // is missing because row 1 is not selected.
                EXPECT_TRUE(sheet.contains(QStringLiteral("<v>12.5</v>")));  // a number, not a text
                EXPECT_TRUE(sheet.contains(QStringLiteral("<v>1000</v>")));
                EXPECT_FALSE(sheet.contains(QStringLiteral("<v>0.25</v>")));
                break;
            }
        }
    }
}

TEST_F(GridTest, CsvQuotesFieldsWithCommasAndQuotes) {
    selectRows({1});
    grid.exportSelection(dir + QStringLiteral("/q.csv"), grid::ExportFormat::Csv);
    const QString text = QString::fromUtf8(readAll(dir + QStringLiteral("/q.csv")).mid(3));
    // Row 1's name holds quotes and a comma, so the field is quoted and each inner quote doubled.
    EXPECT_TRUE(
        text.contains(QStringLiteral("200,\"Училище \"\"Св. Климент\"\", град\",0.25,06.02.2024\r\n")))
        << text.toStdString();
}

TEST_F(GridTest, ExportToAnUnwritablePlaceIsAnError) {
    selectRows({0});
    for (grid::ExportFormat f : {grid::ExportFormat::Csv, grid::ExportFormat::Xlsx})
        EXPECT_THROW(grid.exportSelection(dir + QStringLiteral("/no/such/x.") + grid::exportExtension(f), f),
                     grid::ExportError);
}

TEST_F(GridTest, CopyAndSelectAll) {
    selectRows({2});
    grid.action(grid::Copy)->trigger();
    // A copy gives tab-separated display texts with a bare "\n", not CR LF.
    EXPECT_EQ(QApplication::clipboard()->text(),
              QStringLiteral("300\tДетска градина Ёлха\t1000.00\t07.03.2024\n"));
    grid.action(grid::SelectAll)->trigger();
    std::vector<int> rows, cols;
    grid.selectedBlock(&rows, &cols);
    EXPECT_EQ(rows, (std::vector<int>{0, 1, 2}));
    // Select all covers every row and the four visible columns, not ID.
    EXPECT_EQ(cols, (std::vector<int>{0, 1, 2, 3}));
    // A grid that does not allow them leaves clipboard and selection alone.
    selectRows({0});
    grid.setAllowCopy(false);
    grid.setAllowSelectAll(false);
    grid.copySelection();
    grid.selectAllCells();
    // With copy and select all switched off, the clipboard keeps row 2's text and the selection
    // stays row 0.
    EXPECT_EQ(QApplication::clipboard()->text(),
              QStringLiteral("300\tДетска градина Ёлха\t1000.00\t07.03.2024\n"));
    grid.selectedBlock(&rows, &cols);
    EXPECT_EQ(rows, std::vector<int>{0});
}

TEST_F(GridTest, FooterSumsAreSwitchedByTheSumCommand) {
    EXPECT_FALSE(grid.footerVisible());  // none at first
    // The sum is computed even while the footer is hidden: 12.5 + 0.25 + 1000 = 1012.75.
    EXPECT_EQ(grid.rows().footerText(2), QStringLiteral("1012.75"));
    EXPECT_EQ(grid.rows().footerText(1), QStringLiteral("Общо"));
    EXPECT_EQ(grid.rows().footerText(0), QString());
    // The printout takes totals only while the footer is shown.
    EXPECT_TRUE(grid.printout({}).get()->totals.isEmpty());
    grid.action(grid::Sum)->trigger();
    EXPECT_TRUE(grid.footerVisible());
    EXPECT_TRUE(grid.action(grid::Sum)->isChecked());
    EXPECT_EQ(grid.printout({})->totals,
              (QStringList{QString(), QStringLiteral("Общо"), QStringLiteral("1012.75"), QString()}));
    grid.rows().setRows(fields, {});
    // With no rows, the sum column still shows 0.00 in its format.
    EXPECT_EQ(grid.rows().footerText(2), QStringLiteral("0.00"));
    grid.action(grid::Sum)->trigger();
    EXPECT_FALSE(grid.footerVisible());
}

// The print options' margins reach the page of the printout and the printer of its preview; without
// them the printout keeps its 10 mm. The date line stays below the table either way.
TEST_F(GridTest, PrintOptionsSetThePagesMargins) {
    const struct {
        const char* name;
        std::optional<QMarginsF> margins;
        QMarginsF expected;
    } cases[] = {
        {"none", std::nullopt, QMarginsF(10, 10, 10, 10)},
        {"2 mm", QMarginsF(2, 2, 2, 2), QMarginsF(2, 2, 2, 2)},
        {"uneven", QMarginsF(5, 2, 3, 4), QMarginsF(5, 2, 3, 4)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        grid::PrintOptions o{QStringLiteral("Община"), QStringLiteral("Справка"), QStringLiteral("Филтър: x"),
                             true};
        // std::nullopt leaves the printout's default of 10 mm on every side.
        o.margins = c.margins;
        const auto r = grid.printout(o);
        EXPECT_EQ(r->pageLayout.margins(QPageLayout::Millimeter), c.expected);
        EXPECT_EQ(r->footerLines.last(),
                  QStringLiteral("Дата: ") + sys::today().toString(QStringLiteral("dd.MM.yyyy")));
        ui::ScopedRecordingUi rec;
        grid.setPrintOptions(o);
        // The same margins must reach the preview page as well as the printout object.
        const auto page = testsupport::PreviewOf(*rec, [&] { grid.action(grid::Print)->trigger(); });
        ASSERT_TRUE(page.has_value());
        EXPECT_EQ(page->caption, QStringLiteral("Справка"));
        EXPECT_EQ(page->marginsMm, c.expected);
    }
}

TEST_F(GridTest, PrintOfAnEmptyGridSaysSoAndOpensNoPreview) {
    ui::ScopedRecordingUi rec;
    grid.rows().setRows(fields, {});
    // An empty grid shows one message without an icon and returns false before any preview dialog
    // opens.
    EXPECT_FALSE(
        grid.print({QStringLiteral("Община"), QStringLiteral("Регистър - БИН"), std::nullopt, false}));
    EXPECT_EQ(rec->texts(), QStringList{QStringLiteral("Няма записи за печат")});
    EXPECT_EQ(rec->messages[0].icon, ui::Icon::None);
    EXPECT_TRUE(rec->shownDialogs.isEmpty());
}

TEST_F(GridTest, PrintShowsTheLinesAroundTheGridInAPreview) {
    ui::ScopedRecordingUi rec;
    // The preview dialog is rejected at once; its caption, the print title, is what shownDialogs
    // records.
    rec->dialogHandlers.push_back([](QDialog&) { return int(QDialog::Rejected); });
    grid.setPrintOptions(
        {QStringLiteral("Община Тест"), QStringLiteral("Фактури"), QStringLiteral("Филтър: x"), true});
    grid.action(grid::Print)->trigger();
    EXPECT_TRUE(rec->messages.isEmpty());
    EXPECT_EQ(rec->shownDialogs, QStringList{QStringLiteral("Фактури")});

    const QString today = QStringLiteral("Дата: ") + sys::today().toString(QStringLiteral("dd.MM.yyyy"));
    auto with = grid.printout(grid.printOptions());
    // The header lines are the first line, a blank, the title, a blank and the optional third
    // line; without that third line there are four lines.
    EXPECT_EQ(with->headerLines,
              (QStringList{QStringLiteral("Община Тест"), QString(), QStringLiteral("Фактури"), QString(),
                           QStringLiteral("Филтър: x")}));
    EXPECT_EQ(with->footerLines, (QStringList{QString(), today}));
    // fitToWidth follows the last field of the print options.
    EXPECT_TRUE(with->fitToWidth);
    EXPECT_EQ(with->rows.size(), 3u);  // every row, not the selection
    EXPECT_EQ(with->columns[2].title, QStringLiteral("Сума\nв лв"));
    EXPECT_EQ(with->columns[2].align, Qt::AlignRight);

    auto without =
        grid.printout({QStringLiteral("Община Тест"), QStringLiteral("Регистър - БИН"), std::nullopt, false});
    EXPECT_EQ(without->headerLines, (QStringList{QStringLiteral("Община Тест"), QString(),
                                                 QStringLiteral("Регистър - БИН"), QString()}));
    EXPECT_FALSE(without->fitToWidth);
    auto emptySecond =
        grid.printout({QStringLiteral("О"), QStringLiteral("СЪСТОЯНИЕ НА СМЕТКИ"), QString(), true});
    // An empty but present third line still takes its place, giving five header lines.
    EXPECT_EQ(emptySecond->headerLines.size(), 5);

    const QString pdf = dir + QStringLiteral("/grid.pdf");
    ASSERT_TRUE(report::printToPdf(*with, pdf));
    EXPECT_TRUE(readAll(pdf).startsWith("%PDF"));
}

TEST_F(GridTest, RowColoursFollowTheDichromaticOption) {
    const QColor white(Qt::white);
    grid.setDichromatic(true);
    // Dichromatic rows alternate: even rows 0 and 2 are light grey (247), odd rows white, in every
    // column.
    EXPECT_EQ(grid.rows().index(0, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(247, 247, 247));
    EXPECT_EQ(grid.rows().index(1, 0).data(Qt::BackgroundRole).value<QColor>(), white);
    EXPECT_EQ(grid.rows().index(2, 3).data(Qt::BackgroundRole).value<QColor>(), QColor(247, 247, 247));
    grid.setDichromatic(false);
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(grid.rows().index(r, 1).data(Qt::BackgroundRole).value<QColor>(), white);
    // New grids take the default the data module sets.
    grid::GridView::setDefaultDichromatic(false);
    grid::GridView other;
    EXPECT_FALSE(other.rows().dichromatic());
    grid::GridView::setDefaultDichromatic(true);
}

TEST_F(GridTest, CurrentRowIsFoundAgainAfterAReload) {
    grid.setCurrentRow(2);
    // Reloaded in another order, with a new row: still on "300".
    grid.rows().setRows(fields,
                        {{QStringLiteral("050"), QStringLiteral("Нов"), 1.0, QDate(2024, 1, 1), 4},
                         {QStringLiteral("300"), QStringLiteral("Детска градина"), 1.0, QDate(2024, 1, 1), 3},
                         {QStringLiteral("100"), QStringLiteral("Община"), 1.0, QDate(2024, 1, 1), 1}});
    // The current row is found again by its key: "300" is now at index 1.
    EXPECT_EQ(grid.currentRow(), 1);
    // The current row removed: the same place, or the last row.
    grid.rows().setRows(fields,
                        {{QStringLiteral("050"), QStringLiteral("Нов"), 1.0, QDate(2024, 1, 1), 4},
                         {QStringLiteral("100"), QStringLiteral("Община"), 1.0, QDate(2024, 1, 1), 1}});
    EXPECT_EQ(grid.currentRow(), 1);
    EXPECT_EQ(grid.rows().value(grid.currentRow(), QStringLiteral("bin")).toString(), QStringLiteral("100"));
}

TEST_F(GridTest, CurrentRowSurvivesAReloadWithAFixedFirstColumn) {
    grid.setFixedFirstColumn(true);
    grid.setCurrentRow(2);
    const QString key = grid.rows().value(2, QStringLiteral("bin")).toString();
    grid.rows().setRows(fields,
                        {{QStringLiteral("050"), QStringLiteral("Нов"), 1.0, QDate(2024, 1, 1), 4},
                         {QStringLiteral("300"), QStringLiteral("Детска градина"), 1.0, QDate(2024, 1, 1), 3},
                         {QStringLiteral("100"), QStringLiteral("Община"), 1.0, QDate(2024, 1, 1), 1}});
    // The fixed first column must not lose the current row during the reload.
    ASSERT_GE(grid.currentRow(), 0);
    EXPECT_EQ(grid.rows().value(grid.currentRow(), QStringLiteral("bin")).toString(), key);
}

TEST_F(GridTest, SortingByATitleKeepsTheCurrentRow) {
    grid.setSortableTitles(true);
    EXPECT_EQ(grid.rows().value(0, QStringLiteral("BIN")).toString(),
              QStringLiteral("100"));  // not reordered yet
    grid.setCurrentRow(0);             // "100", 12.50
    // Descending by amount gives 1000 (300), 12.5 (100), 0.25 (200), and the current row follows
    // "100" to index 1.
    grid.sortByColumn(2, Qt::DescendingOrder);
    EXPECT_EQ(grid.rows().value(0, QStringLiteral("BIN")).toString(), QStringLiteral("300"));
    EXPECT_EQ(grid.rows().value(2, QStringLiteral("BIN")).toString(), QStringLiteral("200"));
    EXPECT_EQ(grid.rows().value(grid.currentRow(), QStringLiteral("BIN")).toString(), QStringLiteral("100"));
    // Ascending by date puts January's "100" first.
    grid.sortByColumn(3, Qt::AscendingOrder);  // dates
    EXPECT_EQ(grid.rows().value(0, QStringLiteral("BIN")).toString(), QStringLiteral("100"));
}

TEST_F(GridTest, DisplayTextsIconsAndTheFixedColumn) {
    std::vector<grid::GridColumn> cols = grid.rows().columns();
    // A column's text function replaces its display text; here "100" shows "Да" and every other
    // value "Не".
    cols[0].text = [](const QVariant& v) {
        return v.toString() == QLatin1String("100") ? QStringLiteral("Да") : QStringLiteral("Не");
    };
    grid.setColumns(cols);
    EXPECT_EQ(grid.rows().index(0, 0).data().toString(), QStringLiteral("Да"));
    EXPECT_EQ(grid.rows().index(1, 0).data().toString(), QStringLiteral("Не"));
    // The right alignment of AMOUNT survives setColumns with the changed first column.
    EXPECT_EQ(grid.rows().index(0, 2).data(Qt::TextAlignmentRole).toInt() & Qt::AlignHorizontal_Mask,
              int(Qt::AlignRight));
    grid.setFixedFirstColumn(true);
    EXPECT_TRUE(grid.fixedFirstColumn());
    // The grid is shown and events processed, so the fixed column is also switched off on a
    // laid-out widget.
    grid.show();
    QApplication::processEvents();
    grid.setFixedFirstColumn(false);
    EXPECT_FALSE(grid.fixedFirstColumn());
}

TEST_F(GridTest, RowsGoToATemplateAsADataSet) {
    rtf::TemplateFiller f;
    grid.rows().copyTo(f.dataSet(QStringLiteral("QryN")));
    // Each row becomes a record of data set QryN, and values keep their column formats: 12.5 is
    // filled in as 12.50.
    EXPECT_EQ(f.fill("<<scan QryN>><<QryN.BIN>>=<<QryN.AMOUNT>>;<<endscan>>"),
              QByteArray("100=12.50;200=0.25;300=1000.00;"));
}

}  // namespace
