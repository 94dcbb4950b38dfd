// The day end's rules on a real database: the checks of its dates, ENDDAY and its refusals, the
// one day end at a time, the interest on licence fees, the accrual of interest on rent and on
// the other financial relations, and the booking of the accrued interest.
#include <gtest/gtest.h>

#include "closing/dayend.h"
#include "closing/dayinterest.h"
#include "closing/tests/dayenddata.h"
#include "foundation/base/rulerror.h"
#include "foundation/base/toolbox.h"
#include "foundation/data/datam.h"
#include "foundation/data/employee.h"
#include "ledger/interestrates.h"
#include "ledger/tests/ledgercheck.h"
#include "platform/fb/database.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "tests/support/deskfixture.h"
#include "tests/support/testsupport.h"

namespace {

using dayinterest::Relations;

// Short wrapper so the UTF-8 literals in SQL and expected messages become QString.
QString u(const char* s) {
    return QString::fromUtf8(s);
}

// Four consecutive days used as the last closed day, the closing day and the new working date in
// the cases below.
const QDate kDay9(2026, 12, 9), kDay10(2026, 12, 10), kDay11(2026, 12, 11), kDay12(2026, 12, 12);

class DayEndTest : public ::testing::Test {
  protected:
    // Each test gets a fresh desk database. The current user id is set before the connection
    // opens, and WriteSetup fills the base setup data.
    void SetUp() override {
        desk = std::make_unique<testsupport::DeskFixture>();
        CurUserId = 5;
        db.open(testsupport::connectParams(desk->dbPath));
        dayenddata::WriteSetup(db, false);
    }
    // The connection closes before the fixture it connects to is destroyed, and the user id
    // returns to 0 so no later test inherits it.
    void TearDown() override {
        db.close();
        desk.reset();
        CurUserId = 0;
    }
    fb::Value scalar(const QString& sql) { return desk->scalar(sql); }
    double number(const QString& sql) { return desk->scalar(sql).toDouble(); }
    int count(const QString& sql) { return desk->scalar(sql).toInt(); }
    // Loads the rate periods in a read-committed transaction of its own; the guard commits after
    // the load.
    std::vector<RatePeriod> rates() {
        fb::Transaction tr(db, fb::Isolation::ReadCommitted);
        fb::TransactionGuard guard(tr);
        std::vector<RatePeriod> r = ledger::LoadRatePeriods(tr);
        guard.commit();
        return r;
    }
    double lixva(const char* table, int partida) {
        return number(u("select LIXVA from %1 where PART_ID = %2").arg(u(table)).arg(partida));
    }
    QDate lastOlix(const char* table, int partida) {
        return scalar(u("select LASTOLIX from %1 where PART_ID = %2").arg(u(table)).arg(partida)).toDate();
    }
    // One day of interest as the tests expect it: 0.1 % of the owed amount, rounded to the cent.
    // An owed 1000 gives 1.00.
    static double OneDay(int id) { return Round2(dayenddata::Owed(id) * 0.001); }

