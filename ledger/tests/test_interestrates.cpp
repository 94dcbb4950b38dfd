/*
 * Tests the interest-rate table and the simple interest calculator TLK3 on the LedgerDeskTest
 * database. On the table side it covers SaveRatePeriod clamping, rounding and refusing rates,
 * DeleteRatePeriod, and ExtendLastRatePeriod carrying the last period to today and committing at
 * once. On the calculator side it checks that each run appends a text block and that uncovered
 * dates or a gapped table are refused. periods() reads the table back after each step, and the
 * desk's own connection checks what another attachment sees.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "foundation/base/rulerror.h"
#include "foundation/data/datam.h"
#include "ledger/frminterest.h"
#include "ledger/interestrates.h"
#include "ledger/tests/ledgerfixture.h"
#include "platform/fb/query.h"
#include "platform/sys/clock.h"

namespace {

class InterestRates : public ledgertest::LedgerDeskTest {
  protected:
    // Reads the stored periods in a short read-committed transaction, so each call sees what the
    // test has just committed.
    std::vector<RatePeriod> periods() {
        fb::Transaction tr(datam->db, fb::Isolation::ReadCommitted);
        std::vector<RatePeriod> p = ledger::LoadRatePeriods(tr);
        tr.commitIfActive();
        return p;
    }
};

TEST_F(InterestRates, TheEntryFormWritesRoundedRatesAndRefusesZeroes) {
    // An end before the start is stored as the start, and rates are kept to two decimals: 2.345
    // becomes 2.35 and 10.004 becomes 10.00. The surcharge is stored as the second surcharge too.
    // The returned code picks the row for the later update and delete.
    const int code =
        ledger::SaveRatePeriod(datam->db, {0, QDate(2025, 1, 1), QDate(2024, 12, 1), 2.345, 10.004});
    std::vector<RatePeriod> p = periods();
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0].to, QDate(2025, 1, 1));  // an end before the start is the start
    EXPECT_DOUBLE_EQ(p[0].olp, 2.35);
    EXPECT_DOUBLE_EQ(p[0].nl, 10.0);
    EXPECT_DOUBLE_EQ(p[0].nl2, 10.0);

    // Saving with the existing code rewrites that row instead of adding one, and the second
    // surcharge follows the new surcharge of 8.
    ledger::SaveRatePeriod(datam->db, {code, QDate(2025, 1, 1), QDate(2025, 6, 30), 3, 8});
    p = periods();
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0].to, QDate(2025, 6, 30));
    EXPECT_DOUBLE_EQ(p[0].nl2, 8.0);

    // A zero base or a zero surcharge throws RuleError with kZeroRateText and stores nothing.
    for (const auto& zero : {std::pair{0.0, 10.0}, std::pair{3.0, 0.0}}) {
        try {
            ledger::SaveRatePeriod(datam->db,
                                   {0, QDate(2025, 7, 1), QDate(2025, 12, 31), zero.first, zero.second});
            ADD_FAILURE();
        } catch (const RuleError& e) {
            EXPECT_EQ(e.message(), ledger::kZeroRateText);
        }
    }
    EXPECT_EQ(periods().size(), 1u);

    ledger::DeleteRatePeriod(datam->db, code);
    EXPECT_TRUE(periods().empty());
}

// The first call moves the last period's end from three days ago to today and reports true. The
// second finds nothing to move and reports false. The earlier period keeps its end.
TEST_F(InterestRates, TheLastPeriodIsCarriedToTodayAndCommittedAtOnce) {
    const QDate today = sys::today();
    ledger::SaveRatePeriod(datam->db, {0, QDate(2025, 1, 1), QDate(2025, 6, 30), 2, 10});
    ledger::SaveRatePeriod(datam->db, {0, QDate(2025, 7, 1), today.addDays(-3), 3, 10});
    EXPECT_TRUE(ledger::ExtendLastRatePeriod(datam->db, today));
    EXPECT_FALSE(ledger::ExtendLastRatePeriod(datam->db, today));
    // another attachment sees it at once: nothing is left open that would make a desk wait
    EXPECT_EQ(desk->scalar(QStringLiteral("select max(DKA) from LHV")).toDate(), today);
    EXPECT_EQ(desk->scalar(QStringLiteral("select DKA from LHV where DNA = '01.01.2025'")).toDate(),
              QDate(2025, 6, 30));
    desk->exec(QStringLiteral("update LHV set DKA = DKA + 1 where DNA = '01.07.2025'"));  // not waiting on us
}

TEST_F(InterestRates, TheCalculatorAppendsABlockPerComputationAndKeepsTheTotal) {
    const QDate today = sys::today();
    ledger::SaveRatePeriod(datam->db, {0, QDate(2025, 1, 1), QDate(2025, 6, 30), 2, 10});
    ledger::SaveRatePeriod(datam->db, {0, QDate(2025, 7, 1), today.addDays(-1), 3, 10});
    // This calculator takes from, to and capital as plain text, with dates as dd.MM.yyyy.
    TLK3 calc;
    EXPECT_FALSE(calc.tableFaulty);
    calc.edFrom->setText(QStringLiteral("01.06.2025"));
    calc.edTo->setText(QStringLiteral("10.07.2025"));
    calc.edCapital->setText(QStringLiteral("1000"));
    calc.Calculate();  // legal interest: 1000 x 30 x 12 / 36000 + 1000 x 10 x 13 / 36000
    // 30 June days at 2 + 10 give 10.00, and 10 July days at 3 + 10 give 3.611…, so 13.61 in all.
    // The total field groups thousands with a space.
    EXPECT_EQ(calc.edInterest->text(), QStringLiteral("13.61"));
    EXPECT_EQ(calc.edTotal->text(), QStringLiteral("1 013.61"));
    // Calculate disables its button until NewData.
    EXPECT_FALSE(calc.btnCalc->isEnabled());
    const QStringList first = calc.memo->toPlainText().split(QLatin1Char('\n'));
    // Seven lines before the part lines, one part line per rate period (two here), and four lines
    // after.
    ASSERT_EQ(first.size(), 7 + 2 + 4);
    EXPECT_EQ(first[1], QStringLiteral("     *От дата 01.06.2025 До дата 10.07.2025 Капитал = 1000.00 *"));
    EXPECT_EQ(first[7], QStringLiteral("     01.06.2025 30.06.2025   2.00  10.00 030     10.00"));
    EXPECT_EQ(first[8], QStringLiteral("     01.07.2025 10.07.2025   3.00  10.00 010      3.61"));
    EXPECT_EQ(first[10], QStringLiteral("     Изчислена лихва 13.61"));
    // the last period now ends today
    EXPECT_EQ(desk->scalar(QStringLiteral("select max(DKA) from LHV")).toDate(), today);

    // NewData keeps the memo and the running total, so the second block's total line reads 13.61 +
    // 1.20 = 14.81.
    calc.NewData();
    EXPECT_TRUE(calc.btnCalc->isEnabled());
    calc.edFrom->setText(QStringLiteral("01.01.2025"));
    calc.edTo->setText(QStringLiteral("01.01.2025"));
    calc.edCapital->setText(QStringLiteral("3600"));
    calc.Calculate();  // 3600 x 1 x 12 / 36000 = 1.20
    const QStringList both = calc.memo->toPlainText().split(QLatin1Char('\n'));
    EXPECT_EQ(both.size(), first.size() + 7 + 1 + 4);
    EXPECT_EQ(both[both.size() - 2], QStringLiteral("     Общо лихва      14.81"));
    EXPECT_TRUE(rec->messages.isEmpty()) << rec->lastText().toStdString();

    // a date past today is refused with the table's range, and nothing is added
    calc.NewData();
    calc.edFrom->setText(QStringLiteral("01.01.2025"));
    calc.edTo->setText(today.addDays(1).toString(QStringLiteral("dd.MM.yyyy")));
    calc.edCapital->setText(QStringLiteral("100"));
    calc.Calculate();
    // The refusal names the table's range, from the first period's start to today, where the
    // extension has left it.
    EXPECT_EQ(rec->lastText(), QStringLiteral("Данните за лихвени проценти са от дата 01.01.2025 до дата ") +
                                   today.toString(QStringLiteral("dd.MM.yyyy")));
    EXPECT_EQ(calc.memo->toPlainText().split(QLatin1Char('\n')).size(), both.size());

    // "Нулиране" clears the text and the running total
    calc.ResetAll();
    EXPECT_TRUE(calc.memo->toPlainText().isEmpty());
    EXPECT_DOUBLE_EQ(calc.runningTotal, 0);
}

// The periods miss 01.07.2025, so the calculator flags the table, refuses any range and leaves the
// memo empty.
TEST_F(InterestRates, AGapInTheTableBlocksTheCalculator) {
    ledger::SaveRatePeriod(datam->db, {0, QDate(2025, 1, 1), QDate(2025, 6, 30), 2, 10});
    ledger::SaveRatePeriod(datam->db, {0, QDate(2025, 7, 2), QDate(2025, 12, 31), 3, 10});
    TLK3 calc;
    EXPECT_TRUE(calc.tableFaulty);
    // Cleared so that lastText below can only be the refusal.
    rec->messages.clear();
    calc.edFrom->setText(QStringLiteral("01.02.2025"));
    calc.edTo->setText(QStringLiteral("01.03.2025"));
    calc.edCapital->setText(QStringLiteral("100"));
    calc.Calculate();
    EXPECT_EQ(rec->lastText(),
              QStringLiteral("Откривам грешки в таблицата с лихвени проценти! Първо коригирайте грешката"));
    EXPECT_TRUE(calc.memo->toPlainText().isEmpty());
}

}  // namespace
