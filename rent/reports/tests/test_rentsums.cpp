// The sums on the accounts of the kinds of rent relation: the kinds listed once per four
// accounts, the detailed and the summary text reports, the chart's rows, the dialog and the chart
// window (printed to PDF).

#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QPushButton>
#include <QStackedBarSeries>

#include "foundation/data/datam.h"
#include "platform/fb/transaction.h"
#include "platform/report/report.h"
#include "platform/sys/clock.h"
#include "rent/reports/rentsums.h"
#include "rent/reports/rentsumschart.h"
#include "rent/reports/rentsumsdlg.h"
#include "rent/reports/tests/maildesk.h"
#include "tests/support/testsupport.h"
#include "tests/support/windowcheck.h"

using mailtest::u;

namespace {

// Kinds 5 and 6 share rent account 10 and interest account 11; kind 7 has rent account 12 and no
// interest account. Documents 1 (in the period) and 2 (before it).
struct SumsDesk : mailtest::MailDesk {
    // Accounts 10 and 12 are the rent accounts and 11 is the interest account. Document 1 carries
    // an identity number and a customer name longer than 25 characters, so the detailed report's
    // name column has to cut it. Document 2 has only an invoice number and a reference.
    SumsDesk() {
        exec("insert into ANS (CODE, ANS, NAME) values (10, '411 1', 'Наеми')");
        exec("insert into ANS (CODE, ANS, NAME) values (11, '411 2', 'Лихви по наеми')");
        exec("insert into ANS (CODE, ANS, NAME) values (12, '411 3', 'Гаражи')");
        exec("insert into VIDNA (CODE, NAME, AR, PR, AL, PL) values (5, 'Търговски обекти', 10, 1, 11, 2)");
        exec("insert into VIDNA (CODE, NAME, AR, PR, AL, PL) values (6, 'Павилиони', 10, 1, 11, 2)");
        exec("insert into VIDNA (CODE, NAME, AR, PR, AL, PL) values (7, 'Гаражи', 12, 1, 0, 0)");
        exec(
            "insert into NORDERS (ORDER_ID, DATE_O, INVOICE_NUM, REF, EGN, CUSTNAME) values "
            "(1, '2026-03-05', '0000000001', 'R1', '8001010008', 'ИВАН ПЕТРОВ ИВАНОВ ОТ СОФИЯ ГРАД')");
        exec(
            "insert into NORDERS (ORDER_ID, DATE_O, INVOICE_NUM, REF) values (2, '2026-02-20', '0000000002', "
            "'R2')");
    }
    // Inserts one posting, where dt is the debited account code and kt the credited one. The day
    // string is parsed as yyyy-MM-dd, so a mistyped day binds an invalid QDate.
    void oper(int id, int order, const char* day, int dt, int kt, double value, const char* osn) {
        desk.exec(u("insert into OPER (ID, ORDER_ID, DATE_D, DTCODEANS, KTCODEANS, NVALUE, OSN) values "
                    "(:i, :o, :d, :dt, :kt, :v, :osn)"),
                  {{u("i"), id},
                   {u("o"), order},
                   {u("d"), QDate::fromString(u(day), u("yyyy-MM-dd"))},
                   {u("dt"), dt},
                   {u("kt"), kt},
                   {u("v"), value},
                   {u("osn"), u(osn)}});
    }
    // Account 10 is debited 120 and credited 100 in March, which gives 220 when both directions
    // are summed. Account 11 is credited 7.5 on document 2, which is dated outside the period. The
    // 999 posting falls on 1 April, after the period, and must appear in no sum.
    void lines() {
        oper(1, 1, "2026-03-05", 10, 99, 120, "Начислен наем за март");
        oper(2, 1, "2026-03-06", 98, 10, 100, "Платен наем");
        oper(3, 2, "2026-03-07", 98, 11, 7.5, "Платена лихва по документ от февруари");
        oper(4, 1, "2026-04-01", 98, 10, 999, "След периода");
    }
    // The reports print now as their making stamp, so a fixed value keeps the expected lines
    // stable. Institution becomes the header line at index 1.
    rentsums::Period period() const {
        rentsums::Period p;
        p.from = QDate(2026, 3, 1);
        p.to = QDate(2026, 3, 31);
        p.now = QDateTime(QDate(2026, 4, 2), QTime(9, 5));
        p.institution = u("ОБЩИНА");
        return p;
    }
    // Loads the kinds in a read-committed transaction of its own and commits it before returning
    // the list.
    std::vector<rentsums::KindAccounts> kinds() {
        fb::Transaction tr(Datam->db, fb::Isolation::ReadCommitted);
        fb::TransactionGuard guard(tr);
        auto k = rentsums::LoadKindAccounts(tr);
        guard.commit();
        return k;
    }
    // Runs f with a fresh read-committed transaction, commits only after f returns, and hands back
    // whatever f returned.
    template <typename F>
    auto read(F f) {
        fb::Transaction tr(Datam->db, fb::Isolation::ReadCommitted);
        fb::TransactionGuard guard(tr);
        auto out = f(tr);
        guard.commit();
        return out;
    }
};

// Builds a total line of 128 characters. The 44 blanks stand for the four 10-wide document
// columns, each with its trailing space (4 × 11). The caption takes the 25-wide name column and
// the amount the 12-wide right-aligned column. The last space plus 45 blanks stand for the basis
// column.
QString Total(const QString& caption, const QString& amount) {
    return QString(44, u' ') + caption.leftJustified(25, u' ') + u' ' + amount.rightJustified(12, u' ') +
           u' ' + QString(45, u' ');
}

}  // namespace

