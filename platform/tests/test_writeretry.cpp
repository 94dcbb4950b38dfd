// Write transactions that wait for a held row up to a time-out and are repeated whole on
// a conflict; statements kept with their transaction; the Windows-1251 tables.
#include <gtest/gtest.h>
#include <ibase.h>

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <atomic>
#include <chrono>
#include <thread>

#include "platform/fb/codec.h"
#include "platform/fb/database.h"
#include "platform/fb/error.h"
#include "platform/fb/query.h"
#include "platform/fb/script.h"
#include "platform/fb/transaction.h"
#include "platform/fb/writeretry.h"
#include "tests/support/testsupport.h"
#include "tests/support/writeturn.h"

namespace {

class WriteRetryTest : public ::testing::Test {
  protected:
    // The tests of a desk's first attempt do not inherit the queue of the test before them.
    static fb::RetryPolicy Unqueued() {
        fb::RetryPolicy policy = fb::CurrentRetryPolicy();
        policy.stayQueuedMs = 0;
        return policy;
    }
    fb::ScopedRetryPolicy unqueued_{Unqueued()};

    void SetUp() override {
        path = testsupport::freshDatabase(QStringLiteral("retry"));
        db.open(testsupport::connectParams(path));
        fb::ScriptRunner(db).run(
            QStringLiteral("CREATE TABLE T_BAL (ID INTEGER NOT NULL PRIMARY KEY, "
                           "AMOUNT DOUBLE PRECISION);\n"
                           "INSERT INTO T_BAL VALUES (1, 0);\n"));
    }
    double amount() {
        fb::Transaction tr(db, fb::Isolation::ReadCommitted);
        tr.start();
        return fb::Query(tr, QStringLiteral("select AMOUNT from T_BAL where ID = 1")).scalar().toDouble();
    }
    QString path;
    fb::Database db;
};

// A waiting transaction gives up on a row held past its lock time-out (the server reports
// it as a deadlock and update conflict); one without a time-out would wait for good.
TEST_F(WriteRetryTest, RowHeldPastTheLockTimeoutEndsTheWait) {
    fb::Database other;
    other.open(testsupport::connectParams(path));
    fb::Transaction holder(other);
    holder.start();
    fb::Query(holder, QStringLiteral("update T_BAL set AMOUNT = AMOUNT + 1 where ID = 1")).exec();

    for (const fb::Isolation isolation : {fb::Isolation::ReadCommitted, fb::Isolation::Snapshot}) {
        fb::Transaction waiting(db, isolation);
        waiting.setLockTimeout(2);
        waiting.start();
        EXPECT_THROW(waiting.setLockTimeout(3), fb::Error);  // only between transactions
        QElapsedTimer timer;
        timer.start();
        try {
            fb::Query(waiting, QStringLiteral("update T_BAL set AMOUNT = AMOUNT + 2 where ID = 1")).exec();
            FAIL() << "expected the wait to end";
        } catch (const fb::Error& e) {
            EXPECT_TRUE(fb::IsTransientConflict(e)) << e.message().toStdString();
        }
        EXPECT_GE(timer.elapsed(), 900);
        EXPECT_LT(timer.elapsed(), 4000);
    }
}

TEST_F(WriteRetryTest, BodyIsRepeatedWholeOnlyOnTransientConflictsWithinTheBounds) {
    fb::RetryPolicy policy{3, 2, 1, 300};
    policy.stayQueuedMs = 0;
    const auto always = [](long code) { return [code](int) { return code; }; };
    const auto firstOnes = [](std::vector<long> codes) {
        return [codes](int attempt) {
            return attempt <= static_cast<int>(codes.size()) ? codes[static_cast<size_t>(attempt - 1)] : 0L;
        };
    };
    struct Case {
        const char* name;
        std::function<long(int attempt)> error;  // 0: the attempt succeeds
        int minAttempts, maxAttempts;
        bool commits;
        // The turn's length: long where the case must not run out of it on a loaded machine.
        int turnMs = 30000;
    } cases[] = {
        {"no conflict", always(0), 1, 1, true},
        // Another desk's commit: repeated at once, without counting against the attempts.
        {"other desks' commits", firstOnes({isc_update_conflict, isc_deadlock, isc_update_conflict}), 4, 4,
         true},
        {"twin row, then lock time-out", firstOnes({isc_unique_key_violation, isc_lock_timeout}), 3, 3, true},
        // The first attempt, which waits for nothing, only sends the desk to the turn: it does
        // not count against the attempts.
        {"twin row every time", always(isc_unique_key_violation), 4, 4, false},
        {"commits of others for longer than a turn", always(isc_update_conflict), 5, 100000, false, 300},
        {"other error", always(isc_foreign_key), 1, 1, false},
    };
    int commits = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        policy.turnMs = c.turnMs;
        fb::Transaction tr(db);  // snapshot, waiting without limit, until the routine runs
        int attempts = 0, repeats = 0;
        bool failed = false;
        try {
            fb::RunWriteTransaction(
                tr,
                [&](int attempt) {
                    EXPECT_EQ(attempt, ++attempts);
                    EXPECT_EQ(tr.isolation(), attempt == 1 ? fb::Isolation::ReadCommittedNoWait
                                                           : fb::Isolation::ReadCommitted);
                    EXPECT_EQ(tr.lockTimeout(), 2);
                    fb::Query(tr, QStringLiteral("update T_BAL set AMOUNT = AMOUNT + 1 where ID = 1")).exec();
                    if (const long code = c.error(attempt))
                        throw fb::Error(QStringLiteral("x"), 0, {code});
                },
                [&](int next) {
                    EXPECT_EQ(next, attempts + 1);
                    ++repeats;
                },
                policy);
        } catch (const fb::Error&) {
            failed = true;
        }
        EXPECT_GE(attempts, c.minAttempts);
        EXPECT_LE(attempts, c.maxAttempts);
        EXPECT_EQ(repeats, attempts - 1);
        EXPECT_EQ(failed, !c.commits);
        commits += c.commits ? 1 : 0;
        EXPECT_FALSE(tr.isActive());
        EXPECT_EQ(tr.isolation(), fb::Isolation::Snapshot);
        EXPECT_EQ(tr.lockTimeout(), 0);
    }
    // Only the attempts that committed left their change.
    EXPECT_DOUBLE_EQ(amount(), commits);
}

