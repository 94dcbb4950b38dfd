/*
 * Tests the monthly close of the additional obligations held in Taxes, run against a test database
 * through the TaxCloseTest fixture. The test run RunTaxTestClose only fills MTaxtest, leaving no
 * lock and no documents. CheckTaxCloseChoice lists the closable kinds, refuses empty choices and
 * decides whether a real close is still allowed. RunTaxRealClose posts one order per obligation
 * that has something due, journals it in MCLOSEDONE, marks the month of every chosen kind, and
 * leaves no LockTax row of its own even when refused or broken off. TTaxRealCloseHooks let a test
 * confirm, break off or change data partway through a run, and the last tests cover filtering,
 * sorting, searching and printing the MTaxtest rows.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <memory>

#include "foundation/base/rulerror.h"
#include "foundation/data/monthcolumn.h"
#include "platform/fb/database.h"
#include "platform/fb/error.h"
#include "platform/grid/rowmodel.h"
#include "platform/rtf/rtftemplate.h"
#include "platform/sys/clock.h"
#include "rent/close/closelock.h"
#include "rent/close/rentcloserun.h"
#include "rent/close/taxclose.h"
#include "rent/close/taxcloserealrun.h"
#include "rent/close/taxcloseview.h"
#include "rent/close/tests/taxclosefixture.h"
#include "tests/support/testsupport.h"

namespace {

using namespace taxclosetest;

// ---------------------------------------------------------------- the money rules

TEST_F(TaxCloseTest, TestRunComputesEachRowByTheMoneyRules) {
    // Kind 3 is the kind being closed; kind 4 below is there only to show that other kinds are not
    // taken.
    kind(3, u("Такса смет"));
    // Each case seeds one obligation and its two partidas, then states the MTaxtest row the test
    // run must write for it.
    struct Case {
        const char* what;
        double due;
        double debit, credit, balance;  // the principal partida before the close
        double interest;                // the interest partida's balance
        bool noPartida;
        // expected
        double dept, paid, noPaid, newDt, newSd, lSaldo, allDuty;
        int valid;
    };
    // A due of 40.456 is kept as 40.46. After a balance of -100 the new debit is 100 + 40.46 =
    // 140.46 and the new balance -140.46. An advance of 200 pays 50.25 in full and leaves 149.75,
    // with ALLDUTY equal to the interest figure 12.5. An advance of 30 against 50 pays 30, leaves
    // 20 unpaid and a balance of -20, and ALLDUTY is 20 + 2 = 22. A negative due counts as nothing
    // due. Without a principal partida the row is still written, with ISACCVALID 0.
    const std::vector<Case> cases = {
        {"debt before", 40.456, 100, 0, -100, 0, false, 40.46, 0, 40.46, 140.46, -140.46, 0, 140.46, 1},
        {"advance larger than the due", 50.25, 0, 200, 200, -12.5, false, 50.25, 50.25, 0, 50.25, 149.75,
         12.5, 12.5, 1},
        {"advance smaller than the due", 50, 0, 30, 30, 2, false, 50, 30, 20, 50, -20, 2, 22, 1},
        {"negative due", -10, 10, 10, 0, 0, false, 0, 0, 0, 10, 0, 0, 0, 1},
        {"no principal partida", 25, 0, 0, 0, 0, true, 25, 0, 25, 25, -25, 0, 25, 0},
    };
    std::vector<int> ids;
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        // Each case gets its own contract numbered i + 1, so the contract numbers and tenant names
        // checked below follow the case index.
        const int id = obligation(contract(int(i) + 1), 3, c.due);
        ids.push_back(id);
        const int pr = partidR(id);
        exec(u("update Party set NDEBIT = :d, NKREDIT = :k, NSALDO = :s where PART_ID = :p"),
             {{u("d"), c.debit}, {u("k"), c.credit}, {u("s"), c.balance}, {u("p"), pr}});
        // The interest partida is reached through the obligation's PARTIDL.
        exec(u("update Party set NSALDO = :s where PART_ID = (select PARTIDL from Taxes where ID = :id)"),
             {{u("s"), c.interest}, {u("id"), id}});
        // PARTIDR 0 is how this case removes the principal partida after it was created.
        if (c.noPartida)
            exec(u("update Taxes set PARTIDR = 0 where ID = :id"), {{u("id"), id}});
    }
    // An obligation of another kind and a stopped-valid one are not taken.
    kind(4, u("Вода"), false);
    obligation(contract(20), 4, 99);
    const int invalid = obligation(contract(21), 3, 99);
    exec(u("update Taxes set ISVALID = 0 where ID = :id"), {{u("id"), invalid}});

    // The result counts only the five cases, neither the other kind's obligation nor the invalid
    // one.
    EXPECT_EQ(RunTaxTestClose({3}, kCloseDate), int(cases.size()));
    // A test run leaves no lock and posts nothing.
    EXPECT_EQ(locks(), 0);
    EXPECT_EQ(documents(), 0);
    EXPECT_EQ(count(u("select count(*) from MTaxtest")), int(cases.size()));
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        // Each row is read in its own read-committed transaction, committed through the guard
        // before the next row.
        fb::Transaction tr(Datam->db, fb::Isolation::ReadCommitted);
        fb::TransactionGuard guard(tr);
        fb::Query q(tr, u("select * from MTaxtest where TAXID = :id"));
        q.bind(u("id"), ids[i]).exec();
        ASSERT_TRUE(q.next());
        const auto d = [&](const char* col) { return q.value(u(col)).toDouble(); };
        EXPECT_DOUBLE_EQ(d("DEPTSUMA"), c.dept);
        EXPECT_DOUBLE_EQ(d("PAIDSUMA"), c.paid);
        EXPECT_DOUBLE_EQ(d("NOPAIDSUMA"), c.noPaid);
        // With no partida the old sums and the new credit are zero, while the new debit still
        // carries the due.
        EXPECT_DOUBLE_EQ(d("OLD_DT_SUMA"), c.noPartida ? 0 : c.debit);
        EXPECT_DOUBLE_EQ(d("OLD_KT_SUMA"), c.noPartida ? 0 : c.credit);
        EXPECT_DOUBLE_EQ(d("OLD_SD_SUMA"), c.noPartida ? 0 : c.balance);
        EXPECT_DOUBLE_EQ(d("NEW_DT_SUMA"), c.newDt);
        EXPECT_DOUBLE_EQ(d("NEW_KT_SUMA"), c.noPartida ? 0 : c.credit);
        EXPECT_DOUBLE_EQ(d("NEW_SD_SUMA"), c.newSd);
        EXPECT_DOUBLE_EQ(d("LSALDO"), c.lSaldo);
        EXPECT_DOUBLE_EQ(d("ALLDUTY"), c.allDuty);
        EXPECT_EQ(q.value(u("ISACCVALID")).toInt(), c.valid);
        EXPECT_EQ(q.value(u("DOG_ID")).toInt(), 701 + int(i));
        EXPECT_EQ(q.value(u("N_DOG")).toString().trimmed(), u("%1/2026").arg(i + 1));
        EXPECT_EQ(q.value(u("MDATE")).toDate(), kCloseDate);
        EXPECT_EQ(q.value(u("VIDTAX")).toInt(), 3);
        EXPECT_EQ(q.value(u("CUSTNAME")).toString(), u("НАЕМАТЕЛ %1").arg(i + 1));
        EXPECT_EQ(q.value(u("ISDDS")).toInt(), 1);
        q.close();
        guard.commit();
    }
}

// ---------------------------------------------------------------- the choice

TEST_F(TaxCloseTest, ChoiceListsKindsWithACloseRowAndWarnsOfClosedMonths) {
    // Kinds 3 and 4 have close rows and kind 5 has none. Kind 6 gets its row from the procedure
    // yet stays out of the choice list, while the info lines below still report it.
    kind(3, u("Такса смет"));
    kind(4, u("Вода"), false);
    addKind(5, u("Без ред за приключване"), false);
    exec(u("insert into VidTax (CODE, NAME, REGTYPE) values (6, 'Задължено лице', 4)"));
    exec(u("execute procedure GENVIDTAXDONE(6)"));
    // M4, D4 and U4 hold month 4's closed flag, date and user; this marks month 4 of kind 4 as
    // closed.
    exec(u("update VidTaxDone set M4 = 1, D4 = '2026-04-30', U4 = 'Петър' where VIDTAXCODE = 4"));

    QStringList listed;
    for (const TTaxCloseKind& k : TaxCloseKinds()) listed << QString::number(k.code) + u(" ") + k.name;
    EXPECT_EQ(listed, (QStringList{u("3 Такса смет"), u("4 Вода")}));

    struct Refusal {
        QList<int> ticked;
        QString text;
    };
    // Nothing ticked, and a ticked kind without a close row, are both refused with RuleError.
    for (const Refusal& r : std::vector<Refusal>{{{}, taxclose::kNoKindText}, {{5}, taxclose::kNoRowsText}}) {
        try {
            CheckTaxCloseChoice(r.ticked, kCloseDate);
            ADD_FAILURE() << "not refused";
        } catch (const RuleError& e) {
            EXPECT_EQ(e.message(), r.text);
        }
    }

    const TRentCloseChoice open = CheckTaxCloseChoice({3}, kCloseDate);
    EXPECT_EQ(open.kinds, u("3"));
    EXPECT_EQ(open.title, u("Дата на приключване:30.04.2026    За: Такса смет"));
    EXPECT_TRUE(open.realCloseAllowed);
    EXPECT_TRUE(open.closedLines.isEmpty());

    // One closed kind among the chosen is enough to forbid the real close, and a line names that
    // kind and who closed it.
    const TRentCloseChoice both = CheckTaxCloseChoice({3, 4}, kCloseDate);
    EXPECT_EQ(both.kinds, u("3, 4"));
    EXPECT_EQ(both.title, u("Дата на приключване:30.04.2026    За: Такса смет, Вода"));
    EXPECT_FALSE(both.realCloseAllowed);
    EXPECT_EQ(both.closedLines, QStringList{u("Месец 4 е приключен за Вода на дата 30.04.2026 от Петър! ")});
    // Another month of the same kinds is open.
    EXPECT_TRUE(CheckTaxCloseChoice({3, 4}, QDate(2026, 5, 31)).realCloseAllowed);

    EXPECT_EQ(TaxCloseInfoLines(kCloseDate),
              (QStringList{u("Информация за приключени финансови отношения за месец 4/2026 год. "), QString(),
                           u("Месец 4 не е приключен за : 'Такса смет' "),
                           u("Месец 4 е приключен за : 'Вода' на дата 30.04.2026 от Петър!"),
                           u("Месец 4 не е приключен за : 'Задължено лице' ")}));
}

// ---------------------------------------------------------------- the real run

TEST_F(TaxCloseTest, FirstDocumentCarriesEveryColumnOfTheAccrual) {
    kind(3, u("Такса смет"));
    const int dog = contract(1);
    const int id = obligation(dog, 3, 120.456);
    const int pr = partidR(id);
    // Setting ORDERS_NUM to 1233 makes this document number 1234, which appears below as REF_NUM
    // 1234 and as T1234/26 in REF and INVOICE_NUM.
    exec(u("update or insert into COUNTERS (NAME, NUM) values ('ORDERS_NUM', 1233) matching (NAME)"));

    const TRentRealCloseOutcome out = RunTaxRealClose({3}, kCloseDate, true);
    EXPECT_TRUE(out.completed);
    EXPECT_EQ(out.rows, 1);
    EXPECT_EQ(out.posted, 1);
    EXPECT_EQ(out.alreadyPosted, 0);

    // NM and the year in OSN come from today's clock rather than from the close date, so the
    // expected values read the clock as well.
    const QDate today = sys::today();
    fb::Transaction tr(Datam->db, fb::Isolation::ReadCommitted);
    fb::TransactionGuard guard(tr);
    fb::Query n(tr, u("select * from Norders where TYPE_O = 10"));
    n.exec();
    ASSERT_TRUE(n.next());
    const int orderId = n.value(u("ORDER_ID")).toInt();
    struct Col {
        const char* name;
        fb::Value expected;
    };
    const Col header[] = {
        {"ONR", u("00")},
        {"NY", 2026},
        {"NM", today.month()},
        {"AMAUNT_ITEMS", 120.46},
        {"AMAUNT_DDS", 0.0},
        {"AMAUNT_TOTAL", 120.46},
        {"TAXRATE", 0.0},
        {"DDSRATE", 0.0},
        {"REF", u("T1234/26")},
        {"INVOICE_NUM", u("T1234/26")},
        {"REF_NUM", 1234},
        {"EGN", u("7501010001")},
        {"DNOM", u("7501010001")},
        {"BULSTAT", u("100000001")},
        {"CUSTNAME", u("НАЕМАТЕЛ 1")},
        {"CUST_ID", 501},
        {"TYPE_O", 10},
        {"UCODE", 5},
        {"OSN", u("Мес.приключване за месец 4/%1 г.").arg(today.year())},
        {"KLI_ID", 0},
        {"KINDPAIMENT", 0},
        {"ARTICLEID", 1},
        {"REGTYPE", 1},
        {"REGID", dog},
    };
    // Text columns are compared trimmed, since fixed-width columns come back padded; numbers are
    // compared as doubles.
    for (const Col& c : header) {
        SCOPED_TRACE(c.name);
        const fb::Value v = n.value(u(c.name));
        if (c.expected.type() == fb::Value::Type::Text)
            EXPECT_EQ(v.toString().trimmed(), c.expected.toString());
        else
            EXPECT_DOUBLE_EQ(v.toDouble(), c.expected.toDouble());
    }
    EXPECT_FALSE(n.next());
    n.close();

    // The order carries exactly one Oper line. Its debit partida is the obligation's principal
    // partida, written as four of its Party fields joined by semicolons.
    fb::Query o(tr, u("select * from Oper where ORDER_ID = :o"));
    o.bind(u("o"), orderId).exec();
    ASSERT_TRUE(o.next());
    const QString partText = text(
        u("select trim(ONR) || ';' || trim(PAR) || ';' || trim(CUSTNUM) || ';' || trim(NUM) from Party where "
          "PART_ID = :p"),
        {{u("p"), pr}});
    const Col line[] = {
        {"NY", 2026},         {"NM", today.month()},  {"DTCODEANS", ar},
        {"KTCODEANS", ar7},   {"DTANS", u("411901")}, {"KTANS", u("7041")},
        {"DTPART", partText}, {"KTPART", u("")},      {"DTPARTY_ID", pr},
        {"KTPARTY_ID", 0},    {"NVALUE", 120.46},     {"PRICE", 120.46},
        {"KINDOPER", 10},     {"MEASURE", u("Бр.")},  {"OSN", u("Мес.Прикл. дог. 1/2026/01.01.2026")},
        {"UCODE", 5},
    };
    for (const Col& c : line) {
        SCOPED_TRACE(c.name);
        const fb::Value v = o.value(u(c.name));
        if (c.expected.type() == fb::Value::Type::Text)
            EXPECT_EQ(v.toString().trimmed(), c.expected.toString());
        else
            EXPECT_DOUBLE_EQ(v.toDouble(), c.expected.toDouble());
    }
    EXPECT_FALSE(o.next());
    o.close();
    guard.commit();

    // The close writes no OperM rows.
    EXPECT_EQ(count(u("select count(*) from OperM")), 0);
    // The journal row ties the kind letter, year, month and obligation id to the order it
    // produced; a rerun uses it to avoid posting twice.
    EXPECT_EQ(
        text(u("select CLOSEKIND || NY || '/' || NM || '/' || REC_ID || '/' || ORDER_ID from MCLOSEDONE")),
        u("T2026/4/%1/%2").arg(id).arg(orderId));
    // The apostrophe of the name is bound like every other value; the name cut to 35.
    EXPECT_EQ(mark(3), u("1|30.04.2026|") + CurUserName.left(35));
    EXPECT_EQ(locks(), 0);
    // The posted 120.46 ends up in the principal partida's debit.
    EXPECT_DOUBLE_EQ(
        desk->scalar(u("select NDEBIT from Party where PART_ID = :p"), {{u("p"), pr}}).toDouble(), 120.46);
    EXPECT_EQ(ledgerFaults(false), QStringList());
}

// rows counts every obligation of the chosen kinds (five), while posted counts only two. Skipped
// are the one with CODE_GR 0, the zero due and the negative due. Kind 7 has no obligations, yet
// its month is still marked.
TEST_F(TaxCloseTest, SkipsInvalidAndNothingDueButMarksEveryChosenKind) {
    kind(3, u("Такса смет"));
    kind(4, u("Вода"), false);
    kind(7, u("Без задължения"), false);
    const int posted = obligation(contract(1), 3, 50);
    const int noRevenue = obligation(contract(2), 3, 60);
    exec(u("update Taxes set CODE_GR = 0 where ID = :id"), {{u("id"), noRevenue}});
    obligation(contract(3), 4, 0);  // nothing due in April
    const int water = obligation(contract(4), 4, 12.5);
    obligation(contract(5), 4, -3);  // a negative due counts as nothing

    const TRentRealCloseOutcome out = RunTaxRealClose({3, 4, 7}, kCloseDate, true);
    EXPECT_TRUE(out.completed);
    EXPECT_EQ(out.rows, 5);
    EXPECT_EQ(out.posted, 2);
    EXPECT_EQ(documents(), 2);
    EXPECT_EQ(count(u("select count(*) from MCLOSEDONE where REC_ID in (:a, :b)"),
                    {{u("a"), posted}, {u("b"), water}}),
              2);
    // The obligation without a revenue group still has a test row, with ISACCVALID 0.
    EXPECT_EQ(count(u("select ISACCVALID from MTaxtest where TAXID = :id"), {{u("id"), noRevenue}}), 0);
    for (int k : {3, 4, 7}) EXPECT_TRUE(mark(k).startsWith(u("1|30.04.2026|"))) << k;
    EXPECT_EQ(locks(), 0);
    EXPECT_EQ(ledgerFaults(), QStringList());

    // The month is now closed for these kinds: the choice says so and a real run is refused.
    EXPECT_FALSE(CheckTaxCloseChoice({3}, kCloseDate).realCloseAllowed);
    try {
        // Once the month is marked, passing allowed = true does not help: the run checks the marks
        // itself and refuses.
        RunTaxRealClose({3}, kCloseDate, true);
        ADD_FAILURE() << "a closed month was closed again";
    } catch (const RuleError& e) {
        EXPECT_EQ(e.message(), realclose::kNotAllowedText);
    }
    EXPECT_EQ(documents(), 2);
    EXPECT_EQ(locks(), 0);
}

// Each case sets up one obstacle and runs the real close. It then checks that nothing was posted
// or journalled, that the earlier test result is kept, that only the obstacle's own lock row
// remains, and that kind 3 stays unmarked. An empty expected text means the run returned
// incomplete without throwing.
TEST_F(TaxCloseTest, RefusalsWriteNothingAndLeaveNoLock) {
    kind(3, u("Такса смет"));
    obligation(contract(1), 3, 50);
    ASSERT_EQ(RunTaxTestClose({3}, kCloseDate), 1);  // the result the refusals must leave
    // The accounting month checked against Mend is today's month, so its column name comes from
    // the clock.
    const QString month = MonthColumn("M", sys::today().month());
    struct Case {
        const char* what;
        QString before;  // statement run first
        QString after;   // statement that undoes it
        bool allowed;
        QDate date;
        bool confirm;
        QString text;  // empty: ends quietly
        int locksLeft;
    };
    // "running" is a marker handled in the loop, not a statement. The left-lock cases differ in
    // ID: 9 is another desk's and 5 is the id this desk uses for its own lock further down. Both
    // are refused, and the row stays until the undo statement runs.
    const std::vector<Case> cases = {
        {"the choice found the month closed", {}, {}, false, kCloseDate, true, realclose::kNotAllowedText, 0},
        {"not confirmed", {}, {}, true, kCloseDate, false, {}, 0},
        {"a date outside the financial year",
         {},
         {},
         true,
         QDate(2025, 12, 31),
         true,
         CloseDateRangeText(),
         0},
        {"the accounting month is closed",
         u("update or insert into Mend (NY, %1) values (2026, 1) matching (NY)").arg(month),
         u("delete from Mend"), true, kCloseDate, true, realclose::kMonthClosedText, 0},
        {"another desk's close runs", u("running"), {}, true, kCloseDate, true, realclose::kBusyText, 1},
        {"another desk's lock left behind", u("insert into LockTax (ID) values (9)"),
         u("delete from LockTax"), true, kCloseDate, true, TCloseLock::leftText(TCloseLock::Table::Tax), 1},
        {"this employee's lock left behind", u("insert into LockTax (ID) values (5)"),
         u("delete from LockTax"), true, kCloseDate, true, TCloseLock::leftText(TCloseLock::Table::Tax), 1},
        {"a kind closed meanwhile by another desk", u("update VidTaxDone set M4 = 1 where VIDTAXCODE = 3"),
         u("update VidTaxDone set M4 = 0 where VIDTAXCODE = 3"), true, kCloseDate, true,
         realclose::kNotAllowedText, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Another desk in the middle of its close: it holds the lock it took.
        fb::Database other;
        // The other desk's lock is held through a second connection and dropped by reset before
        // the undo statement runs.
        std::unique_ptr<TCloseLock> running;
        if (c.before == u("running")) {
            other.open(testsupport::connectParams(dbPath));
            running = std::make_unique<TCloseLock>(other, TCloseLock::Table::Tax, 9);
            running->take();
        } else if (!c.before.isEmpty()) {
            exec(c.before);
        }
        TTaxRealCloseHooks hooks;
        hooks.confirmStart = [&] { return c.confirm; };
        QString refused;
        try {
            // With allowed false the run is refused even though the month is open, so the verdict
            // from the earlier choice is honoured.
            const TRentRealCloseOutcome out = RunTaxRealClose({3}, c.date, c.allowed, hooks);
            EXPECT_FALSE(out.completed);
        } catch (const RuleError& e) {
            refused = e.message();
        }
        EXPECT_EQ(refused, c.text);
        EXPECT_EQ(documents(), 0);
        EXPECT_EQ(count(u("select count(*) from MCLOSEDONE")), 0);
        EXPECT_EQ(locks(), c.locksLeft);
        EXPECT_EQ(count(u("select count(*) from MTaxtest")), 1);
        running.reset();
        if (!c.after.isEmpty())
            exec(c.after);
        // No refusal may leave kind 3 marked as closed.
        EXPECT_TRUE(mark(3).startsWith(u("0|"))) << mark(3).toStdString();
    }
    // The test run refuses the same way, before and under the lock.
    {
        fb::Database other;
        other.open(testsupport::connectParams(dbPath));
        TCloseLock running(other, TCloseLock::Table::Tax, 9);
        running.take();
        try {
            RunTaxTestClose({3}, kCloseDate);
            ADD_FAILURE() << "ran under another desk's lock";
        } catch (const RuleError& e) {
            EXPECT_EQ(e.message(), TCloseLock::busyText());
        }
    }
    exec(u("insert into LockTax (ID) values (9)"));
    try {
        RunTaxTestClose({3}, kCloseDate);
        ADD_FAILURE() << "ran under a lock left behind";
    } catch (const RuleError& e) {
        EXPECT_EQ(e.message(), TCloseLock::leftText(TCloseLock::Table::Tax));
    }
    exec(u("delete from LockTax"));
    try {
        RunTaxTestClose({3}, QDate(2027, 1, 31));
        ADD_FAILURE() << "ran outside the financial year";
    } catch (const RuleError& e) {
        EXPECT_EQ(e.message(), CloseDateRangeText());
    }
    EXPECT_EQ(locks(), 0);
}

TEST_F(TaxCloseTest, BrokenOffRunIsRunAgainPostingOnlyWhatTheJournalLacks) {
    kind(3, u("Такса смет"));
    for (int i = 1; i <= 4; ++i) obligation(contract(i), 3, 10 * i);
    // The run breaks off after the second document, as a lost connection would.
    TTaxRealCloseHooks hooks;
    int steps = 0;
    // The hook is called as documents are posted. Throwing on the third call leaves exactly two
    // documents, as the counts below show.
    hooks.step = [&] {
        if (++steps == 3)
            throw std::runtime_error("connection lost");
    };
    EXPECT_THROW(RunTaxRealClose({3}, kCloseDate, true, hooks), std::runtime_error);
    EXPECT_EQ(documents(), 2);
    EXPECT_EQ(locks(), 0);
    // A broken-off run leaves the kind unmarked, so it can be run again.
    EXPECT_TRUE(mark(3).startsWith(u("0|")));

    // The rerun posts only the two obligations the journal lacks. The grouped query proves that no
    // contract got a second order, and 10 + 20 + 30 + 40 = 100 proves that each due was posted
    // once.
    const TRentRealCloseOutcome out = RunTaxRealClose({3}, kCloseDate, true);
    EXPECT_TRUE(out.completed);
    EXPECT_EQ(out.posted, 2);
    EXPECT_EQ(out.alreadyPosted, 2);
    EXPECT_EQ(documents(), 4);
    EXPECT_EQ(
        count(u("select count(*) from (select REGID from Norders where TYPE_O = 10 group by REGID having "
                "count(*) <> 1)")),
        0);
    EXPECT_DOUBLE_EQ(desk->scalar(u("select sum(AMAUNT_TOTAL) from Norders where TYPE_O = 10")).toDouble(),
                     100);
    EXPECT_TRUE(mark(3).startsWith(u("1|")));
    EXPECT_EQ(ledgerFaults(), QStringList());
}

// Rent and tax closes use separate lock tables. The tax close runs fully while another connection
// holds LockRent, and this desk can still take the rent lock while another holds LockTax. Only the
// tax test run is refused in that case.
TEST_F(TaxCloseTest, RentCloseAndObligationsCloseRunAtOnceOnTwoDesks) {
    kind(3, u("Такса смет"));
    obligation(contract(1), 3, 50);
    // The other desk: a connection of its own holding the rent close's lock, then this close's.
    fb::Database other;
    other.open(testsupport::connectParams(dbPath));
    {
        TCloseLock rent(other, TCloseLock::Table::Rent, 9);
        rent.take();
        EXPECT_EQ(RunTaxTestClose({3}, kCloseDate), 1);
        const TRentRealCloseOutcome out = RunTaxRealClose({3}, kCloseDate, true);
        EXPECT_EQ(out.posted, 1);
        // The other desk's rent lock row is still present during the run and disappears when its
        // guard leaves scope.
        EXPECT_EQ(count(u("select count(*) from LockRent")), 1);
    }
    EXPECT_EQ(count(u("select count(*) from LockRent")), 0);
    {
        TCloseLock tax(other, TCloseLock::Table::Tax, 9);
        tax.take();
        TCloseLock rent(Datam->db, TCloseLock::Table::Rent, 5);
        EXPECT_NO_THROW(rent.take());  // the rent close is not held up by this one
        rent.release();
        EXPECT_THROW(RunTaxTestClose({3}, kCloseDate), RuleError);
    }
    EXPECT_EQ(locks(), 0);
    other.close();
    EXPECT_EQ(ledgerFaults(), QStringList());
}

// progressStart runs after the rows are built and before posting. Changing the revenue account's
// code there leaves the credit account missing, so the failure carries the obligation's id in
// contractId and nothing is posted or marked.
TEST_F(TaxCloseTest, PostingRefusesAnAccountGoneSinceTheResultWasBuilt) {
    kind(3, u("Такса смет"));
    const int id = obligation(contract(1), 3, 50);
    // The revenue account is gone once the rows are built: the unit fails, nothing goes to account 0.
    TTaxRealCloseHooks hooks;
    hooks.progressStart = [&](int) {
        exec(u("update Ans set CODE = 9999 where CODE = :c"), {{u("c"), ar7}});
    };
    try {
        RunTaxRealClose({3}, kCloseDate, true, hooks);
        ADD_FAILURE() << "posted without a credit account";
    } catch (const TRentRealCloseFailure& e) {
        EXPECT_EQ(e.contractId, id);
        EXPECT_EQ(e.cause, u("Договор 1/2026: липсва сметка за осчетоводяване (кредит)"));
    }
    EXPECT_EQ(documents(), 0);
    EXPECT_EQ(count(u("select count(*) from Oper where KTCODEANS = 0 or DTCODEANS = 0")), 0);
    EXPECT_EQ(locks(), 0);
    EXPECT_TRUE(mark(3).startsWith(u("0|")));
}

// ---------------------------------------------------------------- the views

QByteArray openedText(ui::ScopedRecordingUi& rec) {
    if (rec->openedDocuments.isEmpty())
        return {};
    QFile doc(rec->openedDocuments.back());
    if (!doc.open(QIODevice::ReadOnly))
        return {};
    return doc.readAll();
}

// Item 0 keeps all rows, item 1 keeps dues between the two amounts inclusive (100 and 250.5 both
// stay), item 2 keeps rows with nothing due, and item 3 is refused. An empty statement is what "no
// filter" looks like.
TEST_F(TaxCloseTest, FiltersSearchAndReportWorkOnTheFilteredRows) {
    kind(3, u("Такса смет"));
    const double dues[] = {0, 100, 250.5, 300};
    for (int i = 0; i < 4; ++i) obligation(contract(i + 1), 3, dues[i]);
    ASSERT_EQ(RunTaxTestClose({3}, kCloseDate), 4);

    struct Case {
        int item;
        double from, to;
        QString caption;
        QStringList numbers;
    };
    const std::vector<Case> cases = {
        {0, 0, 0, u("Всички лица "), {u("1/2026"), u("2/2026"), u("3/2026"), u("4/2026")}},
        {1,
         100,
         250.5,
         u("Лица със задължения по големи от 100 лева и по малки от 250.5 лева"),
         {u("2/2026"), u("3/2026")}},
        {2, 0, 0, u("Лица без задължения "), {u("1/2026")}},
    };
    fb::Transaction tr(Datam->db, fb::Isolation::ReadCommitted);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        const rentclose::CloseFilter f = taxclose::BuildTaxCloseFilter(c.item, c.from, c.to);
        EXPECT_EQ(f.caption, c.caption);
        grid::RowModel rows;
        taxclose::LoadGrid(tr, rows, f, taxclose::DefaultOrderLine());
        QStringList numbers;
        for (int r = 0; r < rows.rowCount(); ++r) numbers << rows.value(r, u("N_DOG")).toString().trimmed();
        EXPECT_EQ(numbers, c.numbers);
    }
    EXPECT_TRUE(taxclose::BuildTaxCloseFilter(0, 0, 0).statement.isEmpty());
    EXPECT_THROW(taxclose::BuildTaxCloseFilter(3, 0, 0), RuleError);
    // A filter's amounts are bound, never written into the statement.
    EXPECT_FALSE(taxclose::BuildTaxCloseFilter(1, 100, 250.5).statement.contains(u("250")));

    // Sorting by a title, and only by the grid's own fields.
    grid::RowModel sorted;
    // Flag true sorts DEPTSUMA descending, so the 300 row comes first. A field name with anything
    // appended is refused instead of being placed into the statement.
    taxclose::LoadGrid(tr, sorted, {}, taxclose::OrderText({{u("DEPTSUMA"), true}}));
    EXPECT_EQ(sorted.value(0, u("N_DOG")).toString().trimmed(), u("4/2026"));
    EXPECT_THROW(taxclose::OrderText({{u("DEPTSUMA; drop table Taxes"), false}}), RuleError);

    // The search: lower-case typing finds the names kept in capitals; the numbers whole.
    grid::RowModel all;
    taxclose::LoadGrid(tr, all, {}, taxclose::DefaultOrderLine());
    const rentclose::Search name = taxclose::MakeSearch(0, u("наемател"));
    EXPECT_EQ(rentclose::LocateFirst(all, name), 0);
    EXPECT_EQ(rentclose::LocateNext(all, name, 0), 1);
    EXPECT_EQ(rentclose::LocateFirst(all, taxclose::MakeSearch(1, u("7501010003"))), 2);
    // A prefix of the number finds nothing, so number searches must match the whole value.
    EXPECT_EQ(rentclose::LocateFirst(all, taxclose::MakeSearch(1, u("750101000"))), -1);
    EXPECT_EQ(taxclose::MakeSearch(1, u("75")).notFound,
              u("Не намирам търсения от Вас договор за ЕГН/Дан.N: 75"));
    EXPECT_EQ(rentclose::LocateFirst(all, taxclose::MakeSearch(2, u("100000004"))), 3);
    EXPECT_EQ(taxclose::MakeSearch(2, u("x")).notFound,
              u("Не намирам търсения от Вас договор за Булстат: x"));
    EXPECT_EQ(taxclose::MakeSearch(0, u("x")).notFound,
              u("Не намирам търсения от Вас договор за Наемател: x"));

    // "TaxM.Rtf" over the rows the filter leaves.
    InstitutionHeader = u("ОБЩИНА ТЕСТОВО");
    grid::RowModel rows;
    taxclose::LoadGrid(tr, rows, taxclose::BuildTaxCloseFilter(1, 100, 250.5), taxclose::DefaultOrderLine());
    tr.commitIfActive();
    rec->messages.clear();
    // Without TaxM.Rtf in the folder, printing fails with a message. Once the template is copied,
    // it writes TaxM.Doc with every placeholder filled and only the filtered rows: 250.50 is in,
    // while the 300.00 row, outside the range, is not.
    EXPECT_FALSE(
        rentclose::PrintCloseResult(taxclose::ResultReport(), rows, u("Приключване"), u("Филтър"), false));
    EXPECT_EQ(rec->texts(), QStringList{u("Липсва файл TaxM.Rtf за изготвяне на справка")});
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZV_SOURCE_DIR "/templates/TaxM.Rtf"), folder + u("/TaxM.Rtf")));
    rec->messages.clear();
    ASSERT_TRUE(
        rentclose::PrintCloseResult(taxclose::ResultReport(), rows, u("Приключване"), u("Филтър"), true));
    ASSERT_EQ(rec->openedDocuments.size(), 1);
    EXPECT_TRUE(rec->openedDocuments.front().endsWith(u("TaxM.Doc")));
    const QByteArray doc = openedText(rec);
    EXPECT_FALSE(doc.contains("<<"));
    EXPECT_TRUE(doc.contains(
        rtf::encodeText(u("Справка за реално месечно приключване на допълнителни финансови отношения"))));
    EXPECT_TRUE(doc.contains(rtf::encodeText(u("Приключване Филтър"))));
    EXPECT_TRUE(doc.contains("2/2026"));
    EXPECT_TRUE(doc.contains("250.50"));
    EXPECT_FALSE(doc.contains("4/2026"));  // filtered out
    EXPECT_FALSE(doc.contains("300.00"));
    InstitutionHeader.clear();
}

TEST_F(TaxCloseTest, AnalysisListsWhatTheRealRunSkips) {
    kind(3, u("Такса смет"));
    obligation(contract(1), 3, 50);
    const int noAccount = obligation(contract(2), 3, 50);
    exec(u("update Taxes set CODE_GR = 0, PARTIDR = 0 where ID = :id"), {{u("id"), noAccount}});
    fb::Transaction tr(Datam->db, fb::Isolation::ReadCommitted);
    // The obligation with CODE_GR 0 and PARTIDR 0 yields two faults plus one line naming its
    // contract. The progress callback runs once per obligation, and a kinds text that is not a
    // plain list is refused.
    const std::vector<taxclose::CheckedObligation> list = taxclose::ObligationsOfKinds(tr, u("3"));
    tr.commitIfActive();
    ASSERT_EQ(list.size(), 2u);
    int steps = 0;
    EXPECT_EQ(taxclose::CheckObligationsAccounts(list, [&] { ++steps; }),
              (QStringList{u("Неизбрана счетоводна сметка за приходи от наеми по договора"),
                           u("Неизбрана счетоводна партида за аналитично отчитане на договора"),
                           u("***Счетоводните грешки са за договор 2/2026/01.01.2026")}));
    EXPECT_EQ(steps, 2);
    EXPECT_THROW(taxclose::ObligationsOfKinds(tr, u("3) or (1=1")), RuleError);
}

}  // namespace
