/*
 * Tests the database layer against a real embedded database. Each test gets a freshly created
 * file, opens it and builds the schema from kSchema. The tests cover typed binding and reading,
 * named parameters, procedures, isolation levels, the rollback guard, how errors are classified
 * and worded, and one file shared by several attachments and processes. Parameters are bound and
 * columns read by name in any letter case, and a prepared statement can be run again with new
 * values. The last test starts the separate peer program, which inserts into T_PEER.
 */
#include <gtest/gtest.h>

#include <QProcess>

#include "platform/fb/database.h"
#include "platform/fb/error.h"
#include "platform/fb/query.h"
#include "platform/fb/script.h"
#include "platform/fb/transaction.h"
#include "tests/support/testsupport.h"

namespace {

// SET TERM switches the statement terminator so that each procedure body, whose lines end in
// semicolons, reaches the server as one statement. P_SEL returns rows through SUSPEND, while
// P_EXEC only sets its outputs once.
const char* kSchema = R"(
CREATE TABLE T_ITEM (
    ID INTEGER NOT NULL PRIMARY KEY,
    NAME VARCHAR(40),
    FIXED CHAR(5),
    AMOUNT DOUBLE PRECISION,
    MONEY NUMERIC(15,2),
    SMALL SMALLINT,
    DDAY DATE,
    NOTE BLOB SUB_TYPE 1
);
CREATE GENERATOR G_ITEM;
CREATE TABLE T_PEER (V INTEGER);
SET TERM ^ ;
CREATE PROCEDURE P_SEL (NFROM INTEGER)
RETURNS (RID INTEGER, RNAME VARCHAR(40))
AS
BEGIN
  FOR SELECT ID, NAME FROM T_ITEM WHERE ID >= :NFROM ORDER BY ID INTO :RID, :RNAME DO
    SUSPEND;
END ^
CREATE PROCEDURE P_EXEC (NA INTEGER, NB INTEGER)
RETURNS (RSUM INTEGER, RTEXT VARCHAR(20))
AS
BEGIN
  RSUM = NA + NB;
  RTEXT = 'сума';
END ^
SET TERM ; ^
)";

class FbTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A new database per test means no rows or generator values carry over; the RETURNING
        // check relies on G_ITEM being unused.
        path = testsupport::freshDatabase(QStringLiteral("fb"));
        db.open(testsupport::connectParams(path));
        fb::ScriptRunner(db).run(QString::fromUtf8(kSchema));
    }
    void insert(fb::Transaction& tr, int id, const QString& name) {
        fb::Query q(tr, QStringLiteral("insert into T_ITEM (ID, NAME) values (:id, :name)"));
        q.bind(QStringLiteral("id"), id).bind(QStringLiteral("name"), name).exec();
    }
    QString path;
    fb::Database db;
};

TEST_F(FbTest, TypedValuesRoundTripIncludingCyrillicAndNulls) {
    fb::Transaction tr(db);
    tr.start();
    // Binding ignores letter case: "ID" below fills :id.
    fb::Query ins(tr, QStringLiteral("insert into T_ITEM (ID, NAME, FIXED, AMOUNT, MONEY, SMALL, DDAY, NOTE) "
                                     "values (:id, :name, :fixed, :amount, :money, :small, :day, :note)"));
    // 8 characters times 5000 gives 40000, far beyond NAME's 40, so this text can only round-trip
    // through the text blob NOTE.
    const QString longNote = QStringLiteral("Бележка ").repeated(5000);
    ins.bind(QStringLiteral("ID"), 1)
        .bind(QStringLiteral("name"), QStringLiteral("Община Кърджали 'ООД'"))
        .bind(QStringLiteral("fixed"), QStringLiteral("ab"))
        .bind(QStringLiteral("amount"), 12.345)
        .bind(QStringLiteral("money"), 1234.56)
        .bind(QStringLiteral("small"), 7)
        .bind(QStringLiteral("day"), QDate(2008, 3, 5))
        .bind(QStringLiteral("note"), longNote)
        .exec();
    EXPECT_EQ(ins.rowsAffected(), 1);
    // The same prepared statement is reused for row 2, and every parameter except id is rebound to
    // NULL, so no value of row 1 carries over.
    ins.bind(QStringLiteral("id"), 2)
        .bindNull(QStringLiteral("name"))
        .bindNull(QStringLiteral("fixed"))
        .bindNull(QStringLiteral("amount"))
        .bindNull(QStringLiteral("money"))
        .bindNull(QStringLiteral("small"))
        .bindNull(QStringLiteral("day"))
        .bindNull(QStringLiteral("note"))
        .exec();
    tr.commit();

    tr.start();
    fb::Query q(tr, QStringLiteral("select * from T_ITEM order by ID"));
    q.exec();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(QStringLiteral("name")).toString(), QStringLiteral("Община Кърджали 'ООД'"));
    // CHAR(5) is padded on the server: "ab" comes back followed by three spaces.
    EXPECT_EQ(q.value(QStringLiteral("FIXED")).toString(), QStringLiteral("ab   "));
    EXPECT_DOUBLE_EQ(q.value(QStringLiteral("Amount")).toDouble(), 12.345);
    EXPECT_DOUBLE_EQ(q.value(QStringLiteral("money")).toDouble(), 1234.56);
    EXPECT_EQ(q.value(QStringLiteral("small")).toInt(), 7);
    EXPECT_EQ(q.value(QStringLiteral("dday")).toDate(), QDate(2008, 3, 5));
    EXPECT_EQ(q.value(QStringLiteral("note")).toString(), longNote);
    ASSERT_TRUE(q.next());
    for (const char* col : {"NAME", "FIXED", "AMOUNT", "MONEY", "SMALL", "DDAY", "NOTE"})
        EXPECT_TRUE(q.value(QString::fromLatin1(col)).isNull()) << col;
    EXPECT_FALSE(q.next());
    tr.commit();
}

