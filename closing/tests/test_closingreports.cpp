/*
 * Exercises the closing reports end to end: the chronological turnover sheet and its period, the
 * account history behind it, the BIN distribution and accounts-by-BIN windows, the text-printer
 * cell reports with their raw print bytes and preview, the period dialogs, and the
 * operations-by-template report with its dialog. Plain TEST cases compare whole line lists or
 * joined pages against literal text. TEST_F cases on the ClosingReports fixture fill a DeskTest
 * database through exec and closingtest::AddRevenueLedger, read it back through snapshot
 * transactions, or drive the windows. Any dialog the code under test opens is answered by the next
 * lambda queued on rec->dialogHandlers, and messages are read back through rec->lastText. The
 * fixed kInst and kNow make headings and footers exact.
 */
#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>

#include "closing/closingreports.h"
#include "closing/frmclosingreports.h"
#include "closing/frmzreportsf.h"
#include "closing/tests/revenuefixture.h"
#include "closing/textprinterreports.h"
#include "foundation/base/toolbox.h"
#include "foundation/data/datam.h"
#include "foundation/tests/desktest.h"
#include "foundation/viewers/cellreport.h"
#include "foundation/viewers/rawprint.h"
#include "foundation/widgets/registerwidgets.h"
#include "ledger/ledgerreports.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/grid/gridview.h"
#include "platform/sys/clock.h"
#include "tests/support/keyboard.h"

