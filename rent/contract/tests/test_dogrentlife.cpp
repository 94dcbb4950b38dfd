// The life of a concluded rent contract on a real database: blocking and unblocking, the
// renumbering of its rent partida, the termination with the cut of the year's plan, and the
// restore with its history. Each step is one transaction; what another desk did meanwhile is
// checked again inside it.
#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <array>
#include <atomic>
#include <thread>

#include "foundation/base/rulerror.h"
#include "foundation/data/datam.h"
#include "foundation/data/employee.h"
#include "platform/fb/database.h"
#include "platform/fb/error.h"
#include "platform/fb/transaction.h"
#include "platform/sys/clock.h"
#include "platform/ui/recordingui.h"
#include "rent/contract/deed/dogrent.h"
#include "rent/contract/deed/dogrentblock.h"
#include "rent/contract/deed/dogrentend.h"
#include "rent/contract/deed/dogrentrenumber.h"
#include "rent/contract/deed/dogrentrestore.h"
#include "rent/contract/tests/rentfixture.h"
#include "tests/support/testsupport.h"

namespace {

using renttest::RentFixture;

// Converts a UTF-8 literal to QString; every SQL text and Cyrillic value in these tests passes
// through it, so non-ASCII characters arrive intact.
QString u(const char* s) {
    return QString::fromUtf8(s);
}

// A desk with one concluded contract (kind 5, tenant 3, object 7) and the reads the tests make.
class LifeDesk {
  public:
    // Concludes the one contract through the fixture and reads its rent partida id once; the Life
    // fixture's SetUp asserts both ids are positive, so a failed conclusion stops each test before
    // it runs.
    LifeDesk() {
        contract = f.Conclude();
        partida = number("select PARTIDR from DOGRENT where ID = :id");
    }

    // Binds the contract id only when the SQL names `:id`; whole-table reads such as `count(*)
    // from MOBJH` run with no parameters.
    fb::Value value(const QString& sql) {
        if (!sql.contains(QStringLiteral(":id")))
            return f.desk->scalar(sql);
        return f.desk->scalar(sql, {{QStringLiteral("id"), contract}});
    }
    fb::Value value(const char* sql) { return value(u(sql)); }
    int number(const char* sql) { return value(sql).toInt(); }
    // A NULL maps to an invalid QDate, so comparing an unset DATE_ZAK with an expected date fails
    // as an ordinary mismatch.
    QDate date(const char* sql) {
        const fb::Value v = value(sql);
        return v.isNull() ? QDate() : v.toDate();
    }
    QString text(const char* sql) { return value(sql).toString(); }
    // The deed functions all take this write transaction of the desk's data module; the
    // plan-failure test checks that it is no longer active after the error.
    fb::Transaction& write() { return f.desk->datam().trWrite; }

    // A plan of 310.00 a month (level 4) and a contract running from `start`.
    void prepare(const QDate& start) {
        // `update or insert ... matching (DOGRENT_ID)` replaces the contract's plan row if one
        // exists, so there is always exactly one DEPT row: 12 x 310 = 3720 as Y_DUTY.
        f.desk->exec(u("update DOGRENT set DATE_OK = :d where ID = :id"),
                     {{QStringLiteral("d"), start}, {QStringLiteral("id"), contract}});
        f.desk->exec(u("update or insert into DEPT (DOGRENT_ID, NY, M01, M02, M03, M04, M05, M06, M07, M08, "
                       "M09, M10, M11, M12, Y_DUTY, MODIFYLEVEL) values (:id, 2026, 310, 310, 310, 310, 310, "
                       "310, 310, 310, 310, 310, 310, 310, 3720, 4) matching (DOGRENT_ID)"),
                     {{QStringLiteral("id"), contract}});
    }
    // Reads M01..M12 one query at a time; `arg(i + 1, 2, 10, '0')` pads the month to two digits,
    // e.g. i = 2 gives M03.
    std::array<double, 12> plan() {
        std::array<double, 12> m{};
        for (int i = 0; i < 12; ++i)
            m[size_t(i)] =
                value(u("select M%1 from DEPT where DOGRENT_ID = :id").arg(i + 1, 2, 10, QChar(u'0')))
                    .toDouble();
        return m;
    }
    // The reason is padded with spaces on both sides, and the termination tests expect ENDOSN
    // trimmed. `yes` decides whether the termination day itself is owed.
    DogRentEnd end(const QDate& d, bool yes) const { return {contract, d, u("  изтекъл срок "), yes}; }
    // Nothing of a termination is there.
    void expectRunning() {
        // The starting state left by Conclude and prepare: not ended, level 0, object busy, no
        // history rows, plan at level 4 and 3720. Refusals and failures call this to show nothing
        // was partly written.
        EXPECT_EQ(number("select ISEND from DOGRENT where ID = :id"), 0);
        EXPECT_TRUE(value("select DATE_ZAK from DOGRENT where ID = :id").isNull());
        EXPECT_EQ(number("select MODIFYLEVEL from DOGRENT where ID = :id"), 0);
        EXPECT_EQ(number("select ISBUSY from MOBJ where ID = 7"), 1);
        EXPECT_EQ(number("select count(*) from MOBJH"), 0);
        EXPECT_EQ(number("select MODIFYLEVEL from DEPT where DOGRENT_ID = :id"), 4);
        EXPECT_DOUBLE_EQ(value("select Y_DUTY from DEPT where DOGRENT_ID = :id").toDouble(), 3720);
    }