// A balance raised by "X = X + d" while another desk's raise is pending: the first attempt
// meets the held row at once, the second waits for it; the server then reports the other
// desk's commit as a conflict, and the repeat, at once, adds to its result.
TEST_F(WriteRetryTest, WaitingTransactionRepeatsAtOnceAndAddsToTheOtherDesksRaise) {
    fb::Database other;
    other.open(testsupport::connectParams(path));
    fb::Transaction holder(other, fb::Isolation::ReadCommitted);
    holder.start();
    fb::Query(holder, QStringLiteral("update T_BAL set AMOUNT = AMOUNT + 5 where ID = 1")).exec();
    // The other desk commits once this desk waits for its row.
    using Clock = std::chrono::steady_clock;
    bool waited = false;
    Clock::time_point committed;
    std::thread commitLater([&] {
        waited = testsupport::waitForRunningStatement(testsupport::connectParams(path));
        committed = Clock::now();
        holder.commit();
    });
    fb::Transaction tr(db);
    int attempts = 0;
    fb::RunWriteTransaction(tr, [&](int) {
        ++attempts;
        fb::Query(tr, QStringLiteral("update T_BAL set AMOUNT = AMOUNT + 2 where ID = 1")).exec();
    });
    const Clock::time_point done = Clock::now();
    commitLater.join();
    EXPECT_TRUE(waited);
    // Not a lock time-out (3 s), no pause: on at once.
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(done - committed).count(), 2500);
    EXPECT_LE(attempts, 3);
    EXPECT_DOUBLE_EQ(amount(), 7);
}

