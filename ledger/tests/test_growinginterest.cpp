/*
 * Checks the growing-principal interest calculation at three levels. GrowingSchedule splits a date
 * range into stretches at each due day. ComputeGrowingInterest prices each stretch over the rate
 * periods and refuses bad input with a RuleError. GrowingInterestReportLines lays out the text
 * blocks. The pure functions get the fixed kPeriods table and kToday, so their results depend on
 * neither the clock nor the database. The TLK3n window tests run on the LedgerDeskTest fixture,
 * store periods with SaveRatePeriod and read each refusal back from rec, which collects the
 * messages shown.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>

#include "foundation/base/rulerror.h"
#include "foundation/data/datam.h"
#include "foundation/shell/modules.h"
#include "ledger/frmgrowinginterest.h"
#include "ledger/growinginterest.h"
#include "ledger/interestrates.h"
#include "ledger/ledgermodules.h"
#include "ledger/tests/ledgerfixture.h"
#include "platform/sys/clock.h"
#include "tests/support/testsupport.h"

namespace {

using ledger::ComputeGrowingInterest;
using ledger::GrowingSchedule;

// Fixed "today" passed as the last argument of ComputeGrowingInterest. The last period of kPeriods
// ends on exactly this day, so a range reaching past it is refused.
const QDate kToday(2026, 6, 30);

// A continuous table: base rate, surcharge, second surcharge.
const std::vector<RatePeriod> kPeriods = {
    {QDate(2024, 1, 1), QDate(2024, 12, 31), 1, 5, 5},
    {QDate(2025, 1, 1), QDate(2025, 6, 30), 2, 10, 8},
    {QDate(2025, 7, 1), QDate(2025, 12, 31), 3, 12, 9},
    {QDate(2026, 1, 1), kToday, 4, 10, 10},
};

// Parses a dd.MM.yyyy literal. A malformed literal yields an invalid QDate, which is also how the
// "no date" refusal case is written.
QDate d(const char* text) {
    return QDate::fromString(QString::fromLatin1(text), QStringLiteral("dd.MM.yyyy"));
}

// One expected schedule row: its first and last day, both counted, and the principal owed over it.
struct Stretch {
    const char* from;
    const char* to;
    double principal;
};

// A named GrowingSchedule input and the rows it must yield. dueDay is the day of the month after
// which one more instalment is owed.
struct ScheduleCase {
    const char* name;
    const char* from;
    const char* to;
    int dueDay;
    std::vector<Stretch> rows;
};

// Each stretch ends on the first due day strictly after its start, clipped to `to`, and the next
// stretch starts the day after. For example, from 05.01 the first stretch runs to 20.01, but from
// 20.01 it runs to 20.02. A due day of 31 falls back to the month's last day, 28 or 29 in
// February. A `to` before `from` gives no rows.
TEST(GrowingSchedule, OneMoreInstalmentTheDayAfterEachDueDate) {
    const std::vector<ScheduleCase> cases = {
        {"one day before the due day", "05.03.2025", "05.03.2025", 20, {{"05.03.2025", "05.03.2025", 100}}},
        {"from and to on the due day", "20.03.2025", "20.03.2025", 20, {{"20.03.2025", "20.03.2025", 100}}},
        {"from before the due day",
         "05.01.2025",
         "31.03.2025",
         20,
         {{"05.01.2025", "20.01.2025", 100},
          {"21.01.2025", "20.02.2025", 200},
          {"21.02.2025", "20.03.2025", 300},
          {"21.03.2025", "31.03.2025", 400}}},
        {"from on the due day runs to the next one",
         "20.01.2025",
         "25.02.2025",
         20,
         {{"20.01.2025", "20.02.2025", 100}, {"21.02.2025", "25.02.2025", 200}}},
        {"from after the due day",
         "25.01.2025",
         "20.03.2025",
         20,
         {{"25.01.2025", "20.02.2025", 100}, {"21.02.2025", "20.03.2025", 200}}},
        {"due day 31 in a short February",
         "10.02.2025",
         "15.04.2025",
         31,
         {{"10.02.2025", "28.02.2025", 100},
          {"01.03.2025", "31.03.2025", 200},
          {"01.04.2025", "15.04.2025", 300}}},
        {"due day 31 in a leap February",
         "10.02.2024",
         "10.03.2024",
         31,
         {{"10.02.2024", "29.02.2024", 100}, {"01.03.2024", "10.03.2024", 200}}},
        {"across a year end",
         "15.12.2024",
         "25.01.2025",
         20,
         {{"15.12.2024", "20.12.2024", 100},
          {"21.12.2024", "20.01.2025", 200},
          {"21.01.2025", "25.01.2025", 300}}},
        {"dates out of order", "10.02.2025", "09.02.2025", 20, {}},
    };
    for (const ScheduleCase& c : cases) {
        // Tags any failure with the case name, since every case runs through the same assertions.
        SCOPED_TRACE(c.name);
        const std::vector<ledger::PrincipalRow> rows = GrowingSchedule(100, d(c.from), d(c.to), c.dueDay);
        // The ASSERT ends the whole test on a count mismatch, so the loop below never indexes past
        // c.rows.
        ASSERT_EQ(rows.size(), c.rows.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].from, d(c.rows[i].from)) << i;
            EXPECT_EQ(rows[i].to, d(c.rows[i].to)) << i;
            EXPECT_DOUBLE_EQ(rows[i].principal, c.rows[i].principal) << i;
            // The i-th row counts i + 1 instalments, so its principal is 100 times that count.
            EXPECT_EQ(rows[i].instalments, int(i) + 1) << i;
        }
    }
}

// One ComputeGrowingInterest input range, variant and day basis (360 or 365), with its expected
// split count and total.
struct InterestCase {
    const char* name;
    const char* from;
    const char* to;
    InterestVariant variant;
    int dayBasis;
    int parts;        // rows over the rate periods, all stretches together
    double expected;  // worked out by hand: sum of principal x days x yearly percent / basis / 100
};

TEST(GrowingInterest, EachStretchIsSplitOverTheRatePeriods) {
    // Due day 20, instalment 100. From 15.06.2025 to 10.07.2025: 100 for 15.06-20.06 (6 days,
    // first period), 200 for 21.06-30.06 (10 days, first) and 01.07-10.07 (10 days, second).
    const double basePartsSum = 100 * 6 * 2 + 200 * 10 * 2 + 200 * 10 * 3;
    // With kPeriods the yearly percent depends on the variant. For 2025's first half (rates 2, 10,
    // 8) and second half (3, 12, 9): Legal is base plus the second surcharge, giving 10 and 12.
    // BaseSurcharge is base plus surcharge, giving 12 and 15. BaseUserRate is base plus the user
    // rate 5, giving 7 and 8. HalfBase is half the base and BaseOnly is the base alone. Days count
    // both ends, so 05.01 to 20.01 is 16 days.
    const std::vector<InterestCase> cases = {
        {"one day", "05.03.2025", "05.03.2025", InterestVariant::Legal, 360, 1, 100 * 1 * 10 / 36000.0},
        {"worked example", "05.01.2025", "31.03.2025", InterestVariant::Legal, 360, 4,
         (100 * 16 + 200 * 31 + 300 * 28 + 400 * 11) * 10 / 36000.0},
        {"base only", "15.06.2025", "10.07.2025", InterestVariant::BaseOnly, 360, 3, basePartsSum / 36000},
        {"base and surcharge", "15.06.2025", "10.07.2025", InterestVariant::BaseSurcharge, 360, 3,
         (100 * 6 * 12 + 200 * 10 * 12 + 200 * 10 * 15) / 36000.0},
        {"legal", "15.06.2025", "10.07.2025", InterestVariant::Legal, 360, 3,
         (100 * 6 * 10 + 200 * 10 * 10 + 200 * 10 * 12) / 36000.0},
        {"legal, 365 days", "15.06.2025", "10.07.2025", InterestVariant::Legal, 365, 3,
         (100 * 6 * 10 + 200 * 10 * 10 + 200 * 10 * 12) / 36500.0},
        {"user's surcharge 5", "15.06.2025", "10.07.2025", InterestVariant::BaseUserRate, 360, 3,
         (100 * 6 * 7 + 200 * 10 * 7 + 200 * 10 * 8) / 36000.0},
        {"half the base rate", "15.06.2025", "10.07.2025", InterestVariant::HalfBase, 360, 3,
         basePartsSum / 2 / 36000},
        {"across a year end", "25.12.2025", "05.01.2026", InterestVariant::Legal, 365, 2,
         (100 * 7 * 12 + 100 * 5 * 14) / 36500.0},
    };
    for (const InterestCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Capital 100 is both the instalment and the first stretch's principal, 20 is the due day,
        // and 5 is the user's rate that BaseUserRate adds to the base.
        const ledger::GrowingComputation r =
            ComputeGrowingInterest(100, d(c.from), d(c.to), 20, kPeriods, c.variant, 5, c.dayBasis, kToday);
        int parts = 0;
        double sum = 0;
        for (const ledger::GrowingRow& row : r.rows) {
            // Each GrowingRow holds its stretch's principal row and an interest result whose rows
            // are the stretch's parts inside single rate periods. Counting them checks the split;
            // summing them checks that r.interest is their total.
            parts += int(row.interest.rows.size());
            sum += row.interest.interest;
        }
        EXPECT_EQ(parts, c.parts);
        EXPECT_NEAR(r.interest, c.expected, 1e-9);
        EXPECT_NEAR(sum, r.interest, 1e-9);
        // lastPrincipal is the final stretch's principal, 400 in the worked example after four
        // stretches.
        EXPECT_DOUBLE_EQ(r.lastPrincipal, r.rows.back().principal.principal);
    }
}

// Each bad input must throw RuleError; if the call returns, ADD_FAILURE marks the case. Every
// coverage refusal expects the same message naming 01.01.2024 to kToday, the gapped and shortened
// tables included.
TEST(GrowingInterest, RefusesWithoutComputingAnything) {
    const QString cover =
        QStringLiteral("Данните за лихвени проценти са от дата 01.01.2024 до дата 30.06.2026");
    // Starting the third period on 02.07.2025 leaves 01.07.2025 uncovered, a one-day gap.
    std::vector<RatePeriod> gapped = kPeriods;
    gapped[2].from = QDate(2025, 7, 2);
    // Drops the 2026 period, so the table stops at 31.12.2025 while today is still kToday.
    std::vector<RatePeriod> shortTable(kPeriods.begin(), kPeriods.end() - 1);
    struct Refusal {
        const char* name;
        double capital;
        QDate from, to;
        // A reference is enough because kPeriods, gapped and shortTable all outlive the loop.
        const std::vector<RatePeriod>& periods;
        QString text;
    };
    const std::vector<Refusal> cases = {
        {"capital 0", 0, d("01.02.2025"), d("01.03.2025"), kPeriods, ledger::kGrowingNoCapitalText},
        {"to before from", 100, d("01.03.2025"), d("28.02.2025"), kPeriods, ledger::kGrowingDatesText},
        {"no date", 100, QDate(), d("28.02.2025"), kPeriods, ledger::kGrowingDatesText},
        {"before the table", 100, d("31.12.2023"), d("28.02.2024"), kPeriods, cover},
        {"after today", 100, d("01.06.2026"), d("01.07.2026"), kPeriods, cover},
        {"over a gap", 100, d("01.06.2025"), d("10.07.2025"), gapped, cover},
        {"in the gap", 100, d("01.07.2025"), d("01.07.2025"), gapped, cover},
        {"past the last period", 100, d("01.12.2025"), d("10.01.2026"), shortTable, cover},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            // User rate 0 and basis 360 stay fixed; only capital, dates and table vary between
            // cases.
            ComputeGrowingInterest(c.capital, c.from, c.to, 20, c.periods, InterestVariant::Legal, 0, 360,
                                   kToday);
            ADD_FAILURE() << "computed";
        } catch (const RuleError& e) {
            EXPECT_EQ(e.message(), c.text);
        }
    }
}

// One run with a carried total of 1.0. 100 x 32 x 10 / 36000 = 0.888… is shown as 0.89, then 200 x
// 5 x 10 / 36000 = 0.277… is shown as 0.28, and the running total goes 1.89, then 2.17. A stretch
// lying in one rate period gives a 12-line block: framed title, a margin-only line, the header
// between dashes, one line per part, then the computed and running totals between short dashes.
TEST(GrowingInterest, TheReportHasABlockPerStretchAndCarriesTheTotal) {
    // 100 for 20.01-20.02 (32 days), 200 for 21.02-25.02 (5 days), 2 + 8 percent, 360 days.
    const ledger::GrowingComputation r = ComputeGrowingInterest(
        100, d("20.01.2025"), d("25.02.2025"), 20, kPeriods, InterestVariant::Legal, 0, 360, kToday);
    // Every report line starts with a five-space margin.
    const QString stars = QStringLiteral("     ") + QString(74, QLatin1Char('*'));
    const QString dashes = QStringLiteral("     ") + QString(74, QLatin1Char('-'));
    const QString shortDashes = QStringLiteral("     ") + QString(64, QLatin1Char('-'));
    // the column titles padded to 10, 10, 6, 6, 3 and 10, centred ones leaning left
    const QString header = QStringLiteral("     ") + QStringLiteral("От дата   ") + QStringLiteral(" ") +
                           QStringLiteral("До дата   ") + QStringLiteral(" ") + QStringLiteral(" ОЛП  ") +
                           QStringLiteral(" НЛП  ") + QStringLiteral(" Дни ") + QStringLiteral("  Лихва   ");
    // Each part line holds from, to, base 2.00 and second surcharge 8.00 in six-wide columns, days
    // as three zero-padded digits, and the interest right-aligned in ten.
    const QStringList expected = {
        stars,
        QStringLiteral("     *От дата 20.01.2025 До дата 20.02.2025 Капитал = 100.00 *"),
        stars,
        QStringLiteral("     "),
        dashes,
        header,
        dashes,
        QStringLiteral("     20.01.2025 20.02.2025   2.00   8.00 032      0.89"),
        shortDashes,
        QStringLiteral("     Изчислена лихва 0.89"),
        QStringLiteral("     Общо лихва      1.89"),  // carried on from 1.00
        shortDashes,
        stars,
        QStringLiteral("     *От дата 21.02.2025 До дата 25.02.2025 Капитал = 200.00 *"),
        stars,
        QStringLiteral("     "),
        dashes,
        header,
        dashes,
        QStringLiteral("     21.02.2025 25.02.2025   2.00   8.00 005      0.28"),
        shortDashes,
        QStringLiteral("     Изчислена лихва 0.28"),
        QStringLiteral("     Общо лихва      2.17"),
        shortDashes,
    };
    // The second argument is the total carried in from earlier runs.
    const QStringList lines = ledger::GrowingInterestReportLines(r, 1.0);
    ASSERT_EQ(lines.size(), expected.size());
    for (int i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], expected[i]) << i;
}

// Window tests share the desk fixture's database, datam and rec.
class GrowingInterestWindow : public ledgertest::LedgerDeskTest {};

TEST_F(GrowingInterestWindow, ComputesAddsUpAndRefusesAsANewUserWouldSee) {
    const QDate today = sys::today();
    // The second period ends two days ago; once Calculate has run, the database shows it ending
    // today.
    ledger::SaveRatePeriod(datam->db, {0, QDate(2025, 1, 1), QDate(2025, 6, 30), 2, 10});
    ledger::SaveRatePeriod(datam->db, {0, QDate(2025, 7, 1), today.addDays(-2), 3, 10});
    TLK3n f;
    // The two stored periods meet without a gap, so the table is not flagged.
    EXPECT_FALSE(f.tableFaulty);
    EXPECT_EQ(f.edFrom->date(), today);
    EXPECT_EQ(f.edDueDay->value(), 20);
    EXPECT_EQ(f.cbBasis->currentText(), QStringLiteral("360"));
    EXPECT_EQ(f.variants->checkedId(), int(InterestVariant::Legal));
    EXPECT_FALSE(f.edUserRate->isVisibleTo(&f));

    // capital still 0
    f.Calculate();
    EXPECT_EQ(rec->lastText(), ledger::kGrowingNoCapitalText);

    // Same range as the worked example, but the stored periods carry only base 2 and surcharge 10,
    // so Legal is 12 percent here.
    f.edFrom->setDate(QDate(2025, 1, 5));
    f.edTo->setDate(QDate(2025, 3, 31));
    f.edCapital->setText(QStringLiteral("100"));
    // Cleared so the emptiness check below sees only this run's messages.
    rec->messages.clear();
    f.Calculate();  // (100 x 16 + 200 x 31 + 300 x 28 + 400 x 11) x 12 / 36000 = 6.87
    EXPECT_TRUE(rec->messages.isEmpty()) << rec->lastText().toStdString();
    EXPECT_EQ(f.edInterest->text(), QStringLiteral("6.87"));
    // The total adds the interest to the final principal of 400.
    EXPECT_EQ(f.edTotal->text(), QStringLiteral("406.87"));
    const int oneRun = f.memo->toPlainText().split(QLatin1Char('\n')).size();
    // Four stretches, each inside one period, give four 12-line blocks.
    EXPECT_EQ(oneRun, 4 * 12);
    // the last period was carried to today and committed
    EXPECT_EQ(desk->scalar(QStringLiteral("select max(DKA) from LHV")).toDate(), today);

    // "Нови данни" keeps the report and the total: the same again doubles it
    f.NewData();
    // NewData resets the capital to 0 but keeps the memo and the running total, so the repeat adds
    // 6.866… again (shown as 13.73) and the total field shows 400 + 13.73.
    EXPECT_EQ(f.edCapital->text(), QStringLiteral("0"));
    f.edCapital->setText(QStringLiteral("100"));
    f.Calculate();
    EXPECT_EQ(f.edInterest->text(), QStringLiteral("13.73"));
    EXPECT_EQ(f.edTotal->text(), QStringLiteral("413.73"));
    EXPECT_EQ(f.memo->toPlainText().split(QLatin1Char('\n')).size(), 2 * oneRun);

    // refusals leave the report as it is
    struct Bad {
        const char* name;
        QDate from, to;
        QString basis;
        QString text;
    };
    // Each refusal must leave the shown interest at 13.73 and the memo at two runs. The last
    // expected text is built with RatesCoverText, from the first stored start to today.
    const std::vector<Bad> bad = {
        {"to before from", QDate(2025, 3, 1), QDate(2025, 2, 1), QStringLiteral("360"),
         ledger::kGrowingDatesText},
        {"year not a number", QDate(2025, 2, 1), QDate(2025, 3, 1), QStringLiteral("3x0"),
         ledger::kGrowingNotNumberText},
        {"to after today", QDate(2025, 2, 1), today.addDays(1), QStringLiteral("360"),
         RatesCoverText({{QDate(2025, 1, 1), today}}, today)},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.name);
        f.edFrom->setDate(b.from);
        f.edTo->setDate(b.to);
        // The basis is set on every pass so that only the case's own fault trips; "3x0" is not a
        // number.
        f.cbBasis->setCurrentText(b.basis);
        f.Calculate();
        EXPECT_EQ(rec->lastText(), b.text);
        EXPECT_EQ(f.edInterest->text(), QStringLiteral("13.73"));
        EXPECT_EQ(f.memo->toPlainText().split(QLatin1Char('\n')).size(), 2 * oneRun);
    }

    // Shows the window once and saves a screenshot to ZV_SHOT_DIR, or to the scratch directory
    // when that is unset; the save must succeed.
    f.show();
    QApplication::processEvents();
    EXPECT_TRUE(f.grab().save(qEnvironmentVariable("ZV_SHOT_DIR", testsupport::scratchDir()) +
                              QStringLiteral("/growing_interest.png")));

    // choosing a variant starts a new report; the user's surcharge shows and stays
    f.ChooseVariant(int(InterestVariant::BaseUserRate));
    // ChooseVariant clears the memo and the running total. The user-rate field, shown for
    // BaseUserRate, stays shown after a later variant is chosen.
    EXPECT_TRUE(f.memo->toPlainText().isEmpty());
    EXPECT_TRUE(f.edUserRate->isVisible());
    f.ChooseVariant(int(InterestVariant::BaseOnly));
    EXPECT_TRUE(f.edUserRate->isVisible());
    EXPECT_DOUBLE_EQ(f.runningTotal, 0);

    // ResetAll puts the interest field back to 0.
    f.ResetAll();
    EXPECT_EQ(f.edInterest->text(), QStringLiteral("0"));
    f.close();
}

// The periods miss 01.07.2025, so the window flags the table and refuses even a range inside the
// first period, writing nothing to the memo.
TEST_F(GrowingInterestWindow, AGapInTheTableBlocksIt) {
    ledger::SaveRatePeriod(datam->db, {0, QDate(2025, 1, 1), QDate(2025, 6, 30), 2, 10});
    ledger::SaveRatePeriod(datam->db, {0, QDate(2025, 7, 2), QDate(2025, 12, 31), 3, 10});
    TLK3n f;
    EXPECT_TRUE(f.tableFaulty);
    f.edFrom->setDate(QDate(2025, 2, 1));
    f.edTo->setDate(QDate(2025, 3, 1));
    f.edCapital->setText(QStringLiteral("100"));
    f.Calculate();
    EXPECT_EQ(rec->lastText(), ledger::kGrowingFaultyTableText);
    EXPECT_TRUE(f.memo->toPlainText().isEmpty());
}

// Runs the main menu's entry point with the ledger modules installed. The handler returns at once
// with the dialog's result, and rec records the dialog's title.
TEST_F(GrowingInterestWindow, TheMainMenuEntryPointOpensIt) {
    InstallLedgerModules();
    rec->dialogHandlers.push_back([](QDialog& d) { return d.result(); });
    modules::ShowGrowingInterestCalc();
    EXPECT_EQ(rec->shownDialogs, QStringList{QStringLiteral("Лихви автоматично с нарастваща главница")});
    modules::ShowGrowingInterestCalc.reset();
}

}  // namespace
