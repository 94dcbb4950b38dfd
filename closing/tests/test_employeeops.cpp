/*
 * Tests the employee operations report over March 2026 on the ledger the fixture seeds. The
 * turnover table is built per account with optional employee and account filters. Its four text
 * reports are compared line by line with expected texts. The TfrmUserSprF window is driven through
 * its filters, the date check, the grid, the pop-up commands and Enter navigation. The fixture
 * helpers open a snapshot transaction for each read and commit it when done, so each build sees
 * one consistent view of the ledger.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <map>
#include <tuple>

#include "closing/employeeops.h"
#include "closing/frmemployeeops.h"
#include "closing/tests/employeeexpected.h"
#include "closing/tests/revenuefixture.h"
#include "foundation/tests/desktest.h"
#include "platform/fb/transaction.h"
#include "platform/grid/gridview.h"
#include "tests/support/keyboard.h"

namespace {

// Every table and report uses this period; the window tests swap the two dates to get the date
// warning and move to January 2025 to get an empty table.
const QDate kFrom(2026, 3, 1);
const QDate kTo(2026, 3, 31);

// SetUp adds the revenue ledger after the base desk is ready, so every expected sum below comes
// from that ledger's data.
class EmployeeOps : public desktest::DeskTest {
  protected:
    void SetUp() override {
        DeskTest::SetUp();
        closingtest::AddRevenueLedger(*desk);
    }
    // An empty optional means no filter on that side, as the "every employee" case shows; the
    // snapshot transaction is closed with commitIfActive before the rows are returned.
    std::vector<empops::AccountRow> table(std::optional<int> employee, std::optional<int> account) {
        fb::Transaction tr(datam->db, fb::Isolation::Snapshot);
        auto rows = empops::BuildAccountTable(tr, {kFrom, kTo, employee, account});
        tr.commitIfActive();
        return rows;
    }
    // The which argument picks the report: 0 is the table, 1 and 2 are the two BIN reports, and 3
    // is the detail report. Any other value returns an empty list. The rows come from their own
    // transaction first, and a second snapshot then serves ReadBines and ReadDetailSections.
    QStringList reports(std::optional<int> employee, std::optional<int> account, const QString& employeeText,
                        const QString& chosenAns, int which) {
        const auto rows = table(employee, account);
        const empops::ReportContext c{closingtest::kInstitution, kFrom, kTo, closingtest::kNow};
        fb::Transaction tr(datam->db, fb::Isolation::Snapshot);
        QStringList out;
        switch (which) {
            case 0:
                out = empops::TableLines(c, rows, employeeText);
                break;
            case 1:
            case 2:
                // Reports 1 and 2 share BinLines; only the last flag, true for report 2, tells
                // them apart.
                out = empops::BinLines(c, rows, empops::ReadBines(tr), employeeText, which == 2);
                break;
            case 3:
                // The detail report is told whether the table had any rows, and its sections are
                // read with the same period and filters the table used.
                out = empops::DetailLines(
                    c, !rows.empty(), chosenAns,
                    empops::ReadDetailSections(tr, rows, chosenAns, {kFrom, kTo, employee, account}));
                break;
        }
        tr.commitIfActive();
        return out;
    }
};

// The turnover per account: every employee, each of the two, and one account of group 501;
// an operation of another month and an account missing from ANS count nowhere.
TEST_F(EmployeeOps, TableSumsPerAccount) {
    // Each expected row is (ans, debit, kredit), in the order the table first meets the account.
    struct Case {
        const char* name;
        std::optional<int> employee, account;
        std::vector<std::tuple<const char*, double, double>> rows;  // in the order first met
    };
    // The all-employee sums are the two employees' sums added: 5011 debit 184.5 + 14.5 = 199, 7041
    // kredit 15.5 + 14.5 = 30, 7042 kredit 40 + 53.25 = 93.25. The last case passes account code
    // 1, which it names 5011, and still shows 7041, the other side of those operations.
    const Case cases[] = {
        {"every employee",
         std::nullopt,
         std::nullopt,
         {{"5011", 199, 1},
          {"411102", 50, 0},
          {"411201", 3.25, 2},
          {"4999", 1, 0},
          {"7041", 0, 30},
          {"411101", 0, 127},
          {"7042", 0, 93.25}}},
        {"Анна Колева",
         1001,
         std::nullopt,
         {{"5011", 184.5, 1},
          {"4999", 1, 0},
          {"7041", 0, 15.5},
          {"411101", 0, 127},
          {"411201", 0, 2},
          {"7042", 0, 40}}},
        {"Борис Илиев",
         1002,
         std::nullopt,
         {{"5011", 14.5, 0}, {"411102", 50, 0}, {"411201", 3.25, 0}, {"7041", 0, 14.5}, {"7042", 0, 53.25}}},
        {"Борис Илиев on 5011", 1002, 1, {{"5011", 14.5, 0}, {"7041", 0, 14.5}}},
    };
    // The size is asserted before indexing so a short table stops the case; saldo must be kredit
    // minus debit, e.g. 5011 in the first case gives 1 - 199 = -198.
    for (const Case& c : cases) {
        const auto rows = table(c.employee, c.account);
        ASSERT_EQ(rows.size(), c.rows.size()) << c.name;
        for (size_t i = 0; i < rows.size(); ++i) {
            const auto& [ans, debit, kredit] = c.rows[i];
            EXPECT_EQ(rows[i].ans, QString::fromUtf8(ans)) << c.name << " " << i;
            EXPECT_DOUBLE_EQ(rows[i].debit, debit) << c.name << " " << ans;
            EXPECT_DOUBLE_EQ(rows[i].kredit, kredit) << c.name << " " << ans;
            EXPECT_DOUBLE_EQ(rows[i].saldo, kredit - debit) << c.name << " " << ans;
        }
    }
}

// The four reports of the table of every employee on the account 5011: the BINs of no
// account and the accounts of no BIN, the operation without a document (no person of another's).
TEST_F(EmployeeOps, FourReportsLineByLine) {
    // The expected texts are listed in the order of the which argument of reports().
    const char* expected[] = {closingtest::kEmployeeTable, closingtest::kEmployeeBins,
                              closingtest::kEmployeeBins2, closingtest::kEmployeeDetail};
    for (int i = 0; i < 4; ++i) {
        // Every employee, account code 1, with "5011" as the chosen account text for the detail
        // report.
        const QStringList got = reports(std::nullopt, 1, QString(), QStringLiteral("5011"), i);
        const QStringList want = QString::fromUtf8(expected[i]).split(QLatin1Char('\n'));
        ASSERT_EQ(got.size(), want.size()) << "report " << i;
        for (int k = 0; k < got.size(); ++k)
            ASSERT_EQ(got[k].toStdString(), want[k].toStdString()) << "report " << i << ", line " << k + 1;
    }
}

// The window: nothing without an employee, the dates' warning, the table on the grid and the
// reports it enables; "Печат" of an empty table says so.
TEST_F(EmployeeOps, WindowRunsAndEnablesItsReports) {
    // One window goes through four runs in turn: without an employee, with reversed dates, on one
    // account, and on an empty month.
    TfrmUserSprF w;
    EXPECT_EQ(w.chkAllEmployees->text(), QStringLiteral("За избран служител"));
    EXPECT_FALSE(w.cbAccount->isEnabled());
    EXPECT_FALSE(w.actBin->isEnabled());
    w.deFrom->setDate(kFrom);
    w.deTo->setDate(kTo);
    // With neither an employee chosen nor "all employees" checked, the run shows no message and
    // leaves the grid empty.
    w.RunClick();  // no employee chosen: nothing happens
    EXPECT_TRUE(rec->messages.empty());
    EXPECT_EQ(w.grid->rows().rowCount(), 0);

    w.chkAllEmployees->setChecked(true);
    EXPECT_EQ(w.chkAllEmployees->text(), QStringLiteral("За всички служители"));
    EXPECT_FALSE(w.cbEmployee->isEnabled());
    // The first day is after the last one here, so the run warns about the dates and fills
    // nothing.
    w.deFrom->setDate(kTo);
    w.deTo->setDate(kFrom);
    w.RunClick();
    EXPECT_EQ(rec->lastText(), QStringLiteral("Виж оправи датите"));
    EXPECT_EQ(w.grid->rows().rowCount(), 0);

    w.deFrom->setDate(kFrom);
    w.deTo->setDate(kTo);
    w.chkAccount->setChecked(true);
    EXPECT_EQ(w.chkAccount->text(), QStringLiteral("За избрана сметка"));
    ASSERT_GE(w.cbAccount->findText(QStringLiteral("5011")), 0);
    w.cbAccount->setCurrentIndex(w.cbAccount->findText(QStringLiteral("5011")));
    EXPECT_EQ(w.lblAccount->text(), QStringLiteral("Каса в лева"));
    w.RunClick();
    // Six rows for account 5011 in March; a filled table enables both BIN reports and the detail
    // report.
    EXPECT_EQ(w.grid->rows().rowCount(), 6);
    EXPECT_TRUE(w.actBin->isEnabled());
    EXPECT_TRUE(w.actBin2->isEnabled());
    EXPECT_TRUE(w.actDetail->isEnabled());
    EXPECT_FALSE(w.DetailReport().isEmpty());

    rec->messages.clear();
    // January 2025 has no operations: the run says so, disables the reports, and leaves the table
    // report empty.
    w.deFrom->setDate(QDate(2025, 1, 1));
    w.deTo->setDate(QDate(2025, 1, 31));
    w.RunClick();
    EXPECT_EQ(rec->lastText(), QStringLiteral("Няма данни отговорящи на Вашето условие"));
    EXPECT_FALSE(w.actBin->isEnabled());
    EXPECT_TRUE(w.TableReport().isEmpty());
}

// The grid's pop-up: the grid's own commands, then "Печат" (the table report), "Сума по колони"
// (the footer sums, as "Сума") and "Изход".
TEST_F(EmployeeOps, ThePopUpPrintsSumsAndCloses) {
    TfrmUserSprF w;
    w.show();
    QStringList texts;
    std::map<QString, QAction*> byText;
    // The actions are collected in their order for the list check and kept by text so each command
    // can be triggered below.
    for (QAction* a : w.grid->actions()) {
        texts << a->text();
        byText[a->text()] = a;
    }
    EXPECT_EQ(texts, (QStringList{QStringLiteral("Копирай"), QStringLiteral("Селектирай всички колони"),
                                  QStringLiteral("Запази селектираното като..."), QStringLiteral("Печат"),
                                  QStringLiteral("Сума по колони"), QStringLiteral("Изход")}));
    EXPECT_EQ(w.grid->contextMenuPolicy(), Qt::ActionsContextMenu);

    w.chkAllEmployees->setChecked(true);
    w.deFrom->setDate(kFrom);
    w.deTo->setDate(kTo);
    w.RunClick();
    ASSERT_GT(w.grid->rows().rowCount(), 0);
    QStringList shown;
    // The handler records the dialog's title and rejects it, so the print dialog returns at once
    // instead of waiting for a user.
    rec->dialogHandlers.push_back([&](QDialog& dlg) {
        shown << dlg.windowTitle();
        return int(QDialog::Rejected);
    });
    byText[QStringLiteral("Печат")]->trigger();
    EXPECT_EQ(shown, QStringList{QStringLiteral("Справка за операции- детайлно")});

    EXPECT_FALSE(w.grid->footerVisible());
    // Triggered twice, the command toggles the footer on and then off again, and the grid's own
    // Sum action follows its state.
    byText[QStringLiteral("Сума по колони")]->trigger();
    EXPECT_TRUE(w.grid->footerVisible());
    EXPECT_TRUE(w.grid->action(grid::Sum)->isChecked());  // the tool bar's "Сума" follows
    byText[QStringLiteral("Сума по колони")]->trigger();
    EXPECT_FALSE(w.grid->footerVisible());

    // "Изход" hides the window and leaves the Rejected result.
    byText[QStringLiteral("Изход")]->trigger();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.result(), int(QDialog::Rejected));
}

// Worked from the keyboard: Enter goes through the fields to "Добре" and presses it.
TEST_F(EmployeeOps, EnterReachesAndPressesOk) {
    TfrmUserSprF w;
    // The dates are reversed on purpose, so pressing "Добре" gives a visible date warning that
    // proves the press ran.
    w.chkAllEmployees->setChecked(true);
    w.deFrom->setDate(kTo);
    w.deTo->setDate(kFrom);
    w.deFrom->setFocus();
    testsupport::typeIntoFields(w, {});
    // The loop is capped at twelve presses, so a focus chain that never reaches "Добре" fails the
    // assertion instead of looping forever.
    for (int i = 0; i < 12 && testsupport::focusedButtonText() != QStringLiteral("Добре"); ++i)
        testsupport::pressEnter();
    ASSERT_EQ(testsupport::focusedButtonText(), QStringLiteral("Добре"));
    testsupport::pressEnter();
    EXPECT_EQ(rec->lastText(), QStringLiteral("Виж оправи датите"));
}

}  // namespace
