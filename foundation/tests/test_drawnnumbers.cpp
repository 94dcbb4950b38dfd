/*
 * Tests that the data module's numbering services hand out numbers that stay used across a restart
 * and hold no lock against a second connection. It also tests that the first draw of a queued
 * retry takes the write turn within its own request, and which of the module's transactions are
 * committed when the database closes. Restartable gives each case a desk fixture with no connected
 * module, so the test builds and destroys TDatam itself. kNumberCases pairs each module service
 * with the NumberSource call that draws the same counter on another connection, and with the
 * insert that records the drawn value.
 */
#include <gtest/gtest.h>
#include <ibase.h>

#include <functional>
#include <memory>

#include "foundation/base/application.h"
#include "foundation/data/datam.h"
#include "foundation/data/numbering.h"
#include "foundation/shell/frmmainf.h"
#include "platform/fb/database.h"
#include "platform/fb/error.h"
#include "platform/fb/query.h"
#include "platform/fb/statementclock.h"
#include "platform/fb/transaction.h"
#include "platform/fb/writeretry.h"
#include "platform/sys/system.h"
#include "tests/support/deskfixture.h"
#include "tests/support/testsupport.h"
#include "tests/support/writeturn.h"

namespace {

using testsupport::DeskFixture;

// A desk whose data module the test starts and ends itself, as a restart of the program does.
class Restartable {
  public:
    // The fixture is built with connect switched off, so no data module exists until start() makes
    // one.
    Restartable() : desk_(noModule()) {}
    // Points the program folder at the fixture's folder and clears the terminated flag before the
    // module is built. make_unique runs before the assignment, so a second start() without end()
    // briefly has two modules alive before the old one is destroyed.
    TDatam& start() {
        sys::setProgramFolder(desk_.folder);
        ResetAppTerminated();
        datam_ = std::make_unique<TDatam>();
        return *datam_;
    }
    // Destroying the module is the program's exit; the closing test below reads which transactions
    // this commits.
    void end() { datam_.reset(); }
    DeskFixture& desk() { return desk_; }

