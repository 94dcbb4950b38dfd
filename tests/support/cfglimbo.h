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
    QStringList at;  // the step and the database of the death; empty: between the phases
    int year;        // the year read once the recovery decided
};

// Both prepared (committed by the recovery), or the desk database prepared alone (rolled back).
inline std::vector<CfgLimboCase> CfgLimboCases(int oldYear, int newYear) {
    return {{"between the phases", {}, newYear},
            {"the desk database prepared alone", {QStringLiteral("1"), QStringLiteral("0")}, oldYear}};
}

inline void LeaveCfgInLimbo(const QString& mainPath, const QString& outsidePath, int year,
                            const QStringList& at) {
    QProcess peer;
    peer.start(QStringLiteral(ZV_FBPEER),
               QStringList{QStringLiteral("twophase-sql"), mainPath, outsidePath,
                           QStringLiteral("update Cfg set NYEAR = :v"),
                           QStringLiteral("insert into Cfg (INSTITUTION, NYEAR) values ('Външна', :v)"),
                           QString::number(year)} +
                   at);
    ASSERT_TRUE(peer.waitForFinished(60000));
    ASSERT_EQ(peer.exitStatus(), QProcess::CrashExit) << peer.readAllStandardError().toStdString();
    ASSERT_EQ(fb::ListLimbo(connectParams(mainPath)).size(), 1u);
}

}  // namespace testsupport
