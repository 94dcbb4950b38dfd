/*
 * Tests RunRentRealClose, the real month close that posts one type-7 document per due contract of
 * the chosen kinds for April 2026. Each document is a Norders header with its Oper article,
 * recorded in MCLOSEDONE. The tests check every column of a first document and the Ansy and Party
 * balances. They check which rows post and how the confirmation hooks count the rest, and that the
 * kinds are marked in VidNa.M4 only after all postings. Refusals must write nothing and leave no
 * LockRent row. A mid-run failure must keep the earlier documents, and a rerun must post only what
 * is missing. ledgerFaults checks the books after each run.
 */
#include <gtest/gtest.h>

#include <QSet>
#include <memory>

#include "foundation/base/rulerror.h"
#include "foundation/data/datam.h"
#include "foundation/data/monthcolumn.h"
#include "ledger/tests/ledgercheck.h"
#include "platform/fb/database.h"
#include "platform/fb/error.h"
#include "platform/sys/clock.h"
#include "platform/ui/recordingui.h"
#include "rent/close/closelock.h"
#include "rent/close/rentcloserealrun.h"
#include "rent/close/rentcloserun.h"
#include "rent/contract/tests/rentfixture.h"
#include "tests/support/testsupport.h"

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// This date picks the April accrual and the VidNa mark; the postings themselves carry today's
// month.
const QDate kCloseDate(2026, 4, 30);

class RealCloseTest : public ::testing::Test {
  protected:
    ui::ScopedRecordingUi rec;  // the conclusion's questions answered yes
    renttest::RentFixture rent;

    void exec(const QString& sql, testsupport::Params p = {}) { rent.desk->exec(sql, p); }
    fb::Value scalar(const QString& sql, testsupport::Params p = {}) { return rent.desk->scalar(sql, p); }
    int count(const QString& sql, testsupport::Params p = {}) { return scalar(sql, p).toInt(); }

    // A concluded contract of the kind on an object of its own, with its April due.
    int contract(int n, int kind = 5, double april = 100) {
        exec(u("insert into MOBJ (ID, OBJ_N, NAME, ISBUSY) values (:id, :n, 'Обект', 0)"),
             {{u("id"), 100 + n}, {u("n"), QString::number(100 + n)}});
        TDogRentInput in = renttest::RentFixture::Input();
        in.objId = 100 + n;
        in.number = u("нд-%1/2026").arg(n);
        in.kind = kind;
        in.isOlix = kind == 5;
        const int id = rent.Conclude(in);
        exec(u("update or insert into Dept (DOGRENT_ID, NY, M04) values (:id, 2026, :m) matching "
               "(DOGRENT_ID)"),
             {{u("id"), id}, {u("m"), april}});
        return id;
    }
    // Counts only close documents (TYPE_O 7), while documentsOf counts every Norders row of one
    // contract.
    int documents() { return count(u("select count(*) from Norders where TYPE_O = 7")); }
    int documentsOf(int id) {
        return count(u("select count(*) from Norders where REGID = :id"), {{u("id"), id}});
    }
    // The tests compare an unmarked kind with an empty string.
    QString mark(int kind) {
        return scalar(u("select M4 from VidNa where CODE = :k"), {{u("k"), kind}}).toString().trimmed();
    }
    // Runs in its own read-committed transaction. Type-7 documents are excluded from the OperM
    // check because the close writes no OperM rows. withSeries=false drops the series check.
    QStringList ledgerFaults(bool withSeries = true) {
        fb::Transaction tr(Datam->db, fb::Isolation::ReadCommitted);
        fb::TransactionGuard guard(tr);
        ledgertest::LedgerCheck check;
        if (!withSeries)
            check.series.clear();
        check.operMDocuments = u("n.TYPE_O <> 7");
        return ledgertest::LedgerFaults(tr, check);
    }
    // Postings land in the month column of today's date, not in April.
    QString debitColumn() const { return MonthColumn("D", sys::today().month()); }
};

