// The year end on a real database: its refusals, the new financial year opened with the
// balances carried, the marks of the old year's closes cleared, all or nothing, the follow-ups,
// the plans of the new year, and the closes of January accepted afterwards.

#include <gtest/gtest.h>

#include <future>

#include "closing/tests/rowstext.h"
#include "closing/yearend.h"
#include "foundation/base/rulerror.h"
#include "foundation/data/datam.h"
#include "foundation/data/employee.h"
#include "foundation/tests/desktest.h"
#include "ledger/posting.h"
#include "ledger/tests/ledgercheck.h"
#include "ledger/tests/ledgerfixture.h"
#include "platform/fb/database.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/fb/writeretry.h"
#include "rent/close/rentclosechoice.h"
#include "rent/contract/mass/rentmass.h"
#include "rent/invoice/rentinvoicecreation.h"

namespace {

using ledgertest::MakeArticle;

class YearEndTest : public desktest::DeskTest {
  protected:
    void SetUp() override {
        DeskTest::SetUp();
        chart.create(*desk);
        exec(QStringLiteral(
            "insert into Empl (ID, NAME, SHORTUNAME, CANMODIFY) values (5, 'Мария', 'МИ', 1)"));
        CurUserId = 5;
    }
    void TearDown() override {
        CurUserId = 0;
        WorkYear = 2026;
        DeskTest::TearDown();
    }
    // One document of the year's date posted by the program's posting sequence.
    void post(const std::vector<ledger::Article>& articles, int year, int month) {
        fb::TransactionGuard guard(datam->trWrite);
        ledger::Poster poster(datam->trWrite,
                              ledger::PostingContext{QStringLiteral("00"), year, 5, QDate(year, month, 5)});
        ledger::DocumentHeader h;
        h.dateO = QDate(year, month, 5);
        h.refSource = ledger::DocumentHeader::RefSource::InternalOrder;
        for (const auto& a : articles) h.amountTotal += a.value;
        h.amountItems = h.amountTotal;
        poster.postDocument(h, articles, month, ledger::PostingProfile::ManualEntry());
        guard.commit();
    }
    // The year 2026 of the books: cash and the tenant's partida against revenue, a payment of
    // the tenant.
    void postYear() {
        post({MakeArticle(chart.cash.side(), chart.revenue.side(), 500)}, 2026, 3);
        post({MakeArticle(chart.receivable.side(chart.partyId), chart.revenue.side(), 300.01)}, 2026, 4);
        post({MakeArticle(chart.cash.side(), chart.receivable.side(chart.partyId), 120)}, 2026, 5);
    }
    std::string text(const QString& sql) { return closingtest::RowsText(datam->db, sql); }
    // "DTS|KTS|NDEBIT|NKREDIT|NSALDO" of an account or a partida.
    std::string balances(const QString& table, const QString& key, int id) {
        return text(QStringLiteral("select DTS, KTS, NDEBIT, NKREDIT, NSALDO from %1 where %2 = %3")
                        .arg(table, key)
                        .arg(id));
    }
    void runYearEnd(int year = 2027, const QDate& first = QDate(2027, 1, 4)) {
        fb::Transaction write(datam->db, fb::Isolation::ReadCommitted);
        yearend::RunYearEnd(write, year, first);
    }
    QStringList ledgerFaults(const ledgertest::Opening& opening = {}) {
        fb::Transaction tr(datam->db, fb::Isolation::ReadCommitted);
        fb::TransactionGuard guard(tr);
        ledgertest::LedgerCheck check;
        check.opening = opening;
        return ledgertest::LedgerFaults(tr, check);
    }
    ledgertest::Chart chart;
};

}  // namespace