    // Another partida of the tenant on the rent account and kind, in the office given.
    void addGroupPartida(int id, const char* onr, int rid, int custId = 3) {
        // Only ID, ONR, RID and CUST_ID vary. CODEANS 101, PAR '11' and CUSTNUM '000003' match the
        // contract's own partida, so the renumbering sees this row as part of the group when the
        // tenant matches.
        f.desk->exec(u("insert into PART (ID, CODEANS, ONR, PAR, PARTID, CUSTNUM, RID, NUM, NAME, CUST_ID) "
                       "values (:id, 101, :onr, '11', 11, '000003', :rid, '00', 'друга', :cust)"),
                     {{QStringLiteral("id"), id},
                      {QStringLiteral("onr"), u(onr)},
                      {QStringLiteral("rid"), rid},
                      {QStringLiteral("cust"), custId}});
    }
    // Both DTPART and KTPART start as the same placeholder text, so a test can see which side the
    // renumbering rewrote. The party ids and account codes decide whether a side matches.
    void addOper(int id, int year, int dtParty, int dtCode, int ktParty, int ktCode) {
        f.desk->exec(
            u("insert into OPER (ID, ONR, NY, NM, DTCODEANS, KTCODEANS, DTPART, KTPART, DTPARTY_ID, "
              "KTPARTY_ID, NVALUE) values (:id, '00', :ny, 1, :dtc, :ktc, 'старо', 'старо', :dt, :kt, 1)"),
            {{QStringLiteral("id"), id},
             {QStringLiteral("ny"), year},
             {QStringLiteral("dtc"), dtCode},
             {QStringLiteral("ktc"), ktCode},
             {QStringLiteral("dt"), dtParty},
             {QStringLiteral("kt"), ktParty}});
    }
    // The column name is spliced into the SQL. Callers pass only DTPART or KTPART.
    QString operText(int id, const char* side) {
        return f.desk
            ->scalar(u("select %1 from OPER where ID = :o").arg(u(side)), {{QStringLiteral("o"), id}})
            .toString();
    }

