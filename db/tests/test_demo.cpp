// The demo database lets a newcomer try every built window: rows in each register, an
// accountant besides the administrator, accounts that the general settings can save.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include "db/schema.h"
#include "foundation/base/toolbox.h"
#include "platform/fb/database.h"
#include "platform/fb/query.h"
#include "platform/fb/script.h"
#include "platform/fb/transaction.h"
#include "tests/support/testsupport.h"

namespace {

// One demo database is shared across the suite: SetUpTestSuite loads it once, and each test opens
// its own connection and transaction on it. A test that writes must therefore undo its change for
// the tests after it.
class DemoRows : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // path_ lives on the heap so the static outlives every test, and TearDownTestSuite frees
        // it. The demo scripts run on the database testsupport::freshDatabase returns, in
        // demoScripts' name order, each through its own ScriptRunner.
        path_ = new QString(testsupport::freshDatabase(QStringLiteral("demo-rows")));
        fb::Database db;
        db.open(testsupport::connectParams(*path_));
        for (const QString& script : dbschema::demoScripts(testsupport::dbSourceFolder())) {
            QFile f(script);
            // An ASSERT here returns from SetUpTestSuite, so an unreadable script stops the
            // loading of the scripts after it.
            ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << script.toStdString();
            fb::ScriptRunner(db).run(QString::fromUtf8(f.readAll()), QFileInfo(script).fileName());
        }
    }
    static void TearDownTestSuite() {
        delete path_;
        path_ = nullptr;
    }
    // tr was bound to db when the fixture was built, which is why it is declared after db. db must
    // be opened before tr starts.
    void SetUp() override {
        db.open(testsupport::connectParams(*path_));
        tr.start();
    }

    // Runs on the test's own transaction, so it sees that transaction's uncommitted changes.
    fb::Value scalar(const QString& sql) {
        fb::Query q(tr, sql);
        return q.scalar();
    }

    static QString* path_;
    fb::Database db;
    fb::Transaction tr{db};
};
QString* DemoRows::path_ = nullptr;

TEST_F(DemoRows, EveryRegisterHasRowsToTry) {
    struct Case {
        const char* what;
        const char* sql;  // a count
        int atLeast;
    };
    // Each count must reach atLeast. A rule that nothing may exist is written as a negated count
    // against 0: two firms without a representative give -2, which fails EXPECT_GE(-2, 0). The
    // free-id rule subtracts the highest PART id from UNIQ_ID.PART_ID, so the counter must be at
    // or above every partida id.
    const Case cases[] = {
        {"settlements", "select count(*) from EK_ATTE", 5},
        {"settlements of another region", "select count(distinct OLDREGIONCODE) from EK_ATTE", 2},
        {"districts", "select count(*) from EK_RAION", 3},
        {"streets", "select count(*) from STREETS", 5},
        {"citizens", "select count(*) from CUSTOMERS where CUSTTYPE = 0", 3},
        {"foreigners", "select count(*) from CUSTOMERS where CUSTTYPE = 3", 1},
        {"firms", "select count(*) from CUSTOMERS where CUSTTYPE = 1", 3},
        {"firms without a representative",
         "select -count(*) from CUSTOMERS C where CUSTTYPE = 1 and not exists "
         "(select 1 from OREG R where R.CUST_ID = C.CUST_ID)",
         0},
        {"firm with several representatives",
         "select max(N) from (select count(*) N from OREG group by CUST_ID)", 2},
        {"kinds of business entity", "select count(*) from T_RVID", 3},
        {"kinds of partida", "select count(*) from KINDPART", 3},
        {"partidas", "select count(*) from PART", 3},
        {"partidas without their balance row",
         "select -count(*) from PART P where not exists (select 1 from PARTY Y where Y.PART_ID = P.ID)", 0},
        {"the next partida id is free", "select U.PART_ID - (select max(ID) from PART) from UNIQ_ID U", 0},
        {"BIN rows", "select count(*) from BINES", 5},
        {"banks", "select count(*) from BANKS", 3},
        {"legal bases", "select count(*) from APPLYOSN", 3},
        {"employees", "select count(*) from EMPL", 2},
    };
    for (const Case& c : cases) {
        const int n = scalar(QString::fromLatin1(c.sql)).toInt();
        EXPECT_GE(n, c.atLeast) << c.what;
    }
}

