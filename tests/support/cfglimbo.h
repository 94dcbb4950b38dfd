#pragma once
// A configuration left in limbo: a process sets the year of the desk database's configuration
// row and writes a row of an outside database in one transaction over both, and dies between the
// two phases of its commit (or at a step of it), as a desk killed while it drew an invoice or a
// protocol number from that row leaves it. The test program names the process (ZV_FBPEER).
// The caller keeps no attachment to either database meanwhile: the process dies inside the
// engine, and may leave the lock table it shares with them locked.

#include <gtest/gtest.h>

#include <QProcess>
#include <QString>
#include <QStringList>

#include "platform/fb/service.h"
#include "tests/support/testsupport.h"

namespace testsupport {

// A way to leave the row in limbo, and the year the recovery decides for it.
struct CfgLimboCase {
    const char* name;
    QStringList at;  // how the process dies (see LeaveCfgInLimbo)
    int year;        // the year read once the recovery decided
};

// The desk database decides: killed after its commit (between the phases, the outside database
// prepared), the row is committed and the outside database's share too; killed before it, the row
// is rolled back and only the outside database is left in limbo, rolled back too. A desk database
// left prepared by a program of the earlier commit, which prepared it too, was never committed
// anywhere: rolled back.
inline std::vector<CfgLimboCase> CfgLimboCases(int oldYear, int newYear) {
    return {{"between the phases", {}, newYear},
            {"before the desk database committed", {QStringLiteral("2"), QStringLiteral("0")}, oldYear},
            {"the desk database prepared by an earlier program, with the outside one",
             {QStringLiteral("prepared")},
             oldYear},
            {"the desk database prepared alone by an earlier program",
             {QStringLiteral("prepared"), QStringLiteral("alone")},
             oldYear}};
}

// Leaves the configuration row's year `year` in a commit over the desk database `mainPath` and the
// outside database `outsidePath`, the process killed as `at` says: empty, between the phases (the
// desk database committed, the outside one prepared); a step
// and a database (fb::TwoPhaseStep as a number), at that step; "prepared" ("alone"), both databases
// (the desk database alone) prepared, as a program of the earlier commit left them.
inline void LeaveCfgInLimbo(const QString& mainPath, const QString& outsidePath, int year,
                            const QStringList& at) {
    const bool prepared = !at.isEmpty() && at.first() == QStringLiteral("prepared");
    QProcess peer;
    peer.start(QStringLiteral(ZV_FBPEER),
               QStringList{prepared ? QStringLiteral("prepared-sql") : QStringLiteral("twophase-sql"),
                           mainPath, outsidePath, QStringLiteral("update Cfg set NYEAR = :v"),
                           QStringLiteral("insert into Cfg (INSTITUTION, NYEAR) values ('Външна', :v)"),
                           QString::number(year)} +
                   (prepared ? at.mid(1) : at));
    ASSERT_TRUE(peer.waitForFinished(60000));
    ASSERT_EQ(peer.exitStatus(), QProcess::CrashExit) << peer.readAllStandardError().toStdString();
    const size_t inMain = fb::ListLimbo(connectParams(mainPath)).size();
    const size_t outside = fb::ListLimbo(connectParams(outsidePath)).size();
    ASSERT_EQ(inMain, prepared ? 1u : 0u);
    ASSERT_EQ(outside, prepared && at.size() > 1 ? 0u : 1u);
}

}  // namespace testsupport