    // Declared before the fixture, so it is constructed first and destroyed last, around the
    // fixture's whole life.
    ui::ScopedRecordingUi rec;
    RentFixture f;
    // Both are filled in the constructor. Renumbering keeps the PART id and changes only its RID
    // and NUM, so `partida` stays valid afterwards.
    int contract = 0;
    int partida = 0;
};

// LifeDesk is constructed before SetUp runs, so each TEST_F gets its own fixture and a freshly
// concluded contract.
class Life : public ::testing::Test, public LifeDesk {
  protected:
    void SetUp() override {
        ASSERT_GT(contract, 0);
        ASSERT_GT(partida, 0);
        // The own partida starts at RID 1. The renumbering expectations (5, 7, 99) are counted
        // from this.
        ASSERT_EQ(number("select RID from PART where ID = (select PARTIDR from DOGRENT where ID = :id)"), 1);
    }
};
// Both subclasses only group tests under their own names and add nothing.
class Renumbering : public Life {};
class Termination : public Life {};

// ---------------------------------------------------------------- blocking

TEST_F(Life, BlockUnblockAndBlockAgainKeepTheLastUnblock) {
    // The reason is typed with spaces around it; the check below shows it stored trimmed.
    BlockDogRent(write(), contract, QDate(2026, 3, 10), u("  Съдебен спор "));
    EXPECT_EQ(number("select ISBLOCKED from DOGRENT where ID = :id"), 1);
    std::optional<DogBlockedRow> row = ReadDogBlocked(contract);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->dateBlocked, QDate(2026, 3, 10));
    EXPECT_EQ(row->osnBlocked, u("Съдебен спор"));
    EXPECT_FALSE(row->dateUnblocked.isValid());
    // While not unblocked, the row's unblock reason is an empty string rather than NULL, so this
    // count is 1.
    EXPECT_EQ(number("select count(*) from DOGBLOCKED where DOGRENT_ID = :id and OSN_UNBLOCKED = ''"), 1);

    // The unblock clears the flag and fills the unblock date and reason of the same DOGBLOCKED
    // row.
    UnblockDogRent(write(), contract, QDate(2026, 3, 20), u("Платено"));
    EXPECT_EQ(number("select ISBLOCKED from DOGRENT where ID = :id"), 0);

    // Blocked again from a date in the next year: the block is rewritten, the unblock stays.
    BlockDogRent(write(), contract, QDate(2027, 1, 5), u("Д'Артанян ООД не плаща"));
    EXPECT_EQ(number("select ISBLOCKED from DOGRENT where ID = :id"), 1);
    // One row in the whole table: the second block rewrites the existing row instead of adding
    // one.
    EXPECT_EQ(number("select count(*) from DOGBLOCKED"), 1);
    row = ReadDogBlocked(contract);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->dateBlocked, QDate(2027, 1, 5));
    EXPECT_EQ(row->osnBlocked, u("Д'Артанян ООД не плаща"));
    EXPECT_EQ(row->dateUnblocked, QDate(2026, 3, 20));
    EXPECT_EQ(row->osnUnblocked, u("Платено"));
}

TEST_F(Life, ReasonsAreStoredAsTypedTrimmedAndCut) {
    struct Case {
        QString typed;
        QString stored;
    };
    // Case 1 has quotes and an SQL comment marker and must come back unchanged. Case 2 is spaces
    // only, so it trims to empty. Case 3 has 120 characters, cut to 100.
    const Case cases[] = {
        {u("It's 'quoted'; --"), u("It's 'quoted'; --")},
        {u("   "), QString()},
        {QString(120, QChar(u'ж')), QString(100, QChar(u'ж'))},
    };
    // Every case blocks and unblocks the same contract and reuses its one row, so each case
    // overwrites the reasons of the one before it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        BlockDogRent(write(), contract, QDate(2026, 4, 1), c.typed);
        UnblockDogRent(write(), contract, QDate(2026, 4, 2), c.typed);
        const std::optional<DogBlockedRow> row = ReadDogBlocked(contract);
        ASSERT_TRUE(row);
        EXPECT_EQ(row->osnBlocked, c.stored);
        EXPECT_EQ(row->osnUnblocked, c.stored);
    }
}

TEST_F(Life, AnUnblockWithoutABlockRowMakesNone) {
    // Sets the flag with no DOGBLOCKED row behind it. The update has no WHERE, which is harmless
    // here because the fixture holds only this one contract.
    f.exec("update DOGRENT set ISBLOCKED = 1");
    UnblockDogRent(write(), contract, QDate(2026, 4, 2), u("грешка"));
    EXPECT_EQ(number("select ISBLOCKED from DOGRENT where ID = :id"), 0);
    EXPECT_FALSE(ReadDogBlocked(contract));
}

// ---------------------------------------------------------------- renumbering