TEST(YearEndRules, RefusesTheWorkingYearAndAFirstDayOutsideTheNewYear) {
    struct Case {
        int year;
        QDate first;
        QString refusal;
    } cases[] = {
        {2026, QDate(2026, 1, 3), yearend::kWrongYearText},
        {2025, QDate(2025, 1, 3), yearend::kWrongYearText},
        {2027, QDate(2026, 12, 31), yearend::kBadFirstDayText},
        {2027, QDate(2028, 1, 1), yearend::kBadFirstDayText},
        {2027, QDate(), yearend::kBadFirstDayText},
        {2027, QDate(2027, 1, 1), QString()},
        {2027, yearend::ProposedFirstWorkingDay(2027), QString()},
        {2028, QDate(2028, 12, 31), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.year);
        EXPECT_EQ(yearend::NewYearRefusal(c.year, 2026, c.first), c.refusal);
    }
    EXPECT_EQ(yearend::ProposedFirstWorkingDay(2027), QDate(2027, 1, 3));
    EXPECT_EQ(yearend::WholeNumberOrZero(QStringLiteral(" 120 ")), 120);
    EXPECT_EQ(yearend::WholeNumberOrZero(QStringLiteral("12a")), 0);
    EXPECT_EQ(yearend::WholeNumberOrZero(QString()), 0);
    // Read to the last row, a text of any length may be left; before 70 % it may not.
    EXPECT_TRUE(yearend::ReadEnough(yearend::ReadingPosition(0, 1)));
    EXPECT_TRUE(yearend::ReadEnough(yearend::ReadingPosition(2, 3)));
    EXPECT_FALSE(yearend::ReadEnough(yearend::ReadingPosition(5, 10)));
    EXPECT_TRUE(yearend::ReadEnough(yearend::ReadingPosition(6, 10)));
    EXPECT_FALSE(yearend::ReadEnough(yearend::ReadingPosition(0, 0)));
}

// The new year opens with each account's and partida's balance as its opening balance, the
// configured year moved, the new year's closed months and history rows, the last closed day
// moved, the old marks of the closes cleared and those of the new year kept; the books post on
// consistently in the new year; a second run is refused and changes nothing.
TEST_F(YearEndTest, OpensTheNewYearWithTheBalancesCarried) {
    postYear();
    ASSERT_TRUE(ledgerFaults().isEmpty()) << ledgerFaults().join(QLatin1Char('\n')).toStdString();
    exec(QStringLiteral("update DayWorking set LWD = '2026-12-30'"));
    exec(
        QStringLiteral("insert into VIDNA (CODE, NAME, M1, I1, M12) values (5, 'Наем', '31.01.2026', "
                       "'31.01.2026', '31.12.2026')"));
    exec(
        QStringLiteral("insert into VIDTAXDONE (VIDTAXCODE, M1, D1, U1, M2, D2, U2, M3) values (7, 1, "
                       "'2026-01-31', 'Мария', 1, '2027-01-02', 'Мария', 1)"));

    runYearEnd();

    EXPECT_EQ(text(QStringLiteral("select NYEAR from Cfg")), "2027");
    EXPECT_EQ(text(QStringLiteral("select M1 + M12 from Mend where NY = 2027")), "0");
    EXPECT_EQ(balances(QStringLiteral("Ans"), QStringLiteral("CODE"), chart.cash.code),
              "620.00|0.00|620.00|0.00|-620.00");
    EXPECT_EQ(balances(QStringLiteral("Ans"), QStringLiteral("CODE"), chart.revenue.code),
              "0.00|800.01|0.00|800.01|800.01");
    EXPECT_EQ(balances(QStringLiteral("Ans"), QStringLiteral("CODE"), chart.receivable.code),
              "180.01|0.00|180.01|0.00|-180.01");
    EXPECT_EQ(balances(QStringLiteral("Party"), QStringLiteral("PART_ID"), chart.partyId),
              "180.01|0.00|180.01|0.00|-180.01");
    EXPECT_EQ(balances(QStringLiteral("Ans"), QStringLiteral("CODE"), chart.bank.code),
              "0.00|0.00|0.00|0.00|0.00");
    EXPECT_EQ(text(QStringLiteral("select count(*), sum(DTS), sum(KTS) from AnsHist where NY = 2027")),
              "5|800.01|800.01");
    EXPECT_EQ(text(QStringLiteral("select LWD from DayWorking")), "2027-01-03");
    EXPECT_EQ(
        text(QStringLiteral(
            "select coalesce(M1, '') || coalesce(I1, '') || coalesce(M12, '') from VIDNA where CODE = 5")),
        "");
    // January's mark of 2026 cleared, February's made on 2 January 2027 kept, an undated one cleared.
    EXPECT_EQ(
        text(QStringLiteral("select M1 || '|' || coalesce(D1, 'null') || '|' || coalesce(U1, 'null') || '|' "
                            "|| M2 || '|' || coalesce(U2, 'null') || '|' || M3 from VIDTAXDONE")),
        "0|null|null|1|Мария|0");

    // The new year posts on the carried balances consistently.
    ledgertest::Opening opening;
    {
        fb::Transaction tr(datam->db, fb::Isolation::ReadCommitted);
        fb::TransactionGuard guard(tr);
        opening = ledgertest::CaptureOpening(tr);
    }
    post({MakeArticle(chart.cash.side(), chart.receivable.side(chart.partyId), 80)}, 2027, 1);
    EXPECT_TRUE(ledgerFaults(opening).isEmpty())
        << ledgerFaults(opening).join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(balances(QStringLiteral("Party"), QStringLiteral("PART_ID"), chart.partyId),
              "180.01|0.00|180.01|80.00|-100.01");

    // A second run, by this desk or another, is refused and writes nothing.
    try {
        runYearEnd(2027, QDate(2027, 1, 10));
        ADD_FAILURE() << "a second run was not refused";
    } catch (const RuleError& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Финансовата 2027 г. вече е открита")))
            << e.message().toStdString();
    }
    EXPECT_EQ(text(QStringLiteral("select LWD from DayWorking")), "2027-01-03");
    EXPECT_EQ(balances(QStringLiteral("Ans"), QStringLiteral("CODE"), chart.cash.code),
              "620.00|0.00|700.00|0.00|-700.00");
}