TEST_F(FbTest, SameNamedParameterTwiceAndMissingBindingIsAnError) {
    fb::Transaction tr(db);
    tr.start();
    insert(tr, 5, QStringLiteral("a"));
    insert(tr, 6, QStringLiteral("b"));
    // :n appears twice but counts as one parameter, reported once in upper case, and one bind
    // fills both places. With rows 5 and 6, ID between 5 and 5 counts 1.
    fb::Query q(tr, QStringLiteral("select count(*) from T_ITEM where ID >= :n and ID <= :n + 0"));
    EXPECT_EQ(q.paramNames(), QStringList{QStringLiteral("N")});
    q.bind(QStringLiteral("n"), 5);
    EXPECT_EQ(q.scalar().toInt(), 1);

    fb::Query missing(tr, QStringLiteral("select count(*) from T_ITEM where ID = :id"));
    // Running with :id unbound throws, and so does binding a name the statement does not have.
    EXPECT_THROW(missing.exec(), fb::Error);
    EXPECT_THROW(missing.bind(QStringLiteral("other"), 1), fb::Error);
}

// A statement kept and run again and again (as the posting runs its own for every article):
// each value lands in its own column whatever way its name is spelled, and a value of another
// type or length than the last one in the same parameter is written as given.
TEST_F(FbTest, AStatementRunAgainKeepsEachValueToItsParameter) {
    fb::Transaction tr(db);
    tr.start();
    fb::Query ins(tr, QStringLiteral("insert into T_ITEM (ID, NAME, AMOUNT, SMALL, DDAY) "
                                     "values (:id, :name, :amount, :small, :dday)"));
    // Names written into the same buffer each time: the same address and length, another text.
    char16_t spelled[6] = {};
    // nameAt copies the letters into spelled and wraps them without copying, so each call rewrites
    // the text that earlier results point at. "name" and "DDay" both have four letters, giving the
    // same address and length with other text, so the test passes only if bind goes by the text
    // itself.
    const auto nameAt = [&spelled](const char* latin) {
        const QString text = QString::fromLatin1(latin);
        std::copy(text.utf16(), text.utf16() + text.size(), spelled);
        return QString::fromRawData(reinterpret_cast<const QChar*>(spelled), text.size());
    };
    struct Round {
        int id;
        fb::Value name, amount, small, day;
    };
    // Each round changes the type or length in some parameter: round 2 has a longer name, a NULL
    // amount and a QDateTime for a DATE; round 3 has an integer amount and NULLs; round 4 has the
    // amount as the text "2.25".
    const Round rounds[] = {
        {1, QStringLiteral("кратко"), 1.5, 3, QDate(2026, 3, 5)},
        {2, QStringLiteral("по-дълго име на ред"), fb::Value(), 4,
         QDateTime(QDate(2026, 12, 31), QTime(0, 0))},
        {3, fb::Value(), 7, fb::Value(), fb::Value()},
        {4, QStringLiteral("а"), QStringLiteral("2.25"), 5, QDate(2000, 2, 29)},
    };
    for (const Round& r : rounds) {
        // Literal names, names built at run time in either case, and names in the reused buffer.
        ins.bind(QStringLiteral("id"), r.id);
        // Parameters are bound in another order than they appear in the statement.
        ins.bind(nameAt("AMOUNT"), r.amount);
        ins.bind(nameAt("name"), r.name);
        ins.bind(QStringLiteral("Sma") + QStringLiteral("ll"), r.small);
        ins.bind(nameAt("DDay"), r.day);
        ins.exec();
    }
    tr.commit();

    tr.start();
    fb::Query q(tr, QStringLiteral("select ID, NAME, AMOUNT, SMALL, DDAY from T_ITEM order by ID"));
    q.exec();
    for (const Round& r : rounds) {
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(QStringLiteral("id")).toInt(), r.id);
        EXPECT_EQ(q.value(QStringLiteral("Name")).toString(), r.name.toString()) << r.id;
        EXPECT_EQ(q.value(QStringLiteral("amount")).isNull(), r.amount.isNull()) << r.id;
        EXPECT_DOUBLE_EQ(q.value(QStringLiteral("AMOUNT")).toDouble(), r.amount.toDouble()) << r.id;
        EXPECT_EQ(q.value(QStringLiteral("small")).toInt(), r.small.toInt()) << r.id;
        EXPECT_EQ(q.value(QStringLiteral("dday")).toDate(), r.day.toDate()) << r.id;
        // Asking for a column the result lacks throws rather than giving an empty value.
        EXPECT_THROW(q.value(QStringLiteral("NOPE")), fb::Error);
    }
    EXPECT_FALSE(q.next());
}