namespace {

// Institution heading used by every layout here; the fixture copies it into InstitutionHeader, so
// the database-backed sheets carry the same "   ИНСТ" line that Sheet expects.
const QString kInst = QStringLiteral("ИНСТ");
// Fixed moment handed to the line builders in place of the clock, so the "made on" footer in Sheet
// and in the template report can be compared literally.
const QDateTime kNow(QDate(2026, 4, 2), QTime(9, 15));
// Separator of the chronological sheet: a three-space indent and 80 dashes, the same width as the
// padded title row.
const QString kRule = QStringLiteral("   ") + QString(80, QLatin1Char('-'));

// Flattens all pages into one newline-joined string so a whole report compares in one assertion;
// page boundaries disappear, so tests that care about pages check the page count first.
QString Joined(const std::vector<QStringList>& pages) {
    QStringList all;
    for (const QStringList& p : pages) all << p;
    return all.join(QLatin1Char('\n'));
}

// ---------------------------------------------------------------- chronological sheet

// The head and foot of every sheet around the rows' lines.
QStringList Sheet(const QString& period, const QStringList& body) {
    // Expected frame: a blank line, the institution, the title with its period, a blank line, the
    // column title padded with 62 spaces, a rule, the amount headings and a rule. The body
    // follows, then a closing rule, a blank line, the footer stamped from kNow and the signature
    // line.
    QStringList out{
        QString(),
        QStringLiteral("   ИНСТ"),
        QStringLiteral("   Хронологична Оборотна Ведомост от ") + period,
        QString(),
        QStringLiteral("        Сметка     Наименование") + QString(62, QLatin1Char(' ')),
        kRule,
        QStringLiteral("   Нач.с-до ДТ Нач.с-до КТ  Обороти ДТ  Обороти КТ   Салдо ДТ    Салдо КТ  "),
        kRule};
    // The body is spliced in unchanged, so callers supply the account lines, amount lines, inner
    // rules and totals line themselves.
    out << body << kRule << QString() << QStringLiteral("   Справката изготвена на: 02.04.2026 [09:15]")
        << QString() << QStringLiteral("   Изготвил справката:..................... ");
    return out;
}

// The period always starts on the first day of the year, even for month 7, and ends on the last
// calendar day of the chosen month, so February gives 29 in a leap year and 28 otherwise.
TEST(ChronologicalSheet, PeriodEndsOnTheMonthsLastCalendarDay) {
    EXPECT_EQ(closerep::ChronologicalPeriod(2024, 2).to, QDate(2024, 2, 29));
    EXPECT_EQ(closerep::ChronologicalPeriod(2026, 2).to, QDate(2026, 2, 28));
    EXPECT_EQ(closerep::ChronologicalPeriod(2026, 12).to, QDate(2026, 12, 31));
    EXPECT_EQ(closerep::ChronologicalPeriod(2026, 7).from, QDate(2026, 1, 1));
}

// A year without rows: the headings and zero totals. Rows: equal turnovers leave both balances
// at 0.00, a credit turnover above the debit one a credit balance; an amount wider than its
// column is never cut.
TEST(ChronologicalSheet, LinesOfTheRowsAndTotals) {
    const closerep::Period march{QDate(2025, 1, 1), QDate(2025, 3, 31)};
    // With no rows the body is only the totals line of six zero amounts: no account lines and no
    // rule before the totals.
    EXPECT_EQ(
        closerep::ChronologicalSheetLines(kInst, march, {}, kNow),
        Sheet(
            QStringLiteral("01.01.2025 до 31.03.2025"),
            {QStringLiteral("           0.00        0.00        0.00        0.00        0.00        0.00")}));

    // Fields in order: account, name, opening debit, opening credit, debit turnover and credit
    // turnover. The balance columns come from the turnovers alone: 7041 has 45.25 credit against
    // 10 debit and shows 35.25 credit, while its opening 20 stays out.
    const std::vector<closerep::HistRow> rows = {
        {QStringLiteral("5011"), QStringLiteral("Каса"), 100, 0, 250.5, 250.5},
        {QStringLiteral("7041"), QStringLiteral("Приходи"), 0, 20, 10, 45.25},
        {QStringLiteral("4999"), QStringLiteral("Голяма"), 0, 0, 1234567890.5, 0}};
    // Each row gives a code line with the name padded to 74, an amount line and a rule. The last
    // row's 1234567890.50 takes 13 characters in a 12-character column and pushes the later
    // columns right. Totals: debit turnover 250.5 + 10 + 1234567890.5 = 1234568151.00 and credit
    // turnover 250.5 + 45.25 = 295.75.
    EXPECT_EQ(
        closerep::ChronologicalSheetLines(kInst, march, rows, kNow),
        Sheet(QStringLiteral("01.01.2025 до 31.03.2025"),
              {QStringLiteral("         5011      ") + PadRight(QStringLiteral("Каса"), 74),
               QStringLiteral("         100.00        0.00      250.50      250.50        0.00        0.00"),
               kRule, QStringLiteral("         7041      ") + PadRight(QStringLiteral("Приходи"), 74),
               QStringLiteral("           0.00       20.00       10.00       45.25        0.00       35.25"),
               kRule, QStringLiteral("         4999      ") + PadRight(QStringLiteral("Голяма"), 74),
               QStringLiteral("           0.00        0.00") + QStringLiteral("1234567890.50") +
                   QStringLiteral("        0.00") + QStringLiteral("1234567890.50") +
                   QStringLiteral("        0.00"),
               kRule,
               QStringLiteral("         100.00       20.00") + QStringLiteral("1234568151.00") +
                   QStringLiteral("      295.75") + QStringLiteral("1234567890.50") +
                   QStringLiteral("       35.25")}));
}

// Database-backed fixture; SetUp runs the DeskTest setup first and then fixes the heading, so
// every report read from the database starts with kInst.
class ClosingReports : public desktest::DeskTest {
  protected:
    void SetUp() override {
        DeskTest::SetUp();
        InstitutionHeader = kInst;
    }
    // Inserts one ANSHIST row whose debit and credit land in the D and K column pair numbered by
    // month. Only that month's pair is filled, and HAR is always 1.
    void hist(int code, int year, const char* ans, const char* name, double dts, double kts, int month,
              double d, double k) {
        exec(QStringLiteral("insert into ANSHIST (CODE, NY, ANS, NAME, HAR, DTS, KTS, D%1, K%1) values "
                            "(:c, :y, :a, :n, 1, :dts, :kts, :d, :k)")
                 .arg(month),
             {{QStringLiteral("c"), code},
              {QStringLiteral("y"), year},
              {QStringLiteral("a"), QString::fromUtf8(ans)},
              {QStringLiteral("n"), QString::fromUtf8(name)},
              {QStringLiteral("dts"), dts},
              {QStringLiteral("kts"), kts},
              {QStringLiteral("d"), d},
              {QStringLiteral("k"), k}});
    }
};

// The history of the year and month chosen, by account, rounded to the cent; another year's
// rows and another month's columns stay out. The window does nothing while no month is chosen
// and ends February of a leap year on its 29th.
TEST_F(ClosingReports, SheetReadsTheMonthOfTheHistory) {
    // Inserted out of account order, and with 10.004 as the debit, to show that the reader sorts
    // by account and rounds to the cent.
    hist(2, 2024, "7041", "Приходи", 0, 20, 2, 10.004, 45.25);
    hist(1, 2024, "5011", "Каса", 100, 0, 2, 250.5, 250.5);
    // Same account in another year; it must not reach the result for 2024.
    hist(1, 2025, "5011", "Каса", 1, 1, 2, 1, 1);
    // Puts a large figure in the March column of the 2024 rows; reading February has to leave it
    // out.
    exec(QStringLiteral("update ANSHIST set D3 = 999 where NY = 2024"));
    {
        // Read in its own snapshot transaction and committed straight after, as a caller of
        // ReadAnsHist would.
        fb::Transaction tr(datam->db, fb::Isolation::Snapshot);
        const auto rows = closerep::ReadAnsHist(tr, 2024, 2);
        tr.commitIfActive();
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0].ans, QStringLiteral("5011"));
        EXPECT_DOUBLE_EQ(rows[0].dts, 100);
        EXPECT_DOUBLE_EQ(rows[0].debit, 250.5);
        EXPECT_EQ(rows[1].ans, QStringLiteral("7041"));
        EXPECT_DOUBLE_EQ(rows[1].debit, 10);
        EXPECT_DOUBLE_EQ(rows[1].kredit, 45.25);
        fb::Transaction tr2(datam->db, fb::Isolation::Snapshot);
        // Month 13 has no column pair, so the read throws instead of returning rows.
        EXPECT_ANY_THROW(closerep::ReadAnsHist(tr2, 2024, 13));
    }
    // The window opens on today's year, and the month combo index equals the month number, so
    // index 0 means no month is chosen.
    TfrmPeriodAnsHistF dlg;
    EXPECT_EQ(dlg.seYear->value(), sys::today().year());
    EXPECT_EQ(dlg.cbMonth->currentIndex(), sys::today().month());
    dlg.cbMonth->setCurrentIndex(0);
    // With index 0 MakeSheet yields nothing, and OkClick opens no dialog at all.
    EXPECT_TRUE(dlg.MakeSheet().isEmpty());
    dlg.OkClick();
    EXPECT_TRUE(rec->shownDialogs.isEmpty());
    dlg.seYear->setValue(2024);
    dlg.cbMonth->setCurrentIndex(2);
    const QStringList lines = dlg.MakeSheet();
    ASSERT_GT(lines.size(), 14);
    EXPECT_EQ(lines[2], QStringLiteral("   Хронологична Оборотна Ведомост от 01.01.2024 до 29.02.2024"));
    EXPECT_EQ(lines[9],
              QStringLiteral("         100.00        0.00      250.50      250.50        0.00        0.00"));
    EXPECT_EQ(lines[14],
              QStringLiteral("         100.00       20.00      260.50      295.75        0.00       35.25"));
}

