// The financial analysis of rent contracts: the rent accrued over a contract's term, the rent
// paid on its partida, the rows of the selected contracts on a real database, the document and
// the windows driven offscreen.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QTreeWidget>
#include <map>

#include "foundation/base/rulerror.h"
#include "foundation/base/toolbox.h"
#include "foundation/data/datam.h"
#include "foundation/shell/modules.h"
#include "platform/fb/transaction.h"
#include "platform/grid/gridview.h"
#include "rent/reports/analysis.h"
#include "rent/reports/frmanalysis.h"
#include "rent/reports/rentreportsmodules.h"
#include "rent/reports/tests/maildesk.h"
#include "tests/support/keyboard.h"
#include "tests/support/testsupport.h"
#include "tests/support/windowcheck.h"

using mailtest::u;

namespace {

// Contracts 1..3 of the mail desk (kind 5) and 4 (kind 6, ended); contract 1 on rent partida 101
// (a Party row), contract 2 on partida 201 without a row.
struct AnalysisDesk : mailtest::MailDesk {
    // The Party row's parts are 01, 41, 000901 without its blanks, and 1. The paid-sum test writes
    // these partida texts as 01410009011 or 01;41;000901;1. Contract 4, taken over to kind 6 and
    // ended, gives the status and kind filters a fourth row.
    AnalysisDesk() {
        exec("insert into VIDNA (CODE, NAME) values (5, 'Търговски обекти')");
        exec("insert into VIDNA (CODE, NAME) values (6, 'Гаражи')");
        contract(4, "15/2026", 903, 8);
        exec("update DOGRENT set CODENAEM = 6, ISEND = 1 where ID = 4");
        exec("update DOGRENT set PARTIDR = 101 where ID = 1");
        exec("update DOGRENT set PARTIDR = 201 where ID = 2");
        exec(
            "insert into PARTY (ID, PART_ID, ONR, PAR, CUSTNUM, NUM) values (1, 101, '01', '41', "
            "' 000901 ', '1')");
    }
    // Deletes the contract's annexes as well, so each case of the accrual table starts without the
    // previous case's annexes.
    void terms(int id, const QDate& from, const QDate& to, double rent) {
        desk.exec(
            u("update DOGRENT set DATE_OK = :f, DATE_DO = :t, RENT = :r where ID = :id"),
            {{u("f"), fb::Value::date(from)}, {u("t"), fb::Value::date(to)}, {u("r"), rent}, {u("id"), id}});
        desk.exec(u("delete from ANEKSI where DOGRENT_ID = :id"), {{u("id"), id}});
    }
    void annex(int id, const QDate& date, double rent) {
        desk.exec(u("insert into ANEKSI (DOGRENT_ID, DATE_ANEKS, RENT) values (:id, :d, :r)"),
                  {{u("id"), id}, {u("d"), fb::Value::date(date)}, {u("r"), rent}});
    }
    // A document with one line crediting (or debiting) the partida text on that day.
    void line(int id, const QDate& day, double value, const QString& ktPart,
              const QString& dtPart = QString(), bool withDocument = true) {
        // withDocument=false leaves the OPER line without an NORDERS row of the same id.
        if (withDocument)
            desk.exec(u("insert into NORDERS (ORDER_ID) values (:o)"), {{u("o"), id}});
        desk.exec(
            u("insert into OPER (ID, ORDER_ID, DATE_D, NVALUE, KTPART, DTPART) values (:i, :o, :d, :v, :k, "
              ":t)"),
            {{u("i"), id}, {u("o"), id}, {u("d"), day}, {u("v"), value}, {u("k"), ktPart}, {u("t"), dtPart}});
    }
    // Each read runs and commits in its own transaction, so it sees everything desk.exec has
    // written before.
    double accrued(int id, int diffDays) {
        fb::Transaction tr(Datam->db, fb::Isolation::ReadCommitted);
        fb::TransactionGuard guard(tr);
        const double v = analysis::AccruedRentOfContract(tr, id, diffDays);
        guard.commit();
        return v;
    }
    double paid(int partida, const QDate& from, const QDate& to) {
        fb::Transaction tr(Datam->db, fb::Isolation::ReadCommitted);
        fb::TransactionGuard guard(tr);
        const double v = analysis::PaidRentOfContract(tr, partida, from, to);
        guard.commit();
        return v;
    }
    static std::vector<finrep::TKindLine> allKinds() {
        return {{u("5"), u("Търговски обекти")}, {u("6"), u("Гаражи")}};
    }
    // The rows are built as of 2026-06-30, so payments dated later do not count.
    std::vector<QVariantList> rows(const finrep::TRentReportConditions& c, int diffDays = 0) {
        fb::Transaction tr(Datam->db, fb::Isolation::ReadCommitted);
        fb::TransactionGuard guard(tr);
        auto out = analysis::BuildAnalysisRows(tr, c, QDate(2026, 6, 30), diffDays);
        guard.commit();
        return out;
    }
    // A name missing from AnalysisFields gives index -1, and QVariantList::value then returns an
    // invalid QVariant.
    static QVariant field(const QVariantList& row, const char* name) {
        return row.value(int(analysis::AnalysisFields().indexOf(u(name))));
    }
};

}  // namespace