// A due of 120.456 is posted as 120.46. With ORDERS_NUM at 1233, the document gets number 1234 and
// the reference "N1234/26" with a two-digit year.
TEST_F(RealCloseTest, FirstDocumentCarriesEveryColumnOfTheAccrual) {
    const int id = contract(1, 5, 120.456);
    exec(u("update or insert into COUNTERS (NAME, NUM) values ('ORDERS_NUM', 1233) matching (NAME)"));
    const int partida = count(u("select PARTIDR from DogRent where ID = :id"), {{u("id"), id}});

    // The third argument says the choice was allowed, i.e. no chosen kind was already closed.
    const TRentRealCloseOutcome out = RunRentRealClose({5}, kCloseDate, true);
    EXPECT_TRUE(out.completed);
    EXPECT_EQ(out.rows, 1);
    EXPECT_EQ(out.posted, 1);
    EXPECT_EQ(out.alreadyPosted, 0);

    const QDate today = sys::today();
    fb::Transaction tr(Datam->db, fb::Isolation::ReadCommitted);
    fb::TransactionGuard guard(tr);
    fb::Query n(tr, u("select * from Norders where REGID = :id"));
    n.bind(u("id"), id).exec();
    ASSERT_TRUE(n.next());
    const int orderId = n.value(u("ORDER_ID")).toInt();
    struct Col {
        const char* name;
        fb::Value expected;
    };
    // Expected header columns: zero VAT and tax rates, the customer identified by EGN, and UCODE
    // equal to the kind.
    const Col header[] = {
        {"ONR", InstitutionConfig.RRemoteLocationId},
        {"NY", 2026},
        {"NM", today.month()},
        {"AMAUNT_ITEMS", 120.46},
        {"AMAUNT_DDS", 0.0},
        {"AMAUNT_TOTAL", 120.46},
        {"TAXRATE", 0.0},
        {"DDSRATE", 0.0},
        {"INVOICE_NUM", u("N1234/26")},
        {"REF", u("N1234/26")},
        {"REF_NUM", 1234},
        {"EGN", u("8001010008")},
        {"DNOM", u("8001010008")},
        {"CUST_ID", 3},
        {"TYPE_O", 7},
        {"UCODE", 5},
        {"OSN", u("Мес.приключване за месец 4/%1 г.").arg(today.year())},
        {"KLI_ID", 0},
        {"KINDPAIMENT", 0},
        {"ARTICLEID", 1},
        {"REGTYPE", 1},
        {"DEFKONT", 0},
        {"ISSTORNO", 0},
    };
    // Text columns are compared trimmed, because fixed-width columns come back padded; all other
    // columns are compared as doubles.
    for (const Col& c : header) {
        SCOPED_TRACE(c.name);
        const fb::Value v = n.value(u(c.name));
        if (c.expected.type() == fb::Value::Type::Text)
            EXPECT_EQ(v.toString().trimmed(), c.expected.toString());
        else
            EXPECT_DOUBLE_EQ(v.toDouble(), c.expected.toDouble());
    }
    // The header dates come from the server date, while the article dates below come from the
    // client's today.
    const QDate serverDate = Datam->ServerDate();
    EXPECT_EQ(n.value(u("DATE_O")).toDate(), serverDate);
    EXPECT_EQ(n.value(u("DATE_R")).toDate(), serverDate);
    // The customer name is cut to 40 characters.
    EXPECT_EQ(n.value(u("CUSTNAME")).toString().trimmed(),
              scalar(u("select CUSTNAME from Mtest where DOGRENT_ID = :id"), {{u("id"), id}})
                  .toString()
                  .left(40)
                  .trimmed());
    n.close();

    fb::Query o(tr, u("select * from Oper where ORDER_ID = :o"));
    o.bind(u("o"), orderId).exec();
    ASSERT_TRUE(o.next());
    // DTPART must equal the debit partida's ONR;PAR;CUSTNUM;NUM joined, so the query builds that
    // text.
    const QString partText =
        scalar(
            u("select trim(ONR) || ';' || trim(PAR) || ';' || trim(CUSTNUM) || ';' || trim(NUM) from Party "
              "where PART_ID = :p"),
            {{u("p"), partida}})
            .toString();
    EXPECT_FALSE(partText.isEmpty());
    // One article debits 411/4111 (code 101) and credits 704/7042 (code 701) for one piece at the
    // due price.
    const Col article[] = {
        {"ONR", InstitutionConfig.RRemoteLocationId},
        {"NY", 2026},
        {"NM", today.month()},
        {"OMN", 1},
        {"DTSINS", u("411")},
        {"DTANS", u("4111")},
        {"DTCODEANS", 101},
        {"KTSINS", u("704")},
        {"KTANS", u("7042")},
        {"KTCODEANS", 701},
        {"UCODE", 5},
        {"OSN", u("Мес.Прикл. дог. %1/01.03.2026")
                    .arg(scalar(u("select N_DOG from DogRent where ID = :id"), {{u("id"), id}})
                             .toString()
                             .trimmed())},
        {"NVALUE", 120.46},
        {"KINDOPER", 7},
        {"DTPART", partText},
        {"KTPART", u("")},
        {"DTKINDPART", 0},
        {"KTKINDPART", 0},
        {"MEASURE", u("Бр.")},
        {"AMOUNT", 1.0},
        {"PRICE", 120.46},
        {"DTPARTY_ID", partida},
        {"KTPARTY_ID", 0},
    };
    for (const Col& c : article) {
        SCOPED_TRACE(c.name);
        const fb::Value v = o.value(u(c.name));
        if (c.expected.type() == fb::Value::Type::Text)
            EXPECT_EQ(v.toString().trimmed(), c.expected.toString());
        else
            EXPECT_DOUBLE_EQ(v.toDouble(), c.expected.toDouble());
    }
    EXPECT_EQ(o.value(u("DATE_R")).toDate(), today);
    EXPECT_EQ(o.value(u("DATE_D")).toDate(), today);
    EXPECT_FALSE(o.next());  // one article
    o.close();
    guard.commit();

    // The close writes no OperM rows, which is why ledgerFaults excludes type 7 from that check.
    EXPECT_EQ(count(u("select count(*) from OperM")), 0);
    // Both account totals and the partida's debit are raised by exactly the posted amount in
    // today's month column.
    EXPECT_DOUBLE_EQ(
        scalar(u("select %1 from Ansy where CODEANS = 101 and NY = 2026").arg(debitColumn())).toDouble(),
        120.46);
    EXPECT_DOUBLE_EQ(scalar(u("select %1 from Ansy where CODEANS = 701 and NY = 2026")
                                .arg(MonthColumn("K", sys::today().month())))
                         .toDouble(),
                     120.46);
    EXPECT_DOUBLE_EQ(scalar(u("select NDEBIT from Party where PART_ID = :p"), {{u("p"), partida}}).toDouble(),
                     120.46);
    // A CLOSEDONE row of kind 'R' for April ties the contract to its document; reruns rely on
    // these rows.
    EXPECT_EQ(count(u("select count(*) from MCLOSEDONE where CLOSEKIND = 'R' and NY = 2026 and NM = 4 and "
                      "REC_ID = :id and ORDER_ID = :o"),
                    {{u("id"), id}, {u("o"), orderId}}),
              1);
    EXPECT_EQ(mark(5), u("30.04.2026"));
    // The lock is released once the run completes.
    EXPECT_EQ(count(u("select count(*) from LockRent")), 0);
    EXPECT_EQ(ledgerFaults(false), QStringList());
}