// An account kept by partidas that stand on both sides keeps both sides in its openings; the
// rest of its balance, posted without partidas, goes on its side. A later last closed day stays.
TEST_F(YearEndTest, APartidaAccountKeepsBothSidesOfItsPartidas) {
    exec(QStringLiteral(
             "insert into PART (ID, CODEANS, ONR, PAR, PARTID, CUSTNUM, RID, NUM, NAME, CUST_ID) values "
             "(2, :c, '00', '01', 1, '000006', 2, '01', 'Наем', 6)"),
         {{QStringLiteral("c"), chart.receivable.code}});
    exec(QStringLiteral(
             "insert into PARTY (PART_ID, CODEANS, ONR, PAR, PARTID, CUSTNUM, RID, NUM, NAME, CUST_ID) "
             "values (2, :c, '00', '01', 1, '000006', 2, '01', 'Наем', 6)"),
         {{QStringLiteral("c"), chart.receivable.code}});
    post({MakeArticle(chart.receivable.side(chart.partyId), chart.revenue.side(), 300)}, 2026, 4);
    post({MakeArticle(chart.cash.side(), chart.receivable.side(2), 50)}, 2026, 4);
    exec(QStringLiteral("update DayWorking set LWD = '2027-01-10'"));
    runYearEnd();
    EXPECT_EQ(balances(QStringLiteral("Ans"), QStringLiteral("CODE"), chart.receivable.code),
              "300.00|50.00|300.00|50.00|-250.00");
    EXPECT_EQ(balances(QStringLiteral("Party"), QStringLiteral("PART_ID"), 2), "0.00|50.00|0.00|50.00|50.00");
    EXPECT_EQ(text(QStringLiteral("select LWD from DayWorking")), "2027-01-10");
}