TEST(RentAnalysisData, TheRentAccruedOverTheTerm) {
    AnalysisDesk d;
    struct Annex {
        QDate date;
        double rent;
    };
    struct Case {
        const char* what;
        QDate from, to;
        double rent;
        std::vector<Annex> annexes;
        double diff0, diff1;
    };
    // diff0 and diff1 are the expected sums with DiffDays 0 and 1, at rent/30 a day.
    // 2024-01-01..2024-12-31 at 300 spans 365 days, giving 3650, and 3660 with the one extra day.
    // An end 10 days before the start gives -100 and -90.
    const QDate jan1(2024, 1, 1), dec31(2024, 12, 31), jul1(2024, 7, 1);
    // In annex periods each period counts one day less than its span, before DiffDays, and the
    // daily rate is rounded to cents first. 182 days to July 1 and 183 days to December 31 give
    // 181×10 + 182×15 = 4540, and 4565 with DiffDays 1. The third case shows the last period takes
    // the contract's rent of 450, not its annex's 400. Over 31 days, 3.33×30 = 99.90 against 100
    // unrounded.
    const std::vector<Case> cases{
        {"no annexes, a year", jan1, dec31, 300, {}, 3650.00, 3660.00},
        {"two annex periods", jan1, dec31, 450, {{jan1, 300}, {jul1, 450}}, 4540.00, 4565.00},
        {"the last period takes the contract's rent",
         jan1,
         dec31,
         450,
         {{jan1, 300}, {jul1, 400}},
         4540.00,
         4565.00},
        {"31 days without annexes", jan1, QDate(2024, 1, 31), 100, {}, Round2(100.0 / 30 * 30), 103.33},
        {"31 days as an annex period, the daily rate rounded first",
         jan1,
         QDate(2024, 2, 1),
         100,
         {{jan1, 100}},
         3.33 * 30,
         103.23},
        {"start equal to end", jan1, jan1, 300, {}, 0.00, 10.00},
        {"end 10 days before the start", QDate(2024, 1, 11), jan1, 300, {}, -100.00, -90.00},
        {"the same dates as an annex period",
         QDate(2024, 1, 11),
         jan1,
         300,
         {{QDate(2024, 1, 11), 300}},
         0,
         0},
        {"an annex row without a date opens nothing", jan1, dec31, 300, {{QDate(), 300}}, 0, 0},
        {"no end date", jan1, QDate(), 300, {}, 0, 0},
        {"no start date", QDate(), dec31, 300, {{jan1, 300}}, 0, 0},
    };
    // The cases share contract 1 and run in order, each resetting its terms and annexes.
    for (const Case& c : cases) {
        d.terms(1, c.from, c.to, c.rent);
        for (const Annex& a : c.annexes) d.annex(1, a.date, a.rent);
        // Both sides are rounded to cents, so products such as 3.33 * 30 compare exactly.
        EXPECT_DOUBLE_EQ(d.accrued(1, 0), Round2(c.diff0)) << c.what;
        EXPECT_DOUBLE_EQ(d.accrued(1, 1), Round2(c.diff1)) << c.what;
    }
    EXPECT_EQ(d.accrued(999, 0), 0.0);  // no such contract
}