TEST_F(DemoRows, TheAccountantLogsInWithAPartOfTheMenuAndMayNotDelete) {
    fb::Query login(tr, QStringLiteral("Select * from Empl where ShortUName=:ps1 and Passw=:ps2"));
    login.bind(QStringLiteral("ps1"), QStringLiteral("SCHET"))
        .bind(QStringLiteral("ps2"), QStringLiteral("schet"))
        .exec();
    // Exactly one employee must match: next() must succeed here and fail once the fields have been
    // read.
    ASSERT_TRUE(login.next());
    EXPECT_NE(login.value(QStringLiteral("ACCESSLV")).toInt(), 1);  // not the administrator
    EXPECT_NE(login.value(QStringLiteral("CANMODIFY")).toInt(), 0);
    for (const char* right : {"CANDELETE", "CANRESTORE", "CANDODTDOC"})
        EXPECT_EQ(login.value(QString::fromLatin1(right)).toInt(), 0) << right;
    // The access text is read before the second next(), which moves off the row.
    const QString access = login.value(QStringLiteral("MENUACCESS")).toString();
    EXPECT_FALSE(login.next());
    login.close();
    // An item is granted when its code appears anywhere in the access text.
    for (const char* granted : {"w", "x", "m", "q", "k"})
        EXPECT_TRUE(access.contains(QString::fromLatin1(granted))) << granted;
    // A grant is any substring match, so refusing y also rules out every longer code that contains
    // it.
    for (const char* refused : {"a", "N9", "b", "c", "f", "g", "h", "i", "l", "y"})
        EXPECT_FALSE(access.contains(QString::fromLatin1(refused))) << refused;
}

TEST_F(DemoRows, TheGeneralSettingsOfferAnActiveAndAnActivePassiveVatAccount) {
    // The list of both account boxes of "Общи настройки".
    fb::Query list(tr, QStringLiteral("Select * from Ans where har in(1,2) and ans starting with '45'"));
    list.exec();
    QSet<int> characters;
    int active = -1, activePassive = -1;
    // Each row overwrites the code for its kind, so with several matching accounts the last one
    // read is kept. The value stays -1 if none was found, which the asserts below catch.
    while (list.next()) {
        const int har = list.value(QStringLiteral("HAR")).toInt();
        characters.insert(har);
        (har == 1 ? active : activePassive) = list.value(QStringLiteral("CODE")).toInt();
    }
    list.close();
    EXPECT_EQ(characters, (QSet<int>{1, 2}));
    ASSERT_GT(active, 0);
    ASSERT_GT(activePassive, 0);

    // Saved with "ДА" and both accounts, as the window does.
    fb::Query save(tr,
                   QStringLiteral("Update Cfg set IsDdsInMend=1, DDSinMendAnsCode=:a, ddsKTMendansCode=:k"));
    // The update has no where clause. The count that follows shows it touched exactly one
    // configuration row, and the rollback then undoes it so the shared database keeps its demo
    // settings.
    save.bind(QStringLiteral("a"), active).bind(QStringLiteral("k"), activePassive).exec();
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from Cfg")).toInt(), 1);
    tr.rollback();
}

}  // namespace

// A newcomer opens a demo person and presses "Добре": the person form's checks must pass.
TEST_F(DemoRows, EveryPersonsIdentifiersPassThePersonFormsChecks) {
    // Columns are read by position: 0 is the id, 1 the type, and 2 and 3 the trimmed EGN and
    // BULSTAT. Nulls become empty text, so an absent identifier is skipped rather than checked.
    fb::Query persons(tr, QStringLiteral("select cust_id, custtype, trim(coalesce(egn, '')), "
                                         "trim(coalesce(bulstat, '')) from customers"));
    persons.exec();
    int seen = 0;
    while (persons.next()) {
        ++seen;
        const int id = persons.value(0).toInt();
        const QString egn = persons.value(2).toString();
        const QString bulstat = persons.value(3).toString();
        // Citizens (type 0) carry an EGN or the "unknown" one; firms a BULSTAT.
        if (persons.value(1).toInt() == 0 && !egn.isEmpty() && egn != QStringLiteral("9999999999")) {
            EXPECT_TRUE(CheckEGN(egn)) << "person " << id << " EGN " << egn.toStdString();
        }
        // A BULSTAT is checked for any type that has one, not only for firms.
        if (!bulstat.isEmpty()) {
            EXPECT_TRUE(CheckBulstat(bulstat)) << "person " << id << " BULSTAT " << bulstat.toStdString();
        }
    }
    // Guards against the loop passing on an empty table.
    EXPECT_GT(seen, 0);
    fb::Query reps(tr, QStringLiteral("select id, trim(coalesce(egn, '')) from oreg"));
    reps.exec();
    while (reps.next()) {
        const QString egn = reps.value(1).toString();
        if (!egn.isEmpty())
            EXPECT_TRUE(CheckEGN(egn))
                << "representative " << reps.value(0).toInt() << " EGN " << egn.toStdString();
    }
}