  private:
    static DeskFixture::Options noModule() {
        DeskFixture::Options o;
        o.connect = false;
        return o;
    }
    // desk_ is declared before datam_, so members are destroyed in reverse order and the module
    // always goes before the fixture it was built on.
    DeskFixture desk_;
    std::unique_ptr<TDatam> datam_;
};

// The numbering services for a document that the caller commits on its own.
struct NumberCase {
    const char* service;
    // The service as the data module offers it; NextInvoiceNumberDelim gives text, which is turned
    // into a number here so all cases compare as qint64.
    std::function<qint64(TDatam&)> draw;
    // The same counter drawn through a NumberSource on a connection and transaction of the
    // caller's own.
    std::function<qint64(NumberSource&)> drawOnAnotherDesk;
    const char* save;  // the caller's document that carries the number
};

// Each case draws and then commits its number in its own document row. NextMonthOperNum and
// monthOperNum both get 3, the value the OPER row stores in NM.
const NumberCase kNumberCases[] = {
    {"NextOrderId", [](TDatam& d) { return qint64(d.NextOrderId()); },
     [](NumberSource& s) { return qint64(s.orderId()); }, "insert into NORDERS (ORDER_ID) values (:n)"},
    {"NextOrdersNum", [](TDatam& d) { return qint64(d.NextOrdersNum()); },
     [](NumberSource& s) { return qint64(s.ordersNum()); },
     "insert into NORDERS (ORDER_ID, REF_NUM) values (1, :n)"},
    {"NextInvoiceNumberDelim", [](TDatam& d) { return d.NextInvoiceNumberDelim().toLongLong(); },
     [](NumberSource& s) { return s.invoiceNumber(); },
     "insert into NORDERS (ORDER_ID, INVOICE_NUM) values (1, :n)"},
    {"NextMonthOperNum", [](TDatam& d) { return qint64(d.NextMonthOperNum(3)); },
     [](NumberSource& s) { return qint64(s.monthOperNum(3)); },
     "insert into OPER (ID, NM, OMN) values (1, 3, :n)"},
};

TEST(DrawnNumbers, StayDrawnAcrossARestartAndLockNothingAgainstOtherDesks) {
    for (const NumberCase& c : kNumberCases) {
        SCOPED_TRACE(c.service);
        // A fresh Restartable per service, so no module from the previous case is still open.
        Restartable desk;
        TDatam& first = desk.start();
        const qint64 drawn = c.draw(first);
        // A failed ASSERT returns from the whole test, so the services after this one are not
        // tried.
        ASSERT_GT(drawn, 0);
        {
            // The insert runs on the module's write transaction, as a caller's document save
            // would, and is committed before the other desk looks.
            fb::TransactionGuard guard(first.trWrite);
            fb::Query q(first.trWrite, QString::fromLatin1(c.save));
            q.bind(QStringLiteral("n"), drawn).exec();
            guard.commit();
        }

        // Another desk draws while this one is still open: without waiting for it.
        fb::Database other;
        // A second Database on the same file is the other desk; the first module stays open with
        // all its transactions.
        other.open(testsupport::connectParams(desk.desk().dbPath));
        qint64 drawnElsewhere = 0;
        {
            // NoWait makes a lock still held by the first desk fail at once instead of blocking,
            // so EXPECT_NO_THROW catches any lock the first draw left behind.
            fb::Transaction tr(other, fb::Isolation::ReadCommittedNoWait);
            tr.start();
            NumberSource numbers(tr);
            EXPECT_NO_THROW(drawnElsewhere = c.drawOnAnotherDesk(numbers));
            tr.commit();
        }
        other.close();
        // A different number on the other desk shows the first draw had already moved the counter
        // for everyone.
        EXPECT_NE(drawnElsewhere, drawn);

        desk.end();
        // Restarting with a new module; its draw must differ from both earlier numbers, so neither
        // is handed out again after the restart.
        TDatam& second = desk.start();
        const qint64 afterRestart = c.draw(second);
        EXPECT_NE(afterRestart, drawn);
        EXPECT_NE(afterRestart, drawnElsewhere);
        desk.end();
    }
}

// The first number a queued desk draws at the rows every desk raises takes the desks' write turn
// in the same request, so that the desks behind wait one trip to the server less; the number is
// the next one of its counter, as a draw alone gives it.
TEST(DrawnNumbers, TheFirstNumberOfAQueuedPostingTakesTheWriteTurnWithIt) {
    // The NumberSource counters, including protocolNumber and vidOrderNum, which have no
    // data-module case above.
    const std::pair<const char*, std::function<qint64(NumberSource&)>> draws[] = {
        {"orderId", [](NumberSource& s) { return qint64(s.orderId()); }},
        {"ordersNum", [](NumberSource& s) { return qint64(s.ordersNum()); }},
        {"invoiceNumber", [](NumberSource& s) { return s.invoiceNumber(); }},
        {"protocolNumber", [](NumberSource& s) { return s.protocolNumber(); }},
        {"monthOperNum", [](NumberSource& s) { return qint64(s.monthOperNum(3)); }},
        {"vidOrderNum", [](NumberSource& s) { return qint64(s.vidOrderNum(1)); }},
    };
    Restartable desk;
    // Sets the invoice range to 100–200 and the protocol range to 300–400 in the configuration
    // row, so invoiceNumber and protocolNumber draw inside configured ranges.
    desk.desk().exec(
        QStringLiteral("update CFG set INVFROMNUM = 100, INVTONUM = 200, PROTFROMNUM = 300, "
                       "PROTTONUM = 400 where ID = 1"));
    // db runs the draws; other only checks, from outside db's transactions, whether the write turn
    // is free.
    fb::Database db, other;
    db.open(testsupport::connectParams(desk.desk().dbPath));
    other.open(testsupport::connectParams(desk.desk().dbPath));
    const auto turnFree = [&] { return testsupport::WriteTurnFree(other); };
    // Starts from the current policy and switches on taking the turn at contended rows, which the
    // queued attempt below depends on.
    fb::RetryPolicy policy = fb::CurrentRetryPolicy();
    policy.turnAtContendedRows = true;
    for (const auto& [name, draw] : draws) {
        SCOPED_TRACE(name);
        fb::Transaction tr(db);
        qint64 alone = 0;
        // A run with no conflict gives the counter's value as a draw alone hands it out; the
        // queued draw must give the next one.
        fb::RunWriteTransaction(tr, [&](int) {
            NumberSource numbers(tr);
            alone = draw(numbers);
        });
        ASSERT_GT(alone, 0);
        qint64 withTurn = 0;
        bool freeAfter = true;
        std::vector<QString> requests;
        fb::RunWriteTransaction(
            tr,
            [&](int attempt) {
                // Its first attempt met another desk's row: the repeat queues.
                if (attempt == 1)
                    throw fb::Error(QStringLiteral("x"), 0, {isc_lock_conflict});
                NumberSource numbers(tr);
                fb::BeforeContendedRows(tr);
                // The clock starts after BeforeContendedRows, so only statements run by the draw
                // are counted. The single one must name WRITE_TURN, which shows the turn travels
                // in the draw's own request.
                fb::ScopedStatementClock clock;
                withTurn = draw(numbers);
                // The requests that draw or take the turn (not a look at the procedures' metadata).
                for (const auto& [what, time] : clock.times())
                    if (!what.startsWith(QStringLiteral("prepare ")) &&
                        !what.contains(QStringLiteral("RDB$")))
                        for (long long i = 0; i < time.count; ++i) requests.push_back(what);
                // Read from the other connection while db's transaction is still open: the turn
                // must still be held here.
                freeAfter = turnFree();
            },
            {}, policy);
        // Attempt 1 drew nothing, so the retry's number is the counter's next after the alone
        // draw.
        EXPECT_EQ(withTurn, alone + 1);
        EXPECT_FALSE(freeAfter);
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_TRUE(requests[0].contains(QStringLiteral("WRITE_TURN"))) << requests[0].toStdString();
        EXPECT_TRUE(turnFree());  // given back with the commit
    }
}

// What the reading and counter transactions hold when the database closes is committed;
// what a writer left uncommitted is not.
TEST(DrawnNumbers, ClosingCommitsTheReadingTransactionsOnly) {
    // A pointer to member lets one table name each TDatam transaction and say whether closing must
    // commit it.
    struct Kept {
        const char* name;
        fb::Transaction TDatam::*tr;
        bool committed;
    };
    const Kept kept[] = {
        {"Transaction", &TDatam::Transaction, true}, {"trRead", &TDatam::trRead, true},
        {"trCounter", &TDatam::trCounter, true},     {"trToPrn", &TDatam::trToPrn, true},
        {"trVidna", &TDatam::trVidna, true},         {"trWrite", &TDatam::trWrite, false},
        {"trCustById", &TDatam::trCustById, false},  {"trMend", &TDatam::trMend, false},
    };
    // Two ways the database closes: destroying the module, and building and destroying a main
    // window in a block, after which the global Datam's database must be disconnected.
    const std::pair<const char*, std::function<void(Restartable&)>> closings[] = {
        {"the data module ends", [](Restartable& d) { d.end(); }},
        {"the main window closes the database",
         [](Restartable&) {
             { TfrmMainf w; }
             EXPECT_FALSE(Datam->db.isConnected());
         }},
    };
    for (const auto& [closing, close] : closings) {
        SCOPED_TRACE(closing);
        Restartable desk;
        TDatam& d = desk.start();
        for (const Kept& k : kept) {
            // Each transaction writes one COUNTERS row named after itself and leaves it
            // uncommitted, so the row outlives the close only if closing commits that transaction.
            fb::Transaction& tr = d.*k.tr;
            tr.ensureStarted();
            fb::Query q(tr, QStringLiteral("insert into COUNTERS (NAME, NUM) values (:name, 1)"));
            q.bind(QStringLiteral("name"), QString::fromLatin1(k.name)).exec();
        }
        close(desk);
        for (const Kept& k : kept) {
            // Read through the fixture's own connection after the close, so only committed rows
            // are counted.
            const int rows = desk.desk()
                                 .scalar(QStringLiteral("select count(*) from COUNTERS where NAME = :name"),
                                         {{QStringLiteral("name"), QString::fromLatin1(k.name)}})
                                 .toInt();
            EXPECT_EQ(rows, k.committed ? 1 : 0) << k.name;
        }
    }
}

}  // namespace