    std::unique_ptr<testsupport::DeskFixture> desk;
    fb::Database db;
};

// An empty refusal means the dates are accepted; closing the last closed day again, with the same
// new date, is allowed.
TEST_F(DayEndTest, TheDatesAreCheckedAsTheDialogAsks) {
    struct Case {
        const char* name;
        QDate closing, next, last;
        QString refusal;
    } cases[] = {
        {"the last closed day again, the new date the same", kDay10, kDay10, kDay10, QString()},
        {"the next day", kDay11, kDay12, kDay10, QString()},
        {"a day before the last closed", kDay9, kDay10, kDay10, dayend::kClosingBeforeLastText},
        {"a new date before the closing day", kDay11, kDay10, kDay10, dayend::kNewBeforeClosingText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(dayend::DatesRefusal(c.closing, c.next, c.last), c.refusal);
    }
    // With no day closed, ReadLastClosedDate returns the fallback it is given.
    EXPECT_EQ(dayend::ReadLastClosedDate(db, kDay12), kDay12);  // no day closed yet
    EXPECT_EQ(dayend::ConfirmClosingText(kDay10, kDay11),
              u("Моля потвърдете счетоводното приключване на 10.12.2026 и нова счетоводна дата 11.12.2026"));
}

// ENDDAY zeroes the day turnovers once per closed day: closing the same day again keeps what
// was posted since, and a day before the last closed one is refused inside the database.
TEST_F(DayEndTest, EnddayZeroesTheDayOnceAndRefusesAnEarlierDay) {
    // Posts x as day and year debit on account 101 and as a credit on rent partida 1, which is
    // PART_ID 100001.
    auto post = [&](double x) {
        desk->exec(
            u("update ANS set DEBIT = DEBIT + :x, SALDO = SALDO - :x, NDEBIT = NDEBIT + :x where CODE = 101"),
            {{u("x"), x}});
        desk->exec(u("update PARTY set KREDIT = KREDIT + :x, SALDO = SALDO + :x where PART_ID = :p"),
                   {{u("x"), x}, {u("p"), dayenddata::RentPartida(1)}});
    };
    dayenddata::WriteContracts(db, 1, 1, kDay9);
    post(5);
    // After ENDDAY the working day is the closed one, and every day turnover and day balance in
    // ANS and PARTY is zero.
    dayend::RunEndDay(db, kDay10, kDay11);
    EXPECT_EQ(scalar(u("select LWD from DAYWORKING")).toDate(), kDay10);
    EXPECT_EQ(dayend::ReadLastClosedDate(db, kDay12), kDay10);
    EXPECT_EQ(count(u("select count(*) from ANS where DEBIT <> 0 or KREDIT <> 0 or SALDO <> 0")), 0);
    EXPECT_EQ(count(u("select count(*) from PARTY where DEBIT <> 0 or KREDIT <> 0 or SALDO <> 0")), 0);
    const double yearDebit = number(u("select NDEBIT from ANS where CODE = 101"));

    // Closing the same day a second time must not zero what was posted after the first close, so 7
    // remains in both tables.
    post(7);  // posted on the new day
    dayend::RunEndDay(db, kDay10, kDay11);
    EXPECT_DOUBLE_EQ(number(u("select DEBIT from ANS where CODE = 101")), 7);
    EXPECT_DOUBLE_EQ(number(u("select KREDIT from PARTY where PART_ID = 100001")), 7);

    struct Case {
        const char* name;
        QDate closing, next;
        QString text;
    } refused[] = {{"an earlier day", kDay9, kDay11, dayend::kClosingBeforeLastText},
                   {"a new date before the day", kDay11, kDay10, dayend::kNewBeforeClosingText}};
    // Each refusal throws RuleError with the matching text and leaves the working day and the
    // posted 7 untouched.
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        try {
            dayend::RunEndDay(db, c.closing, c.next);
            ADD_FAILURE() << "closed";
        } catch (const RuleError& e) {
            EXPECT_EQ(e.message(), c.text);
        }
        EXPECT_EQ(scalar(u("select LWD from DAYWORKING")).toDate(), kDay10);
        EXPECT_DOUBLE_EQ(number(u("select DEBIT from ANS where CODE = 101")), 7);
    }
    // Closing the next day, with itself as the new date, zeroes the day turnover, while the year
    // debit keeps the 7 on top of its earlier value.
    dayend::RunEndDay(db, kDay11, kDay11);
    EXPECT_EQ(scalar(u("select LWD from DAYWORKING")).toDate(), kDay11);
    EXPECT_DOUBLE_EQ(number(u("select DEBIT from ANS where CODE = 101")), 0);
    EXPECT_DOUBLE_EQ(number(u("select NDEBIT from ANS where CODE = 101")), yearDebit + 7);
}

// Two connections compete for the lock; the second gets kBusyText while the first holds it, and
// succeeds once the first releases.
TEST_F(DayEndTest, OneDayEndRunsAtATime) {
    fb::Database other;
    other.open(testsupport::connectParams(desk->dbPath));
    {
        dayend::TDayEndLock first(db);
        first.take();
        EXPECT_TRUE(first.held());
        dayend::TDayEndLock second(other);
        try {
            second.take();
            ADD_FAILURE() << "taken twice";
        } catch (const RuleError& e) {
            EXPECT_EQ(e.message(), dayend::kBusyText);
        }
        EXPECT_FALSE(second.held());
        first.release();
        second.take();
        EXPECT_TRUE(second.held());
    }
    // Both let go when they end.
    dayend::TDayEndLock third(other);
    // A new lock on the other connection succeeds, so both locks were let go when they went out of
    // scope.
    third.take();
    EXPECT_TRUE(third.held());
    third.release();
    other.close();
}

// ---- licence fees

class LicInterestTest : public DayEndTest {
  protected:
    // Inserts a LICREG fee with NS as its balance (negative when owed) and LASTOLIXDATE null for a
    // fee never accrued. SUMALIX is the interest so far and NLS is set to NLK − SUMALIX.
    void fee(int id, double ns, const QDate& payable, const fb::Value& last, double sumaLix = 0,
             double nlk = 0, int ny = 2026) {
        desk->exec(
            u("insert into LICREG (ID, DOCID, NY, KINDDOC, CUSTLIC_ID, DOCNUM, PAYABLETODATE, LASTOLIXDATE, "
              "NS, SUMALIX, NLK, NLS) values (:id, :id, :ny, 1, 1, :num, :pay, :last, :ns, :lix, :nlk, "
              ":nlk - :lix)"),
            {{u("id"), id},
             {u("ny"), ny},
             {u("num"), u("Л-%1").arg(id)},
             {u("pay"), payable},
             {u("last"), last},
             {u("ns"), ns},
             {u("lix"), sumaLix},
             {u("nlk"), nlk}});
    }
    double col(const char* c, int id) {
        return number(u("select %1 from LICREG where ID = %2").arg(u(c)).arg(id));
    }
    QDate last(int id) { return scalar(u("select LASTOLIXDATE from LICREG where ID = %1").arg(id)).toDate(); }
};

TEST_F(LicInterestTest, OwedFeesGainInterestOnceForTheDay) {
    EXPECT_EQ(dayinterest::AccrueLicenceFeeInterest(db, kDay10, rates()).fees, 0);  // no fee at all
    // Fee 1 owes 1000 for 10 days from its payable day: 1000 × 0.001 × 10 = 10, giving SUMALIX 5 +
    // 10 = 15 and NLS 2 − 15 = −13. Fee 4 owes 200 for 5 days, giving 1, so the run's interest is
    // 11.
    fee(1, -1000, QDate(2026, 11, 30), fb::Value(), 5, 2);            // never accrued: 10 days from payable
    fee(2, -500, QDate(2026, 12, 20), fb::Value());                   // not yet payable
    fee(3, 0, QDate(2026, 10, 1), fb::Value());                       // paid
    fee(4, -200, QDate(2026, 10, 1), fb::Value(QDate(2026, 12, 5)));  // 5 days from its last day
    dayinterest::LicInterestOutcome o = dayinterest::AccrueLicenceFeeInterest(db, kDay10, rates());
    // Three fees owe something, but only two are past due; the paid fee and the fee not yet
    // payable still get the day as their last accrual date.
    EXPECT_EQ(o.fees, 3);
    EXPECT_EQ(o.accrued, 2);
    EXPECT_DOUBLE_EQ(o.interest, 11);
    EXPECT_DOUBLE_EQ(col("SUMALIX", 1), 15);
    EXPECT_DOUBLE_EQ(col("NLS", 1), -13);
    EXPECT_DOUBLE_EQ(col("SUMALIX", 2), 0);
    EXPECT_DOUBLE_EQ(col("SUMALIX", 3), 0);
    EXPECT_DOUBLE_EQ(col("SUMALIX", 4), 1);
    for (int id = 1; id <= 4; ++id) EXPECT_EQ(last(id), kDay10) << id;

    // The same day again adds nothing; the next day one day more.
    o = dayinterest::AccrueLicenceFeeInterest(db, kDay10, rates());
    // The same day again accrues nothing and counts the three owed fees as already done.
    EXPECT_EQ(o.accrued, 0);
    EXPECT_EQ(o.already, 3);
    EXPECT_DOUBLE_EQ(col("SUMALIX", 1), 15);
    // One more day adds 1000 × 0.001 = 1 to fee 1 and 200 × 0.001 = 0.2 to fee 4.
    dayinterest::AccrueLicenceFeeInterest(db, kDay11, rates());
    EXPECT_DOUBLE_EQ(col("SUMALIX", 1), 16);
    EXPECT_DOUBLE_EQ(col("SUMALIX", 4), 1.2);
    EXPECT_EQ(last(2), kDay11);

    // A fee whose days lie before the rate table: refused by name, nothing of the run written.
    fee(5, -100, QDate(2024, 6, 1), fb::Value(), 0, 0, 2024);
    // Fee 5 falls before the rate table, so the run throws, and the message names its document
    // number and payable day. The whole run is undone, so fee 1 keeps 16 and its previous last
    // day.
    try {
        dayinterest::AccrueLicenceFeeInterest(db, kDay12, rates());
        ADD_FAILURE() << "accrued";
    } catch (const RuleError& e) {
        EXPECT_TRUE(e.message().contains(u("Л-5"))) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(u("01.06.2024"))) << e.message().toStdString();
    }
    EXPECT_DOUBLE_EQ(col("SUMALIX", 1), 16);
    EXPECT_EQ(last(1), kDay11);
}