TEST_F(FbTest, ParameterMarkersInsideLiteralsAndCommentsAreText) {
    QStringList names;
    const QString out = fb::parseNamedParams(
        QStringLiteral("select ':x', \":y\" /* :z */ from t -- :w\n where a = :A and b=:b_2"), &names);
    EXPECT_EQ(names, (QStringList{QStringLiteral("A"), QStringLiteral("B_2")}));
    EXPECT_EQ(out, QStringLiteral("select ':x', \":y\" /* :z */ from t -- :w\n where a = ? and b=?"));
}

TEST_F(FbTest, ApostropheIsJustALetterWhenBound) {
    fb::Transaction tr(db);
    tr.start();
    insert(tr, 1, QStringLiteral("O'Neil"));
    fb::Query q(tr, QStringLiteral("select ID from T_ITEM where NAME = :n"));
    q.bind(QStringLiteral("n"), QStringLiteral("O'Neil"));
    EXPECT_EQ(q.scalar().toInt(), 1);
    // The injection text is compared as one plain value and matches no row, and scalar() of an
    // empty result is NULL.
    q.bind(QStringLiteral("n"), QStringLiteral("x' or '1'='1"));
    EXPECT_TRUE(q.scalar().isNull());
}

TEST_F(FbTest, TextThatWin1251CannotHoldIsRefusedAndNothingIsWritten) {
    fb::Transaction tr(db);
    tr.start();
    try {
        // 中 has no Windows-1251 code, so the insert fails and the message names that character.
        insert(tr, 1, QStringLiteral("Цена 5 € 中"));
        FAIL() << "expected an error";
    } catch (const fb::Error& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("中"))) << e.message().toStdString();
    }
    // The failed insert wrote nothing, and the same transaction stays usable for the statements
    // that follow.
    fb::Query q(tr, QStringLiteral("select count(*) from T_ITEM"));
    EXPECT_EQ(q.scalar().toInt(), 0);
    insert(tr, 2, QStringLiteral("€ и №"));  // both exist in Windows-1251
    fb::Query r(tr, QStringLiteral("select NAME from T_ITEM where ID = 2"));
    EXPECT_EQ(r.scalar().toString(), QStringLiteral("€ и №"));
}