// There are four rows: one good, one with CODE_GR 0 (invalid accounts), one with a zero due, and
// one ended in March. Only the good one posts. The invalid prompt counts 1, the not-posted prompt
// counts 2, and the progress bar covers all four.
TEST_F(RealCloseTest, OnlyValidRowsWithADuePostAndTheConfirmationsCountTheRest) {
    const int good = contract(1);
    const int badAccounts = contract(2);
    const int zeroDue = contract(3, 5, 0);
    const int ended = contract(4);
    exec(u("update DogRent set CODE_GR = 0 where ID = :id"), {{u("id"), badAccounts}});
    // Ended before the close month: due 0, and not counted among those left unposted.
    exec(u("update DogRent set ISEND = 1, DATE_ZAK = '2026-03-31' where ID = :id"), {{u("id"), ended}});

    int invalidAsked = -1, notPostedAsked = -1, total = -1, steps = 0;
    TRentRealCloseHooks hooks;
    hooks.confirmInvalid = [&](int n) { return invalidAsked = n, true; };
    hooks.confirmNotPosted = [&](int n) { return notPostedAsked = n, true; };
    hooks.progressStart = [&](int n) { total = n; };
    hooks.step = [&] { ++steps; };
    const TRentRealCloseOutcome out = RunRentRealClose({5}, kCloseDate, true, hooks);
    EXPECT_TRUE(out.completed);
    EXPECT_EQ(out.posted, 1);
    EXPECT_EQ(invalidAsked, 1);
    EXPECT_EQ(notPostedAsked, 2);  // bad accounts and zero due; the ended one is not counted
    EXPECT_EQ(total, 4);
    EXPECT_EQ(steps, 4);  // every row steps the bar
    EXPECT_EQ(documentsOf(good), 1);
    for (int id : {badAccounts, zeroDue, ended}) EXPECT_EQ(documentsOf(id), 0) << id;
    // Invalid rows are skipped, not posted to account code 0.
    EXPECT_EQ(count(u("select count(*) from Oper where DTCODEANS = 0 or KTCODEANS = 0")), 0);
    EXPECT_EQ(ledgerFaults(), QStringList());
}

