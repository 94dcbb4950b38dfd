// One transaction over two databases: started over both, committed in two phases, repeated
// whole; the transactions a death between the phases leaves in limbo, listed and resolved.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <array>
#include <functional>
#include <latch>
#include <thread>

#include "platform/fb/database.h"
#include "platform/fb/error.h"
#include "platform/fb/query.h"
#include "platform/fb/script.h"
#include "platform/fb/service.h"
#include "platform/fb/transaction.h"
#include "platform/fb/twophase.h"
#include "platform/fb/writeretry.h"
#include "tests/support/fbserver.h"
#include "tests/support/tcprelay.h"
#include "tests/support/testsupport.h"
#include "tests/support/twophasecut.h"

namespace {

class TwoPhaseTest : public ::testing::Test {
  protected:
    void SetUp() override {
        mainPath = testsupport::freshDatabase(QStringLiteral("twomain"));
        otherPath = testsupport::freshDatabase(QStringLiteral("twoother"));
        for (const QString& path : {mainPath, otherPath}) {
            fb::Database db;
            db.open(testsupport::connectParams(path));
            fb::ScriptRunner(db).run(
                QStringLiteral("CREATE TABLE T_TWO (ID INTEGER NOT NULL PRIMARY KEY, V INTEGER);\n"
                               "INSERT INTO T_TWO VALUES (1, 0);\n"));
        }
        main.open(testsupport::connectParams(mainPath));
        other.open(testsupport::connectParams(otherPath));
    }
    static int valueIn(const QString& path) {
        fb::Database db;
        db.open(testsupport::connectParams(path));
        fb::Transaction tr(db, fb::Isolation::ReadCommitted);
        tr.start();
        return fb::Query(tr, QStringLiteral("select V from T_TWO where ID = 1")).scalar().toInt();
    }
    static void setIn(fb::Transaction& tr, int v) {
        fb::Query(tr, QStringLiteral("update T_TWO set V = :v where ID = 1"))
            .bind(QStringLiteral("v"), v)
            .exec();
    }
    // Both rows back to 0, each in a transaction of its own.
    void resetBoth() {
        for (const QString& path : {mainPath, otherPath}) {
            fb::Database db;
            db.open(testsupport::connectParams(path));
            fb::Transaction tr(db);
            tr.start();
            setIn(tr, 0);
            tr.commit();
        }
    }
    // A process that sets the row to `v` in both databases and dies between the phases (or at
    // the step of the commit in the database given; or, with "prepared" ["alone"], having
    // prepared both databases (the main one alone), as a program of the earlier commit did).
    void dieBetweenPhases(int v, const QStringList& at = {}) {
        main.close();
        other.close();
        QProcess peer;
        const QString set = QStringLiteral("update T_TWO set V = :v where ID = 1");
        if (!at.isEmpty() && at.first() == QStringLiteral("prepared"))
            peer.start(QStringLiteral(ZV_FBPEER), QStringList{QStringLiteral("prepared-sql"), mainPath,
                                                              otherPath, set, set, QString::number(v)} +
                                                      at.mid(1));
        else
            peer.start(QStringLiteral(ZV_FBPEER),
                       QStringList{QStringLiteral("twophase"), mainPath, otherPath, QString::number(v)} + at);
        ASSERT_TRUE(peer.waitForFinished(60000));
        ASSERT_EQ(peer.exitStatus(), QProcess::CrashExit) << peer.readAllStandardError().toStdString();
        main.open(testsupport::connectParams(mainPath));
        other.open(testsupport::connectParams(otherPath));
    }
    QString mainPath, otherPath;
    fb::Database main, other;
};

TEST_F(TwoPhaseTest, JoinedTransactionCommitsOrRollsBackInBothDatabases) {
    struct Case {
        const char* name;
        bool commit;
        int expected;
    };
    const Case cases[] = {{"rolled back", false, 0}, {"committed", true, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fb::Transaction tr(main);
        tr.join(other);
        EXPECT_EQ(&tr.on(main), &tr);
        fb::Database stranger;
        EXPECT_THROW(tr.on(stranger), fb::Error);
        {
            fb::TransactionGuard guard(tr.on(other));  // starts the whole over both
            EXPECT_TRUE(tr.isActive());
            setIn(tr, c.expected);
            // A statement kept with the view is prepared on the joined attachment.
            tr.on(other)
                .prepared(QStringLiteral("update T_TWO set V = :v where ID = 1"))
                .bind(QStringLiteral("v"), c.expected)
                .exec();
            EXPECT_THROW(tr.join(other), fb::Error);  // only between transactions
            if (c.commit)
                guard.commit();
        }
        EXPECT_FALSE(tr.isActive());
        EXPECT_EQ(valueIn(mainPath), c.expected);
        EXPECT_EQ(valueIn(otherPath), c.expected);
        EXPECT_TRUE(fb::ListLimbo(testsupport::connectParams(mainPath)).empty());
    }
}

// The outside row is held by another attachment: the whole transaction, the local write
// with it, is rolled back and repeated, and each write is made once.
TEST_F(TwoPhaseTest, ConflictInTheJoinedDatabaseRepeatsTheWhole) {
    fb::ScriptRunner(main).run(QStringLiteral("CREATE TABLE T_LOG (N INTEGER);\n"));
    fb::Database holderDb;
    holderDb.open(testsupport::connectParams(otherPath));
    fb::Transaction holder(holderDb);
    holder.start();
    setIn(holder, 99);
    fb::Transaction tr(main);
    tr.join(other);
    int attempts = 0;
    fb::RunWriteTransaction(
        tr,
        [&](int attempt) {
            attempts = attempt;
            fb::Query(tr, QStringLiteral("insert into T_LOG (N) values (:n)"))
                .bind(QStringLiteral("n"), attempt)
                .exec();
            setIn(tr.on(other), 5);
        },
        [&](int) { holder.rollback(); }, fb::RetryPolicy{3, 1, 1, 300});
    EXPECT_EQ(attempts, 2);
    EXPECT_EQ(valueIn(otherPath), 5);
    fb::Transaction check(main);
    check.start();
    EXPECT_EQ(fb::Query(check, QStringLiteral("select count(*) from T_LOG")).scalar().toInt(), 1);
    EXPECT_EQ(fb::Query(check, QStringLiteral("select N from T_LOG")).scalar().toInt(), 2);
}

// A death in the commit leaves the other database's share prepared and nothing of the main
// database's: the main database decides alone, even while the other is away, and its rows read and
// take writes meanwhile; once the other is back, its share follows the main database's decision.
// A main database left prepared by a program of the earlier commit is decided alone the same way.
TEST_F(TwoPhaseTest, ACommitBrokenOffIsDecidedByTheMainDatabaseWhileTheOtherIsAway) {
    const struct {
        const char* name;
        QStringList at;
        size_t inLimboInMain;
        int expected;
    } cases[] = {
        {"between the phases, once the main database committed", {}, 0, 42},
        {"before the main database committed",
         {QString::number(static_cast<int>(fb::TwoPhaseStep::BeforeCommit)), QStringLiteral("0")},
         0,
         0},
        {"the main database prepared by an earlier program", {QStringLiteral("prepared")}, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dieBetweenPhases(42, c.at);
        EXPECT_EQ(fb::ListLimbo(testsupport::connectParams(mainPath)).size(), c.inLimboInMain);
        EXPECT_EQ(fb::ListLimbo(testsupport::connectParams(otherPath)).size(), 1u);
        const QString away = otherPath + QStringLiteral(".away");
        other.close();
        ASSERT_TRUE(QFile::rename(otherPath, away));
        const fb::LimboOutcome decided = fb::RecoverLimbo(testsupport::connectParams(mainPath));
        EXPECT_EQ(decided.resolved, static_cast<int>(c.inLimboInMain));
        EXPECT_TRUE(decided.settled()) << decided.waitsFor().toStdString();
        EXPECT_TRUE(fb::ListLimbo(testsupport::connectParams(mainPath)).empty());
        EXPECT_EQ(valueIn(mainPath), c.expected);
        {
            fb::Transaction tr(main, fb::Isolation::ReadCommittedNoWait);
            fb::TransactionGuard guard(tr);
            setIn(tr, 5);
            guard.commit();
        }
        EXPECT_EQ(valueIn(mainPath), 5);
        ASSERT_TRUE(QFile::rename(away, otherPath));

        // Back: its share follows the main database's decision.
        const fb::LimboOutcome outcome = fb::RecoverLimbo(testsupport::connectParams(otherPath));
        EXPECT_EQ(outcome.resolved, 1);
        EXPECT_TRUE(outcome.settled());
        EXPECT_TRUE(fb::RecoverLimbo(testsupport::connectParams(mainPath)).settled());
        for (const QString& path : {mainPath, otherPath})
            EXPECT_TRUE(fb::ListLimbo(testsupport::connectParams(path)).empty());
        EXPECT_EQ(valueIn(otherPath), c.expected);
        for (const QString& path : {mainPath, otherPath}) {
            fb::Database db;
            db.open(testsupport::connectParams(path));
            fb::Transaction tr(db);
            tr.start();
            EXPECT_EQ(fb::Query(tr, QStringLiteral("select count(*) from TPC_INTENT")).scalar().toInt(), 0);
        }
        resetBoth();
        other.open(testsupport::connectParams(otherPath));
    }
}

// Whatever step of the commit the program dies at, the recovery, run from either database,
// leaves the write in both or in neither: committed once the main database committed it, rolled
// back otherwise; nothing stays in limbo and the journal is cleared.
TEST_F(TwoPhaseTest, DeathAtAnyStepOfTheCommitIsWholeOrAbsentAfterRecovery) {
    using Step = fb::TwoPhaseStep;
    struct Case {
        const char* name;
        QStringList at;
        bool recoverFromOther;
        int expected;
    };
    const auto at = [](Step step, int database) {
        return QStringList{QString::number(static_cast<int>(step)), QString::number(database)};
    };
    // Every step the commit takes, from each database.
    std::vector<Case> cases;
    for (const fb::TwoPhaseMoment& m : fb::TwoPhaseSteps(2)) {
        const bool kept = m.database == 0 ? m.step == Step::AfterCommit : m.step >= Step::BeforeCommit;
        for (const bool fromOther : {false, true})
            cases.push_back({"a step", at(m.step, m.database), fromOther, kept ? 9 : 0});
    }
    for (const bool fromOther : {false, true}) {
        cases.push_back({"both prepared by an earlier program", {QStringLiteral("prepared")}, fromOther, 0});
        cases.push_back({"the main database prepared alone by an earlier program",
                         {QStringLiteral("prepared"), QStringLiteral("alone")},
                         fromOther,
                         0});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " " << c.at.join(QLatin1Char(' ')).toStdString()
                                        << (c.recoverFromOther ? ", recovered from the other" : ""));
        resetBoth();  // each case starts from both rows at 0
        dieBetweenPhases(9, c.at);
        const QString& first = c.recoverFromOther ? otherPath : mainPath;
        const QString& second = c.recoverFromOther ? mainPath : otherPath;
        EXPECT_TRUE(fb::RecoverLimbo(testsupport::connectParams(first)).settled());
        EXPECT_TRUE(fb::RecoverLimbo(testsupport::connectParams(second)).settled());
        for (const QString& path : {mainPath, otherPath}) {
            EXPECT_TRUE(fb::ListLimbo(testsupport::connectParams(path)).empty());
            EXPECT_EQ(valueIn(path), c.expected);
            fb::Database db;
            db.open(testsupport::connectParams(path));
            fb::Transaction tr(db, fb::Isolation::ReadCommitted);
            tr.start();
            EXPECT_EQ(fb::Query(tr, QStringLiteral("select count(*) from TPC_INTENT")).scalar().toInt(), 0);
            EXPECT_EQ(fb::Query(tr, QStringLiteral("select count(*) from TPC_DONE")).scalar().toInt(), 0);
        }
    }
}

// A write that meets the row of a limbo transaction resolves the limbo once and repeats.
TEST_F(TwoPhaseTest, WriteMeetingALimboRowRecoversOnceAndRepeats) {
    dieBetweenPhases(42);
    fb::Transaction tr(main);
    tr.join(other);
    int attempts = 0;
    fb::RunWriteTransaction(
        tr,
        [&](int attempt) {
            attempts = attempt;
            setIn(tr, 8);
            setIn(tr.on(other), 8);
        },
        {}, fb::RetryPolicy{3, 1, 1, 300});
    EXPECT_EQ(attempts, 2);
    EXPECT_EQ(valueIn(mainPath), 8);
    EXPECT_EQ(valueIn(otherPath), 8);
    EXPECT_TRUE(fb::ListLimbo(testsupport::connectParams(otherPath)).empty());
}

// A joined transaction that sets the row to `v` in both databases of `mainPath` and `otherPath`,
// on attachments of its own; returns the error's text, or empty when it committed.
QString commitOverBoth(const QString& mainPath, const QString& otherPath, int id, int v) {
    try {
        fb::Database main, other;
        main.open(testsupport::connectParams(mainPath));
        other.open(testsupport::connectParams(otherPath));
        fb::Transaction tr(main);
        tr.join(other);
        fb::TransactionGuard guard(tr);
        for (fb::Database* db : {&main, &other})
            fb::Query(tr.on(*db), QStringLiteral("update or insert into T_TWO (ID, V) values (:id, :v)"))
                .bind(QStringLiteral("id"), id)
                .bind(QStringLiteral("v"), v)
                .exec();
        guard.commit();
        return QString();
    } catch (const fb::Error& e) {
        return e.message();
    }
}

QString asScript(const fb::JournalObject& object) {
    return QStringLiteral("SET TERM ^ ;\n%1^\nSET TERM ; ^\n").arg(QString::fromLatin1(object.sql));
}

int journalObjectsIn(const QString& path) {
    fb::Database db;
    db.open(testsupport::connectParams(path));
    fb::Transaction tr(db, fb::Isolation::ReadCommitted);
    tr.start();
    return fb::Query(tr, QStringLiteral("select (select count(*) from RDB$RELATIONS where RDB$RELATION_NAME "
                                        "in ('TPC_INTENT', 'TPC_DONE')) + (select count(*) from "
                                        "RDB$PROCEDURES where RDB$PROCEDURE_NAME = 'TPC_MARK') "
                                        "from RDB$DATABASE"))
        .scalar()
        .toInt();
}

// A read that meets a row in limbo runs the recovery and reads again, once, in a transaction of
// either isolation, as a plain statement and as a cursor whose rows are fetched one by one.
TEST_F(TwoPhaseTest, AReadMeetingALimboRowRecoversOnceAndReadsAgain) {
    struct Case {
        const char* name;
        fb::Isolation isolation;
        bool cursor;
    };
    const Case cases[] = {{"read committed", fb::Isolation::ReadCommitted, false},
                          {"read committed without waiting", fb::Isolation::ReadCommittedNoWait, true},
                          {"snapshot", fb::Isolation::Snapshot, false},
                          {"snapshot, a cursor", fb::Isolation::Snapshot, true}};
    int v = 40;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++v;
        // The main database committed, the other left prepared: the read there commits it.
        dieBetweenPhases(
            v, {QString::number(static_cast<int>(fb::TwoPhaseStep::AfterCommit)), QStringLiteral("0")});
        ASSERT_EQ(fb::ListLimbo(testsupport::connectParams(otherPath)).size(), 1u);
        fb::Transaction tr(other, c.isolation);
        tr.start();
        fb::Query q(tr, QStringLiteral("select V from T_TWO where ID = 1"));
        int read = -1;
        if (c.cursor) {
            q.exec();
            ASSERT_TRUE(q.next());
            read = q.value(0).toInt();
        } else {
            read = q.scalar().toInt();
        }
        EXPECT_EQ(read, v);
        tr.commit();
        for (const QString& path : {mainPath, otherPath})
            EXPECT_TRUE(fb::ListLimbo(testsupport::connectParams(path)).empty());
    }
}

// A row in limbo whose main database is away cannot be decided: whatever meets it, a read in a
// transaction that wrote nothing (as a statement and as a cursor), a read in one that may have
// written, a write over the one database or over both, is refused in the system's words,
// naming the database it waits for once; once it is back, the row reads decided.
TEST_F(TwoPhaseTest, ARowInLimboWaitingForADatabaseAwayIsRefusedNamingItOnce) {
    dieBetweenPhases(42,
                     {QString::number(static_cast<int>(fb::TwoPhaseStep::AfterCommit)), QStringLiteral("0")});
    const QString away = mainPath + QStringLiteral(".away");
    // `main` stays attached to the file moved away: a transaction over both still starts, and
    // the recovery cannot reach the database by its name.
    ASSERT_TRUE(QFile::rename(mainPath, away));
    auto back = qScopeGuard([&] { QFile::rename(away, mainPath); });
    const QString refusal = fb::InLimboText({mainPath}, 2);
    struct Case {
        const char* name;
        std::function<void()> meet;
    };
    const Case cases[] = {
        {"a read",
         [&] {
             fb::Transaction tr(other, fb::Isolation::ReadCommitted);
             tr.start();
             fb::Query(tr, QStringLiteral("select V from T_TWO where ID = 1")).scalar();
         }},
        {"a read by a cursor",
         [&] {
             fb::Transaction tr(other, fb::Isolation::Snapshot);
             tr.start();
             fb::Query q(tr, QStringLiteral("select V from T_TWO"));
             q.exec();
             while (q.next()) {
             }
         }},
        {"a read in a transaction that may have written",
         [&] {
             fb::Transaction tr(other, fb::Isolation::ReadCommitted);
             fb::TransactionGuard guard(tr);
             fb::Query(tr, QStringLiteral("select V from T_TWO where ID = 1")).scalar();
         }},
        {"a write",
         [&] {
             fb::Transaction tr(other);
             fb::RunWriteTransaction(
                 tr, [&](int) { setIn(tr, 8); }, {}, fb::RetryPolicy{3, 1, 1, 300});
         }},
        {"a write over both databases",
         [&] {
             fb::Transaction tr(main);
             tr.join(other);
             fb::RunWriteTransaction(
                 tr,
                 [&](int) {
                     setIn(tr, 8);
                     setIn(tr.on(other), 8);
                 },
                 {}, fb::RetryPolicy{3, 1, 1, 300});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.meet();
            ADD_FAILURE() << "the row in limbo was passed";
        } catch (const fb::Error& e) {
            EXPECT_TRUE(e.isInLimbo());
            EXPECT_EQ(e.message(), refusal);
            EXPECT_EQ(e.message().count(mainPath), 1);
        }
    }
    EXPECT_EQ(fb::ListLimbo(testsupport::connectParams(otherPath)).size(), 1u);
    // The recovery names the transaction left by the database that holds it, the other one, and
    // the one it waits for, the main database: never the main database as holding one.
    const fb::LimboOutcome left = fb::RecoverLimbo(testsupport::connectParams(otherPath));
    ASSERT_EQ(left.unresolved.size(), 1u);
    EXPECT_EQ(left.unresolved.front().heldIn, otherPath);
    EXPECT_EQ(left.unresolved.front().databases, QStringList{mainPath});
    back.dismiss();
    ASSERT_TRUE(QFile::rename(away, mainPath));
    fb::Transaction tr(other, fb::Isolation::ReadCommitted);
    tr.start();
    EXPECT_EQ(fb::Query(tr, QStringLiteral("select V from T_TWO where ID = 1")).scalar().toInt(), 42);
    tr.commit();
    for (const QString& path : {mainPath, otherPath})
        EXPECT_TRUE(fb::ListLimbo(testsupport::connectParams(path)).empty());
}

// The refusal of a row in limbo: the true number of databases of its transaction, each database
// it waits for named once, and a new attempt offered only when nothing is waited for.
TEST(InLimboText, SaysTheDatabasesOnceTheirNumberAndWhenToTryAgain) {
    const QString a = QStringLiteral("/data/remote.fdb"), b = QStringLiteral("srv/3050:/data/fines.fdb");
    struct Case {
        QStringList waitsFor;
        int partners;
        QString text;
    } cases[] = {
        {{a},
         2,
         QStringLiteral("Записът е от незавършена транзакция между две бази данни, която чака базата данни:\n"
                        "/data/remote.fdb\nЗаписът ще бъде достъпен, когато тя е на разположение.")},
        {{a, a},
         3,
         QStringLiteral("Записът е от незавършена транзакция между три бази данни, която чака базата данни:\n"
                        "/data/remote.fdb\nЗаписът ще бъде достъпен, когато тя е на разположение.")},
        {{a, b, a},
         3,
         QStringLiteral("Записът е от незавършена транзакция между три бази данни, която чака базите данни:\n"
                        "/data/remote.fdb\nsrv/3050:/data/fines.fdb\nЗаписът ще бъде достъпен, когато те са "
                        "на разположение.")},
        {{a},
         12,
         QStringLiteral("Записът е от незавършена транзакция между 12 бази данни, която чака базата данни:\n"
                        "/data/remote.fdb\nЗаписът ще бъде достъпен, когато тя е на разположение.")},
        {{a, QString()},
         0,
         QStringLiteral("Записът е от незавършена транзакция между няколко бази данни, която чака базата "
                        "данни:\n/data/remote.fdb\nЗаписът ще бъде достъпен, когато тя е на разположение.")},
        {{},
         2,
         QStringLiteral("Записът е от транзакция между две бази данни, която не беше приключила, когато той "
                        "беше прочетен. Опитайте отново.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(fb::InLimboText(c.waitsFor, c.partners), c.text);
    }
}

// What a recovery names as waited for: each database once, never the database it could not read.
TEST(LimboOutcome, WaitsForTheDatabasesOfTheUnresolvedOnlyEachOnce) {
    const QString a = QStringLiteral("/data/a.fdb"), b = QStringLiteral("/data/b.fdb");
    const auto waiting = [](std::initializer_list<QStringList> each) {
        fb::LimboOutcome o;
        for (const QStringList& databases : each) o.unresolved.push_back({1, true, databases, 2});
        return o;
    };
    fb::LimboOutcome unread;
    unread.failure = a;
    struct Case {
        const char* name;
        fb::LimboOutcome outcome;
        QString waitsFor;
    } cases[] = {
        {"nothing waits", fb::LimboOutcome{}, QString()},
        {"the database itself unread", unread, QString()},
        {"one waits", waiting({{a}}), a},
        {"two wait for the same", waiting({{a}, {a}}), a},
        {"two wait for two", waiting({{a}, {b, a}}), a + QStringLiteral("\n") + b},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.outcome.waitsFor(), c.waitsFor);
    }
}

// A database another desk's journal names by that desk's connection string is named as this
// program names it when it is surely the same file: the same full path after the server and its
// port, given by one of this program's connections alone; otherwise as the journal names it.
TEST(NameInThisProgram, TakesThisProgramsNameOfTheSameFileOnlyWhenSure) {
    const QStringList own{QStringLiteral("127.0.0.1/3050:/srv/db/main.fdb"),
                          QStringLiteral("srv:/srv/db/fines.fdb"),
                          QStringLiteral("/local/remote.fdb"),
                          QStringLiteral("srv:C:\\DB\\ACC.FDB"),
                          QStringLiteral("srv:penalties"),
                          QStringLiteral("a:/data/x.fdb"),
                          QStringLiteral("b/3051:/data/x.fdb")};
    const QString main = own[0], fines = own[1], remote = own[2], acc = own[3];
    struct Case {
        const char* name;
        QString journal, named;
    } cases[] = {
        {"this program's own name", fines, fines},
        {"through a relay's port", QStringLiteral("127.0.0.1/3051:/srv/db/main.fdb"), main},
        {"another server name", QStringLiteral("deskpc:/srv/db/main.fdb"), main},
        {"a server's service name", QStringLiteral("srv/gds_db:/srv/db/main.fdb"), main},
        {"a plain path of a server's file", QStringLiteral("/srv/db/fines.fdb"), fines},
        {"a server's name of a local file", QStringLiteral("srv:/local/remote.fdb"), remote},
        {"a drive's path through a port", QStringLiteral("other/3051:C:\\DB\\ACC.FDB"), acc},
        {"a plain drive's path", QStringLiteral("C:\\DB\\ACC.FDB"), acc},
        {"another file", QStringLiteral("srv:/srv/db/other.fdb"), QStringLiteral("srv:/srv/db/other.fdb")},
        {"a path in other letters", QStringLiteral("srv:/srv/db/MAIN.fdb"),
         QStringLiteral("srv:/srv/db/MAIN.fdb")},
        {"the same alias on another port", QStringLiteral("relay/3052:penalties"),
         QStringLiteral("relay/3052:penalties")},
        {"an alias of a path of this program's", QStringLiteral("srv:main"), QStringLiteral("srv:main")},
        {"a path two servers of this program's give", QStringLiteral("relay/3052:/data/x.fdb"),
         QStringLiteral("relay/3052:/data/x.fdb")},
        {"one of those by its own name", own[6], own[6]},
        {"an address in brackets", QStringLiteral("[::1]/3051:/srv/db/main.fdb"),
         QStringLiteral("[::1]/3051:/srv/db/main.fdb")},
        {"a URL", QStringLiteral("inet://srv:3051//srv/db/main.fdb"),
         QStringLiteral("inet://srv:3051//srv/db/main.fdb")},
        {"nothing", QString(), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fb::NameInThisProgram(c.journal, own), c.named);
    }
    EXPECT_EQ(fb::NameInThisProgram(QStringLiteral("127.0.0.1/3051:/srv/db/main.fdb"), {}),
              QStringLiteral("127.0.0.1/3051:/srv/db/main.fdb"));
}

// A program that recovers at every attachment finds nothing in limbo once it has opened a
// database, before its first statement.
TEST_F(TwoPhaseTest, EveryAttachmentRecoversBeforeItsFirstStatement) {
    std::vector<int> resolved;
    fb::RecoverAtEveryAttachment([&](const fb::ConnectParams&, const fb::LimboOutcome& outcome) {
        resolved.push_back(outcome.resolved);
    });
    const auto uninstall = qScopeGuard([] { fb::RecoverAtEveryAttachment({}); });
    // Opens both again: the main database committed, the other left prepared.
    dieBetweenPhases(51,
                     {QString::number(static_cast<int>(fb::TwoPhaseStep::AfterCommit)), QStringLiteral("0")});
    EXPECT_TRUE(fb::ListLimbo(testsupport::connectParams(mainPath)).empty());
    EXPECT_TRUE(fb::ListLimbo(testsupport::connectParams(otherPath)).empty());
    EXPECT_EQ(resolved, (std::vector<int>{1}));  // decided from the first database opened
    EXPECT_EQ(valueIn(mainPath), 51);
    EXPECT_EQ(valueIn(otherPath), 51);
}

// A program that died while it made the journal of a database leaves the objects made so far:
// whatever it left, the next commit over that database completes the journal and commits.
TEST_F(TwoPhaseTest, JournalLeftHalfMadeIsCompletedByTheNextCommit) {
    const auto& objects = fb::TwoPhaseJournalObjects();
    ASSERT_EQ(objects.size(), 3u);
    for (size_t made = 0; made <= objects.size(); ++made) {
        SCOPED_TRACE(testing::Message() << made << " objects made");
        const QString otherPath = testsupport::freshDatabase(QStringLiteral("halfjournal%1").arg(made));
        {
            fb::Database db;
            db.open(testsupport::connectParams(otherPath));
            fb::ScriptRunner(db).run(
                QStringLiteral("CREATE TABLE T_TWO (ID INTEGER NOT NULL PRIMARY KEY, V INTEGER);\n"));
            for (size_t i = 0; i < made; ++i) fb::ScriptRunner(db).run(asScript(objects[i]));
        }
        EXPECT_EQ(commitOverBoth(mainPath, otherPath, 1, 30 + static_cast<int>(made)), QString());
        EXPECT_EQ(journalObjectsIn(otherPath), 3);
        EXPECT_EQ(valueIn(otherPath), 30 + static_cast<int>(made));
        EXPECT_EQ(valueIn(mainPath), 30 + static_cast<int>(made));
        EXPECT_TRUE(fb::ListLimbo(testsupport::connectParams(otherPath)).empty());
    }
}

// Two programs making the journal of a fresh database at the same moment both commit: the one
// that meets the other's table waits for it and makes the rest itself. First with the other's
// table held uncommitted until the program waits for it, then released together, round by round.
TEST_F(TwoPhaseTest, TwoProgramsMakingTheJournalAtOnceBothCommit) {
    {
        const QString fresh = testsupport::freshDatabase(QStringLiteral("journalheld"));
        {
            fb::Database db;
            db.open(testsupport::connectParams(fresh));
            fb::ScriptRunner(db).run(
                QStringLiteral("CREATE TABLE T_TWO (ID INTEGER NOT NULL PRIMARY KEY, V INTEGER);\n"));
        }
        fb::Database holderDb;
        holderDb.open(testsupport::connectParams(fresh));
        fb::Transaction holder(holderDb, fb::Isolation::ReadCommitted);
        holder.start();
        fb::Query(holder, QString::fromLatin1(fb::TwoPhaseJournalObjects()[0].sql))
            .exec();  // a table: no parameters
        QString error = QStringLiteral("not run");
        std::thread desk([&] { error = commitOverBoth(mainPath, fresh, 1, 11); });
        // The desk makes the journal while the table is held uncommitted.
        fb::Database watcher;
        watcher.open(testsupport::connectParams(fresh));
        QDeadlineTimer deadline(30000);
        int waiting = 0;
        while (waiting == 0 && !deadline.hasExpired()) {
            fb::Transaction tr(watcher, fb::Isolation::ReadCommitted);
            tr.start();
            // The transaction that makes an object of the journal is the one with a lock time-out.
            waiting = fb::Query(tr, QStringLiteral(
                                        "select count(*) from MON$TRANSACTIONS where "
                                        "MON$LOCK_TIMEOUT > 0 and MON$ATTACHMENT_ID <> CURRENT_CONNECTION"))
                          .scalar()
                          .toInt();
            tr.commit();
        }
        EXPECT_GT(waiting, 0);
        holder.commit();
        desk.join();
        EXPECT_EQ(error.toStdString(), "");
        EXPECT_EQ(journalObjectsIn(fresh), 3);
        EXPECT_EQ(valueIn(fresh), 11);
    }
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        const QString fresh = testsupport::freshDatabase(QStringLiteral("journalrace%1").arg(round));
        {
            fb::Database db;
            db.open(testsupport::connectParams(fresh));
            fb::ScriptRunner(db).run(
                QStringLiteral("CREATE TABLE T_TWO (ID INTEGER NOT NULL PRIMARY KEY, V INTEGER);\n"));
        }
        std::array<QString, 2> errors;
        std::latch ready(2);
        std::vector<std::thread> desks;
        for (int i = 0; i < 2; ++i)
            desks.emplace_back([&, i] {
                ready.arrive_and_wait();
                errors[static_cast<size_t>(i)] = commitOverBoth(mainPath, fresh, 10 + i, i);
            });
        for (std::thread& t : desks) t.join();
        EXPECT_EQ(errors[0].toStdString(), "");
        EXPECT_EQ(errors[1].toStdString(), "");
        EXPECT_EQ(journalObjectsIn(fresh), 3);
    }
}

// The link to the joined database cut at each step of the commit while the program goes on: its
// next transaction on that database connects again, and the reconnection decides what the cut
// left in limbo before the transaction starts. Another program then reads every row and finds
// nothing in limbo.
TEST(TwoPhaseCut, TheReconnectionAfterALinkCutInTheCommitLeavesNothingInLimbo) {
    testsupport::FirebirdServer server;
    QString why;
    if (!server.start(&why))
        GTEST_SKIP() << why.toStdString();
    testsupport::TcpRelay relay(server.port());
    fb::RecoverAtEveryAttachment([](const fb::ConnectParams&, const fb::LimboOutcome&) {});
    const auto uninstall = qScopeGuard([] { fb::RecoverAtEveryAttachment({}); });
    using Step = fb::TwoPhaseStep;
    const struct {
        const char* name;
        Step step;
        int expected;  // the value both databases hold once the reconnection recovered
    } cases[] = {
        {"before its prepare", Step::BeforePrepare, 0},
        {"after its prepare", Step::AfterPrepare, 7},
        {"before its commit", Step::BeforeCommit, 7},
        {"after its commit", Step::AfterCommit, 7},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ++n;
        QStringList paths;
        for (const char* name : {"cutmain", "cutother"}) {
            paths << server.freshDatabase(QStringLiteral("%1%2").arg(QLatin1String(name)).arg(n));
            fb::Database db;
            db.open(testsupport::connectParams(server.connectionString(paths.last())));
            fb::ScriptRunner(db).run(
                QStringLiteral("CREATE TABLE T_TWO (ID INTEGER NOT NULL PRIMARY KEY, V INTEGER);\n"
                               "INSERT INTO T_TWO VALUES (1, 0);\n"));
        }
        const QString mainConnection = server.connectionString(paths[0]);
        const QString otherDirect = server.connectionString(paths[1]);
        const QString otherViaRelay = QStringLiteral("127.0.0.1/%1:%2").arg(relay.port()).arg(paths[1]);
        fb::Database main, other;
        main.open(testsupport::connectParams(mainConnection));
        other.open(testsupport::connectParams(otherViaRelay));
        {
            fb::Transaction tr(main);
            tr.join(other);
            fb::TransactionGuard guard(tr);
            for (fb::Database* db : {&main, &other})
                fb::Query(tr.on(*db), QStringLiteral("update T_TWO set V = 7 where ID = 1")).exec();
            int cuts = 0;
            fb::ScopedTwoPhaseStepHook at([&](Step s, int database) {
                if (s == c.step && database == 1)
                    cuts = relay.cut();
            });
            try {
                guard.commit();
            } catch (const fb::Error&) {
                // A commit whose link broke: not known here whether it was kept.
            }
            EXPECT_GE(cuts, 1);
        }
        // The program's next action on the outside database.
        fb::Transaction next(other, fb::Isolation::ReadCommitted);
        next.start();
        EXPECT_TRUE(fb::ListLimbo(testsupport::connectParams(otherDirect)).empty());
        EXPECT_TRUE(fb::ListLimbo(testsupport::connectParams(mainConnection)).empty());
        EXPECT_EQ(fb::Query(next, QStringLiteral("select V from T_TWO where ID = 1")).scalar().toInt(),
                  c.expected);
        next.commit();
        for (const QString& connection : {mainConnection, otherDirect}) {
            fb::Database reader;
            reader.open(testsupport::connectParams(connection));
            fb::Transaction tr(reader, fb::Isolation::ReadCommittedNoWait);
            tr.start();
            EXPECT_EQ(fb::Query(tr, QStringLiteral("select V from T_TWO where ID = 1")).scalar().toInt(),
                      c.expected)
                << connection.toStdString();
            tr.commit();
        }
    }
}

// The main database's link cut at the program's end while the server holds the main database's
// commit (the decision), the commit let go before the cut, at once, 30 ms or 2 s after it. The
// other database's share is prepared by then and is never rolled back by the program (not by the
// write transaction's guard, its parameters' restoring or the transaction's end): once the main
// database is reached again, the recovery gives the other database the main database's value,
// whatever it is.
TEST(TwoPhaseHeldCommit, ALostAnswerToTheMainCommitNeverRollsBackTheOtherShare) {
    namespace tp = testsupport::twophase;
    testsupport::FirebirdServer server;
    QString why;
    if (!server.start(&why))
        GTEST_SKIP() << why.toStdString();
    testsupport::TcpRelay relay(server.port());
    fb::RetryPolicy policy = fb::CurrentRetryPolicy();
    policy.lockTimeoutSeconds = 60;  // the commit waits at the gate until the test opens it
    const fb::ScopedRetryPolicy longWait(policy);
    int n = 0;
    for (const tp::HeldMoment& moment : tp::HeldMoments()) {
        SCOPED_TRACE(moment.name);
        ++n;
        QStringList paths;
        for (const char* name : {"heldmain", "heldother"}) {
            paths << server.freshDatabase(QStringLiteral("%1%2").arg(QLatin1String(name)).arg(n));
            fb::Database db;
            db.open(testsupport::connectParams(server.connectionString(paths.last())));
            fb::ScriptRunner(db).run(
                QStringLiteral("CREATE TABLE T_TWO (ID INTEGER NOT NULL PRIMARY KEY, V INTEGER);\n"
                               "INSERT INTO T_TWO VALUES (1, 0);\n"));
        }
        const QString mainDirect = server.connectionString(paths[0]);
        const QString otherDirect = server.connectionString(paths[1]);
        tp::CommitGate gate(mainDirect, false);
        gate.close();
        fb::Database main, other;
        main.open(
            testsupport::connectParams(QStringLiteral("127.0.0.1/%1:%2").arg(relay.port()).arg(paths[0])));
        other.open(testsupport::connectParams(otherDirect));
        QString outcome;
        std::thread desk([&] {
            try {
                fb::Transaction tr(main);
                tr.join(other);
                fb::RunWriteTransaction(tr, [&](int) {
                    for (fb::Database* db : {&main, &other})
                        fb::Query(tr.on(*db), QStringLiteral("update T_TWO set V = 7 where ID = 1")).exec();
                    fb::Query(tr, QStringLiteral("select rdb$set_context('USER_TRANSACTION', 'ZT_TOKEN', 1) "
                                                 "from RDB$DATABASE"))
                        .scalar();
                });
                outcome = QStringLiteral("committed");
            } catch (const fb::Error& e) {
                outcome = e.isAtCommit() ? QStringLiteral("lost at the commit") : e.message();
            }
        });
        const int cuts = tp::CutWhileHeld(gate, relay, moment);
        desk.join();
        EXPECT_GE(cuts, 1) << "the commit never waited at the gate";
        EXPECT_TRUE(outcome == QStringLiteral("committed") || outcome == QStringLiteral("lost at the commit"))
            << outcome.toStdString();
        // The program's next use of the main database connects again and ends the lost attachment
        // (its commit, held or done, decided there); the recovery of the other database follows it.
        fb::Transaction look(main, fb::Isolation::ReadCommitted);
        look.start();
        const int kept = fb::Query(look, QStringLiteral("select V from T_TWO where ID = 1")).scalar().toInt();
        look.commit();
        const fb::LimboOutcome recovered = fb::RecoverLimbo(testsupport::connectParams(otherDirect));
        EXPECT_TRUE(recovered.settled()) << recovered.waitsFor().toStdString();
        for (const QString& c : {mainDirect, otherDirect})
            EXPECT_TRUE(fb::ListLimbo(testsupport::connectParams(c)).empty()) << c.toStdString();
        fb::Database reader;
        reader.open(testsupport::connectParams(otherDirect));
        fb::Transaction tr(reader, fb::Isolation::ReadCommittedNoWait);
        tr.start();
        EXPECT_EQ(fb::Query(tr, QStringLiteral("select V from T_TWO where ID = 1")).scalar().toInt(), kept)
            << "the main database holds " << kept << "; the program said: " << outcome.toStdString();
        tr.commit();
        if (outcome == QStringLiteral("committed"))
            EXPECT_EQ(kept, 7);
        std::printf("%s: %s, the main database holds %d\n", moment.name, qPrintable(outcome), kept);
    }
}

TEST(ServiceManagerOf, SplitsTheConnectionString) {
    struct Case {
        const char* connection;
        const char* manager;
        const char* database;
    };
    const Case cases[] = {
        {"/data/main.fdb", "service_mgr", "/data/main.fdb"},
        {"srv:/data/main.fdb", "srv:service_mgr", "/data/main.fdb"},
        {"srv/3051:/data/main.fdb", "srv/3051:service_mgr", "/data/main.fdb"},
        {"C:\\data\\main.fdb", "service_mgr", "C:\\data\\main.fdb"},
        {"srv:C:\\data\\main.fdb", "srv:service_mgr", "C:\\data\\main.fdb"},
    };
    for (const Case& c : cases) {
        QString database;
        EXPECT_EQ(fb::ServiceManagerOf(QString::fromUtf8(c.connection), &database),
                  QString::fromUtf8(c.manager))
            << c.connection;
        EXPECT_EQ(database, QString::fromUtf8(c.database)) << c.connection;
    }
}

}  // namespace