// From the keyboard: Enter goes through the year and the month to "Добре", which shows the sheet.
TEST_F(ClosingReports, SheetWindowFromTheKeyboard) {
    // Month 1 is set so that OK has a sheet to show; the queued handler records the shown window's
    // title and rejects it so the test does not block.
    TfrmPeriodAnsHistF dlg;
    dlg.cbMonth->setCurrentIndex(1);
    QString caption;
    rec->dialogHandlers.push_back([&](QDialog& d) {
        caption = d.windowTitle();
        return int(QDialog::Rejected);
    });
    // Two empty entries press Enter through the year and month fields unchanged, which should
    // leave the focus on the OK button.
    testsupport::typeIntoFields(dlg, {QString(), QString()});
    EXPECT_EQ(testsupport::focusedButtonText(), QStringLiteral("Добре"));
    testsupport::pressEnter();
    EXPECT_EQ(caption, QStringLiteral("Справка"));
}

// ---------------------------------------------------------------- BIN distribution

// The day and running figures of the accounts summed per BIN and paragraph, with the BIN's
// paragraph and name from the register; an account without a BIN takes no part, a BIN of the
// register without accounts has no row.
TEST_F(ClosingReports, BinDistributionSumsTheAccounts) {
    closingtest::AddRevenueLedger(*desk);
    // Every figure is a multiple of the account's CODE, so a BIN's sums are multiples of the sum
    // of its codes c: dt 10c, kt c, sd c − 10c = −9c, ndt 100c, nkt 7c and nsd 7c − 100c = −93c.
    exec(
        QStringLiteral("update ANS set DEBIT = CODE * 10, KREDIT = CODE, SALDO = CODE - CODE * 10, "
                       "NDEBIT = CODE * 100, NKREDIT = CODE * 7, NSALDO = CODE * 7 - CODE * 100"));
    // Moving account 3 to paragraph '02' splits BIN "2" into two rows, one per paragraph.
    exec(QStringLiteral("update ANS set BINPAR = '02' where CODE = 3"));
    // An account with no BIN must vanish from every row.
    exec(QStringLiteral("update ANS set BIN = null where CODE = 8"));
    fb::Transaction tr(datam->db, fb::Isolation::Snapshot);
    const auto rows = dosrep::ReadBinDistribution(tr);
    tr.commitIfActive();
    struct Expect {
        const char *bin, *par, *name;
        // For example, BIN "3" with codes summing to 9 expects dt 90, kt 9 and sd −81.
        int codes;  // the sum of the accounts' codes: every figure is a multiple of it
    };
    // Rows come sorted by BIN, then paragraph. BIN "4" expects an empty name.
    const Expect expected[] = {{"1", "", "Парични средства", 1},
                               {"2", "", "Приходи", 2},
                               {"2", "02", "Приходи", 3},
                               {"3", "", "Вземания по наеми", 9},
                               {"4", "", "", 13}};
    ASSERT_EQ(rows.size(), std::size(expected));
    for (size_t i = 0; i < rows.size(); ++i) {
        const Expect& e = expected[i];
        SCOPED_TRACE(e.bin);
        EXPECT_EQ(rows[i].bin, QString::fromUtf8(e.bin));
        EXPECT_EQ(rows[i].parBin, QString::fromUtf8(e.par));
        EXPECT_EQ(rows[i].name, QString::fromUtf8(e.name));
        EXPECT_DOUBLE_EQ(rows[i].dt, 10 * e.codes);
        EXPECT_DOUBLE_EQ(rows[i].kt, e.codes);
        EXPECT_DOUBLE_EQ(rows[i].sd, -9 * e.codes);
        EXPECT_DOUBLE_EQ(rows[i].ndt, 100 * e.codes);
        EXPECT_DOUBLE_EQ(rows[i].nkt, 7 * e.codes);
        EXPECT_DOUBLE_EQ(rows[i].nsd, -93 * e.codes);
    }
    // The register gives BIN 3 the paragraph '3000' while its row above reports an empty
    // paragraph, so the paragraph in the rows follows the accounts' BINPAR.
    EXPECT_EQ(scalar(QStringLiteral("select RPAR from BINESDISTRIBUTE where RBIN = '3'")).toString(),
              QStringLiteral("3000"));

    // The window: the same rows with their footer sums, switched by "Сума".
    TfrmBinDistrF w;
    // The window lists the same five rows; column 4 of the first row is BIN "1"'s dt of 10 × 1,
    // shown with the currency suffix.
    ASSERT_EQ(w.grid->rows().rowCount(), 5);
    EXPECT_EQ(w.grid->rows().text(0, 4), QStringLiteral("10.00 лв."));
    EXPECT_FALSE(w.grid->footerVisible());
    // actSum toggles the footer with the column sums, which starts hidden.
    w.actSum->trigger();
    EXPECT_TRUE(w.grid->footerVisible());
    w.reject();
    // Closing the window must also end the shared read transaction it used.
    EXPECT_FALSE(datam->trRead.isActive());
}