// A desk alone writes at its first attempt, without the turn. A desk whose first attempt met
// another desk's row takes the turn; a second desk that meets the first one's row then waits
// for its turn to end and writes once more, meeting no held row. Without the turn (a database
// made before it) the same write still succeeds, by one more repeat.
TEST_F(WriteRetryTest, SecondDeskWaitsForTheTurnAndRunsOnce) {
    {
        fb::Transaction tr(db);
        int attempts = 0;
        fb::RunWriteTransaction(tr, [&](int) {
            ++attempts;
            fb::Query(tr, QStringLiteral("update T_BAL set AMOUNT = AMOUNT + 1 where ID = 1")).exec();
        });
        EXPECT_EQ(attempts, 1);
    }
    for (const bool withTurn : {true, false}) {
        SCOPED_TRACE(withTurn ? "with the turn" : "without the turn");
        if (!withTurn)  // the database is made with the turn
            fb::ScriptRunner(db).run(QStringLiteral("DROP TABLE WRITE_TURN;\n"));
        const double before = amount();
        fb::Database other;
        other.open(testsupport::connectParams(path));
        std::atomic<bool> firstWrote{false};
        bool secondWaited = false;
        std::thread firstDesk([&] {
            fb::Transaction tr(other);
            fb::RunWriteTransaction(tr, [&](int attempt) {
                // Its first attempt met a held row: it writes holding the turn.
                if (attempt == 1)
                    throw fb::Error(QStringLiteral("x"), 0, {isc_lock_conflict});
                fb::Query(tr, QStringLiteral("update T_BAL set AMOUNT = AMOUNT + 5 where ID = 1")).exec();
                firstWrote = true;
                // Ends once the second desk waits (for the turn, or for the row without it).
                secondWaited = testsupport::waitForRunningStatement(testsupport::connectParams(path));
            });
        });
        const QDeadlineTimer deadline(30000);
        while (!firstWrote && !deadline.hasExpired())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_TRUE(firstWrote);
        fb::Transaction tr(db);
        int attempts = 0;
        fb::RunWriteTransaction(tr, [&](int) {
            ++attempts;
            fb::Query(tr, QStringLiteral("update T_BAL set AMOUNT = AMOUNT + 2 where ID = 1")).exec();
        });
        firstDesk.join();
        EXPECT_TRUE(secondWaited);
        EXPECT_EQ(attempts, withTurn ? 2 : 3);
        EXPECT_DOUBLE_EQ(amount(), before + 7);
    }
}