// The two procedures commit together: when the clearing of the marks fails, the year stays open
// with nothing of the new one written.
TEST_F(YearEndTest, AFailureOfEitherProcedureLeavesTheOldYearWhole) {
    postYear();
    exec(QStringLiteral("insert into VIDNA (CODE, NAME, M1) values (5, 'Наем', '31.01.2026')"));
    fb::ScopedRetryPolicy policy({1, 1, 1, 0});
    fb::Database other;
    other.open(testsupport::connectParams(dbPath));
    fb::Transaction holder(other, fb::Isolation::ReadCommitted);
    holder.start();
    fb::Query(holder, QStringLiteral("update VIDNA set NAME = NAME where CODE = 5")).exec();
    try {
        runYearEnd();
        ADD_FAILURE() << "the year end did not fail";
    } catch (const RuleError& e) {
        EXPECT_TRUE(e.message().startsWith(yearend::kFailedText)) << e.message().toStdString();
    }
    holder.rollback();
    EXPECT_EQ(text(QStringLiteral("select NYEAR from Cfg")), "2026");
    EXPECT_EQ(text(QStringLiteral("select count(*) from Mend where NY = 2027")), "0");
    EXPECT_EQ(text(QStringLiteral("select count(*) from AnsHist where NY = 2027")), "0");
    EXPECT_EQ(balances(QStringLiteral("Ans"), QStringLiteral("CODE"), chart.cash.code),
              "0.00|0.00|620.00|0.00|-620.00");
    EXPECT_EQ(text(QStringLiteral("select M1 from VIDNA where CODE = 5")), "31.01.2026");
    EXPECT_TRUE(ledgerFaults().isEmpty());
}

// Of two desks at once the one that waited meets the year opened by the other and is refused.
TEST_F(YearEndTest, ASecondDeskAtTheSameMomentIsRefused) {
    postYear();
    fb::ScopedRetryPolicy policy({8, 10, 5, 30000});
    fb::Database first;
    first.open(testsupport::connectParams(dbPath));
    fb::Transaction firstTr(first, fb::Isolation::ReadCommitted);
    firstTr.start();
    fb::Query open(firstTr, QStringLiteral("execute procedure PROC_ENDFINYEAR(2027, '2027-01-04')"));
    open.exec();
    fb::Query(firstTr, QStringLiteral("execute procedure ENDYEARVIDNA")).exec();
    auto second = std::async(std::launch::async, [this]() -> QString {
        fb::Database db;
        db.open(testsupport::connectParams(dbPath));
        fb::Transaction write(db, fb::Isolation::ReadCommitted);
        try {
            yearend::RunYearEnd(write, 2027, QDate(2027, 1, 4));
            return QStringLiteral("opened");
        } catch (const RuleError& e) {
            return e.message();
        }
    });
    ASSERT_TRUE(testsupport::waitForRunningStatement(testsupport::connectParams(dbPath)));
    firstTr.commit();
    EXPECT_TRUE(second.get().startsWith(QStringLiteral("Финансовата 2027 г. вече е открита")));
    EXPECT_EQ(balances(QStringLiteral("Ans"), QStringLiteral("CODE"), chart.cash.code),
              "620.00|0.00|620.00|0.00|-620.00");
    EXPECT_EQ(text(QStringLiteral("select count(*) from AnsHist where NY = 2027")), "5");
}

// The follow-ups read the numbers and write what the fields hold, 0 included, as often as asked.
TEST_F(YearEndTest, TheFollowUpsSetTheNumbersOfTheNewYear) {
    exec(QStringLiteral("update Cfg set INVFROMNUM = 345"));
    exec(QStringLiteral("update InvSys set INVPRO_NUM = 77"));
    yearend::FollowUpNumbers n = yearend::ReadFollowUpNumbers(datam->Transaction);
    EXPECT_EQ(n.invoiceFrom, 345);
    EXPECT_EQ(n.monthlyInvoice, 77);
    for (int value : {1000, 0}) {
        yearend::SetInvoiceFromNumber(datam->trWrite, value);
        yearend::SetMonthlyInvoiceNumber(datam->trWrite, value + 1);
        n = yearend::ReadFollowUpNumbers(datam->Transaction);
        EXPECT_EQ(n.invoiceFrom, value);
        EXPECT_EQ(n.monthlyInvoice, value + 1);
    }
}