// ---------------------------------------------------------------- accounts by BIN

// The chart with the character as a letter, sortable titles, the search as one types, and the
// selection exported as a table.
TEST_F(ClosingReports, AccountsByBinShowsAndExports) {
    closingtest::AddRevenueLedger(*desk);
    // Accounts 1 and 2 get characters 0 and 2 so that the rows carry three different character
    // letters.
    exec(QStringLiteral("update ANS set HAR = 0 where CODE = 1"));
    exec(QStringLiteral("update ANS set HAR = 2 where CODE = 2"));
    TfrmSmpBinF w;
    grid::GridView* g = w.grid;
    ASSERT_EQ(g->rows().rowCount(), 8);
    // Rows are ordered by synthetic account, so the first row is 4111.
    EXPECT_EQ(g->rows().text(0, 1), QStringLiteral("4111"));  // by synthetic account
    QStringList hars;
    for (int r = 0; r < g->rows().rowCount(); ++r) hars << g->rows().text(r, 0);
    EXPECT_TRUE(hars.contains(QStringLiteral("П")));
    EXPECT_TRUE(hars.contains(QStringLiteral("А/П")));
    EXPECT_TRUE(hars.contains(QStringLiteral("А")));
    EXPECT_TRUE(g->isSortingEnabled());
    // The footer puts the count label under column 5 and the number of accounts, 8, under column
    // 6.
    EXPECT_EQ(g->rows().footerText(5), QStringLiteral("Бр. сметки"));
    EXPECT_EQ(g->rows().footerText(6), QStringLiteral("8"));
    EXPECT_EQ(g->action(grid::SaveAs)->text(), QStringLiteral("Save Selection as..."));

    // The current cell is placed in column 5, the name column, so keyboardSearch matches the typed
    // prefix against names.
    g->setCurrentRow(0);
    g->setCurrentIndex(g->model()->index(0, 5));
    g->keyboardSearch(QStringLiteral("Приходи от у"));
    EXPECT_EQ(g->rows().text(g->currentRow(), 5), QStringLiteral("Приходи от услуги"));

    // The whole grid is selected and written as CSV into a temporary directory, then read back as
    // UTF-8 to find a name and a character letter.
    g->selectAllCells();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("file1.csv"));
    g->exportSelection(path, grid::ExportFormat::Csv);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("Приходи от такси"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("А/П"))) << text.toStdString();
}

// ---------------------------------------------------------------- text-printer reports