TEST_F(Renumbering, TheNumberIsCountedAgainInsideTheWriteAndWrittenEverywhere) {
    // Group RIDs of tenant 3 are 1 (own) and 4 (office 01). Tenant 4's RID 50 is ignored, so the
    // proposal is 4 + 1 = 5. The office does not split the group, but the tenant does.
    addGroupPartida(900, "01", 4);      // another office counts
    addGroupPartida(901, "00", 50, 4);  // another tenant does not
    const PartidaRenumbering proposal = ProposePartidaRenumbering(contract);
    EXPECT_EQ(proposal.partidaId, partida);
    EXPECT_EQ(proposal.rid, 5);
    EXPECT_EQ(proposal.num, u("05"));
    // The account joins ONR '00', PAR '11', CUSTNUM '000003' and NUM '05' into 001100000305. The
    // OPER text below joins the same parts with ';'.
    EXPECT_EQ(proposal.account, u("001100000305"));

    // Oper 1 is from 2024 and is still rewritten, so earlier years are included. Oper 3 names the
    // partida on both sides but under codes 999/998, and stays as it was: a side needs code 101 as
    // well as the id to match.
    addOper(1, 2024, partida, 101, 0, 501);  // an earlier year
    addOper(2, 2026, 0, 501, partida, 101);
    addOper(3, 2026, partida, 999, partida, 998);  // a licence line with the same id
    addGroupPartida(902, "00", 6);                 // added by another desk after the proposal

    // RID 6 now exists, added after the proposal. The write counts again and takes 6 + 1 = 7, not
    // the proposed 5.
    const PartidaRenumbering written = RenumberDogRentPartida(write(), contract);
    EXPECT_EQ(written.rid, 7);
    EXPECT_EQ(written.num, u("07"));
    EXPECT_EQ(written.account, u("001100000307"));
    EXPECT_EQ(number("select RID from PART where ID = (select PARTIDR from DOGRENT where ID = :id)"), 7);
    EXPECT_EQ(text("select NUM from PART where ID = (select PARTIDR from DOGRENT where ID = :id)"), u("07"));
    // The partida's PARTY row gets the same RID and NUM as PART.
    EXPECT_EQ(
        number("select count(*) from PARTY where PART_ID = (select PARTIDR from DOGRENT where ID = :id) "
               "and RID = 7 and NUM = '07'"),
        1);
    const QString newText = u("00;11;000003;07");
    EXPECT_EQ(operText(1, "DTPART"), newText);
    EXPECT_EQ(operText(1, "KTPART"), u("старо"));
    EXPECT_EQ(operText(2, "KTPART"), newText);
    EXPECT_EQ(operText(2, "DTPART"), u("старо"));
    EXPECT_EQ(operText(3, "DTPART"), u("старо"));
    EXPECT_EQ(operText(3, "KTPART"), u("старо"));
    // The contract, its interest partida and the balances stay.
    EXPECT_EQ(number("select PARTIDR from DOGRENT where ID = :id"), partida);
    // The interest partida PARTIDL is not renumbered and keeps RID 1.
    EXPECT_EQ(number("select RID from PART where ID = (select PARTIDL from DOGRENT where ID = :id)"), 1);

    // A partida already highest of its group still moves one higher.
    EXPECT_EQ(ProposePartidaRenumbering(contract).rid, 8);
}

TEST_F(Renumbering, AHundredthPartidaIsRefusedAndNothingChanges) {
    // The highest RID in the group becomes 98, so the proposal is 99. Adding RID 99 in office 02
    // would make the next number 100, which is refused.
    addGroupPartida(900, "00", 98);
    const PartidaRenumbering proposal = ProposePartidaRenumbering(contract);
    EXPECT_EQ(proposal.rid, 99);
    EXPECT_EQ(proposal.num, u("99"));

    addGroupPartida(901, "02", 99);
    addOper(1, 2026, partida, 101, 0, 501);
    // Pass 0 tries the proposal and pass 1 the write; each must throw the same rule message.
    for (int i = 0; i < 2; ++i) {
        try {
            if (i == 0)
                ProposePartidaRenumbering(contract);
            else
                RenumberDogRentPartida(write(), contract);
            ADD_FAILURE() << "a hundredth partida was numbered";
        } catch (const RuleError& e) {
            EXPECT_EQ(e.message(), kDogRent99Partidas);
        }
    }
    // RID 1 on PART and PARTY and the untouched oper show the refusal comes before any write.
    EXPECT_EQ(number("select RID from PART where ID = (select PARTIDR from DOGRENT where ID = :id)"), 1);
    EXPECT_EQ(number("select RID from PARTY where PART_ID = (select PARTIDR from DOGRENT where ID = :id)"),
              1);
    EXPECT_EQ(operText(1, "DTPART"), u("старо"));
}