// Only credit lines with a document, dated from..to inclusive, count in any of the three text
// forms: 10 + 20 + 40 = 70. Debits, other partidas and days outside the period add nothing.
TEST(RentAnalysisData, ThePaidSumTakesCreditLinesOfThePeriodInEachForm) {
    AnalysisDesk d;
    const QDate from(2026, 1, 1), to(2026, 6, 30);
    d.line(1, from, 10, u("01410009011"));                        // joined, the first day
    d.line(2, to, 20, u("01;41;000901;1;"));                      // each followed by ";", the last day
    d.line(3, QDate(2026, 3, 1), 40, u("01;41;000901;1"));        // joined by ";"
    d.line(4, from.addDays(-1), 100, u("01410009011"));           // the day before
    d.line(5, to.addDays(1), 200, u("01410009011"));              // the day after
    d.line(6, QDate(2026, 3, 1), 400, u("x"), u("01410009011"));  // a debit of the partida
    d.line(7, QDate(2026, 3, 1), 800, u("01;41;000902;1"));       // another partida
    d.line(8, QDate(2026, 3, 1), 1600, u("01410009011"), QString(), false);  // no document
    EXPECT_DOUBLE_EQ(d.paid(101, from, to), 70.00);
    EXPECT_DOUBLE_EQ(d.paid(101, QDate(2026, 8, 1), QDate(2026, 8, 31)), 0.0);
    // A partida without a Party row names no texts: not even lines without a partida count.
    d.line(9, QDate(2026, 3, 1), 3200, u(";;;;"));
    d.line(10, QDate(2026, 3, 1), 6400, u(";;;"));
    d.line(11, QDate(2026, 3, 1), 12800, QString());
    EXPECT_DOUBLE_EQ(d.paid(201, from, to), 0.0);
    // Partida 0 counts nothing either.
    EXPECT_DOUBLE_EQ(d.paid(0, from, to), 0.0);
}

TEST(RentAnalysisData, ConditionsAndRowsOfTheSelectedContracts) {
    AnalysisDesk d;
    // The refusals of the dialog.
    const auto refusal = [](const std::vector<finrep::TKindLine>& ticked, bool mayUse) {
        try {
            analysis::BuildConditions(0, ticked, [mayUse](int) { return mayUse; });
        } catch (const RuleError& e) {
            return e.message();
        }
        return QString();
    };
    EXPECT_EQ(refusal({}, true), finrep::kNoKindTicked);
    EXPECT_EQ(refusal(AnalysisDesk::allKinds(), false), finrep::kKindWithoutRights);

    // Status 0 with both kinds ticked is accepted even with an empty rights check.
    const finrep::TRentReportConditions active = analysis::BuildConditions(0, AnalysisDesk::allKinds(), {});
    EXPECT_FALSE(active.selectSql.contains(u("5")));  // the codes are bound, not written
    // The bound values are the status followed by the ticked kind codes, in ticked order.
    EXPECT_EQ(active.values, QVariantList({0, 5, 6}));
    EXPECT_EQ(active.description,
              u("Видове договори за изготвяне на справка със статус: Само действащи договори"
                "   За: Търговски обекти, Гаражи"));
    // Contract 1 paid 30 by now; contract 2 has no Party row.
    d.line(1, QDate(2026, 2, 1), 30, u("01410009011"));
    // This second line is dated after the rows' date, and it also falls on partida 101, not on
    // contract 2's.
    d.line(2, QDate(2026, 7, 1), 70, u("01410009011"));  // after today
    std::map<int, QVariantList> rows;
    // Keyed by contract id so the checks do not depend on row order.
    for (const QVariantList& r : d.rows(active)) rows[AnalysisDesk::field(r, "DOGRENT_ID").toInt()] = r;
    // Status 0 picks the three active contracts; contract 4 is ended.
    ASSERT_EQ(rows.size(), 3u);
    // 2026-01-01..2026-12-31 at 120: 364 days with DiffDays 0.
    EXPECT_DOUBLE_EQ(AnalysisDesk::field(rows[1], "DT").toDouble(), 1456.00);
    EXPECT_DOUBLE_EQ(AnalysisDesk::field(rows[1], "KT").toDouble(), 30.00);
    // SD is DT minus KT: 1456 - 30 = 1426.
    EXPECT_DOUBLE_EQ(AnalysisDesk::field(rows[1], "SD").toDouble(), 1426.00);
    EXPECT_EQ(AnalysisDesk::field(rows[1], "N_DOG").toString(), u("12/2026"));
    EXPECT_EQ(AnalysisDesk::field(rows[1], "CUSTNAME").toString(), u("ИВАН ПЕТРОВ"));
    EXPECT_EQ(AnalysisDesk::field(rows[1], "OBJID").toInt(), 7);
    EXPECT_DOUBLE_EQ(AnalysisDesk::field(rows[2], "KT").toDouble(), 0.0);
    // Contract 2's partida has no Party row, so it is paid nothing and owes its whole accrual.
    EXPECT_DOUBLE_EQ(AnalysisDesk::field(rows[2], "SD").toDouble(), 1456.00);
    // In these conditions status 1 gives only the ended contract 4 and status 2 gives all four;
    // with only kind 6 ticked, status 2 leaves contract 4 alone.
    EXPECT_EQ(d.rows(analysis::BuildConditions(1, AnalysisDesk::allKinds(), {})).size(), 1u);
    EXPECT_EQ(d.rows(analysis::BuildConditions(2, AnalysisDesk::allKinds(), {})).size(), 4u);
    EXPECT_EQ(d.rows(analysis::BuildConditions(2, {{u("6"), u("Гаражи")}}, {})).size(), 1u);
}