// The trigger makes any VidNa update fail until two type-7 documents exist, so marking a kind
// before both postings would break the run.
TEST_F(RealCloseTest, TwoKindsAreMarkedTogetherAfterAllPostings) {
    const int a = contract(1, 5);
    const int b = contract(2, 7);
    // The mark of the kinds may come only once every document is there.
    exec(u("create exception E_MARK_EARLY 'marked before the postings'"));
    exec(
        u("create trigger TR_MARK_LATE for VIDNA before update as begin "
          "if ((select count(*) from NORDERS where TYPE_O = 7) < 2) then exception E_MARK_EARLY; end"));
    const TRentRealCloseOutcome out = RunRentRealClose({5, 7}, kCloseDate, true);
    EXPECT_TRUE(out.completed);
    EXPECT_EQ(documentsOf(a), 1);
    EXPECT_EQ(documentsOf(b), 1);
    EXPECT_EQ(mark(5), u("30.04.2026"));
    EXPECT_EQ(mark(7), u("30.04.2026"));
    // Kind 8 was not chosen and stays unmarked; only the April column M4 of the chosen kinds is
    // written.
    EXPECT_EQ(mark(8), QString());
    EXPECT_EQ(scalar(u("select M5 from VidNa where CODE = 5")).toString().trimmed(), QString());
}