TEST_F(Renumbering, AContractWithoutAPartidaIsRefused) {
    // PARTIDR 0 means no rent partida. The proposal and the write both throw RuleError.
    f.exec("update DOGRENT set PARTIDR = 0");
    EXPECT_THROW(ProposePartidaRenumbering(contract), RuleError);
    EXPECT_THROW(RenumberDogRentPartida(write(), contract), RuleError);
}

// ---------------------------------------------------------------- termination

TEST(TerminationCases, ThePlanIsCutAtTheTerminationDate) {
    struct Case {
        QDate start, date;
        bool yes;    // "ДА": the termination day is owed
        int month;   // the termination month
        double due;  // its due after the cut
    };
    // The due is 310 x owed days / days in the month, to two decimals. With `yes` the owed days
    // run through the termination day, so 15 March gives 15/31 = 150.00; without it they run
    // through the day before, so 14/31 = 140.00. Termination on the start day owes 0 or 1 day
    // (10.00), and 29 of 30 April days give 299.67.
    const Case cases[] = {
        {QDate(2026, 3, 1), QDate(2026, 3, 15), true, 3, 150.00},   // 310 x 15 / 31
        {QDate(2026, 3, 1), QDate(2026, 3, 15), false, 3, 140.00},  // 310 x 14 / 31
        {QDate(2026, 3, 1), QDate(2026, 3, 1), false, 3, 0},        // the start date itself
        {QDate(2026, 3, 1), QDate(2026, 3, 1), true, 3, 10.00},
        {QDate(2026, 1, 1), QDate(2026, 1, 1), false, 1, 0},  // the whole year goes
        {QDate(2026, 1, 1), QDate(2026, 4, 30), true, 4, 310.00},
        {QDate(2026, 1, 1), QDate(2026, 4, 30), false, 4, 299.67},  // 310 x 29 / 30
        // An earlier, leap year: February counts 28 days, so the 29th keeps the whole due.
        {QDate(2024, 1, 1), QDate(2024, 2, 29), true, 2, 310.00},
        {QDate(2024, 1, 1), QDate(2024, 2, 29), false, 2, 310.00},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.date.toString(Qt::ISODate).toStdString() + (c.yes ? " ДА" : " НЕ"));
        // A fresh LifeDesk for each case, so every termination starts from an unended contract and
        // a full plan.
        LifeDesk d;
        ASSERT_GT(d.contract, 0);
        d.prepare(c.start);

        EndDogRent(d.write(), d.end(c.date, c.yes), 2026);

        const std::array<double, 12> m = d.plan();
        double sum = 0;
        for (int i = 1; i <= 12; ++i) {
            // Months before the termination keep 310, the termination month keeps its cut due, and
            // later months drop to 0. The sum is the expected Y_DUTY, e.g. 310 + 310 + 150 = 770
            // for 15 March.
            const double expected = i < c.month ? 310 : i == c.month ? c.due : 0;
            EXPECT_DOUBLE_EQ(m[size_t(i - 1)], expected) << "month " << i;
            sum += expected;
        }
        EXPECT_NEAR(d.value("select Y_DUTY from DEPT where DOGRENT_ID = :id").toDouble(), sum, 1e-9);
        // The level rises by one for each month from the termination month to December: March
        // gives 13 - 3 = 10, so 14.
        EXPECT_EQ(d.number("select MODIFYLEVEL from DEPT where DOGRENT_ID = :id"), 4 + 13 - c.month);
        EXPECT_EQ(d.number("select ISEND from DOGRENT where ID = :id"), 1);
        EXPECT_EQ(d.date("select DATE_ZAK from DOGRENT where ID = :id"), c.date);
        EXPECT_EQ(d.text("select ENDOSN from DOGRENT where ID = :id"), u("изтекъл срок"));
        // The contract and the freed object each go from level 0 to 1, one write each.
        EXPECT_EQ(d.number("select MODIFYLEVEL from DOGRENT where ID = :id"), 1);
        EXPECT_EQ(d.number("select ISBUSY from MOBJ where ID = 7"), 0);
        EXPECT_EQ(d.number("select MODIFYLEVEL from MOBJ where ID = 7"), 1);
        // The history keeps the contract's own end date, not the termination date.
        EXPECT_EQ(
            d.number(
                "select count(*) from MOBJH where MOBJ_ID = 7 and CUST_ID = 3 and N_DOG = "
                "(select N_DOG from DOGRENT where ID = :id) and DATE_DO = '2027-02-28' and CODENAEM = 5"),
            1);
    }
}

