/*
 * Tests the monthly close of rent contracts. It covers the money split of one contract and its
 * plan due, which contracts are due in the close month, and the close lock in LockRent and LockTax
 * with its states across attachments. It also covers the test run that rebuilds Mtest and the
 * checks of the chosen kinds. Database tests work through a RentFixture desk under a recording UI.
 * Concurrent tests open their own attachments on threads, meet through atomics and waitUntil, and
 * gather thread failures in ThreadErrors for the main thread to check.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>

#include "foundation/base/rulerror.h"
#include "foundation/data/datam.h"
#include "platform/fb/database.h"
#include "platform/fb/error.h"
#include "platform/ui/recordingui.h"
#include "rent/close/closelock.h"
#include "rent/close/closemoney.h"
#include "rent/close/rentclosechoice.h"
#include "rent/close/rentcloserun.h"
#include "rent/contract/tests/rentfixture.h"
#include "tests/support/lostconnection.h"
#include "tests/support/testsupport.h"

namespace {

// Spins until the condition holds; false once the time is out, so that a desk that failed
// before its turn cannot leave the other one waiting for ever.
template <class Condition>
bool waitUntil(Condition condition, std::chrono::seconds limit = std::chrono::seconds(30)) {
    // The deadline is fixed once. Yielding instead of sleeping lets the loop see the other
    // thread's flag as soon as it is set.
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::yield();
    }
    return true;
}

// What went wrong on the desks' threads, for the main thread to report.
struct ThreadErrors {
    // Both desks' threads may add at the same time, so the list is guarded.
    std::mutex mutex;
    QStringList texts;
    void add(const QString& text) {
        std::lock_guard<std::mutex> lock(mutex);
        texts << text;
    }
};

// ---- The money of one contract ----

struct MoneyCase {
    const char* name;
    TCloseMoneyInput in;
    double dept, paid, noPaid, newDt, newSd, allDuty;
};

// The balance is credit minus debit, e.g. debit 130 and credit 100 give -30.
TCloseMoneyInput partida(double due, double debit, double credit, double interest = 0, bool inMonth = true) {
    TCloseMoneyInput in;
    in.due = due;
    in.hasPartida = true;
    in.debit = debit;
    in.credit = credit;
    in.balance = credit - debit;
    in.interestBalance = interest;
    in.dueInMonth = inMonth;
    return in;
}

// Worked case, balance inside the due: due 120, debit 100, credit 150 give balance 50. That means
// paid 50, unpaid 70, new debit 100 + 120 = 220 and new balance 50 - 120 = -70.
TEST(CloseMoney, SplitsTheDueAgainstTheBalance) {
    // Without a partida, new credit and old balance are expected to be 0. The interest of -7.5
    // adds to the total owed, 120 + 7.5 = 127.5, and lSaldo is its absolute value.
    TCloseMoneyInput none;
    none.due = 120;
    none.interestBalance = -7.5;
    const MoneyCase cases[] = {
        {"balance below zero", partida(120, 130, 100), 120, 0, 120, 250, -150, 150},
        {"balance inside the due", partida(120, 100, 150), 120, 50, 70, 220, -70, 70},
        {"balance equal to the due", partida(120, 0, 120), 120, 120, 0, 120, 0, 0},
        {"balance above the due", partida(120, 100, 300, 4), 120, 120, 0, 220, 80, 4},
        {"negative due", partida(-40, 100, 150), 0, 0, 0, 100, 50, 0},
        {"no partida, interest owed", none, 120, 0, 120, 120, -120, 127.5},
        {"ended before the close month", partida(120, 0, 50, 0, false), 0, 50, 70, 120, -70, 70},
        {"rounded to cents", partida(10.125, 0, 0), 10.125, 0, 10.13, 10.13, -10.13, 10.13},
    };
    for (const MoneyCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TCloseMoney m = ComputeCloseMoney(c.in);
        EXPECT_DOUBLE_EQ(m.deptSuma, c.dept);
        EXPECT_DOUBLE_EQ(m.paidSuma, c.paid);
        EXPECT_DOUBLE_EQ(m.noPaidSuma, c.noPaid);
        EXPECT_DOUBLE_EQ(m.newDt, c.newDt);
        // New credit carries the partida's credit unchanged, or 0 when there is none.
        EXPECT_DOUBLE_EQ(m.newKt, c.in.hasPartida ? c.in.credit : 0);
        EXPECT_DOUBLE_EQ(m.newSd, c.newSd);
        EXPECT_DOUBLE_EQ(m.allDuty, c.allDuty);
        EXPECT_DOUBLE_EQ(m.lSaldo, std::abs(c.in.interestBalance));
        EXPECT_DOUBLE_EQ(m.oldSd, c.in.hasPartida ? c.in.balance : 0);
    }
}

// Only a plan row of the close year counts, and its month is rounded to cents: 120.456 becomes
// 120.46. A month outside 1 to 12 throws.
TEST(CloseMoney, PlanDueIsTheRoundedFigureOfThePlanYearOnly) {
    TPlanDues plans;
    EXPECT_DOUBLE_EQ(PlanDueForMonth(plans, 1, 4, 2026), 0);  // no plan rows read
    const double months[12] = {1, 2, 3, 120.456, 5, 6, 7, 8, 9, 10, 11, 12.5};
    plans.add(1, 2026, months);
    plans.add(2, 2025, months);
    EXPECT_DOUBLE_EQ(PlanDueForMonth(plans, 1, 4, 2026), 120.46);
    EXPECT_DOUBLE_EQ(PlanDueForMonth(plans, 1, 12, 2026), 12.5);
    EXPECT_DOUBLE_EQ(PlanDueForMonth(plans, 2, 4, 2026), 0);  // plan of another year
    EXPECT_DOUBLE_EQ(PlanDueForMonth(plans, 3, 4, 2026), 0);  // no plan row
    EXPECT_ANY_THROW(PlanDueForMonth(plans, 1, 13, 2026));
}

// ---- Rules over the database ----

class RentCloseTest : public ::testing::Test {
  protected:
    // The conclusion of a contract asks for a confirmation: answered here, not by a box that
    // no one can press.
    ui::ScopedRecordingUi rec;
    renttest::RentFixture rent;
    void exec(const QString& sql, testsupport::Params p = {}) { rent.desk->exec(sql, p); }
    int count(const char* sql) { return rent.count(sql); }
    fb::Value scalar(const QString& sql, testsupport::Params p = {}) { return rent.desk->scalar(sql, p); }
    TDatam& dm() { return rent.desk->datam(); }
    // Matching on DOGRENT_ID keeps one plan row per contract, so a second call replaces its year
    // and April figure.
    void setPlan(int id, int year, double april) {
        exec(QStringLiteral("update or insert into Dept (DOGRENT_ID, NY, M04) values (:id, :y, :m) "
                            "matching (DOGRENT_ID)"),
             {{QStringLiteral("id"), id}, {QStringLiteral("y"), year}, {QStringLiteral("m"), april}});
    }
    // The contract's rent partida gets the turnovers.
    void setRentPartida(int id, double debit, double credit) {
        // NSALDO is set as credit minus debit, the same sign as partida() above uses.
        exec(QStringLiteral("update Party set NDEBIT=:d, NKREDIT=:c, NSALDO=:s where PART_ID = "
                            "(select PARTIDR from DogRent where ID=:id)"),
             {{QStringLiteral("d"), debit},
              {QStringLiteral("c"), credit},
              {QStringLiteral("s"), credit - debit},
              {QStringLiteral("id"), id}});
    }
    fb::Value mtest(int id, const char* column) {
        return scalar(QStringLiteral("select %1 from Mtest where DOGRENT_ID=:id").arg(QLatin1String(column)),
                      {{QStringLiteral("id"), id}});
    }
};

// A contract with the end flag 1 stays due only if it ended in the close month or later. A flag
// other than 0 or 1 is not due.
TEST_F(RentCloseTest, DueInCloseMonthFollowsTheEndOfTheContract) {
    const int id = rent.Conclude();
    struct Case {
        const char* name;
        const char* isEnd;
        const char* ended;
        bool due;
    } cases[] = {
        {"running", "0", "null", true},
        {"ended the month before", "1", "'2026-03-31'", false},
        {"ended in the close month", "1", "'2026-04-01'", true},
        {"ended later", "1", "'2026-09-30'", true},
        {"ended in an earlier year", "1", "'2025-12-31'", false},
        {"ended in a later year", "1", "'2027-01-31'", true},
        {"end flag unknown", "2", "'2026-09-30'", false},
    };
    fb::Transaction& tr = dm().trWrite;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec(QStringLiteral("update DogRent set ISEND=%1, DATE_ZAK=%2 where ID=:id")
                 .arg(QLatin1String(c.isEnd), QLatin1String(c.ended)),
             {{QStringLiteral("id"), id}});
        // Each case's update is committed first, and a fresh guard then checks it in a transaction
        // of its own.
        tr.commitIfActive();
        fb::TransactionGuard guard(tr);
        EXPECT_EQ(IsDueInCloseMonth(tr, id, QDate(2026, 4, 15)), c.due);
    }
    fb::TransactionGuard guard(tr);
    // An id with no contract is reported as not due.
    EXPECT_FALSE(IsDueInCloseMonth(tr, id + 1000, QDate(2026, 4, 15)));
}

TEST_F(RentCloseTest, LockIsRefusedForAnyRowAndReleasedByEmptyingTheTable) {
    // Row 5 is the user's own and row 9 another desk's. Either one, with no close holding it,
    // blocks the lock and reads as Left.
    for (int holder : {5, 9}) {  // the user's own row left behind, and another desk's
        SCOPED_TRACE(holder);
        exec(QStringLiteral("insert into LockRent (ID) values (:id)"), {{QStringLiteral("id"), holder}});
        TCloseLock lock(dm().db, TCloseLock::Table::Rent, 5);
        EXPECT_TRUE(lock.busy());
        EXPECT_EQ(lock.state(), TCloseLock::State::Left);  // nobody's close holds it
        try {
            lock.take();
            ADD_FAILURE() << "taken over a row";
        } catch (const RuleError& e) {
            EXPECT_EQ(e.message(), TCloseLock::leftText(TCloseLock::Table::Rent));
        }
        EXPECT_FALSE(lock.held());
        // A refused take leaves the existing row in place and adds none.
        EXPECT_EQ(count("select count(*) from LockRent"), 1);
        exec(QStringLiteral("delete from LockRent"));  // what the administration program does
        EXPECT_FALSE(lock.busy());
        lock.take();
        EXPECT_EQ(count("select count(*) from LockRent"), 1);
        lock.release();
        EXPECT_EQ(count("select count(*) from LockRent"), 0);
    }
    {
        // The Tax lock writes only to LockTax, and its row goes when the object leaves the scope.
        TCloseLock scoped(dm().db, TCloseLock::Table::Tax, 5);
        scoped.take();
        EXPECT_EQ(count("select count(*) from LockTax"), 1);
        EXPECT_EQ(count("select count(*) from LockRent"), 0);
    }
    EXPECT_EQ(count("select count(*) from LockTax"), 0);  // released when it goes
}

// A close in progress on another desk holds its row for the whole close; a row left by a close
// whose desk is gone is held by nobody. The test of the lock tells them apart and changes
// nothing; the administration program's delete cannot take a running close's row.
TEST_F(RentCloseTest, ALockHeldByARunningCloseIsToldFromOneLeftBehind) {
    // The probe uses the main desk's attachment, while the running close below holds its row over
    // a second one.
    TCloseLock probe(dm().db, TCloseLock::Table::Rent, 5);
    EXPECT_EQ(probe.state(), TCloseLock::State::Free);
    {
        fb::Database other;
        other.open(testsupport::connectParams(rent.desk->dbPath));
        TCloseLock running(other, TCloseLock::Table::Rent, 9);
        running.take();
        EXPECT_EQ(probe.state(), TCloseLock::State::Running);
        // Asking for the state twice gives the same answer, so the check itself takes or frees
        // nothing.
        EXPECT_EQ(probe.state(), TCloseLock::State::Running);  // a test changes nothing
        try {
            probe.take();
            ADD_FAILURE() << "taken over a running close";
        } catch (const RuleError& e) {
            EXPECT_EQ(e.message(), TCloseLock::busyText());
        }
        EXPECT_EQ(count("select count(*) from LockRent where ID = 9"), 1);
        // The row cannot be deleted under the running close (the administration program's
        // release waits a moment and gives up).
        fb::Transaction admin(dm().db, fb::Isolation::ReadCommitted);
        // A one-second lock timeout makes the delete give up instead of waiting for the running
        // close. Any of the three conflict errors counts as refused.
        admin.setLockTimeout(1);
        admin.start();
        try {
            fb::Query(admin, QStringLiteral("delete from LockRent")).exec();
            ADD_FAILURE() << "deleted under a running close";
        } catch (const fb::Error& e) {
            EXPECT_TRUE(e.isLockConflict() || e.isLockTimeout() || e.isUpdateConflict())
                << e.message().toStdString();
        }
        admin.rollback();
        EXPECT_EQ(probe.state(), TCloseLock::State::Running);
        running.release();
        EXPECT_EQ(probe.state(), TCloseLock::State::Free);
        // Taken again, so a committed row is held at the moment the attachment is dropped.
        running.take();
        // The desk's connection is lost in the middle of its close: the server ends its
        // transaction, and the row it committed stays, held by nobody.
        testsupport::DropAttachment(other);
    }
    // After the drop the row is still there but nobody holds it, so it reads as Left until it is
    // deleted.
    EXPECT_EQ(count("select count(*) from LockRent where ID = 9"), 1);
    EXPECT_EQ(probe.state(), TCloseLock::State::Left);
    exec(QStringLiteral("delete from LockRent"));
    EXPECT_EQ(probe.state(), TCloseLock::State::Free);
}

// Kelmit releases the row as left behind in the moment between its insert and its hold (a
// release in its own transaction at the start of the hold's stands for it): the close does not
// begin without its lock, and says why.
TEST_F(RentCloseTest, ALockReleasedBeforeItsCloseHoldsItIsNotTaken) {
    // Once, at the first start of a transaction of the desk's attachment that finds the row.
    exec(
        QStringLiteral("create trigger TR_RELEASE_AT_START active on transaction start position 0 as "
                       "declare variable done integer; begin "
                       "if (rdb$get_context('USER_SESSION', 'RELEASE_AT_START') = '1' and exists(select 1 "
                       "from LockRent)) then "
                       "begin done = rdb$set_context('USER_SESSION', 'RELEASE_AT_START', null); "
                       "in autonomous transaction do delete from LockRent; end end"));
    // The trigger fires when a transaction starts on a session whose flag is '1' and which finds a
    // row. It clears the flag, so it acts only once, and deletes the rows in an autonomous
    // transaction.
    fb::Database desk;
    desk.open(testsupport::connectParams(rent.desk->dbPath));
    // Sets or clears the session flag in a transaction of its own. The flag is set only during
    // this transaction, so the trigger does not fire at its start.
    const auto releaseAtStart = [&](bool on) {
        fb::Transaction tr(desk, fb::Isolation::ReadCommittedNoWait);
        tr.start();
        fb::Query q(tr, QStringLiteral("select rdb$set_context('USER_SESSION', 'RELEASE_AT_START', :v) from "
                                       "rdb$database"));
        q.bind(QStringLiteral("v"), on ? fb::Value(QStringLiteral("1")) : fb::Value());
        q.exec();
        // rdb$set_context runs as the row is fetched, so next() is what actually sets the flag.
        EXPECT_TRUE(q.next());  // the context is set as the row is fetched
        q.close();
        tr.commit();
    };
    TCloseLock lock(desk, TCloseLock::Table::Rent, 5);
    releaseAtStart(true);
    try {
        // The trigger empties LockRent as take's hold transaction starts. take must notice this
        // and refuse with releasedText.
        lock.take();
        ADD_FAILURE() << "a close begun without its lock";
    } catch (const RuleError& e) {
        EXPECT_EQ(e.message(), TCloseLock::releasedText());
    }
    // Cleared in case the trigger never fired, so the later take is not disturbed.
    releaseAtStart(false);
    EXPECT_FALSE(lock.held());
    EXPECT_EQ(count("select count(*) from LockRent"), 0);
    // Taken again, it is held.
    lock.take();
    EXPECT_TRUE(lock.held());
    EXPECT_EQ(count("select count(*) from LockRent"), 1);
    lock.release();
    EXPECT_EQ(count("select count(*) from LockRent"), 0);
}

TEST_F(RentCloseTest, TwoDesksTakingTheLockAtOnceOneGetsIt) {
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        std::atomic<int> taken{0}, refused{0}, failed{0}, ready{0};
        ThreadErrors errors;
        // Each desk opens its own attachment. ready makes both wait until the other has arrived,
        // so the two takes race.
        auto desk = [&](int employee) {
            bool arrived = false;
            try {
                fb::Database db;
                db.open(testsupport::connectParams(rent.desk->dbPath));
                TCloseLock lock(db, TCloseLock::Table::Rent, employee);
                ++ready;
                arrived = true;
                if (!waitUntil([&] { return ready >= 2; }))
                    errors.add(QStringLiteral("the other desk never came"));
                try {
                    lock.take();
                    ++taken;
                } catch (const RuleError&) {
                    ++refused;
                }
                // The winner keeps the lock until both have tried.
                waitUntil([&] { return taken + refused + failed >= 2; });
            } catch (const std::exception& e) {
                errors.add(QString::fromUtf8(e.what()));
                ++failed;
                // A desk that failed before arriving still counts as ready, so the other one is
                // not left waiting out the 30 seconds.
                if (!arrived)
                    ++ready;
            }
        };
        std::thread a(desk, 5), b(desk, 9);
        a.join();
        b.join();
        EXPECT_EQ(errors.texts, QStringList{});
        EXPECT_EQ(taken, 1);
        EXPECT_EQ(refused, 1);
        EXPECT_EQ(failed, 0);
        // Both locks are released as the desks' objects go, so every round starts with an empty
        // table.
        EXPECT_EQ(count("select count(*) from LockRent"), 0);
    }
}

// Plan 120.456 and partida debit 100, credit 150 (balance 50) give due 120.46, paid 50 and unpaid
// 70.46. The new debit is 100 + 120.46 = 220.46 and the new balance 50 - 120.46 = -70.46. The
// earlier row 999 is replaced.
TEST_F(RentCloseTest, TestRunRebuildsMtestFromTheContracts) {
    const int id = rent.Conclude();
    setPlan(id, 2026, 120.456);
    setRentPartida(id, 100, 150);
    exec(QStringLiteral("insert into Mtest (DOGRENT_ID) values (999)"));  // an earlier result

    EXPECT_EQ(RunRentTestClose({5, 7}, QDate(2026, 4, 30)), 1);
    EXPECT_EQ(count("select count(*) from Mtest"), 1);
    EXPECT_EQ(count("select count(*) from LockRent"), 0);
    EXPECT_DOUBLE_EQ(mtest(id, "DEPTSUMA").toDouble(), 120.46);
    EXPECT_DOUBLE_EQ(mtest(id, "PAIDSUMA").toDouble(), 50);
    EXPECT_DOUBLE_EQ(mtest(id, "NOPAIDSUMA").toDouble(), 70.46);
    EXPECT_DOUBLE_EQ(mtest(id, "NEW_DT_SUMA").toDouble(), 220.46);
    EXPECT_DOUBLE_EQ(mtest(id, "NEW_SD_SUMA").toDouble(), -70.46);
    EXPECT_EQ(mtest(id, "MDATE").toDate(), QDate(2026, 4, 30));
    EXPECT_EQ(mtest(id, "CODENAEM").toInt(), 5);
    EXPECT_EQ(mtest(id, "CUST_ID").toInt(), 3);
    EXPECT_EQ(mtest(id, "ISACCVALID").toInt(), IsDogRentAccValid(id) ? 1 : 0);

    // Another kind only: the contract is not taken.
    EXPECT_EQ(RunRentTestClose({7}, QDate(2026, 4, 30)), 0);
    EXPECT_EQ(count("select count(*) from Mtest"), 0);
}

// Every refusal must leave the earlier Mtest row alone and leave no lock row of user 5.
TEST_F(RentCloseTest, RefusedRunsWriteNothing) {
    const int id = rent.Conclude();
    setPlan(id, 2026, 100);
    exec(QStringLiteral("insert into Mtest (DOGRENT_ID) values (999)"));
    struct Case {
        const char* name;
        QList<int> kinds;
        QDate date;
        bool lockHeld;
    } cases[] = {
        {"date of another year", {5}, QDate(2025, 12, 31), false},
        {"lock held by another desk", {5}, QDate(2026, 4, 30), true},
        {"no kind", {}, QDate(2026, 4, 30), false},
        {"kind not a code", {0}, QDate(2026, 4, 30), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.lockHeld)
            exec(QStringLiteral("insert into LockRent (ID) values (9)"));
        EXPECT_THROW(RunRentTestClose(c.kinds, c.date), RuleError);
        EXPECT_EQ(count("select count(*) from Mtest where DOGRENT_ID=999"), 1);
        EXPECT_EQ(count("select count(*) from Mtest"), 1);
        EXPECT_EQ(count("select count(*) from LockRent where ID=5"), 0);
        exec(QStringLiteral("delete from LockRent"));
    }
    try {
        RunRentTestClose({5}, QDate(2027, 1, 1));
    } catch (const RuleError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Работите с финансова 2026 г.\rДатите могат да бъдат само в "
                                              "диапазона от 01.01.2026 до 31.12.2026"));
    }
}

TEST_F(RentCloseTest, FailedRunKeepsThePreviousResultAndReleasesTheLock) {
    const int id = rent.Conclude();
    setPlan(id, 2026, 100);
    exec(QStringLiteral("insert into Mtest (DOGRENT_ID) values (999)"));
    // The check constraint accepts row 999 but rejects the contract's due of 100. The run
    // therefore fails inside its write, and the earlier result and the lock must come out as
    // before.
    exec(QStringLiteral("alter table Mtest add constraint CK_MTEST_TESTFAIL check (DEPTSUMA < 50)"));
    try {
        RunRentTestClose({5}, QDate(2026, 4, 30));
        ADD_FAILURE() << "the run did not fail";
    } catch (const fb::Error& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Errors found in Inserting New Record ")))
            << e.message().toStdString();
    }
    EXPECT_EQ(count("select count(*) from Mtest where DOGRENT_ID=999"), 1);
    EXPECT_EQ(count("select count(*) from Mtest"), 1);
    EXPECT_EQ(count("select count(*) from LockRent"), 0);
}

TEST_F(RentCloseTest, TwoDesksStartingAtOnceOnlyOneFillsMtest) {
    const int id = rent.Conclude();
    setPlan(id, 2026, 100);
    exec(QStringLiteral("insert into Mtest (DOGRENT_ID) values (999)"));
    // The other desk takes the lock over its own attachment at the same moment as this run.
    std::atomic<bool> attached{false}, go{false}, otherTook{false}, tookAfterRun{false}, done{false};
    ThreadErrors errors;
    std::thread other([&] {
        try {
            fb::Database db;
            db.open(testsupport::connectParams(rent.desk->dbPath));
            TCloseLock lock(db, TCloseLock::Table::Rent, 9);
            attached = true;
            waitUntil([&] { return go.load(); });
            try {
                lock.take();
                otherTook = true;
                // Under load the run may be over before this desk asks: then its result is
                // already committed, and taking the lock after it is right.
                fb::Transaction tr(db, fb::Isolation::ReadCommitted);
                tr.start();
                fb::Query q(tr, QStringLiteral("select count(*) from Mtest where DOGRENT_ID = 999"));
                // Row 999 is gone only if this run has already committed, which shows the other
                // desk took the lock after the run.
                tookAfterRun = q.scalar().toInt() == 0;
                tr.commit();
            } catch (const RuleError&) {
            }
            // Holds the lock it took until this desk's run is over.
            waitUntil([&] { return done.load(); });
        } catch (const std::exception& e) {
            errors.add(QString::fromUtf8(e.what()));
            attached = true;
        }
    });
    EXPECT_TRUE(waitUntil([&] { return attached.load(); }));
    go = true;
    bool ran = false;
    try {
        RunRentTestClose({5}, QDate(2026, 4, 30));
        ran = true;
    } catch (const RuleError& e) {
        EXPECT_EQ(e.message(), TCloseLock::busyText());
    } catch (const std::exception& e) {
        errors.add(QString::fromUtf8(e.what()));
    }
    done = true;
    other.join();
    EXPECT_EQ(errors.texts, QStringList{});
    // Never both at once: the other desk got the lock only if the run was refused or over.
    EXPECT_TRUE(ran != otherTook.load() || tookAfterRun.load());
    EXPECT_EQ(count("select count(*) from LockRent"), 0);
    // Mtest holds one row either way: row 999 if the run was refused, or the contract's row if it
    // ran.
    EXPECT_EQ(count("select count(*) from Mtest where DOGRENT_ID=999"), ran ? 0 : 1);
    EXPECT_EQ(count("select count(*) from Mtest"), 1);
    EXPECT_EQ(mtest(id, "DOGRENT_ID").isNull(), !ran);
}

TEST_F(RentCloseTest, ChoiceRefusalsAndTheClosedMonthList) {
    struct Case {
        const char* name;
        QList<int> kinds;
        const char* refusal;
    } refusals[] = {
        {"no kind", {}, "Не сте маркирали нито един вид договор за приключване"},
        {"a kind without rights",
         {5, 8},
         "Изберете само наемни отношения за които имате дефинирани права за достъп"},
        {"no such kind", {42}, "Няма договори за наем по така избраните от Вас видове"},
    };
    for (const Case& c : refusals) {
        SCOPED_TRACE(c.name);
        try {
            CheckRentCloseChoice(c.kinds, QDate(2026, 4, 30), 5);
            ADD_FAILURE() << "accepted";
        } catch (const RuleError& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.refusal));
        }
    }

    // An accepted choice joins the kinds as "5, 7", builds the title with the date and the kind
    // names, and allows the real close while no month is marked closed.
    TRentCloseChoice open = CheckRentCloseChoice({5, 7}, QDate(2026, 4, 30), 5);
    EXPECT_EQ(open.kinds, QStringLiteral("5, 7"));
    EXPECT_EQ(open.title, QStringLiteral("Дата на месечно приключване:30.04.2026    За: Наем, Без лихви"));
    EXPECT_TRUE(open.realCloseAllowed);
    EXPECT_TRUE(open.closedLines.isEmpty());

    // Marking April closed for kind 7 alone is enough to refuse the real close for the whole
    // choice and list one line.
    exec(QStringLiteral("update VidNa set M4='30.04.2026' where CODE=7"));
    TRentCloseChoice closed = CheckRentCloseChoice({5, 7}, QDate(2026, 4, 30), 5);
    EXPECT_FALSE(closed.realCloseAllowed);
    EXPECT_EQ(
        closed.closedLines,
        QStringList{QStringLiteral("Месец 4 е приключен за вид договор Без лихви на дата 30.04.2026! ")});
    // Another month of the same kinds is open.
    EXPECT_TRUE(CheckRentCloseChoice({5, 7}, QDate(2026, 5, 31), 5).realCloseAllowed);
}

// Only comma-separated whole codes above zero pass. Empty text, non-numbers, other text, zero and
// negatives all raise RuleError.
TEST(CloseKinds, OnlyWholeCodesAboveZeroPass) {
    EXPECT_EQ(ParseCloseKinds(QStringLiteral("1, 3")), (QList<int>{1, 3}));
    for (const char* bad : {"", "1, x", "1; drop table Mtest", "0", "-2"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(ParseCloseKinds(QString::fromUtf8(bad)), RuleError);
    }
}

}  // namespace
