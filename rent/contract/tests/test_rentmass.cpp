// Mass changes of rents and plans: the new rent, the two plan rules, the checks, the rent
// change over a table of contracts, the test run, a failure midway and the recalculation.

#include <gtest/gtest.h>

#include <memory>

#include "foundation/base/rulerror.h"
#include "foundation/data/datam.h"
#include "foundation/data/employee.h"
#include "ledger/postingtoken.h"
#include "platform/ui/recordingui.h"
#include "rent/contract/finplancalc.h"
#include "rent/contract/rentmass.h"
#include "tests/support/deskfixture.h"

namespace {

using Months = std::array<double, 12>;

Months filled(double v) {
    Months m;
    m.fill(v);
    return m;
}

// Months from a list of (first month, amount) runs: each amount holds up to the next run.
Months runs(std::initializer_list<std::pair<int, double>> list) {
    // Zero-initialised, so months before the first run stay 0. Each run overwrites from its month
    // through December, so runs must come in rising order for a later one to win. Example:
    // runs({{1, 250}, {5, 275}}) gives January to April 250 and May to December 275.
    Months m{};
    for (const auto& [from, amount] : list)
        for (int i = from; i <= 12; ++i) m[i - 1] = amount;
    return m;
}

// Takes the months by value and overwrites one 1-based month; it is used for the month split by a
// change.
Months with(Months m, int month, double amount) {
    m[month - 1] = amount;
    return m;
}

void expectMonths(const Months& expected, const Months& actual, const std::string& what) {
    // Compares within 0.0001 and labels each failure with the case and the 1-based month, so a
    // single wrong month of a plan is reported on its own.
    for (int i = 0; i < 12; ++i) EXPECT_NEAR(expected[i], actual[i], 0.0001) << what << ", month " << i + 1;
}

// ---- rules without a database ----

TEST(MassNewRent, RaisesCutsAndNegativePercentages) {
    struct Case {
        double rent, percent;
        bool raise;
        double expected;
    };
    // Expected amounts are at two decimals: 99.99 cut by 12.5 % is 87.49125, expected 87.49;
    // 120.456 raised by 5 % is 126.4788, expected 126.48. A negative percentage turns the
    // direction round, so a raise of -10 % gives 90 and a cut of -10 % gives 110.
    const Case cases[] = {
        {250.00, 10, true, 275.00}, {99.99, 12.5, false, 87.49}, {100, -10, true, 90.00},
        {100, -10, false, 110.00},  {120.456, 5, true, 126.48},  {0.01, 50, false, 0.01},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(c.expected, MassNewRent(c.rent, c.percent, c.raise)) << c.rent << " " << c.percent;
}

TEST(RentChangePlan, ChangeDatesEndsAndCuts) {
    const QDate end(2027, 12, 31);
    struct Case {
        const char* what;
        Months stored;
        double oldRent, newRent;
        bool raise;
        QDate end, change;
        Months expected;
        int changed;
    };
    // Each month is split by its days. In "mid-month", April has 30 days: the 14 days before the
    // 15th keep 250 (250 * 14 / 30 = 116.67) and the 16 days from it take 275 (275 * 16 / 30 =
    // 146.67), and April to December are the 9 changed months. When the contract ends on 10 June,
    // June holds only its 10 days at the new rent (330 * 10 / 30 = 110), and later months keep the
    // stored 300.
    const Case cases[] = {
        {"mid-month", filled(250), 250, 275, true, end, QDate(2026, 4, 15),
         with(runs({{1, 250}, {5, 275}}), 4, 146.67 + 116.67), 9},
        {"first day", filled(250), 250, 275, true, end, QDate(2026, 4, 1), runs({{1, 250}, {4, 275}}), 9},
        // The last day itself is at the new rent, the days before it at the old.
        {"last day", filled(300), 300, 330, true, end, QDate(2026, 4, 30),
         with(runs({{1, 300}, {5, 330}}), 4, 11.00 + 290.00), 9},
        {"ends on the 10th of a later month", filled(300), 300, 330, true, QDate(2026, 6, 10),
         QDate(2026, 4, 16), runs({{1, 300}, {4, 165.00 + 150.00}, {5, 330}, {6, 110.00}, {7, 300}}), 3},
        {"cut", filled(200), 200, 180, false, end, QDate(2026, 7, 1), runs({{1, 200}, {7, 180}}), 6},
        // A cut never raises a month: one stored below the new amount becomes 0.
        {"cut below the stored", runs({{1, 200}, {11, 100}}), 200, 180, false, end, QDate(2026, 10, 1),
         runs({{1, 200}, {10, 180}, {11, 0}}), 3},
        {"change after the year", filled(50), 50, 60, true, end, QDate(2027, 2, 1), filled(50), 0},
    };
    for (const Case& c : cases) {
        // 2026 is the plan's year, so a change dated in 2027 leaves all twelve months as stored
        // and counts no changed month.
        const MassPlan plan = RentChangePlan(c.stored, c.oldRent, c.newRent, c.raise, c.end, c.change, 2026);
        expectMonths(c.expected, plan.months, c.what);
        EXPECT_EQ(c.changed, plan.changedMonths) << c.what;
        // The year's duty must equal the sum of the twelve expected months, so a plan whose months
        // are right but whose total is stale still fails.
        double sum = 0;
        for (double v : c.expected) sum += v;
        EXPECT_NEAR(sum, plan.yDuty, 0.001) << c.what;
    }
}

TEST(PlanPercentChange, Periods) {
    struct Case {
        const char* what;
        double percent;
        bool raise;
        QDate from, to;
        Months expected;
        int changed;
    };
    // Each case starts from 100 in every month. A 5 % cut from 16 April gives April 15 days at 100
    // and 15 at 95: (1500 + 1425) / 30 = 97.50. A 30 % raise to 10 June gives 10 days at 130 and
    // 20 at 100: 3300 / 30 = 110. A month past the period, such as May in the two-month raise,
    // goes back to its stored 100.
    const Case cases[] = {
        {"cut from the 16th", 5, false, QDate(2026, 4, 16), QDate(2026, 12, 31),
         runs({{1, 100}, {4, 97.50}, {5, 95}}), 9},
        {"raise of two whole months", 10, true, QDate(2026, 3, 1), QDate(2026, 4, 30),
         runs({{1, 100}, {3, 110}, {5, 100}}), 2},
        {"to the 10th", 30, true, QDate(2026, 6, 1), QDate(2026, 6, 10), with(filled(100), 6, 110.00), 1},
        {"a negative percentage changes nothing", -5, true, QDate(2026, 1, 1), QDate(2026, 12, 31),
         filled(100), 0},
        {"a cut over 100 % stops at 0", 150, false, QDate(2026, 12, 1), QDate(2026, 12, 31),
         with(filled(100), 12, 0), 1},
    };
    for (const Case& c : cases) {
        const MassPlan plan = PlanPercentChange(filled(100), c.percent, c.raise, c.from, c.to, 2026);
        expectMonths(c.expected, plan.months, c.what);
        EXPECT_EQ(c.changed, plan.changedMonths) << c.what;
    }
}

// ---- on a desk ----

const QDate kToday(2026, 5, 20);

// Each test gets a fresh desk with employee 5 as the current user, customer 3 and the contract
// kinds 5, 7 and 8.
class RentMassTest : public ::testing::Test {
  protected:
    void SetUp() override {
        desk = std::make_unique<testsupport::DeskFixture>();
        desk->exec(QStringLiteral(
            "insert into Empl (ID, NAME, SHORTUNAME, CANMODIFY) values (5, 'Мария Иванова', 'МИ', 1)"));
        // The customer's name is stored with spaces at both ends, and the rows of a rent change
        // are expected to give it trimmed.
        desk->exec(QStringLiteral(
            "insert into Customers (CUST_ID, CUSTTYPE, EGN, NAME, ADDR) values (3, 0, '8001010008', ' ИВАН "
            "ПЕТРОВ ', 'ул. Главна 5')"));
        desk->exec(QStringLiteral("insert into VIDNA (CODE, NAME) values (5, 'Наем')"));
        desk->exec(QStringLiteral("insert into VIDNA (CODE, NAME) values (7, 'Без лихви')"));
        // Kind 8 carries its own rights and lists only user 9, so user 5 may not pick it; this is
        // the "closed kind" refusal.
        desk->exec(QStringLiteral(
            "insert into VIDNA (CODE, NAME, HASUSERRIGHTS, ENABLEDUSERS) values (8, 'Затворен', 1, '9')"));
        CurUserId = 5;
        LoadEmplRights(CurUserId);
    }
    void TearDown() override {
        // CurUserId and EmplRights are globals, so they are cleared here; otherwise the next test
        // would start with this user's rights.
        CurUserId = 0;
        EmplRights = TEmplRights{};
        desk.reset();
    }
    struct Contract {
        int id;
        int kind;
        double rent;
        QDate dateDo;
        int isEnd = 0;
        int isBlocked = 0;
        int isVal = 0;
    };
    // The contract with a plan of its rent in every month.
    void add(const Contract& c) {
        // Every contract starts on 1 January 2026 with one month per payment and MODIFYLEVEL 4.
        // VAL is EUR when isVal is set and BGL otherwise.
        desk->exec(
            QStringLiteral("insert into DogRent (ID, N_DOG, DATE_OK, DATE_DO, RENT, MONTHPAY, CUST_ID, "
                           "CODENAEM, ISVALID, ISEND, ISBLOCKED, ISVAL, VAL, MODIFYLEVEL) values (:id, "
                           ":n, '2026-01-01', :do, :rent, 1, 3, :kind, 1, :isend, :blocked, :isval, :val, "
                           "4)"),
            {{QStringLiteral("id"), c.id},
             {QStringLiteral("n"), QStringLiteral("%1/2026").arg(c.id)},
             {QStringLiteral("do"), c.dateDo},
             {QStringLiteral("rent"), c.rent},
             {QStringLiteral("kind"), c.kind},
             {QStringLiteral("isend"), c.isEnd},
             {QStringLiteral("blocked"), c.isBlocked},
             {QStringLiteral("isval"), c.isVal},
             {QStringLiteral("val"), c.isVal ? QStringLiteral("EUR") : QStringLiteral("BGL")}});
        // Builds ",M01,...,M12" and twelve ",:r", so one named parameter fills every month with
        // the rent, and Y_DUTY gets twelve rents.
        QString cols, vals;
        for (int m = 1; m <= 12; ++m) {
            cols += QStringLiteral(",M%1").arg(m, 2, 10, QLatin1Char('0'));
            vals += QStringLiteral(",:r");
        }
        desk->exec(
            QStringLiteral("insert into Dept (DOGRENT_ID, Y_DUTY%1) values (:id, :y%2)").arg(cols, vals),
            {{QStringLiteral("id"), c.id},
             {QStringLiteral("r"), c.rent},
             {QStringLiteral("y"), c.rent * 12}});
    }
    double rentOf(int id) {
        return desk
            ->scalar(QStringLiteral("select RENT from DogRent where ID = :id"), {{QStringLiteral("id"), id}})
            .toDouble();
    }
    Months planOf(int id) {
        Months m{};
        for (int i = 1; i <= 12; ++i)
            m[i - 1] = desk->scalar(QStringLiteral("select M%1 from Dept where DOGRENT_ID = :id")
                                        .arg(i, 2, 10, QLatin1Char('0')),
                                    {{QStringLiteral("id"), id}})
                           .toDouble();
        return m;
    }
    int count(const QString& sql) { return desk->scalar(sql).toInt(); }
    // A valid rent change: 10 % more from 15 April 2026 for the given kinds, plans included. The
    // end date is left to the caller, since only the plan form checks it.
    MassChangeRequest request(QList<int> kinds = {5}) {
        MassChangeRequest r;
        r.from = QDate(2026, 4, 15);
        r.percent = 10;
        r.raise = true;
        r.kinds = kinds;
        r.withPlans = true;
        return r;
    }
    // Kind 5 and 7, running, ended, blocked, in currency, ending in June and before the date.
    void addTable() {
        // Contract 17 ends on 1 April, before the change on 15 April. Contract 16 ends on 10 June,
        // inside the year.
        const QDate later(2027, 12, 31);
        add({11, 5, 250, later});
        add({12, 5, 100, later, 0, 1});
        add({13, 7, 100, later});
        add({14, 5, 100, later, 1});
        add({15, 5, 100, later, 0, 0, 1});
        add({16, 5, 300, QDate(2026, 6, 10)});
        add({17, 5, 100, QDate(2026, 4, 1)});
    }

    ui::ScopedRecordingUi rec;
    std::unique_ptr<testsupport::DeskFixture> desk;
};

TEST_F(RentMassTest, ChecksInTheirOrder) {
    struct Case {
        const char* what;
        std::function<void(MassChangeRequest&)> change;
        bool planForm;
        int workYear;
        QString expected;
    };
    // Each case breaks one thing in an otherwise valid request, and an empty string means the
    // request is accepted. On the plan form, a missing date is reported as the start date. A work
    // year other than 2026 is refused only while plans are included.
    const Case cases[] = {
        {"fine", [](MassChangeRequest&) {}, false, 2026, QString()},
        {"no kind", [](MassChangeRequest& r) { r.kinds.clear(); }, false, 2026,
         QStringLiteral("Не сте маркирали нито един вид договор")},
        {"closed kind", [](MassChangeRequest& r) { r.kinds << 8; }, false, 2026,
         QStringLiteral("Изберете само наемни отношения за които имате дефинирани права за достъп")},
        {"no percentage", [](MassChangeRequest& r) { r.percent = 0; }, false, 2026,
         QStringLiteral("Избери процент! ")},
        {"no date", [](MassChangeRequest& r) { r.from = QDate(); }, false, 2026,
         QStringLiteral("Невалидна дата")},
        {"no start", [](MassChangeRequest& r) { r.from = QDate(); }, true, 2026,
         QStringLiteral("Невалидна начална дата")},
        {"no end", [](MassChangeRequest& r) { r.to = QDate(); }, true, 2026,
         QStringLiteral("Невалидна крайна дата")},
        {"end before start", [](MassChangeRequest& r) { r.to = r.from.addDays(-1); }, true, 2026,
         QStringLiteral("Виж оправи началната и крайна дати за актуализация на финансови планове")},
        {"plans of another year", [](MassChangeRequest&) {}, false, 2025,
         QStringLiteral("Каландарна година=2026 г. ! Счетоводна година=2025 г. Не мога да променя финансовия "
                        "план в този случай")},
        {"rents alone in another year", [](MassChangeRequest& r) { r.withPlans = false; }, false, 2025,
         QString()},
    };
    for (const Case& c : cases) {
        MassChangeRequest r = request();
        // The end is set before the case runs, so "end before start" can derive its end from the
        // start.
        r.to = QDate(2026, 6, 30);
        c.change(r);
        EXPECT_EQ(c.expected, CheckMassRequest(r, c.planForm, kToday, c.workYear)) << c.what;
    }
}

TEST_F(RentMassTest, RentChangeOverATableOfContracts) {
    addTable();
    const Months untouched100 = filled(100);
    const std::vector<RentChangeRow> rows = ApplyRentChange(desk->datam().trWrite, request(), 2026);

    struct Expect {
        int id;
        double rent;
        Months plan;
        int historyRows;
    };
    // Contracts 12 and 15 change at 100, so April is 100 * 14 / 30 = 46.67 plus 110 * 16 / 30 =
    // 58.67. Contract 16's April splits the same way at 300 (140 + 176). Blocked and currency
    // contracts change; the other kind, the ended contract and the one ended before the date do
    // not.
    const Expect expected[] = {
        {11, 275, with(runs({{1, 250}, {5, 275}}), 4, 146.67 + 116.67), 1},
        {12, 110, with(runs({{1, 100}, {5, 110}}), 4, 58.67 + 46.67), 1},  // blocked
        {13, 100, untouched100, 0},                                        // kind not ticked
        {14, 100, untouched100, 0},                                        // ended
        {15, 110, with(runs({{1, 100}, {5, 110}}), 4, 58.67 + 46.67), 1},  // in currency
        {16, 330, runs({{1, 300}, {4, 176.00 + 140.00}, {5, 330}, {6, 110.00}, {7, 300}}), 1},
        {17, 100, untouched100, 0},  // ended before the date
    };
    for (const Expect& e : expected) {
        EXPECT_DOUBLE_EQ(e.rent, rentOf(e.id)) << e.id;
        expectMonths(e.plan, planOf(e.id), std::to_string(e.id));
        EXPECT_EQ(e.historyRows,
                  count(QStringLiteral("select count(*) from DogRentCh where DOGRENT_ID=%1").arg(e.id)))
            << e.id;
    }
    // There is one row per changed contract (11, 12, 15 and 16), and the first row is contract 11.
    ASSERT_EQ(4u, rows.size());
    EXPECT_EQ(QStringLiteral("11/2026"), rows[0].nDog);
    EXPECT_EQ(QStringLiteral("ИВАН ПЕТРОВ"), rows[0].name);
    EXPECT_EQ(5, rows[0].modifyLevel);
    EXPECT_EQ(1, count(QStringLiteral("select count(*) from DogRentCh where DOGRENT_ID=11 and RENT=250 and "
                                      "SIGN='+' and PR=10 and RENTNEW=275 and DATE_PR='2026-04-15' and "
                                      "N_DOG='11/2026' and DATE_OK='2026-01-01'")));
    // The contract's level goes from 4 to 5. The plan's level is 9, one for each changed month
    // from April to December.
    EXPECT_EQ(5, count(QStringLiteral("select MODIFYLEVEL from DogRent where ID=11")));
    EXPECT_EQ(9, count(QStringLiteral("select MODIFYLEVEL from Dept where DOGRENT_ID=11")));
    // Three months at 250, April at 263.34 and eight months at 275 give 750 + 263.34 + 2200 =
    // 3213.34.
    EXPECT_NEAR(250 * 3 + 263.34 + 275 * 8,
                desk->scalar(QStringLiteral("select Y_DUTY from Dept where DOGRENT_ID=11")).toDouble(),
                0.001);
}

TEST_F(RentMassTest, RentsAloneLeaveThePlans) {
    addTable();
    // A cut with both kinds ticked and plans left out. Rent 250 becomes 225 and kind 7's 100
    // becomes 90, the plan of 11 keeps 250, and the history row carries the sign '-'.
    MassChangeRequest r = request({5, 7});
    r.raise = false;
    r.withPlans = false;
    ApplyRentChange(desk->datam().trWrite, r, 2026);
    EXPECT_DOUBLE_EQ(225, rentOf(11));
    EXPECT_DOUBLE_EQ(90, rentOf(13));
    expectMonths(filled(250), planOf(11), "11");
    EXPECT_EQ(1, count(QStringLiteral("select count(*) from DogRentCh where DOGRENT_ID=13 and SIGN='-'")));
}

TEST_F(RentMassTest, TestRunWritesNothing) {
    addTable();
    // The preview runs on the read transaction and still returns the rows the change would make,
    // with the old rent, the new rent and the sign.
    const std::vector<RentChangeRow> rows = PreviewRentChange(desk->datam().trRead, request());
    ASSERT_EQ(4u, rows.size());
    EXPECT_DOUBLE_EQ(250, rows[0].rent);
    EXPECT_DOUBLE_EQ(275, rows[0].rentNew);
    EXPECT_EQ(QLatin1Char('+'), rows[0].sign);
    EXPECT_DOUBLE_EQ(250, rentOf(11));
    expectMonths(filled(250), planOf(11), "11");
    EXPECT_EQ(0, count(QStringLiteral("select count(*) from DogRentCh")));
    // The level staying at 4 shows that no update reached the row.
    EXPECT_EQ(4, count(QStringLiteral("select MODIFYLEVEL from DogRent where ID=11")));
}

TEST_F(RentMassTest, FailureMidwayLeavesEverythingAsBefore) {
    addTable();
    // The trigger refuses only the update of contract 15, so the run fails partway through its
    // contracts.
    desk->exec(QStringLiteral("create exception E_MASS_TEST 'refused'"));
    desk->exec(
        QStringLiteral("create trigger T_MASS_TEST for DogRent before update as begin "
                       "if (new.ID = 15) then exception E_MASS_TEST; end"));
    EXPECT_ANY_THROW(ApplyRentChange(desk->datam().trWrite, request(), 2026));
    // Contracts 11 and 12 keep their old rent and plan, and there is no history row: every write
    // of the run is undone together, and the write transaction is not left active after the throw.
    EXPECT_DOUBLE_EQ(250, rentOf(11));
    EXPECT_DOUBLE_EQ(100, rentOf(12));
    expectMonths(filled(250), planOf(11), "11");
    EXPECT_EQ(0, count(QStringLiteral("select count(*) from DogRentCh")));
    EXPECT_FALSE(desk->datam().trWrite.isActive());
}

TEST_F(RentMassTest, PlanChangeTouchesNoRent) {
    addTable();
    MassChangeRequest r = request();
    r.raise = false;
    r.percent = 5;
    r.from = QDate(2026, 4, 16);
    r.to = QDate(2026, 12, 31);
    EXPECT_EQ(5, CountPlanChangeContracts(desk->datam().trRead, r));  // the one ended in April too
    EXPECT_EQ(5, ApplyPlanChange(desk->datam().trWrite, r, 2026));
    // April of contract 11 splits at the 16th: 15 days at 250 and 15 days at 237.50, so 125 +
    // 118.75 = 243.75. The rent and the history are not touched by a plan change.
    expectMonths(runs({{1, 250}, {4, 243.75}, {5, 237.50}}), planOf(11), "11");
    expectMonths(filled(100), planOf(13), "13");
    EXPECT_DOUBLE_EQ(250, rentOf(11));
    EXPECT_EQ(0, count(QStringLiteral("select count(*) from DogRentCh")));
}

// A change pressed again with the same token (its first answer lost after it was written) is
// not applied twice; a new request (a new token) is a change of its own.
TEST_F(RentMassTest, AChangePressedAgainWithItsTokenIsAppliedOnce) {
    addTable();
    struct Case {
        const char* what;
        bool samePress;
        double rent11;
        double plan11May;
    } cases[] = {
        {"the same press again", true, 275, 275},
        {"a new request", false, 302.5, 302.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Contract 11 is put back to 250 in rent and plan with no history, so each case starts
        // from the same state. The other contracts are not reset, yet each first run still returns
        // four rows.
        desk->exec(QStringLiteral("delete from DogRentCh"));
        desk->exec(QStringLiteral("update DogRent set RENT = 250 where ID = 11"));
        desk->exec(
            QStringLiteral("update Dept set M01 = 250, M02 = 250, M03 = 250, M04 = 250, M05 = 250, "
                           "M06 = 250, M07 = 250, M08 = 250, M09 = 250, M10 = 250, M11 = 250, "
                           "M12 = 250 where DOGRENT_ID = 11"));
        MassChangeRequest r = request();
        r.token = ledger::NewPostingToken();
        ASSERT_EQ(4u, ApplyRentChange(desk->datam().trWrite, r, 2026).size());
        if (!c.samePress)
            r.token = ledger::NewPostingToken();
        // With the same token, the second call returns no rows and writes nothing, so contract 11
        // stays at 275 with one history row. With a new token, 275 is raised again to 302.5 and a
        // second history row is written.
        EXPECT_EQ(c.samePress ? 0u : 4u, ApplyRentChange(desk->datam().trWrite, r, 2026).size());
        EXPECT_DOUBLE_EQ(c.rent11, rentOf(11));
        // Index 4 is May, the first whole month at the new rent.
        EXPECT_NEAR(c.plan11May, planOf(11)[4], 0.001);
        EXPECT_EQ(c.samePress ? 1 : 2,
                  count(QStringLiteral("select count(*) from DogRentCh where DOGRENT_ID=11")));
    }
    MassChangeRequest plan = request();
    plan.to = QDate(2026, 12, 31);
    plan.token = ledger::NewPostingToken();
    // The plan change follows the same rule: the first call with a token changes five contracts,
    // and a second call with that token changes none and leaves the months as they were.
    EXPECT_EQ(5, ApplyPlanChange(desk->datam().trWrite, plan, 2026));
    const Months once = planOf(11);
    EXPECT_EQ(0, ApplyPlanChange(desk->datam().trWrite, plan, 2026));
    expectMonths(once, planOf(11), "11");
}

TEST_F(RentMassTest, RecalculationEqualsTheProposal) {
    addTable();
    // Contract 16 loses its plan row, so the recalculation has to make a new one.
    desk->exec(QStringLiteral("delete from Dept where DOGRENT_ID = 16"));  // a plan row is made
    // Six contracts are recalculated: every contract but the ended contract 14.
    EXPECT_EQ(6, RecalcFinPlans(desk->datam().trWrite, kToday, 2026));
    for (int id : {11, 12, 13, 15, 16, 17}) {
        // The terms are rebuilt as add() stored them: a start on 1 January 2026, the contract's
        // own end and rent, and one month per payment.
        FinPlanTerms t;
        t.id = id;
        t.dateOk = QDate(2026, 1, 1);
        t.dateDo = desk->scalar(QStringLiteral("select DATE_DO from DogRent where ID=%1").arg(id)).toDate();
        t.rent = rentOf(id);
        t.monthPay = 1;
        const ProposalResult p = ProposeFinPlan(t, kToday, 2026);
        ASSERT_TRUE(p.proposal.has_value());
        expectMonths(p.proposal->months, planOf(id), std::to_string(id));
    }
    expectMonths(filled(100), planOf(14), "ended");
    // A work year other than the year of kToday is refused with a RuleError.
    EXPECT_THROW(RecalcFinPlans(desk->datam().trWrite, kToday, 2025), RuleError);
}

}  // namespace