// Each case is refused with its own RuleError text. The Mtest row 999 must survive, no documents,
// lock or CLOSEDONE rows may appear, and the start confirmation is asked only when the first check
// passes.
TEST_F(RealCloseTest, RefusalsWriteNothingAndLeaveNoLock) {
    const int id = contract(1);
    exec(u("insert into Mtest (DOGRENT_ID) values (999)"));  // an earlier result
    struct Case {
        const char* name;
        bool allowed;
        QDate date;
        const char* setup;  // what another desk did meanwhile
        QString refusal;
    } cases[] = {
        {"a kind already closed at the choice", false, kCloseDate, nullptr, realclose::kNotAllowedText},
        {"a date of another year", true, QDate(2025, 4, 30), nullptr, CloseDateRangeText()},
        {"the posting month closed", true, kCloseDate,
         "update or insert into Mend (NY, M%1) values (2026, 1) matching (NY)", realclose::kMonthClosedText},
        {"another desk's close runs", true, kCloseDate, "running", realclose::kBusyText},
        {"a close broken off left its lock", true, kCloseDate, "insert into LockRent (ID) values (9)",
         TCloseLock::leftText(TCloseLock::Table::Rent)},
        {"a kind closed by another desk after the choice", true, kCloseDate,
         "update VidNa set M4 = '30.04.2026' where CODE = 5", realclose::kNotAllowedText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Another desk in the middle of its close: it holds the lock it took.
        fb::Database other;
        std::unique_ptr<TCloseLock> running;
        // In the "running" case a second connection takes lock 9 and keeps it until running is
        // reset. Every other setup is plain SQL.
        if (c.setup && QLatin1String(c.setup) == QLatin1String("running")) {
            other.open(testsupport::connectParams(rent.desk->dbPath));
            running = std::make_unique<TCloseLock>(other, TCloseLock::Table::Rent, 9);
            running->take();
        } else if (c.setup) {
            const QString sql = u(c.setup);
            // %1 becomes today's month, so Mend closes the posting month rather than April.
            exec(sql.contains(u("%1")) ? sql.arg(sys::today().month()) : sql);
        }
        bool asked = false;
        TRentRealCloseHooks hooks;
        hooks.confirmStart = [&] { return asked = true; };
        try {
            RunRentRealClose({5}, c.date, c.allowed, hooks);
            ADD_FAILURE() << "not refused";
        } catch (const RuleError& e) {
            EXPECT_EQ(e.message(), c.refusal);
        }
        EXPECT_EQ(asked, c.allowed);  // the confirmation comes after the first check only
        EXPECT_EQ(documents(), 0);
        EXPECT_EQ(count(u("select count(*) from Mtest where DOGRENT_ID = 999")), 1);
        EXPECT_EQ(count(u("select count(*) from LockRent where ID = 5")), 0);
        EXPECT_EQ(count(u("select count(*) from MCLOSEDONE")), 0);
        running.reset();  // that close ends and releases its lock
        // Each case's setup is undone so the next case starts clean.
        exec(u("delete from LockRent"));
        exec(u("delete from Mend"));
        exec(u("update VidNa set M4 = null"));
    }
    EXPECT_EQ(mark(5), QString());

    // No to any confirmation: nothing is posted or marked and the lock goes.
    for (int stopAt = 0; stopAt < 3; ++stopAt) {
        SCOPED_TRACE(stopAt);
        exec(u("update DogRent set CODE_GR = 0 where ID = :id"), {{u("id"), id}});  // so both lists ask
        TRentRealCloseHooks hooks;
        hooks.confirmStart = [&] { return stopAt != 0; };
        hooks.confirmInvalid = [&](int) { return stopAt != 1; };
        hooks.confirmNotPosted = [&](int) { return stopAt != 2; };
        EXPECT_FALSE(RunRentRealClose({5}, kCloseDate, true, hooks).completed);
        EXPECT_EQ(documents(), 0);
        EXPECT_EQ(mark(5), QString());
        EXPECT_EQ(count(u("select count(*) from LockRent")), 0);
    }
}

// Contract 3 of 5 fails its Norders insert. The run throws TRentRealCloseFailure naming that
// contract, keeps the 2 earlier documents and their CLOSEDONE rows, and marks nothing. The rerun
// reports 2 already posted and posts 5 - 2 = 3.
TEST_F(RealCloseTest, UnitFailingMidwayKeepsTheEarlierDocumentsAndTheRerunPostsTheRest) {
    std::vector<int> ids;
    for (int i = 1; i <= 5; ++i) ids.push_back(contract(i));
    const int k = 3;
    // The fault stays armed while its row is there (a dropped trigger would live on in the
    // desk's prepared statements).
    exec(u("create table CLOSE_FAULT (REGID integer)"));
    exec(u("create exception E_CLOSE_FAULT 'posting fault'"));
    exec(
        u("create trigger TR_CLOSE_FAULT for NORDERS before insert as begin "
          "if (exists(select 1 from CLOSE_FAULT f where f.REGID = new.REGID)) then exception E_CLOSE_FAULT; "
          "end"));
    // Arms the fault for the third contract only; deleting this row disarms it.
    exec(u("insert into CLOSE_FAULT (REGID) values (:id)"), {{u("id"), ids[k - 1]}});
    try {
        RunRentRealClose({5}, kCloseDate, true);
        ADD_FAILURE() << "the run did not fail";
    } catch (const TRentRealCloseFailure& e) {
        EXPECT_EQ(e.contractId, ids[k - 1]);
        EXPECT_TRUE(e.cause.contains(u("posting fault"))) << e.cause.toStdString();
    }
    EXPECT_EQ(documents(), k - 1);
    for (int i = 0; i < k - 1; ++i) EXPECT_EQ(documentsOf(ids[i]), 1);
    EXPECT_EQ(mark(5), QString());
    EXPECT_EQ(count(u("select count(*) from LockRent")), 0);
    EXPECT_EQ(count(u("select count(*) from MCLOSEDONE")), k - 1);
    EXPECT_EQ(ledgerFaults(), QStringList());

    // Once disarmed, the rerun skips contracts already in CLOSEDONE.
    exec(u("delete from CLOSE_FAULT"));
    const TRentRealCloseOutcome again = RunRentRealClose({5}, kCloseDate, true);
    EXPECT_TRUE(again.completed);
    EXPECT_EQ(again.alreadyPosted, k - 1);
    EXPECT_EQ(again.posted, 5 - (k - 1));
    for (int id : ids) EXPECT_EQ(documentsOf(id), 1) << id;
    EXPECT_EQ(mark(5), u("30.04.2026"));
    EXPECT_EQ(count(u("select count(*) from LockRent")), 0);
    // Each partida got its due once.
    EXPECT_EQ(
        count(
            u("select count(*) from Party p join DogRent d on d.PARTIDR = p.PART_ID where p.NDEBIT <> 100")),
        0);
    EXPECT_EQ(ledgerFaults(), QStringList());
}

// progressStart runs between the rebuild and the posting, so clearing the second partida's CODEANS
// there makes that contract fail after the first has posted. Nothing may reach account code 0 in
// Oper or Ansy.
TEST_F(RealCloseTest, AccountGoneAfterTheRebuildFailsThatContractWithoutPostingToAccountZero) {
    const int first = contract(1);
    const int second = contract(2);
    const int partida = count(u("select PARTIDR from DogRent where ID = :id"), {{u("id"), second}});
    TRentRealCloseHooks hooks;
    // Another desk changes the partida between the rebuild and the posting.
    hooks.progressStart = [&](int) {
        exec(u("update Party set CODEANS = null where PART_ID = :p"), {{u("p"), partida}});
    };
    try {
        RunRentRealClose({5}, kCloseDate, true, hooks);
        ADD_FAILURE() << "posted";
    } catch (const TRentRealCloseFailure& e) {
        EXPECT_EQ(e.contractId, second);
        EXPECT_FALSE(e.cause.isEmpty());
    }
    EXPECT_EQ(documentsOf(first), 1);
    EXPECT_EQ(documentsOf(second), 0);
    EXPECT_EQ(count(u("select count(*) from Oper where DTCODEANS = 0 or KTCODEANS = 0")), 0);
    EXPECT_EQ(count(u("select count(*) from Ansy where CODEANS = 0")), 0);
    EXPECT_EQ(mark(5), QString());
    EXPECT_EQ(count(u("select count(*) from LockRent")), 0);
}

}  // namespace