TEST(CellReport, BinReportPageWithFramesColumnsAndSums) {
    // Fields in order: BIN, paragraph, name, day debit, day credit, day balance, running debit,
    // running credit and running balance. The second row's day balance 123456.5 does not fit its
    // column and prints as eight asterisks; so does the total 123446.00. The other totals are
    // plain sums, such as 10.5 + 1 = 11.50.
    const std::vector<dosrep::BinRow> rows = {
        {QStringLiteral("1234567"), QStringLiteral("02"), QStringLiteral("Приходи от такси"), 10.5, 0, -10.5,
         1500, 250.25, -1249.75},
        {QStringLiteral("98"), QString(), QStringLiteral("Друг"), 1, 2, 123456.5, 1234567.5, 4, 1}};
    // 66 lines per page keep both rows on one page.
    const auto pages = cellrep::Pages(dosrep::BinLayout(kInst, rows, 66));
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(
        Joined(pages),
        QStringLiteral(R"(+-------------------------------------------------------------------------------+
|                                     ИНСТ                                      |
|                                                                               |
|                        СПРАВКА - РАЗПРЕДЕЛЕНИЕ НА БИН                         |
+-------------------------------------------------------------------------------+
|                                                                               |
|      БИН        §   Дн. ДТ   Дн. КТ   САЛДО     Об. ДТ     Об. КТ     САЛДО   |
+-------------------------------------------------------------------------------+
|1234567         02  Приходи от такси                                           |
|                        10.50     0.00  -10.50     1500.00     250.25  -1249.75|
|98                  Друг                                                       |
|                         1.00     2.00********  1234567.50       4.00      1.00|
+-------------------------------------------------------------------------------+
|                        11.50     2.00********  1236067.50     254.25  -1248.75|
|                                                                               |
+-------------------------------------------------------------------------------+)"))
        << Joined(pages).toStdString();
}

TEST(CellReport, DocumentsReportWithAndWithoutRows) {
    const QString filter = dosrep::DocumentsFilterText(QDate(2026, 3, 1), QDate(2026, 3, 31));
    EXPECT_EQ(filter, QStringLiteral("СЧЕТОВОДНИ ОПЕРАЦИИ ОТ 01.03.2026 ДО 31.03.2026"));
    // Without rows the documents report is only the five-line framed heading: no column titles and
    // no sums.
    EXPECT_EQ(Joined(cellrep::Pages(dosrep::DocumentsLayout(kInst, filter, {}, 66))),
              QStringLiteral(R"(+-----------------------------------------------------------------------+
|                                 ИНСТ                                  |
|                                                                       |
|            СЧЕТОВОДНИ ОПЕРАЦИИ ОТ 01.03.2026 ДО 31.03.2026            |
+-----------------------------------------------------------------------+)"));
    // Fields in order: date, number, basis, personal id, BULSTAT, payer, sum, VAT and total. The
    // long basis is cut at the frame's right edge.
    const std::vector<dosrep::DocumentRow> one = {
        {QDate(2026, 3, 5), QStringLiteral("0000000001"),
         QStringLiteral("Такси за скица и удостоверение за наследници по закон"),
         QStringLiteral("8001011234"), QString(), QStringLiteral("Иван Петров"), 12.5, 2.5, 15}};
    EXPECT_EQ(Joined(cellrep::Pages(dosrep::DocumentsLayout(kInst, filter, one, 66))),
              QStringLiteral(R"(+-----------------------------------------------------------------------+
|                                 ИНСТ                                  |
|                                                                       |
|            СЧЕТОВОДНИ ОПЕРАЦИИ ОТ 01.03.2026 ДО 31.03.2026            |
+-----------------------------------------------------------------------+
|Дата на док. Документ N: Основание                                     |
|05.03.2026   0000000001  Такси за скица и удостоверение за наследници п|
|Егн/Дан.N:   Булстат     Платец                                        |
|8001011234               Иван Петров                                   |
|                                        Сума в лева           12.50    |
|                                        Начислен ДДС:          2.50    |
|                                        Общо Сума:            15.00    |
+-----------------------------------------------------------------------+)"));
}

// The accounts' state without rows still has its frame, titles and zero sums; with many rows
// every page starts with the column header, no page runs past the paper and the sums close
// the last page.
TEST(CellReport, AccountsReportPages) {
    const auto empty = cellrep::Pages(dosrep::AccountsLayout(kInst, {}, 66));
    ASSERT_EQ(empty.size(), 1u);
    ASSERT_EQ(empty[0].size(), 10);
    EXPECT_EQ(
        empty[0][5],
        QStringLiteral("| Дн. ДТ   Дн. КТ   Сд. ДТ  Сд. КТ    Об. ДТ     Об. КТ    Салдо ДТ  Салдо КТ   |"));
    EXPECT_EQ(
        empty[0][8],
        QStringLiteral("|     0.00     0.00    0.00    0.00        0.00       0.00      0.00      0.00  |"));

    // Forty rows with names longer than 30 characters, set in 30-line pages, force more than three
    // pages.
    std::vector<dosrep::AccountRow> rows;
    for (int i = 0; i < 40; ++i)
        rows.push_back({QStringLiteral("5011%1").arg(i),
                        QStringLiteral("Сметка с име по-дълго от тридесет знака %1").arg(i), 1, 0, 0, 0, 1,
                        0.5, 0.5, 0});
    const auto pages = cellrep::Pages(dosrep::AccountsLayout(kInst, rows, 30));
    ASSERT_GT(pages.size(), 3u);
    int details = 0;
    for (size_t p = 0; p < pages.size(); ++p) {
        EXPECT_LE(pages[p].size(), 30) << p;
        const int head = p == 0 ? 4 : 0;
        EXPECT_EQ(pages[p][head + 1].mid(2, 6), QStringLiteral("Дн. ДТ")) << p;
        // Counting the detail lines by their "|5011" prefix across all pages proves that no row is
        // lost or repeated at a page break.
        for (const QString& line : pages[p])
            if (line.startsWith(QStringLiteral("|5011")))
                ++details;
    }
    EXPECT_EQ(details, 40);
    // The code is padded to 10 characters and the name is cut to its first 30 characters, then
    // blank-padded to the frame.
    EXPECT_EQ(pages[0][7], QStringLiteral("|50110     Сметка с име по-дълго от триде") +
                               QString(39, QLatin1Char(' ')) + QLatin1Char('|'));
    // The totals sit on the last page's second-to-last line: 40 rows of 1 give 40.00, and 40 × 0.5
    // gives 20.00 for the running credit and for the credit balance.
    EXPECT_EQ(
        pages.back()[pages.back().size() - 2],
        QStringLiteral("|    40.00     0.00    0.00    0.00       40.00      20.00     20.00      0.00  |"));
}

// The raw print file of a page in MIK: Cyrillic in the MIK table, lines ended by CR LF, SI first
// when condensed, a form feed before the second page; pages outside the range left out.
TEST(CellReport, RawBytesInMikAndCondensed) {
    // A documents report with no rows yields a single page of five lines.
    const auto pages = cellrep::Pages(dosrep::DocumentsLayout(kInst, QStringLiteral("Х"), {}, 66));
    const QByteArray normal = cellrep::PrintFileBytes(pages, 1, false, 1, 1);
    // The title line as the printer receives it: the centred Cyrillic heading encoded one byte per
    // letter in MIK, padded, and closed by CR LF.
    QByteArray line1 = "|" + QByteArray(33, ' ') + "\x88\x8D\x91\x92" + QByteArray(34, ' ') + "|\r\n";
    EXPECT_TRUE(normal.startsWith("+" + QByteArray(71, '-') + "+\r\n" + line1));
    // Five CR LF pairs: one for each line of the single page.
    EXPECT_EQ(normal.count("\r\n"), 5);
    const QByteArray condensed = cellrep::PrintFileBytes(pages, 1, true, 1, 1);
    // Condensed output is the normal output with the SI control byte and its own CR LF in front.
    EXPECT_EQ(condensed, "\x0F\r\n" + normal);

    const std::vector<QStringList> two = {
        {QStringLiteral("а")}, {QStringLiteral("б")}, {QStringLiteral("в")}};
    // Printing pages 1–2 puts a form feed before the second page only and leaves the third page
    // out.
    EXPECT_EQ(cellrep::PrintFileBytes(two, 1, false, 1, 2), QByteArray("\xA0\r\n\x0C\xA1\r\n"));
    // A range of 3–9 yields just the existing third page, with no form feed because it is the
    // first page printed.
    EXPECT_EQ(cellrep::PrintFileBytes(two, 1, false, 3, 9), QByteArray("\xA2\r\n"));
}

// The preview shows a page at a time in a fixed font with the print range preset; grabbed for
// a look.
TEST(CellReport, PreviewShowsThePages) {
    std::vector<dosrep::AccountRow> rows;
    for (int i = 0; i < 30; ++i)
        rows.push_back(
            {QStringLiteral("5011%1").arg(i), QStringLiteral("Каса %1").arg(i), 1, 0, 0, 0, 1, 0.5, 0.5, 0});
    const auto pages = cellrep::Pages(dosrep::AccountsLayout(kInst, rows, 66));
    // sbTo shows the number of pages, the first page is in the view, and "previous" is disabled on
    // page 1.
    cellrep::TfrmCellPreviewF w(pages, true, 1, 11);
    EXPECT_EQ(w.sbFrom->value(), 1);
    EXPECT_EQ(w.sbTo->value(), int(pages.size()));
    EXPECT_EQ(w.View->toPlainText(), pages[0].join(QLatin1Char('\n')));
    EXPECT_FALSE(w.btnPrev->isEnabled());
    w.btnNext->click();
    EXPECT_EQ(w.CurrentPage(), 2);
    EXPECT_EQ(w.lblPage->text(), QStringLiteral("Страница 2 от %1").arg(pages.size()));
    w.ShowPage(1);
    w.show();
    // The screenshot is saved only when ZV_GRAB_DIR is set; otherwise the test ends without
    // writing a file.
    const QString shot = qEnvironmentVariable("ZV_GRAB_DIR");
    if (!shot.isEmpty())
        w.grab().save(shot + QStringLiteral("/cellpreview.png"));
}

// The period dialog refuses a text that is no day (and a period that ends before it starts) and
// stays; two days close it with the filter text.
TEST_F(ClosingReports, PeriodDialogRefusesANonDate) {
    TfrmZrepDatesF dlg;
    // The "from" field starts as today in dd.MM.yyyy.
    EXPECT_EQ(dlg.edFrom->text(), sys::today().toString(QStringLiteral("dd.MM.yyyy")));
    // A day that does not exist, trailing junk and an empty text are each refused with
    // kBadPeriodText. Messages are cleared each round so lastText belongs to that attempt, and the
    // dialog stays unaccepted.
    for (const char* bad : {"31.02.2026", "1.3.2026x", ""}) {
        rec->messages.clear();
        dlg.edFrom->setText(QString::fromUtf8(bad));
        dlg.edTo->setText(QStringLiteral("31.03.2026"));
        dlg.OkClick();
        EXPECT_EQ(rec->lastText(), ledger::kBadPeriodText) << bad;
        EXPECT_NE(dlg.result(), QDialog::Accepted) << bad;
    }
    // Now both texts are valid days, but "from" lies after "to", and the same message is expected.
    dlg.edFrom->setText(QStringLiteral("01.04.2026"));
    dlg.OkClick();
    EXPECT_EQ(rec->lastText(), ledger::kBadPeriodText);

    // The handler fills a valid month and presses OK, so AskOperationsPeriod returns both dates
    // and the upper-case filter text.
    rec->dialogHandlers.push_back([](QDialog& d) {
        auto& p = static_cast<TfrmZrepDatesF&>(d);
        p.edFrom->setText(QStringLiteral("01.03.2026"));
        p.edTo->setText(QStringLiteral("31.03.2026"));
        p.OkClick();
        return p.result();
    });
    const auto period = AskOperationsPeriod();
    ASSERT_TRUE(period.has_value());
    EXPECT_EQ(period->from, QDate(2026, 3, 1));
    EXPECT_EQ(period->filterText, QStringLiteral("СЧЕТОВОДНИ ОПЕРАЦИИ ОТ 01.03.2026 ДО 31.03.2026"));
    // No handler is queued for this second call, so the dialog ends unaccepted and no period comes
    // back.
    EXPECT_FALSE(AskOperationsPeriod().has_value());  // "Изход"
}

// The dialog: the documents of the period read whole days (a document at 14:30 on the last day
// is in), the condensed switch, a cancelled period prints nothing, and the preview opens.
TEST_F(ClosingReports, TextPrinterReportsDialog) {
    closingtest::AddRevenueLedger(*desk);
    TfrmZreportsF dlg;
    // Defaults: the first report and the first paper size, not condensed; checking kind button 1
    // switches Condensed on.
    EXPECT_EQ(dlg.rgReport->checkedId(), 0);
    EXPECT_EQ(dlg.rgPaper->checkedId(), 0);
    EXPECT_FALSE(dlg.Condensed());
    dlg.rgKind->button(1)->setChecked(true);
    EXPECT_TRUE(dlg.Condensed());

    dlg.rgReport->button(dosrep::Documents)->setChecked(true);
    // The documents report needs a period first; nothing answers that dialog here, so no pages are
    // produced.
    EXPECT_FALSE(dlg.MakePages().has_value());  // the period dialog left with "Изход"
    rec->dialogHandlers.push_back([](QDialog& d) {
        auto& p = static_cast<TfrmZrepDatesF&>(d);
        p.edFrom->setText(QStringLiteral("31.03.2026"));
        p.edTo->setText(QStringLiteral("31.03.2026"));
        p.OkClick();
        return p.result();
    });
    const auto pages = dlg.MakePages();
    ASSERT_TRUE(pages.has_value());
    // A one-day period gives the five heading lines plus one eight-line document block, which
    // shows that the document timed within the last day is included.
    EXPECT_EQ(pages->front().size(), 5 + 8);
    EXPECT_TRUE(Joined(*pages).contains(QStringLiteral("0000000002")));

    // The BIN distribution goes straight to the preview. The handler ignores any other dialog,
    // checks the report title, and looks for the "Кондензиран" label, since condensed was switched
    // on above.
    dlg.rgReport->button(dosrep::BinDistribution)->setChecked(true);
    bool shown = false, condensed = false;
    rec->dialogHandlers.push_back([&](QDialog& d) {
        auto* preview = qobject_cast<cellrep::TfrmCellPreviewF*>(&d);
        if (!preview)
            return int(QDialog::Rejected);
        shown = preview->View->toPlainText().contains(QStringLiteral("СПРАВКА - РАЗПРЕДЕЛЕНИЕ НА БИН"));
        for (const QLabel* l : preview->findChildren<QLabel*>())
            condensed = condensed || l->text() == QStringLiteral("Кондензиран");
        return int(QDialog::Rejected);
    });
    dlg.OkClick();
    EXPECT_TRUE(shown);
    EXPECT_TRUE(condensed);
}

// ---------------------------------------------------------------- operations by template

// Two items: the first with two operations (the second at 14:30 on the period's last day), the
// other without any, which still gives the heading, "0 опр." and the foot.
TEST_F(ClosingReports, TemplateReportLinesAndTotals) {
    closingtest::AddRevenueLedger(*desk);
    // Quantities and prices are set on two operations so the totals line can be checked.
    exec(QStringLiteral("update OPER set AMOUNT = 1, PRICE = 10 where ID = 1"));
    exec(QStringLiteral("update OPER set AMOUNT = 2, PRICE = 20 where ID = 3"));
    // Only the first operation's order gets a cash-order number, so only its line shows one under
    // ПКО.
    exec(QStringLiteral("update NORDERS set PKO_NUM = 'П-17' where ORDER_ID = 100"));
    // Reads the template's operations for the period in a snapshot and then builds the lines with
    // the fixed kNow.
    auto report = [&](int id, const QString& name) {
        fb::Transaction tr(datam->db, fb::Isolation::Snapshot);
        const auto ops = closerep::ReadTemplateOperations(tr, id, QDate(2026, 3, 1), QDate(2026, 3, 31));
        tr.commitIfActive();
        return closerep::TemplateReportLines(kInst, name, QDate(2026, 3, 1), QDate(2026, 3, 31), ops, kNow);
    };
    const QString rule(98, QLatin1Char('-'));
    const QStringList head = {QString(), kInst};
    const QString heading = QStringLiteral(
        "   Сметка ДТ     Сметка КТ        Дата       кол.  Цена         Основание          фак.N:     ПКО   "
        "     ");
    const QStringList foot = {QString(), QStringLiteral("Справката изготвена на: 02.04.2026 [09:15]"),
                              QString(), QStringLiteral("Изготвил справката:..................... ")};
    // The totals line counts the operations, sums the quantities to 1 + 2 = 3.00 and sums the
    // prices to 10 + 20 = 30.00, not quantity × price. Each basis is cut to 18 characters.
    EXPECT_EQ(
        report(1, QStringLiteral("Скица")),
        QStringList(head)
            << QStringLiteral("Операции за Скица от:01.03.2026 до:31.03.2026") << QString() << heading << rule
            << QStringLiteral("5011             7041             05.03.2026  1.00        10.00 "
                              "Скица на имот      0000000001 П-17      ")
            << rule
            << QStringLiteral("5011             7041             31.03.2026  2.00        20.00 "
                              "Скица на поземлен  0000000002           ")
            << rule << QStringLiteral("                       ОБЩО     2 опр.       3.00 бр.    30.00 лв.")
            << rule << foot);
    // A template with no operations in the period still gives the heading, a rule, zero totals, a
    // rule and the foot.
    EXPECT_EQ(report(3, QStringLiteral("Копие")),
              QStringList(head) << QStringLiteral("Операции за Копие от:01.03.2026 до:31.03.2026")
                                << QString() << heading << rule
                                << QStringLiteral(
                                       "                       ОБЩО     0 опр.       0.00 бр.     0.00 лв.")
                                << rule << foot);
}

// The dialog: the account narrows the templates, a typed id chooses its template (an unknown one
// changes nothing), "Добре" without a template warns, with one shows the report.
TEST_F(ClosingReports, TemplateDialog) {
    closingtest::AddRevenueLedger(*desk);
    exec(QStringLiteral("update ANS set HAR = 0 where CODE in (2, 3)"));
    TfrmKontSprF dlg;
    // The template number field starts at "0" and the combo holds an empty choice plus the three
    // templates; OK-ing that state warns and builds nothing.
    EXPECT_EQ(dlg.edTemplate->text(), QStringLiteral("0"));
    EXPECT_EQ(dlg.cbTemplate->count(), 4);  // the empty choice and the three items
    EXPECT_TRUE(dlg.MakeReport().isEmpty());
    EXPECT_EQ(rec->lastText(), QStringLiteral("Изберете конкретна контировка"));

    // Choosing account 3 narrows the combo to the empty choice plus the one template on that
    // account; going back to index 0 restores all four entries.
    SelectComboCode(dlg.cbAccount, 3);
    EXPECT_EQ(dlg.cbTemplate->count(), 2);
    EXPECT_EQ(dlg.cbTemplate->itemText(1), QStringLiteral("Копие"));
    dlg.cbAccount->setCurrentIndex(0);
    EXPECT_EQ(dlg.cbTemplate->count(), 4);

    // A typed number selects its template, and an unknown number keeps the current choice.
    // Choosing in the combo writes the template's number back into the field.
    dlg.edTemplate->setText(QStringLiteral("2"));
    dlg.TemplateNumberEntered();
    EXPECT_EQ(dlg.cbTemplate->currentText(), QStringLiteral("Удостоверение"));
    dlg.edTemplate->setText(QStringLiteral("77"));
    dlg.TemplateNumberEntered();
    EXPECT_EQ(dlg.cbTemplate->currentText(), QStringLiteral("Удостоверение"));
    dlg.cbTemplate->setCurrentIndex(dlg.cbTemplate->findText(QStringLiteral("Скица")));
    EXPECT_EQ(dlg.edTemplate->text(), QStringLiteral("1"));

    dlg.deFrom->setDate(QDate(2026, 3, 1));
    dlg.deTo->setDate(QDate(2026, 3, 31));
    QString caption;
    rec->dialogHandlers.push_back([&](QDialog& d) {
        caption = d.windowTitle();
        return int(QDialog::Rejected);
    });
    // With a template and a period set, OK shows the report; afterwards the progress bar is back
    // at 0.
    dlg.OkClick();
    EXPECT_EQ(caption, QStringLiteral("Справка"));
    EXPECT_EQ(dlg.pb->value(), 0);
}

// From the keyboard: Enter goes through every field of each dialog to its "Добре"; a template
// number typed on the way chooses the template, and "Добре" shows the report.
TEST_F(ClosingReports, DialogsFromTheKeyboard) {
    closingtest::AddRevenueLedger(*desk);
    {
        TfrmKontSprF dlg;
        QString caption;
        rec->dialogHandlers.push_back([&](QDialog& d) {
            caption = d.windowTitle();
            return int(QDialog::Rejected);
        });
        // The five entries press Enter through the fields, with "1" typed into the template number
        // on the way, which selects its template before the focus reaches OK.
        testsupport::typeIntoFields(dlg, {QString(), QStringLiteral("1"), QString(), QString(), QString()});
        EXPECT_EQ(dlg.cbTemplate->currentText(), QStringLiteral("Скица"));
        EXPECT_EQ(testsupport::focusedButtonText(), QStringLiteral("Добре"));
        testsupport::pressEnter();
        EXPECT_EQ(caption, QStringLiteral("Справка"));
    }
    {
        TfrmZreportsF dlg;
        // The three fields of the text-printer dialog are passed with Enter alone.
        testsupport::typeIntoFields(dlg, {QString(), QString(), QString()});
        EXPECT_EQ(testsupport::focusedButtonText(), QStringLiteral("Добре"));
    }
    {
        TfrmZrepDatesF dlg;
        // Two valid days typed and confirmed with Enter accept the dialog and fill its from and to
        // members.
        testsupport::typeIntoFields(dlg, {QStringLiteral("01.03.2026"), QStringLiteral("31.03.2026")});
        EXPECT_EQ(testsupport::focusedButtonText(), QStringLiteral("Добре"));
        testsupport::pressEnter();
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        EXPECT_EQ(dlg.from, QDate(2026, 3, 1));
        EXPECT_EQ(dlg.to, QDate(2026, 3, 31));
    }
}

}  // namespace