// The plan of the new year over a table of contracts: the plan window's rule from 1 January.
TEST(YearEndPlans, ThePlanOfTheNewYearFollowsTheContractsEnd) {
    struct Case {
        const char* what;
        int newYear;
        QDate start, end;
        int isEnd;
        double rent;
        std::optional<int> monthPay;
        std::array<double, 12> months;
    } cases[] = {
        {"runs on",
         2027,
         QDate(2025, 3, 1),
         QDate(2029, 1, 1),
         0,
         100,
         1,
         {100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100}},
        {"ends on 15 March",
         2027,
         QDate(2025, 3, 1),
         QDate(2027, 3, 15),
         0,
         100,
         1,
         {100, 100, 48.39, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"ended before the year", 2027, QDate(2025, 3, 1), QDate(2026, 10, 31), 0, 100, 1, {}},
        {"terminated", 2027, QDate(2025, 3, 1), QDate(2029, 1, 1), 1, 100, 1, {}},
        {"ends on 29 February", 2028, QDate(2025, 3, 1), QDate(2028, 2, 29), 0, 90, 1, {90, 90}},
        {"starts in March",
         2027,
         QDate(2027, 3, 1),
         QDate(2027, 12, 31),
         0,
         100,
         1,
         {0, 0, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100}},
        {"a rent of a year",
         2027,
         QDate(2025, 3, 1),
         QDate(2027, 6, 30),
         0,
         1200,
         12,
         {100, 100, 100, 100, 100, 100, 0, 0, 0, 0, 0, 0}},
        {"no end date", 2027, QDate(2025, 3, 1), QDate(), 0, 100, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FinPlanTerms t;
        t.id = 1;
        t.dateOk = c.start;
        t.dateDo = c.end;
        t.isEnd = c.isEnd;
        t.rent = c.rent;
        t.monthPay = c.monthPay;
        const MassPlan plan = NewYearPlan(t, c.newYear);
        double sum = 0;
        for (int m = 0; m < 12; ++m) {
            EXPECT_DOUBLE_EQ(plan.months[m], c.months[m]) << "month " << m + 1;
            sum += c.months[m];
        }
        EXPECT_NEAR(plan.yDuty, sum, 0.001);
    }
}

// The update copies each old plan once (a copy there already stays as it was), rewrites every
// plan for the new year, and run again copies nothing more and gives the same plans.
TEST_F(YearEndTest, ThePlanUpdateCopiesEachOldPlanOnceAndRecomputesEveryPlan) {
    exec(QStringLiteral("insert into Customers (CUST_ID, NAME) values (3, 'ИВАН')"));
    exec(QStringLiteral("insert into VIDNA (CODE, NAME) values (5, 'Наем')"));
    const struct {
        int id;
        const char* end;
        int isEnd;
    } contracts[] = {{1, "2029-01-01", 0}, {2, "2027-03-15", 0}, {3, "2026-10-31", 0}, {4, "2029-01-01", 1}};
    for (const auto& c : contracts) {
        exec(QStringLiteral(
                 "insert into DogRent (ID, N_DOG, DATE_OK, DATE_DO, RENT, MONTHPAY, CUST_ID, CODENAEM, "
                 "ISVALID, ISEND) values (:id, :n, '2025-03-01', :e, 100, 1, 3, 5, 1, :end)"),
             {{QStringLiteral("id"), c.id},
              {QStringLiteral("n"), QStringLiteral("%1/2025").arg(c.id)},
              {QStringLiteral("e"), QString::fromLatin1(c.end)},
              {QStringLiteral("end"), c.isEnd}});
        exec(QStringLiteral(
                 "insert into Dept (DOGRENT_ID, NY, M01, M12, Y_DUTY, ONR, MODIFYLEVEL) values (:id, "
                 "2026, 70, 30, 100, '00', 2)"),
             {{QStringLiteral("id"), c.id}});
    }
    // A contract without a plan gets none; a copy of contract 4's plan is there already.
    exec(
        QStringLiteral("insert into DogRent (ID, N_DOG, DATE_OK, DATE_DO, RENT, CUST_ID, CODENAEM, ISVALID) "
                       "values (5, '5/2025', '2025-03-01', '2029-01-01', 100, 3, 5, 1)"));
    exec(QStringLiteral("insert into DeptHist (DOGRENT_ID, NY, M01, Y_DUTY) values (4, 2026, 1, 1)"));
    const auto plans = [&] {
        return closingtest::RowsText(
            datam->db,
            QStringLiteral("select DOGRENT_ID, NY, M01, M03, M12, Y_DUTY from Dept order by DOGRENT_ID"),
            QLatin1Char(':'));
    };
    const std::string expected =
        ("1:2027:100.00:100.00:100.00:1200.00 2:2027:100.00:48.39:0.00:248.39 3:2027:0.00:0.00:0.00:0.00 "
         "4:2027:0.00:0.00:0.00:0.00");
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        fb::Transaction write(datam->db, fb::Isolation::ReadCommitted);
        const NewYearPlansResult r = UpdateFinPlansForNewYear(write, 2027);
        EXPECT_EQ(r.copied, run == 1 ? 3 : 0);
        EXPECT_EQ(r.recomputed, 4);
        EXPECT_EQ(plans(), expected);
        EXPECT_EQ(closingtest::RowsText(
                      datam->db,
                      QStringLiteral("select DOGRENT_ID, NY, M01, Y_DUTY from DeptHist order by DOGRENT_ID"),
                      QLatin1Char(':')),
                  "1:2026:70.00:100.00 2:2026:70.00:100.00 3:2026:70.00:100.00 4:2026:1.00:1.00");
    }
    fb::Transaction tr(datam->db, fb::Isolation::ReadCommitted);
    fb::TransactionGuard guard(tr);
    EXPECT_TRUE(HasDeptHistRow(tr, 2, 2026));
    EXPECT_FALSE(HasDeptHistRow(tr, 2, 2027));
    EXPECT_FALSE(HasDeptHistRow(tr, 5, 2026));
}

// After the year end the close of January and the monthly invoices of January take the kinds
// that closed and billed January of the old year; the postings find January open.
TEST_F(YearEndTest, AfterTheYearEndTheClosesOfJanuaryTakeTheNewYear) {
    exec(QStringLiteral(
        "insert into VIDNA (CODE, NAME, M1, I1) values (5, 'Наем', '31.01.2026', '31.01.2026')"));
    exec(QStringLiteral("update Mend set M1 = 1 where NY = 2026"));
    const auto invoiceAnswer = [&](int year) {
        fb::Transaction tr(datam->db, fb::Isolation::ReadCommitted);
        fb::TransactionGuard guard(tr);
        return rentinv::CheckRentInvoiceKinds(tr, {5}, 1, year, QDate(year, 1, 31), 5).kind;
    };
    EXPECT_FALSE(CheckRentCloseChoice({5}, QDate(2026, 1, 31), 5).realCloseAllowed);
    EXPECT_EQ(invoiceAnswer(2026), rentinv::TKindsAnswer::Kind::Already);

    runYearEnd();
    ASSERT_TRUE(datam->LoadInstitutionConfig());
    EXPECT_EQ(WorkYear, 2027);
    EXPECT_TRUE(CheckRentCloseChoice({5}, QDate(2027, 1, 31), 5).realCloseAllowed);
    // January of the new year must be closed before it is billed, as in any month; then it is.
    EXPECT_EQ(invoiceAnswer(2027), rentinv::TKindsAnswer::Kind::Warning);
    exec(QStringLiteral("update VIDNA set M1 = '31.01.2027' where CODE = 5"));
    EXPECT_EQ(invoiceAnswer(2027), rentinv::TKindsAnswer::Kind::Ok);
    EXPECT_TRUE(datam->IsMonthOpen(1, WorkYear));
}