// One date lies before the 1 March start and one lies in 2027 while the plan year is 2026. Each
// refusal is followed by a check that nothing changed.
TEST_F(Termination, RefusalsChangeNothing) {
    struct Case {
        QDate date;
        const QString* message;
    };
    const Case cases[] = {
        {QDate(2026, 2, 28), &kDogRentEndBeforeStart},
        {QDate(2027, 3, 15), &kDogRentEndFutureYear},
    };
    prepare(QDate(2026, 3, 1));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message->toStdString());
        try {
            EndDogRent(write(), end(c.date, true), 2026);
            ADD_FAILURE() << "terminated";
        } catch (const RuleError& e) {
            EXPECT_EQ(e.message(), *c.message);
        }
        expectRunning();
    }
}

TEST_F(Termination, AFailureInThePlanCorrectionLeavesTheContractRunning) {
    prepare(QDate(2026, 3, 1));
    // Creates a trigger that fails every DEPT update, so the termination breaks at the plan step,
    // after the contract and object changes were already issued.
    f.exec("create exception E_NO_PLAN 'план'");
    f.exec(
        "create trigger BU_DEPT_FAIL for DEPT active before update position 0 as begin exception E_NO_PLAN; "
        "end");
    EXPECT_THROW(EndDogRent(write(), end(QDate(2026, 6, 15), true), 2026), fb::Error);
    // The transaction was rolled back, so the contract, object and history checks below show that
    // every step was in one transaction.
    EXPECT_FALSE(write().isActive());
    expectRunning();
    EXPECT_DOUBLE_EQ(plan()[5], 310);
}

TEST_F(Termination, OfTwoDesksTerminatingAtOnceOneSucceeds) {
    prepare(QDate(2026, 3, 1));
    std::atomic<int> ended{0}, refused{0};
    // Each thread opens its own connection and read-committed transaction. A refusal is counted
    // only for the ended-already message, so any other error leaves both counters short and fails
    // the test.
    auto desk = [&](int day) {
        fb::Database db;
        db.open(testsupport::connectParams(f.desk->dbPath));
        fb::Transaction tr(db, fb::Isolation::ReadCommitted);
        try {
            EndDogRent(tr, end(QDate(2026, 6, day), true), 2026);
            ++ended;
        } catch (const RuleError& e) {
            if (e.message() == kDogRentEndedAlready)
                ++refused;
        }
    };
    std::thread a(desk, 10), b(desk, 20);
    a.join();
    b.join();
    EXPECT_EQ(ended.load(), 1);
    EXPECT_EQ(refused.load(), 1);
    EXPECT_EQ(number("select MODIFYLEVEL from DOGRENT where ID = :id"), 1);
    EXPECT_EQ(number("select MODIFYLEVEL from MOBJ where ID = 7"), 1);
    EXPECT_EQ(number("select count(*) from MOBJH"), 1);
    // A June termination writes 13 - 6 = 7 months on top of level 4. One history row and level 1
    // on the contract and object show that the losing desk wrote nothing.
    EXPECT_EQ(number("select MODIFYLEVEL from DEPT where DOGRENT_ID = :id"), 4 + 7);
    // The plan is cut once, at the date of the desk that ended the contract.
    const int day = date("select DATE_ZAK from DOGRENT where ID = :id").day();
    EXPECT_DOUBLE_EQ(plan()[5], day == 10 ? 103.33 : 206.67);  // 310 x 10 or 20 / 30

    // A terminated contract is refused the same way on one desk.
    try {
        // The refusal also holds inside one desk, with a later date.
        EndDogRent(write(), end(QDate(2026, 7, 1), true), 2026);
        ADD_FAILURE() << "terminated twice";
    } catch (const RuleError& e) {
        EXPECT_EQ(e.message(), kDogRentEndedAlready);
    }
}