TEST_F(FbTest, SelectableAndExecutableProceduresAndReturning) {
    fb::Transaction tr(db);
    tr.start();
    insert(tr, 1, QStringLiteral("едно"));
    insert(tr, 2, QStringLiteral("две"));
    insert(tr, 3, QStringLiteral("три"));

    fb::Query sel(tr, QStringLiteral("select * from P_SEL(:nfrom)"));
    // Starting from 2, P_SEL yields rows 2 and 3 in ID order.
    sel.bind(QStringLiteral("NFROM"), 2).exec();
    QStringList names;
    while (sel.next()) names << sel[QStringLiteral("rname")].toString();
    EXPECT_EQ(names, (QStringList{QStringLiteral("две"), QStringLiteral("три")}));

    fb::Query ex(tr, QStringLiteral("execute procedure P_EXEC :na, :nb"));
    // After exec, the outputs of execute procedure can be read without next(): 2 + 40 gives 42.
    // Stepping through them still yields exactly one row.
    ex.bind(QStringLiteral("na"), 2).bind(QStringLiteral("nb"), 40).exec();
    EXPECT_EQ(ex.value(QStringLiteral("RSUM")).toInt(), 42);
    EXPECT_EQ(ex.value(QStringLiteral("rtext")).toString(), QStringLiteral("сума"));
    int rows = 0;
    while (ex.next()) ++rows;
    EXPECT_EQ(rows, 1);

    // On the fresh generator, gen_id(G_ITEM, 1) gives 1, so RETURNING yields 101, which is read
    // like an output column.
    fb::Query ret(tr, QStringLiteral("insert into T_ITEM (ID, NAME) values (gen_id(G_ITEM, 1) + 100, :n) "
                                     "returning ID"));
    ret.bind(QStringLiteral("n"), QStringLiteral("нов")).exec();
    EXPECT_EQ(ret.value(QStringLiteral("id")).toInt(), 101);
}

TEST_F(FbTest, TransactionsSeeWhatTheirIsolationAllows) {
    fb::Transaction snapshot(db, fb::Isolation::Snapshot);
    fb::Transaction committed(db, fb::Isolation::ReadCommitted);
    fb::Transaction writer(db);
    snapshot.start();
    committed.start();
    EXPECT_TRUE(snapshot.isActive());
    fb::Query countSnap(snapshot, QStringLiteral("select count(*) from T_ITEM"));
    fb::Query countRc(committed, QStringLiteral("select count(*) from T_ITEM"));
    // The snapshot's view is fixed by this first read, before the writer starts.
    EXPECT_EQ(countSnap.scalar().toInt(), 0);

    writer.start();
    insert(writer, 1, QStringLiteral("x"));
    // commitRetaining commits row 1 and keeps writer active, so the later rollback discards only
    // row 2.
    writer.commitRetaining();
    EXPECT_TRUE(writer.isActive());
    insert(writer, 2, QStringLiteral("y"));
    writer.rollback();
    EXPECT_FALSE(writer.isActive());

    EXPECT_EQ(countSnap.scalar().toInt(), 0);  // a snapshot keeps its view
    EXPECT_EQ(countRc.scalar().toInt(), 1);    // read-committed sees the retained commit only
    snapshot.commit();
    // A restart gives the snapshot a fresh view, and the query built on it earlier is reused as it
    // stands.
    snapshot.start();
    EXPECT_EQ(countSnap.scalar().toInt(), 1);
}

TEST_F(FbTest, GuardRollsBackUnlessCommitted) {
    fb::Transaction tr(db);
    {
        // The guard starts tr itself, since insert runs without a start() call. Leaving the scope
        // without commit() rolls back.
        fb::TransactionGuard guard(tr);
        insert(tr, 1, QStringLiteral("lost"));
    }
    EXPECT_FALSE(tr.isActive());
    {
        fb::TransactionGuard guard(tr);
        insert(tr, 2, QStringLiteral("kept"));
        guard.commit();
    }
    tr.start();
    fb::Query q(tr, QStringLiteral("select list(ID) from T_ITEM"));
    // Only row 2 survives, so list(ID) gives "2".
    EXPECT_EQ(q.scalar().toString(), QStringLiteral("2"));
}