TEST(RentAnalysisData, TheDocumentCarriesEachRowsObject) {
    AnalysisDesk d;
    d.exec("update MOBJ set ADDR = 'ул. Рила 1' where ID = 7");
    // The template prints Owner, cTitle and cFilter, then one bracketed N_DOG:c1:c2:DT per QryM
    // row.
    d.writeTemplate(u("reportanalizeex.RTF"),
                    "<<Owner>>|<<cTitle>>|<<cFilter>>|<<scan "
                    "QryM>>[<<QryM.N_DOG>>:<<c1>>:<<c2>>:<<QryM.DT>>]<<endscan>>");
    rentmail::TRows rows;
    rows.fields = analysis::AnalysisFields();
    rows.rows = d.rows(analysis::BuildConditions(2, AnalysisDesk::allKinds(), {}));
    fb::Transaction tr(Datam->db, fb::Isolation::ReadCommitted);
    fb::TransactionGuard guard(tr);
    ASSERT_TRUE(analysis::PrintAnalysisReport(tr, rows, u("филтър"), QString(), false));
    QString doc = QString::fromLatin1(d.read(QDir(d.desk.folder).filePath(u("ReportAnalizeEx.Doc"))));
    EXPECT_TRUE(doc.contains(u("[12/2026:"))) << doc.toStdString();
    // DT is written with two decimals.
    EXPECT_TRUE(doc.contains(u(":1456.00]"))) << doc.toStdString();
    guard.commit();
    // A missing template: the warning with its full path, nothing written.
    QFile::remove(QDir(d.desk.folder).filePath(u("reportanalizeex.RTF")));
    QFile::remove(QDir(d.desk.folder).filePath(u("ReportAnalizeEx.Doc")));
    fb::Transaction tr2(Datam->db, fb::Isolation::ReadCommitted);
    // This transaction has no guard and is abandoned after the check.
    EXPECT_FALSE(analysis::PrintAnalysisReport(tr2, rows, QString(), QString(), false));
    // The warning names the expected template path with native separators.
    EXPECT_EQ(d.ui->lastText(),
              u("Липсва файл ") +
                  QDir::toNativeSeparators(QDir(d.desk.folder).filePath(u("ReportAnalizeEx.rtf"))) +
                  u(" за изготвяне на справка"));
    EXPECT_FALSE(QFile::exists(QDir(d.desk.folder).filePath(u("ReportAnalizeEx.Doc"))));
    tr2.abandon();
    // The shipped template fills.
    ASSERT_TRUE(QFile::copy(u(ZV_SOURCE_DIR "/templates/ReportAnalizeEx.rtf"),
                            QDir(d.desk.folder).filePath(u("ReportAnalizeEx.rtf"))));
    fb::Transaction tr3(Datam->db, fb::Isolation::ReadCommitted);
    fb::TransactionGuard guard3(tr3);
    ASSERT_TRUE(analysis::PrintAnalysisReport(tr3, rows, u("филтър"), QString(), false));
    guard3.commit();
    EXPECT_TRUE(QFile::exists(QDir(d.desk.folder).filePath(u("ReportAnalizeEx.Doc"))));
}