// ---- accrual

TEST_F(DayEndTest, RentAccrualComputesBothKindsAndSavesOnce) {
    // A rate kind with zero interest per year; contract 6 is switched to it below and ends up in
    // notAccrued.
    desk->exec(
        u("insert into VIDNA (CODE, NAME, KINDINTEREST, INTERESTPERYEAR) values (7, 'Без процент', 1, 0)"));
    // Contracts 1 to 6 are written with their last accrual on kDay9.
    dayenddata::WriteContracts(db, 1, 6, kDay9);
    // Contract 2 gets a positive year balance and is left out of the rows without appearing in
    // notAccrued.
    desk->exec(u("update PARTY set NSALDO = 50 where PART_ID = :p"), {{u("p"), dayenddata::RentPartida(2)}});
    // Contract 4 has never accrued, yet it gets exactly one day like the others.
    desk->exec(u("update LDOGRENT set LASTOLIX = null where PART_ID = :p"),
               {{u("p"), dayenddata::RentPartida(4)}});
    desk->exec(u("update DOGRENT set CODENAEM = 7 where ID = 6"));
    // A partida outside the view still gets the day.
    desk->exec(u("insert into LDOGRENT (PART_ID, LIXVA, LASTOLIX) values (999, 0, '2026-12-01')"));

    dayinterest::TInterestAccrual accrual(Relations::Rent, db);
    QDate d;
    EXPECT_FALSE(accrual.FindLastAccrualDate(dayenddata::RentPartida(1), d));
    // Without interest for the new day, the save date is the closing day.
    const dayinterest::AccrualResult r = accrual.Compute({kDay10, kDay11, false});
    EXPECT_EQ(r.saveDate, kDay10);
    std::map<int, double> got;
    for (const dayinterest::AccrualRow& row : r.rows) {
        got[row.rid] = row.lixva;
        EXPECT_EQ(row.today, kDay10);
        EXPECT_DOUBLE_EQ(row.owed, dayenddata::Owed(row.rid));
    }
    // 1 and 5 statutory, 3 contractual, 4 never accrued: one day each.
    const std::map<int, double> expected = {{1, OneDay(1)}, {3, OneDay(3)}, {4, OneDay(4)}, {5, OneDay(5)}};
    EXPECT_EQ(got, expected);
    // Contract 6 is reported with its balance and zero interest, in a fixed text format.
    EXPECT_EQ(accrual.notAccrued(),
              QStringList{u("Дог. Д-6 id=[6], RR_SD=[%1] lix=[0.00]").arg(-dayenddata::Owed(6), 0, 'f', 2)});
    // FindLastAccrualDate answers from what Compute loaded: the stored day for contract 1, the
    // closing day for contract 4 that had none, and false with an invalid date for an unknown
    // partida.
    EXPECT_TRUE(accrual.FindLastAccrualDate(dayenddata::RentPartida(1), d));
    EXPECT_EQ(d, kDay9);
    EXPECT_TRUE(accrual.FindLastAccrualDate(dayenddata::RentPartida(4), d));
    EXPECT_EQ(d, kDay10);
    EXPECT_FALSE(accrual.FindLastAccrualDate(424242, d));
    EXPECT_FALSE(d.isValid());

    // Saving writes the four amounts and moves LASTOLIX to the closing day on every LDOGRENT row,
    // including partida 999.
    EXPECT_EQ(accrual.Save(r), 4);
    for (const auto& [id, interest] : expected)
        EXPECT_DOUBLE_EQ(lixva("LDOGRENT", dayenddata::RentPartida(id)), interest) << id;
    EXPECT_EQ(count(u("select count(*) from LDOGRENT where LASTOLIX is distinct from '2026-12-10'")), 0);

    // Saved twice for the day: nothing more, whether computed again or saved again.
    EXPECT_EQ(accrual.Save(r), 0);
    // Once the day is saved, Compute finds nothing, and saving an empty result throws RuleError
    // without touching the stored interest.
    const dayinterest::AccrualResult again = accrual.Compute({kDay10, kDay11, false});
    EXPECT_TRUE(again.rows.empty());
    EXPECT_THROW(accrual.Save(again), RuleError);
    EXPECT_DOUBLE_EQ(lixva("LDOGRENT", dayenddata::RentPartida(1)), OneDay(1));

    // With interest for the new day too: from the day after the last accrual to the new date.
    const dayinterest::AccrualResult next = accrual.Compute({kDay11, kDay12, true});
    // With interest for the new day the save date is the new day, and the first row accrues one
    // more day.
    EXPECT_EQ(next.saveDate, kDay12);
    ASSERT_FALSE(next.rows.empty());
    EXPECT_DOUBLE_EQ(next.rows.front().lixva, OneDay(next.rows.front().rid));
    accrual.Save(next);
    EXPECT_DOUBLE_EQ(lixva("LDOGRENT", dayenddata::RentPartida(1)), 2 * OneDay(1));
    EXPECT_EQ(lastOlix("LDOGRENT", dayenddata::RentPartida(1)), kDay12);
    EXPECT_EQ(lastOlix("LDOGRENT", 999), kDay12);
    // A later day is never moved back by a run for an earlier one.
    dayinterest::AccrualResult earlier = next;
    // A result whose save date lies before the stored one saves nothing and leaves both the
    // interest and the last day as they were.
    earlier.saveDate = kDay11;
    EXPECT_EQ(accrual.Save(earlier), 0);
    EXPECT_DOUBLE_EQ(lixva("LDOGRENT", dayenddata::RentPartida(1)), 2 * OneDay(1));
    EXPECT_EQ(lastOlix("LDOGRENT", dayenddata::RentPartida(1)), kDay12);
}