TEST(TerminationCases, TheObjectAndTheTenantsHistory) {
    struct Case {
        // Runs after Conclude, to set up a neighbouring contract, an existing history row, or a
        // contract with no object.
        const char* setup;  // besides the contract
        int busyAfter;
        int historyRows;  // of the object and the tenant after the termination
        int objectOfHistory;
    };
    const Case cases[] = {
        {nullptr, 0, 1, 7},
        // Another running contract still holds the object.
        {"insert into DOGRENT (ID, N_DOG, OBJ_ID, ISEND) values (900, 'Б-1', 7, 0)", 1, 1, 7},
        {"insert into DOGRENT (ID, N_DOG, OBJ_ID, ISEND) values (900, 'Б-1', 7, 1)", 0, 1, 7},
        // The tenant already has a history row for the object.
        {"insert into MOBJH (MOBJ_ID, CUST_ID, N_DOG) values (7, 3, 'старо')", 0, 1, 7},
        // A contract without an object: no object is touched, the tenant gets a row of object 0.
        {"update DOGRENT set OBJ_ID = 0", 1, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setup ? c.setup : "alone");
        ui::ScopedRecordingUi rec;
        // Each case needs its own fixture and database, so this is a plain TEST that builds one
        // per case.
        RentFixture g;
        const int id = g.Conclude();
        ASSERT_GT(id, 0);
        if (c.setup)
            g.exec(c.setup);
        TDatam& datam = g.desk->datam();
        // With `yes` false and 1 May, the termination month keeps 0 owed days; this test looks
        // only at the object, history and flag.
        EndDogRent(datam.trWrite, {id, QDate(2026, 5, 1), u("край"), false}, 2026);
        EXPECT_EQ(g.count("select ISBUSY from MOBJ where ID = 7"), c.busyAfter);
        EXPECT_EQ(g.desk
                      ->scalar(u("select count(*) from MOBJH where CUST_ID = 3 and MOBJ_ID = :o"),
                               {{QStringLiteral("o"), c.objectOfHistory}})
                      .toInt(),
                  c.historyRows);
        // The whole table holds exactly the expected rows, so an existing row of the tenant for
        // the object is reused, not duplicated.
        EXPECT_EQ(g.count("select count(*) from MOBJH"), c.historyRows);
        // `ID < 900` leaves out the neighbouring contract 900, so only the concluded contract's
        // flag is counted.
        EXPECT_EQ(g.count("select ISEND from DOGRENT where ID < 900"), 1);
    }
}

TEST(TerminationPlan, TheCutComputesWithoutADatabase) {
    std::array<double, 12> months{};
    months.fill(100);
    // With no database: 31 December without the day owes 30 of 31 days, 100 x 30 / 31 = 96.77.
    // Only December is written, and Y_DUTY is 11 x 100 + 96.77.
    const PlanCut cut = CutPlanAtEnd(months, QDate(2026, 12, 31), false);
    EXPECT_DOUBLE_EQ(cut.months[11], 96.77);  // 100 x 30 / 31
    EXPECT_EQ(cut.monthsWritten, 1);
    EXPECT_DOUBLE_EQ(cut.yDuty, 1100 + 96.77);
    // A negative due stays 0 instead of turning positive or more negative.
    months[5] = -50;
    EXPECT_DOUBLE_EQ(CutPlanAtEnd(months, QDate(2026, 6, 10), true).months[5], 0);
}

// ---------------------------------------------------------------- restore