// Kind 6 repeats kind 5's rent and interest accounts, so only kind 5 is kept. Kind 7's own rent
// account keeps it in the list.
TEST(RentSums, KindsSharingTheirAccountsAreListedOnce) {
    SumsDesk d;
    const auto kinds = d.kinds();
    ASSERT_EQ(kinds.size(), 2u);
    EXPECT_EQ(kinds[0].code, 5);
    EXPECT_EQ(kinds[1].code, 7);
}

// Choice 0 takes both debit and credit lines, 1 only credits (paid) and 2 only debits (withheld),
// as the totals below show.
TEST(RentSums, TheDetailedReportByEachChoiceOfLines) {
    SumsDesk d;
    d.lines();
    const auto kinds = d.kinds();
    const auto report = [&](int choice) {
        return d.read(
            [&](fb::Transaction& tr) { return rentsums::DetailedReport(tr, kinds, d.period(), choice); });
    };
    const QStringList both = report(0);
    EXPECT_EQ(both.value(1), u("ОБЩИНА"));
    EXPECT_EQ(both.value(2),
              u("Справка за суми по наемни отношения от 01.03.2026 до 31.03.2026 [Платени и удържани суми]"));
    const auto line = [](const char* date, const char* invoice, const char* ref, const char* egn,
                         const char* name, const char* amount, const char* osn) {
        return u(date).leftJustified(10, u' ') + u(" ") + u(invoice).leftJustified(10, u' ') + u(" ") +
               u(ref).leftJustified(10, u' ') + u(" ") + u(egn).leftJustified(10, u' ') + u(" ") +
               u(name).leftJustified(25, u' ') + u(" ") + u(amount).rightJustified(12, u' ') + u(" ") +
               u(osn).leftJustified(45, u' ') + u(" ");
    };
    // The report cuts the customer name to its 25-character column, so the expected name is the
    // first 25 characters of document 1's name.
    const QString first = line("05.03.2026", "0000000001", "R1", "8001010008", "ИВАН ПЕТРОВ ИВАНОВ ОТ СОФ",
                               "120.00", "Начислен наем за март");
    EXPECT_TRUE(both.contains(first)) << both.join(u("\n")).toStdString();
    // The line of a document dated outside the period has empty document columns.
    const QString outside = line("", "", "", "", "", "7.50", "Платена лихва по документ от февруари");
    EXPECT_TRUE(both.contains(outside));
    // Debit and credit lines of an account add to its total.
    EXPECT_TRUE(both.contains(Total(u("ОБЩО:"), u("220.00"))));
    // One grand total comes per group: the rent accounts 10 and 12 give 220 + 0, and the interest
    // account 11 gives 7.50 on its own.
    EXPECT_TRUE(both.contains(Total(u("ОБЩО ПО ВСИЧКИ СМЕТКИ:"), u("220.00"))));
    EXPECT_TRUE(both.contains(Total(u("ОБЩО ПО ВСИЧКИ СМЕТКИ:"), u("7.50"))));
    EXPECT_EQ(both.filter(u("411 1 Наеми")).size(), 1);  // two kinds, one block
    EXPECT_EQ(both.filter(u("411 3 Гаражи")).size(), 1);
    EXPECT_EQ(both.filter(u("411 2 Лихви по наеми")).size(), 1);
    // The making stamp comes from period.now and sits third from the end, with the signature line
    // last.
    EXPECT_EQ(both.value(both.size() - 3), u("Справката изготвена на: 02.04.2026 [09:05]"));
    EXPECT_EQ(both.last(), u("Изготвил справката:..................... "));

    // Only the 100 credit remains under paid, so the 120 debit line of document 1 is absent.
    const QStringList paid = report(1);
    EXPECT_TRUE(paid.contains(Total(u("ОБЩО:"), u("100.00"))));
    EXPECT_FALSE(paid.contains(first));
    const QStringList withheld = report(2);
    EXPECT_TRUE(withheld.contains(first));
    EXPECT_TRUE(withheld.contains(Total(u("ОБЩО:"), u("120.00"))));
    // The interest group's single posting is a credit, so withheld sums it to zero.
    EXPECT_TRUE(withheld.contains(Total(u("ОБЩО ПО ВСИЧКИ СМЕТКИ:"), u("0.00"))));

    // A period without lines still lists every account with its zero total.
    rentsums::Period empty = d.period();
    // This one-day period in 2025 holds no posting, yet accounts 10, 11 and 12 each still get a
    // heading and a zero total.
    empty.from = empty.to = QDate(2025, 1, 1);
    const QStringList none =
        d.read([&](fb::Transaction& tr) { return rentsums::DetailedReport(tr, kinds, empty, 0); });
    EXPECT_EQ(none.filter(u("411 ")).size(), 3);
    EXPECT_EQ(none.filter(Total(u("ОБЩО:"), u("0.00"))).size(), 3);
    // Without kinds there is nothing to report.
    EXPECT_TRUE(
        d.read([&](fb::Transaction& tr) { return rentsums::DetailedReport(tr, {}, empty, 0); }).isEmpty());
}