// An empty view is refused with NoRelationsText; a contract whose days fall before the rate table
// is refused by its label, and its interest stays at 0.
TEST_F(DayEndTest, AccrualRefusesADayOutsideTheRatesAndAnEmptyView) {
    dayinterest::TInterestAccrual rent(Relations::Rent, db);
    try {
        rent.Compute({kDay10, kDay10, false});
        ADD_FAILURE() << "computed";
    } catch (const RuleError& e) {
        EXPECT_EQ(e.message(), dayinterest::NoRelationsText(Relations::Rent));
    }
    dayenddata::WriteContracts(db, 7, 1, QDate(2024, 6, 1));
    try {
        rent.Compute({kDay10, kDay10, false});
        ADD_FAILURE() << "computed";
    } catch (const RuleError& e) {
        EXPECT_TRUE(e.message().startsWith(u("Дог. Д-7 id=[7]"))) << e.message().toStdString();
    }
    EXPECT_DOUBLE_EQ(lixva("LDOGRENT", dayenddata::RentPartida(7)), 0);
}

// For the other relations the interest always runs only to the closing day, even when the new day
// is asked for.
TEST_F(DayEndTest, OtherRelationsAccrueStatutoryInterestToTheClosingDay) {
    dayenddata::WriteObligations(db, 1, 3, kDay9);
    desk->exec(u("update LTAXLIX set LASTOLIX = null where PART_ID = :p"),
               {{u("p"), dayenddata::TaxPartida(2)}});
    // The procedure gives an obligation that bears interest its row.
    desk->exec(u("delete from LTAXLIX where PART_ID = :p"), {{u("p"), dayenddata::TaxPartida(3)}});
    dayinterest::TInterestAccrual accrual(Relations::Other, db);
    const dayinterest::AccrualResult r = accrual.Compute({kDay10, kDay12, true});
    EXPECT_EQ(r.saveDate, kDay10);  // never to the new day
    ASSERT_EQ(r.rows.size(), 3u);
    for (const dayinterest::AccrualRow& row : r.rows) EXPECT_DOUBLE_EQ(row.lixva, OneDay(row.rid)) << row.rid;
    EXPECT_EQ(accrual.Save(r), 3);
    // A second save of the same result writes nothing.
    EXPECT_EQ(accrual.Save(r), 0);
    for (int id = 1; id <= 3; ++id) {
        EXPECT_DOUBLE_EQ(lixva("LTAXLIX", dayenddata::TaxPartida(id)), OneDay(id)) << id;
        EXPECT_EQ(lastOlix("LTAXLIX", dayenddata::TaxPartida(id)), kDay10);
    }
}