TEST_F(Termination, TwoRestoresLeaveTwoRowsEachWithTheTerminationItUndid) {
    prepare(QDate(2026, 3, 1));
    // The global user name is written into the restore history; it is cleared at the end of the
    // test so later tests do not inherit it.
    CurUserName = u("Мария Иванова");
    const QDateTime first(QDate(2026, 7, 1), QTime(9, 30));
    EndDogRent(write(), {contract, QDate(2026, 6, 15), u("неплащане"), true}, 2026);
    const std::array<double, 12> cut = plan();
    // The restore time is passed in, so RESTOREDDATE can be compared exactly. The padded reason is
    // checked below in trimmed form.
    RestoreDogRent(write(), contract, u(" грешно прекратен "), first);
    EXPECT_EQ(number("select ISEND from DOGRENT where ID = :id"), 0);
    EXPECT_TRUE(value("select DATE_ZAK from DOGRENT where ID = :id").isNull());
    EXPECT_EQ(text("select ENDOSN from DOGRENT where ID = :id"), QString());
    EXPECT_EQ(number("select LASTUSER from DOGRENT where ID = :id"), 5);
    EXPECT_EQ(number("select MODIFYLEVEL from DOGRENT where ID = :id"), 1);  // not raised
    EXPECT_EQ(number("select ISBUSY from MOBJ where ID = 7"), 0);            // still free
    // The restore leaves the cut plan as it was.
    EXPECT_EQ(plan(), cut);

    // A second cycle, whose restore comes 30 days after the first; it must add a row of its own.
    EndDogRent(write(), {contract, QDate(2026, 8, 3), u("напуснал"), false}, 2026);
    RestoreDogRent(write(), contract, u("Д'Артанян плати"), first.addDays(30));

    EXPECT_EQ(number("select count(*) from DOGRENTRESTORED where DOGRENT_ID = :id"), 2);
    EXPECT_EQ(
        number("select count(*) from DOGRENTRESTORED where DOGRENT_ID = :id and DATE_ZAK = '2026-06-15' "
               "and ENDOSN = 'неплащане' and RESTOREDOSN = 'грешно прекратен' and "
               "RESTOREDUSERNAME = 'Мария Иванова' and DATE_OK = '2026-03-01' and DATE_DO = '2027-02-28' "
               "and RESTOREDDATE = '2026-07-01 09:30:00'"),
        1);
    // The doubled quote is SQL escaping of the apostrophe stored in the reason.
    EXPECT_EQ(
        number("select count(*) from DOGRENTRESTORED where DOGRENT_ID = :id and DATE_ZAK = '2026-08-03' "
               "and ENDOSN = 'напуснал' and RESTOREDOSN = 'Д''Артанян плати'"),
        1);
    CurUserName.clear();
}

TEST_F(Termination, ARestoreIsRefusedWithoutAReasonOrForARunningContract) {
    prepare(QDate(2026, 3, 1));
    EndDogRent(write(), end(QDate(2026, 6, 15), true), 2026);
    struct Case {
        const char* reason;
        const QString* message;
    };
    // A spaces-only reason and an empty reason are both refused as no reason at all, and the
    // contract stays ended.
    const Case cases[] = {{"   ", &kDogRentRestoreNoReason}, {"", &kDogRentRestoreNoReason}};
    for (const Case& c : cases) {
        try {
            RestoreDogRent(write(), contract, u(c.reason), sys::now());
            ADD_FAILURE() << "restored";
        } catch (const RuleError& e) {
            EXPECT_EQ(e.message(), *c.message);
        }
        EXPECT_EQ(number("select ISEND from DOGRENT where ID = :id"), 1);
    }
    // A second restore (another desk's, or the same form's again) finds it running.
    RestoreDogRent(write(), contract, u("първо"), sys::now());
    try {
        RestoreDogRent(write(), contract, u("второ"), sys::now());
        ADD_FAILURE() << "restored twice";
    } catch (const RuleError& e) {
        EXPECT_EQ(e.message(), kDogRentNotEnded);
    }
    // One row only: the refused second restore wrote no history.
    EXPECT_EQ(number("select count(*) from DOGRENTRESTORED"), 1);
}

}  // namespace