// The summary gives, for each account, the debit, the credit and their difference, each
// right-aligned in a 20-wide column. The chart rows carry the same three sums.
TEST(RentSums, TheSummaryAndTheChartRows) {
    SumsDesk d;
    d.lines();
    const auto kinds = d.kinds();
    const QStringList summary =
        d.read([&](fb::Transaction& tr) { return rentsums::SummaryReport(tr, kinds, d.period()); });
    const auto sums = [](const char* dt, const char* kt, const char* sd) {
        return u(dt).rightJustified(20, u' ') + u(" ") + u(kt).rightJustified(20, u' ') + u(" ") +
               u(sd).rightJustified(20, u' ') + u(" ");
    };
    // Credit less debit: negative when less was paid than charged.
    const int rent = int(summary.indexOf(u("411 1 Наеми")));
    ASSERT_GE(rent, 0);
    // The row under account 10's heading: 120 debited, 100 credited, and 100 − 120 = −20.
    EXPECT_EQ(summary.value(rent + 1), sums("120.00", "100.00", "-20.00"));
    // Two lines further down is account 12's row, all zero because it has no postings.
    EXPECT_EQ(summary.value(rent + 3), sums("0.00", "0.00", "0.00"));
    // A 90-dash rule closes the rent group. The group total below it repeats account 10's sums,
    // since account 12 adds nothing.
    EXPECT_EQ(summary.value(rent + 4), QString(90, u'-'));
    EXPECT_EQ(summary.value(rent + 5), sums("120.00", "100.00", "-20.00"));
    // Interest account 11: nothing debited, 7.50 credited, difference +7.50.
    EXPECT_TRUE(summary.contains(sums("0.00", "7.50", "7.50")));

    const std::vector<rentsums::ChartRow> rows =
        d.read([&](fb::Transaction& tr) { return rentsums::ChartRows(tr, kinds, d.period()); });
    // One row per account: 10 and 12 of the rent group, then 11 of the interest group.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].id, 1);
    EXPECT_EQ(rows[1].id, 2);
    EXPECT_EQ(rows[2].id, 1);  // the interest accounts number from 1 again
    EXPECT_EQ(rows[0].ans, u("411 1"));
    // sd carries the credit-less-debit difference and kt the credited sum.
    EXPECT_DOUBLE_EQ(rows[0].sd, -20.0);
    EXPECT_DOUBLE_EQ(rows[2].kt, 7.5);
    EXPECT_EQ(rentsums::ChartTitle(d.period()),
              u("Справка за удържани/платени суми по наемни отношения от 01.03.2026 до 31.03.2026"));
}