// ---- booking

class BookingTest : public DayEndTest {
  protected:
    // Reads the rows waiting to be booked in a short transaction of its own, as the day end would.
    std::vector<dayinterest::BookingRow> rows(Relations r) {
        fb::Transaction tr(db, fb::Isolation::ReadCommitted);
        fb::TransactionGuard guard(tr);
        std::vector<dayinterest::BookingRow> out = dayinterest::ReadBookingRows(tr, r);
        guard.commit();
        return out;
    }
    // Runs the ledger consistency check against a captured opening; the OPERM filter is a
    // condition that is never true.
    QStringList faults(const ledgertest::Opening& opening) {
        fb::Transaction tr(db, fb::Isolation::ReadCommitted);
        fb::TransactionGuard guard(tr);
        ledgertest::LedgerCheck check;
        check.operMDocuments = u("1 = 0");
        check.opening = opening;
        const QStringList f = ledgertest::LedgerFaults(tr, check);
        guard.commit();
        return f;
    }
    ledgertest::Opening opening() {
        fb::Transaction tr(db, fb::Isolation::ReadCommitted);
        fb::TransactionGuard guard(tr);
        const ledgertest::Opening o = ledgertest::CaptureOpening(tr);
        guard.commit();
        return o;
    }
};

TEST_F(BookingTest, EachContractIsBookedOnceAsADocumentOfItsOwn) {
    // Four contracts, each with 12.5 accrued interest waiting to be booked.
    dayenddata::WriteContracts(db, 1, 4, kDay10, 12.5);
    // Contract 3 points at an account that does not exist and must come back as invalid.
    desk->exec(u("update DOGRENT set CODE_GL = 999 where ID = 3"));  // no such account
    const ledgertest::Opening before = opening();
    std::vector<dayinterest::BookingRow> toBook = rows(Relations::Rent);
    ASSERT_EQ(toBook.size(), 4u);
    // Another desk books contract 4 meanwhile (here: changes what waits).
    desk->exec(u("update LDOGRENT set LIXVA = 20 where PART_ID = :p"),
               {{u("p"), dayenddata::RentPartida(4)}});
    // The hooks count the progress steps; the total and the step count must both equal the number
    // of rows read.
    int steps = 0, total = 0;
    dayinterest::BookingHooks hooks;
    hooks.progressStart = [&](int n) { total = n; };
    hooks.step = [&] { ++steps; };
    // Of four rows, two are booked, contract 4 is passed over because its interest changed after
    // the rows were read, and contract 3 is invalid.
    dayinterest::BookingOutcome o = dayinterest::BookAccruedInterest(Relations::Rent, kDay10, toBook, hooks);
    EXPECT_EQ(o.booked, 2);
    EXPECT_EQ(o.passedOver, 1);
    ASSERT_EQ(o.invalid.size(), 1);
    EXPECT_TRUE(o.invalid.front().startsWith(u("Дог. Д-3 id=[3]")));
    EXPECT_EQ(total, 4);
    EXPECT_EQ(steps, 4);
    // Each booked contract gets one order of type 7 whose REF starts with 'L', whose invoice
    // number equals REF, and whose total is 12.5.
    EXPECT_EQ(
        count(u("select count(*) from NORDERS where TYPE_O = 7 and REF starting with 'L' and REGTYPE = 1 "
                "and ARTICLEID = 1 and REGID in (1, 2) and INVOICE_NUM = REF and AMAUNT_TOTAL = 12.5")),
        2);
    EXPECT_EQ(scalar(u("select OSN from NORDERS where REGID = 1")).toString().trimmed(),
              u("Осчетоводяване на лихви към 10.12.2026"));
    EXPECT_EQ(
        scalar(u("select o.OSN from OPER o join NORDERS n on n.ORDER_ID = o.ORDER_ID where n.REGID = 1"))
            .toString()
            .trimmed(),
        u("Осчетоводени лихви по дог. Д-1/05.01.2026"));
    EXPECT_EQ(
        count(u("select count(*) from OPER where KINDOPER = 7 and DTCODEANS = 102 and KTCODEANS = 702 and "
                "DTPARTY_ID in (200001, 200002) and KTPARTY_ID = 0")),
        2);
    EXPECT_EQ(count(u("select count(*) from OPERM")), 0);
    // Booked partidas are cleared to 0; the invalid contract keeps 12.5 and the passed-over one
    // keeps the 20 set meanwhile. The debtor party gains 12.5 in year debit.
    EXPECT_DOUBLE_EQ(lixva("LDOGRENT", dayenddata::RentPartida(1)), 0);
    EXPECT_DOUBLE_EQ(lixva("LDOGRENT", dayenddata::RentPartida(3)), 12.5);
    EXPECT_DOUBLE_EQ(lixva("LDOGRENT", dayenddata::RentPartida(4)), 20);
    EXPECT_DOUBLE_EQ(number(u("select NDEBIT from PARTY where PART_ID = 200001")), 12.5);

    // Run again: what is left is booked, nothing twice.
    o = dayinterest::BookAccruedInterest(Relations::Rent, kDay10, rows(Relations::Rent));
    // A second run books contract 4 with its new amount, still refuses contract 3, and leaves no
    // REGID with two orders and no order without an operation.
    EXPECT_EQ(o.booked, 1);
    EXPECT_EQ(o.invalid.size(), 1);
    EXPECT_EQ(count(u("select count(*) from NORDERS where TYPE_O = 7")), 3);
    EXPECT_EQ(count(u("select count(*) from (select REGID from NORDERS group by REGID having count(*) > 1)")),
              0);
    EXPECT_DOUBLE_EQ(lixva("LDOGRENT", dayenddata::RentPartida(4)), 0);
    EXPECT_EQ(
        count(u("select count(*) from NORDERS n where not exists (select 1 from OPER o where o.ORDER_ID = "
                "n.ORDER_ID)")),
        0);
    // The ledger must still balance against the opening taken before booking.
    const QStringList f = faults(before);
    EXPECT_TRUE(f.isEmpty()) << f.join(u("\n")).toStdString();
}

