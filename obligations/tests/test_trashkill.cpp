#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <memory>

#include "db/schema.h"
#include "obligations/tests/trashdata.h"
#include "obligations/trashfee.h"
#include "platform/fb/database.h"
#include "platform/fb/query.h"
#include "platform/fb/script.h"
#include "platform/fb/transaction.h"
#include "tests/support/fbserver.h"
#include "tests/support/killdesk.h"
#include "tests/support/testsupport.h"

namespace {

using testsupport::ScalarOf;

trashdata::Dues dues(fb::Database& db) {
    fb::Transaction tr(db, fb::Isolation::ReadCommitted);
    fb::TransactionGuard guard(tr);
    trashdata::Dues d = trashdata::ReadDues(tr);
    guard.commit();
    return d;
}

// The recalculation killed while its procedure has written part of the obligations leaves every
// obligation as it was; run again, each is recalculated once, with the dues of the plain
// recalculation; a third run changes nothing.
TEST(TrashCalculateKill, AKilledRunLeavesEveryObligationAsItWasAndTheRerunRecalculatesEachOnce) {
    testsupport::FirebirdServer server;
    QString why;
    if (!server.start(&why))
        GTEST_SKIP() << why.toStdString();
    const QString connection = server.connectionString(server.freshDatabase(QStringLiteral("trashkill")));
    fb::Database db;
    db.open({connection, QStringLiteral("SYSDBA"), QStringLiteral("masterkey")});
    trashdata::Write(db, 10000);
    const trashdata::Dues before = dues(db);
    const int ofTheKind = ScalarOf(db, QStringLiteral("select count(*) from TAXES where VIDTAX = 1")).toInt();
    ASSERT_GT(ofTheKind, 0);

    // The last obligation is held, so that the run waits there with the others written, whatever
    // the machine's speed; it is killed while it waits.
    fb::Transaction holder(db, fb::Isolation::ReadCommitted);
    holder.start();
    fb::Query(holder, QStringLiteral(
                          "update TAXES set D1 = D1 where ID = (select max(ID) from TAXES where VIDTAX = 1)"))
        .exec();

    QProcess desk;
    desk.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    desk.start(QStringLiteral(ZV_TRASHDESK), {connection});
    ASSERT_TRUE(desk.waitForStarted());
    // Killed once the procedure has updated rows, while it still runs (on the held row).
    const QString updating = QStringLiteral(
        "select coalesce(max(R.MON$RECORD_UPDATES), 0) from MON$STATEMENTS S join MON$RECORD_STATS R on "
        "R.MON$STAT_ID = S.MON$STAT_ID where S.MON$STATE = 1 and S.MON$ATTACHMENT_ID <> CURRENT_CONNECTION "
        "and S.MON$SQL_TEXT containing 'TRASHCALCULATE'");
    QElapsedTimer t;
    t.start();
    while (ScalarOf(db, updating).toInt() == 0 && desk.state() != QProcess::NotRunning &&
           t.elapsed() < 120000)
        QThread::msleep(5);
    ASSERT_NE(desk.state(), QProcess::NotRunning) << "the run ended before it was killed";
    testsupport::KillDesk(desk);
    holder.rollback();
    testsupport::WaitForOtherAttachmentsToEnd(db);

    EXPECT_EQ(ScalarOf(db, QStringLiteral("select count(*) from TAXES where MODIFYLEVEL <> 0 or "
                                          "TRASHCALCULATEDATE is not null"))
                  .toInt(),
              0);
    EXPECT_TRUE(dues(db) == before);

    // The dues the plain recalculation gives, for comparison (rolled back).
    trashdata::Dues expected;
    {
        fb::Transaction tr(db, fb::Isolation::ReadCommitted);
        fb::TransactionGuard guard(tr);
        trashdata::RecalculatePlainly(tr);
        expected = trashdata::ReadDues(tr);
    }
    fb::Transaction write(db, fb::Isolation::ReadCommitted);
    RunTrashCalculation(write);
    EXPECT_EQ(ScalarOf(db, QStringLiteral("select count(*) from TAXES where MODIFYLEVEL = 1 and VIDTAX = 1"))
                  .toInt(),
              ofTheKind);
    EXPECT_EQ(
        ScalarOf(db, QStringLiteral("select count(*) from TAXES where MODIFYLEVEL <> 0 and VIDTAX <> 1"))
            .toInt(),
        0);
    const trashdata::Dues after = dues(db);
    int differ = 0;
    for (const auto& [id, d] : expected) differ += after.at(id) != d ? 1 : 0;
    EXPECT_EQ(differ, 0);

    RunTrashCalculation(write);
    EXPECT_EQ(ScalarOf(db, QStringLiteral("select count(*) from TAXES where MODIFYLEVEL > 1")).toInt(), 0);
    EXPECT_TRUE(dues(db) == after);
}

}  // namespace

namespace {

// The demo's household-waste fees: the prepaid one due whole, discounted, in March; the other in
// four instalments.
TEST(TrashCalculateDemo, TheDemoTenantWhoPrepaidGetsTheDiscount) {
    fb::Database db;
    db.open(testsupport::connectParams(testsupport::freshDatabase(QStringLiteral("trashdemo"))));
    for (const QString& path : dbschema::demoScripts(testsupport::dbSourceFolder())) {
        QFile script(path);
        ASSERT_TRUE(script.open(QIODevice::ReadOnly)) << path.toStdString();
        fb::ScriptRunner(db).run(QString::fromUtf8(script.readAll()), QFileInfo(path).fileName());
    }
    fb::Transaction write(db, fb::Isolation::ReadCommitted);
    RunTrashCalculation(write);
    // The prepaid fee whole in March; the other one in four instalments.
    EXPECT_EQ(ScalarOf(db, QStringLiteral(
                               "select list(D, ' ') from (select cast(T.D3 as numeric(9, 2)) || '|' || "
                               "cast(T.D6 as numeric(9, 2)) || '|' || cast(T.D11 as numeric(9, 2)) D from "
                               "TAXES T join VIDTAX V on V.CODE = T.VIDTAX where V.ISTRASH = 1 order by "
                               "T.ID)"))
                  .toString(),
              QStringLiteral("91.20|0.00|0.00 37.63|37.63|37.61"));
}

}  // namespace