// The dialog's showText and showChart are replaced by lambdas that capture what would be shown, so
// no viewer opens. The initial choice yields the detailed report, radio button 1 the summary and
// button 2 the chart.
TEST(RentSumsWindow, TheDialogAndTheChart) {
    SumsDesk d;
    d.lines();
    {
        TfrmRentDetailnoF dlg;
        EXPECT_EQ(testsupport::CheckWindow(dlg, u("rent_sums")).join(u("\n")).toStdString(), "");
        EXPECT_EQ(dlg.windowTitle(), u("Справки"));
        EXPECT_EQ(dlg.edFrom->date(), sys::today());
        QStringList shown;
        std::vector<rentsums::ChartRow> charted;
        dlg.showText = [&](QStringList& lines) { shown = lines; };
        dlg.showChart = [&](const std::vector<rentsums::ChartRow>& rows, const QString&) { charted = rows; };
        dlg.edFrom->setDate(QDate(2026, 3, 1));
        dlg.edTo->setDate(QDate(2026, 3, 31));
        dlg.btnMake->click();
        EXPECT_TRUE(shown.filter(u("Платени и удържани суми")).size() == 1);
        dlg.rgReport->button(1)->setChecked(true);
        dlg.btnMake->click();
        EXPECT_TRUE(shown.filter(u("Справка за удържани/платени")).size() == 1);
        dlg.rgReport->button(2)->setChecked(true);
        dlg.btnMake->click();
        // The chart receives the three rows of accounts 10, 12 and 11.
        EXPECT_EQ(charted.size(), 3u);
    }
    // With no kinds left, the last two messages are kNoKinds and then kNoData, in that order.
    d.exec("delete from VIDNA");
    {
        TfrmRentDetailnoF dlg;
        dlg.btnMake->click();
        ASSERT_GE(d.ui->messages.size(), 2);
        EXPECT_EQ(d.ui->messages[d.ui->messages.size() - 2].text, rentsums::kNoKinds);
        EXPECT_EQ(d.ui->lastText(), rentsums::kNoData);
    }
}

// The rows are built by hand, so the window reads nothing from the database and the desk serves
// only for its folder.
TEST(RentSumsWindow, TheChartInEachStylePrintsToPdf) {
    SumsDesk d;
    std::vector<rentsums::ChartRow> rows{{1, u("411 1"), u("Наеми"), 120, 100, -20},
                                         {2, u("411 3"), u("Гаражи"), 50, 80, 30},
                                         {1, u("411 2"), u("Лихви по наеми"), 0, 7.5, 7.5}};
    TfrmChartF w(rows, u("Справка за удържани/платени суми по наемни отношения от 01.03.2026 до 31.03.2026"));
    w.resize(1000, 650);
    EXPECT_EQ(testsupport::CheckWindow(w, u("rent_chart")).join(u("\n")).toStdString(), "");
    EXPECT_EQ(w.windowTitle(), u("Резултат - Графика"));
    // The combo holds six styles, and each index equals its TBarStyle value, as the loop checks.
    ASSERT_EQ(w.cbStyle->count(), 6);
    EXPECT_EQ(w.cbStyle->itemText(3), u("Cilinder"));
    EXPECT_EQ(w.cbStyle->currentText(), u("Arrow"));
    EXPECT_EQ(w.view->barStyle(), TBarStyle::Arrow);
    // Two bar sets stack at category 1, one stands at 2.
    EXPECT_EQ(w.series->count(), 3);
    // For each style the view is grabbed, and every second pixel in both directions is searched
    // for an exact match of the first bar colour. When ZV_KEEP_CHART is set, each image is kept as
    // a PNG named from its value plus the style index.
    for (int style = 0; style < 6; ++style) {
        w.cbStyle->setCurrentIndex(style);
        EXPECT_EQ(int(w.view->barStyle()), style);
        const QImage image = w.view->grab().toImage();
        if (qEnvironmentVariableIsSet("ZV_KEEP_CHART"))
            image.save(qEnvironmentVariable("ZV_KEEP_CHART") + QString::number(style) + u(".png"));
        // Each style paints the bars in their colours over the plot.
        const QColor first = w.view->colours[0];
        bool painted = false;
        for (int y = 0; y < image.height() && !painted; y += 2)
            for (int x = 0; x < image.width() && !painted; x += 2) painted = image.pixel(x, y) == first.rgb();
        EXPECT_TRUE(painted) << style;
    }
    w.cbStyle->setCurrentIndex(int(TBarStyle::Cilinder));
    const QString pdf = QDir(d.desk.folder).filePath(u("chart.pdf"));
    auto printout = w.Printout();
    ASSERT_TRUE(report::printToPdf(*printout, pdf));
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The chart is printed in the Cilinder style, and a PDF of more than 2000 bytes is taken as a
    // sign that the page holds the chart.
    EXPECT_GT(f.size(), 2000);
    if (qEnvironmentVariableIsSet("ZV_KEEP_CHART"))
        QFile::copy(pdf, qEnvironmentVariable("ZV_KEEP_CHART"));
}