// While desks post together a desk queues for the turn from its first attempt, and goes
// without it again once it has met no other desk for a while. Under turnAtContendedRows the
// turn is taken where the body reaches the contended rows, not before its reads.
TEST_F(WriteRetryTest, DeskThatMetAnotherQueuesAtOnceAndTakesTheTurnAtTheContendedRows) {
    fb::RetryPolicy policy = fb::CurrentRetryPolicy();
    policy.stayQueuedMs = 1500;
    policy.turnAtContendedRows = true;
    fb::Database other;
    other.open(testsupport::connectParams(path));
    const auto turnFree = [&] { return testsupport::WriteTurnFree(other); };
    const auto raise = [&](fb::Transaction& tr) {
        fb::Query(tr, QStringLiteral("update T_BAL set AMOUNT = AMOUNT + 1 where ID = 1")).exec();
    };
    fb::Transaction tr(db);
    // Writes until one goes without the turn at its first attempt: the desk met no other
    // desk for the policy's while (a test before this one may have met one).
    const auto firstAttemptUnqueued = [&] {
        const QDeadlineTimer deadline(30000);
        fb::Isolation first = fb::Isolation::ReadCommitted;
        while (first != fb::Isolation::ReadCommittedNoWait && !deadline.hasExpired()) {
            fb::RunWriteTransaction(
                tr,
                [&](int attempt) {
                    if (attempt == 1)
                        first = tr.isolation();
                    raise(tr);
                },
                {}, policy);
            if (first != fb::Isolation::ReadCommittedNoWait)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return first == fb::Isolation::ReadCommittedNoWait;
    };
    ASSERT_TRUE(firstAttemptUnqueued());
    // The first attempt meets a held row: the repeat queues and takes the turn at the rows,
    // with the first statement it runs there.
    std::vector<bool> freeBefore, freeDue, freeAfter;
    fb::RunWriteTransaction(
        tr,
        [&](int attempt) {
            freeBefore.push_back(turnFree());
            fb::BeforeContendedRows(tr);
            freeDue.push_back(turnFree());
            fb::Query(tr, QStringLiteral("select 1 from RDB$DATABASE")).scalar();
            freeAfter.push_back(turnFree());
            if (attempt == 1)
                throw fb::Error(QStringLiteral("x"), 0, {isc_lock_conflict});
            raise(tr);
        },
        {}, policy);
    EXPECT_EQ(freeBefore, (std::vector<bool>{true, true}));
    EXPECT_EQ(freeDue, (std::vector<bool>{true, true}));
    EXPECT_EQ(freeAfter, (std::vector<bool>{true, false}));
    EXPECT_TRUE(turnFree());  // given back with the commit
    // The next write queues at once.
    std::vector<fb::Isolation> seen;
    fb::RunWriteTransaction(
        tr,
        [&](int) {
            seen.push_back(tr.isolation());
            fb::BeforeContendedRows(tr);
            raise(tr);
            EXPECT_FALSE(turnFree());
        },
        {}, policy);
    EXPECT_EQ(seen, std::vector<fb::Isolation>{fb::Isolation::ReadCommitted});
    // A turn it found free does not keep it queued: a while later it writes without the turn.
    EXPECT_TRUE(firstAttemptUnqueued());
    // Without turnAtContendedRows the queued desk holds the turn from the start of its body.
    policy.turnAtContendedRows = false;
    fb::RunWriteTransaction(
        tr,
        [&](int attempt) {
            if (attempt == 1)
                throw fb::Error(QStringLiteral("x"), 0, {isc_lock_conflict});
            EXPECT_FALSE(turnFree());
            raise(tr);
        },
        {}, policy);
}

// A desk that waited for the turn while another desk held it, and took it at that desk's commit,
// has met another desk: it stays queued, though its last met row is longer ago than the policy's
// while.
TEST_F(WriteRetryTest, TurnTakenAtAnotherDesksCommitKeepsTheDeskQueued) {
    fb::RetryPolicy policy = fb::CurrentRetryPolicy();
    policy.stayQueuedMs = 1000;
    fb::Database other;
    other.open(testsupport::connectParams(path));
    fb::Transaction holder(other);
    holder.start();
    fb::Query(holder, QStringLiteral("update WRITE_TURN set TAKEN = TAKEN where ID = 1")).exec();
    using Clock = std::chrono::steady_clock;
    Clock::time_point conflictMet;
    bool waited = false;
    std::thread commitLater([&] {
        waited = testsupport::waitForRunningStatement(testsupport::connectParams(path));
        // Longer than the policy's while after the desk met its last row.
        const QDeadlineTimer after(policy.stayQueuedMs + 200);
        while (!after.hasExpired()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        holder.commit();
    });
    fb::Transaction tr(db);
    fb::RunWriteTransaction(
        tr,
        [&](int attempt) {
            if (attempt == 1)
                throw fb::Error(QStringLiteral("x"), 0, {isc_lock_conflict});
            fb::Query(tr, QStringLiteral("update T_BAL set AMOUNT = AMOUNT + 1 where ID = 1")).exec();
        },
        {}, policy);
    commitLater.join();
    EXPECT_TRUE(waited);
    fb::Isolation first = fb::Isolation::ReadCommittedNoWait;
    fb::RunWriteTransaction(
        tr,
        [&](int attempt) {
            if (attempt == 1)
                first = tr.isolation();
            fb::Query(tr, QStringLiteral("update T_BAL set AMOUNT = AMOUNT + 1 where ID = 1")).exec();
        },
        {}, policy);
    EXPECT_EQ(first, fb::Isolation::ReadCommitted);
}

TEST_F(WriteRetryTest, StatementsAreKeptPerTransactionAndPreparedAgainAfterAReconnect) {
    fb::Transaction tr(db);
    tr.start();
    const QString sql = QStringLiteral("select AMOUNT from T_BAL where ID = :id");
    fb::Query& first = tr.prepared(sql);
    EXPECT_EQ(&first, &tr.prepared(sql));
    EXPECT_DOUBLE_EQ(first.bind(QStringLiteral("id"), 1).scalar().toDouble(), 0);
    tr.commit();
    db.close();
    db.open(testsupport::connectParams(path));
    tr.start();
    EXPECT_DOUBLE_EQ(tr.prepared(sql).bind(QStringLiteral("id"), 1).scalar().toDouble(), 0);
    tr.commit();
}

// A desk posting all day meets many shapes of document: only the latest stay prepared on the
// server, and the one in use is never the one let go.
TEST_F(WriteRetryTest, StatementsOfManyShapesKeepOnlyTheLatestPrepared) {
    fb::Transaction tr(db);
    tr.start();
    const auto shape = [](size_t n) {
        return QStringLiteral("select cast(:id as integer) + %1 from RDB$DATABASE").arg(n);
    };
    const size_t kept = fb::Transaction::kShapesKept;
    fb::Query* first = &tr.preparedShape(shape(0));
    for (size_t n = 0; n < kept + 40; ++n) {
        fb::Query& q = tr.preparedShape(shape(n));
        EXPECT_EQ(q.bind(QStringLiteral("id"), 1).scalar().toInt(), static_cast<int>(n) + 1);
        // Used again and again, the first shape stays.
        EXPECT_EQ(&tr.preparedShape(shape(0)), first);
    }
    fb::Transaction look(db, fb::Isolation::ReadCommitted);
    look.start();
    fb::Query count(look, QStringLiteral("select count(*) from MON$STATEMENTS s "
                                         "where s.MON$ATTACHMENT_ID = CURRENT_CONNECTION"));
    EXPECT_LE(count.scalar().toInt(), static_cast<int>(kept) + 4);
    look.commit();
    EXPECT_EQ(first->bind(QStringLiteral("id"), 1).scalar().toInt(), 1);
    tr.commit();
}

TEST(Win1251, EveryByteComesBackAndForeignCharactersAreRefused) {
    for (int b = 0; b < 256; ++b) {
        const QByteArray byte(1, static_cast<char>(b));
        const QString text = fb::fromWin1251(byte);
        ASSERT_EQ(text.size(), 1) << b;
        if (text.at(0) == QChar(0xFFFD))
            continue;  // a byte the code page leaves undefined
        EXPECT_EQ(fb::toWin1251(text), byte) << b;
    }
    EXPECT_EQ(fb::fromWin1251(QByteArray("\xC0\xE1\xE2 \x80\xB9", 6)), QStringLiteral("Абв Ђ№"));
    EXPECT_EQ(fb::toWin1251(QStringLiteral("Цена 5 € и №")), QByteArray("\xD6\xE5\xED\xE0 5 \x88 \xE8 \xB9"));
    EXPECT_EQ(fb::toWin1251(QString()), QByteArray());
    EXPECT_TRUE(fb::Win1251Refusal(QStringLiteral("Цена 5 € и №")).isEmpty());
    // text, the character named, its code point: a character beyond 16 bits by its whole
    // code point, not by the first half of its surrogate pair
    const struct {
        QString text, offending, code;
    } foreign[] = {
        {QStringLiteral("中"), QStringLiteral("中"), QStringLiteral("U+4E2D")},
        {QStringLiteral("Käse"), QStringLiteral("ä"), QStringLiteral("U+00E4")},
        {QStringLiteral("x😀"), QStringLiteral("😀"), QStringLiteral("U+1F600")},
        {QStringLiteral("Наем 𝔸"), QStringLiteral("𝔸"), QStringLiteral("U+1D538")},
        {QStringLiteral("a") + QChar(0xD83D), QString(QChar(0xD83D)), QStringLiteral("U+D83D")},
    };
    for (const auto& f : foreign) {
        const QString expected =
            QStringLiteral("Символът „%1“ (%2) не може да бъде записан в кодова таблица Windows-1251")
                .arg(f.offending, f.code);
        EXPECT_EQ(fb::Win1251Refusal(f.text), expected);
        try {
            fb::toWin1251(f.text);
            ADD_FAILURE() << f.text.toStdString();
        } catch (const fb::Error& e) {
            EXPECT_EQ(e.message(), expected);
        }
    }
}

}  // namespace