TEST_F(FbTest, UpdateConflictAndLockConflictAreToldApart) {
    {
        fb::Transaction tr(db);
        tr.start();
        insert(tr, 1, QStringLiteral("a"));
        tr.commit();
    }
    fb::Database other;
    // A second attachment plays the other program; each kind of conflict needs two.
    other.open(testsupport::connectParams(path));

    // A snapshot that started before another transaction's committed change: update conflict.
    fb::Transaction first(db, fb::Isolation::Snapshot);
    // first's snapshot begins before second commits its change, so first's later update of the
    // same row is an update conflict.
    first.start();
    fb::Query look(first, QStringLiteral("select NAME from T_ITEM where ID = 1"));
    look.scalar();
    {
        fb::Transaction second(other);
        second.start();
        fb::Query(second, QStringLiteral("update T_ITEM set NAME = 'b' where ID = 1")).exec();
        second.commit();
    }
    try {
        fb::Query(first, QStringLiteral("update T_ITEM set NAME = 'c' where ID = 1")).exec();
        FAIL() << "expected an update conflict";
    } catch (const fb::Error& e) {
        EXPECT_TRUE(e.isUpdateConflict()) << e.message().toStdString();
        EXPECT_FALSE(e.isLockConflict());
    }
    first.rollback();

    // A row held by an active transaction, touched without waiting: lock conflict.
    fb::Transaction holder(other);
    holder.start();
    fb::Query(holder, QStringLiteral("update T_ITEM set NAME = 'd' where ID = 1")).exec();
    // NoWait makes the clash with holder's uncommitted update fail at once instead of waiting for
    // holder to end.
    fb::Transaction nowait(db, fb::Isolation::ReadCommittedNoWait);
    nowait.start();
    try {
        fb::Query(nowait, QStringLiteral("update T_ITEM set NAME = 'e' where ID = 1")).exec();
        FAIL() << "expected a lock conflict";
    } catch (const fb::Error& e) {
        EXPECT_TRUE(e.isLockConflict()) << e.message().toStdString();
        EXPECT_FALSE(e.isUpdateConflict());
    }
}

TEST_F(FbTest, ExceptionTextsAndKeyValuesKeepTheirCyrillic) {
    // The schema is extended mid-test through the script runner; both the exception text and the
    // key of T_NAME are Cyrillic.
    fb::ScriptRunner(db).run(
        QStringLiteral("create exception E_TEST 'Няма такава сметка';\n"
                       "set term ^ ;\ncreate procedure P_FAIL as begin exception E_TEST; end^\nset term ; ^\n"
                       "create table T_NAME (NAME varchar(20) not null primary key);\n"));
    fb::Transaction tr(db);
    tr.start();
    try {
        fb::Query(tr, QStringLiteral("execute procedure P_FAIL")).exec();
        FAIL();
    } catch (const fb::Error& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("Няма такава сметка"))) << e.message().toStdString();
    }
    fb::Query ins(tr, QStringLiteral("insert into T_NAME values (:n)"));
    ins.bind(QStringLiteral("n"), QStringLiteral("Пловдив")).exec();
    try {
        // Running the same value again breaks the primary key, and the message has to carry the
        // key "Пловдив" readably.
        ins.exec();
        FAIL();
    } catch (const fb::Error& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("Пловдив"))) << e.message().toStdString();
    }
}

TEST_F(FbTest, UniqueViolationCarriesTheServerMessageAndCodes) {
    fb::Transaction tr(db);
    tr.start();
    insert(tr, 1, QStringLiteral("a"));
    try {
        insert(tr, 1, QStringLiteral("b"));
        FAIL();
    } catch (const fb::Error& e) {
        EXPECT_TRUE(e.isUniqueViolation());
        // -803 is the server's SQL code for a duplicate value in a unique or primary key.
        EXPECT_EQ(e.sqlCode(), -803);
        EXPECT_TRUE(e.message().contains(QStringLiteral("T_ITEM"))) << e.message().toStdString();
    }
}

TEST_F(FbTest, SeveralAttachmentsAndProcessesShareOneDatabaseFile) {
    fb::Database second;
    second.open(testsupport::connectParams(path));  // a second attachment of this process
    EXPECT_TRUE(second.isConnected());

    // Two other processes open the file while this one keeps it open.
    for (int v : {1, 2}) {
        QProcess peer;
        // ZV_FBPEER is a macro naming the peer program. Each peer inserts one row and prints the
        // count, so the count is 1 after peer 1 and 2 after peer 2, and the output equals v.
        peer.start(QStringLiteral(ZV_FBPEER), {path, QString::number(v)});
        // A 60-second limit, so a peer that hangs fails the test instead of stalling it.
        ASSERT_TRUE(peer.waitForFinished(60000));
        EXPECT_EQ(peer.exitCode(), 0) << peer.readAllStandardError().toStdString();
        EXPECT_EQ(QString::fromLatin1(peer.readAllStandardOutput()).trimmed().toInt(), v);
    }
    fb::Transaction tr(second);
    tr.start();
    // Both peers' commits are visible through this process's second attachment.
    EXPECT_EQ(fb::Query(tr, QStringLiteral("select count(*) from T_PEER")).scalar().toInt(), 2);
}

}  // namespace