TEST_F(BookingTest, OtherRelationsBookAsKindNineAndADayOutsideTheYearIsRefused) {
    dayenddata::WriteObligations(db, 1, 2, kDay10, 7.5);
    const ledgertest::Opening before = opening();
    // A closing day outside the working financial year is refused before anything is written, so
    // no order exists afterwards.
    try {
        dayinterest::BookAccruedInterest(Relations::Other, QDate(2025, 12, 31), rows(Relations::Other));
        ADD_FAILURE() << "booked";
    } catch (const RuleError& e) {
        EXPECT_TRUE(e.message().startsWith(u("Работите с финансова 2026 г."))) << e.message().toStdString();
    }
    EXPECT_EQ(count(u("select count(*) from NORDERS")), 0);
    const dayinterest::BookingOutcome o =
        dayinterest::BookAccruedInterest(Relations::Other, kDay10, rows(Relations::Other));
    // Other relations book as order type 9 and operation kind 9, with their own basis text, and
    // leave nothing waiting afterwards.
    EXPECT_EQ(o.booked, 2);
    EXPECT_EQ(count(u("select count(*) from NORDERS where TYPE_O = 9")), 2);
    EXPECT_EQ(count(u("select count(*) from OPER where KINDOPER = 9 and DTPARTY_ID in (400001, 400002)")), 2);
    EXPECT_EQ(scalar(u("select OSN from NORDERS where REGID = 1")).toString().trimmed(),
              u("Осч. на лихви по Такса за ползване на терен към 10.12.2026"));
    EXPECT_DOUBLE_EQ(lixva("LTAXLIX", dayenddata::TaxPartida(1)), 0);
    EXPECT_TRUE(rows(Relations::Other).empty());
    const QStringList f = faults(before);
    EXPECT_TRUE(f.isEmpty()) << f.join(u("\n")).toStdString();
}

}  // namespace