TEST(RentAnalysisWindow, TheDialogsConditionsDriveTheAnalysis) {
    AnalysisDesk d;
    InstallRentReportsModules();
    // Limits kind 6 to the listed users. The refusal expected below shows the desk's user is not
    // among them.
    d.exec("update VIDNA set HASUSERRIGHTS = 1, ENABLEDUSERS = '999' where CODE = 6");
    {
        TfrmRentAnalizeDlgF dlg;
        EXPECT_EQ(testsupport::CheckWindow(dlg, u("rent_analysis_conditions")).join(u("\n")).toStdString(),
                  "");
        EXPECT_EQ(dlg.windowTitle(), u("Условия за генериране на справка "));
        ASSERT_EQ(dlg.lvKinds->topLevelItemCount(), 2);
        // With nothing ticked, OK shows kNoKindTicked and the dialog is not accepted.
        dlg.OkClick();
        EXPECT_EQ(d.ui->lastText(), finrep::kNoKindTicked);
        EXPECT_NE(dlg.result(), int(QDialog::Accepted));
        // chkAll ticks every kind and switches its caption to the untick text.
        dlg.chkAll->setChecked(true);
        EXPECT_EQ(dlg.chkAll->text(), u("Отмаркирай всички"));
        dlg.OkClick();
        EXPECT_EQ(d.ui->lastText(), finrep::kKindWithoutRights);
        dlg.chkAll->setChecked(false);
        EXPECT_EQ(dlg.chkAll->text(), u("Маркирай всички"));
        dlg.lvKinds->topLevelItem(0)->setCheckState(0, Qt::Checked);
        // Pressing Enter in the dialog accepts it with kind 5 alone.
        testsupport::typeIntoFields(dlg, {QString()});  // Enter presses "Добре"
        EXPECT_EQ(dlg.result(), int(QDialog::Accepted));
        EXPECT_EQ(dlg.conditions.values, QVariantList({0, 5}));

        TfrmRentAnalizeExF w(dlg.conditions);
        // A long timeout keeps the count from being cut off on a slow database.
        w.countTimeoutMs = 60000;
        // Three active contracts are of kind 5.
        EXPECT_EQ(w.CountContracts(), 3);
        // The table printed while empty.
        w.PrintGrid();
        EXPECT_EQ(d.ui->lastText(), u("Няма записи за печат"));
        w.Build();
        EXPECT_EQ(testsupport::CheckWindow(w, u("rent_analysis")).join(u("\n")).toStdString(), "");
        EXPECT_EQ(w.windowTitle(), u("Справка за финансов анализ  на договори"));
        EXPECT_EQ(w.edFilter->text(), dlg.conditions.description);
        grid::RowModel& m = w.grid->rows();
        ASSERT_EQ(m.rowCount(), 3);
        // The DT footer sums the three rows, 3 × 1456 = 4368; the DATE_OK footer counts them.
        EXPECT_EQ(m.footerText(m.columnOf(u("DT"))), u("4368.00"));
        EXPECT_EQ(m.footerText(m.columnOf(u("DATE_OK"))), u("3"));

        // A lower-case name "алфа" still finds contract 2 of "АЛФА ООД".
        w.askSearch = [](int& criterion, QString& text) {
            criterion = 1;
            text = u("алфа");
        };
        w.FindClick();
        EXPECT_EQ(m.value(w.grid->currentRow(), u("DOGRENT_ID")).toInt(), 2);
        // No row has Bulstat 999, so a warning naming it is shown.
        w.askSearch = [](int& criterion, QString& text) {
            criterion = 3;
            text = u("999");
        };
        w.FindClick();
        EXPECT_EQ(d.ui->lastText(), u("Не намирам търсения от Вас договор за Булстат: 999"));
        // Contract 4 is of kind 6 and ended, so it is not among the grid's rows.
        w.pickContract = [](int& id) { id = 4; };
        w.ExtendedFindClick();
        EXPECT_EQ(d.ui->lastText(), u("Не намирам договор за лицето в регистъра"));
        w.pickContract = [](int& id) { id = 3; };
        w.ExtendedFindClick();
        EXPECT_EQ(m.value(w.grid->currentRow(), u("DOGRENT_ID")).toInt(), 3);
    }
    // Clears the hooks InstallRentReportsModules set, so later tests do not inherit them.
    modules::AskRentReportConditions.reset();
    modules::ShowRentReport.reset();
    modules::ShowTrashDutyLetters.reset();
    modules::ShowRentFinPlanInfo.reset();
    modules::AskRentAnalysisConditions.reset();
    modules::ShowRentAnalysis.reset();
}
