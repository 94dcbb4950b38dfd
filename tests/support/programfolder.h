#pragma once
// A program of the build copied into a folder of its own, with the engine's configuration beside
// it (the program finds its settings file beside itself), and the attachments such programs make.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>

#include "foundation/base/inifile.h"
#include "platform/fb/database.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "tests/support/testsupport.h"

namespace testsupport {

// Copies `program` (a file name of the build's program folder) into `folder`; the path of the copy.
inline QString CopyProgramInto(const QString& folder, const QString& program) {
    QDir().mkpath(folder);
    const QString target = folder + QLatin1Char('/') + program;
    QFile::remove(target);
    if (!QFile::copy(binFolder() + QLatin1Char('/') + program, target))
        return QString();
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The engine's configuration beside it: a real folder (the engine refuses a character-set
    // module reached through a linked root), its entries linked or copied as in the build.
    const QDir fbSource(binFolder() + QStringLiteral("/firebird"));
    const QString fbTarget = folder + QStringLiteral("/firebird");
    QDir().mkpath(fbTarget + QStringLiteral("/intl"));
    for (const QFileInfo& e :
         fbSource.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)) {
        const QString to = fbTarget + QLatin1Char('/') + e.fileName();
        if (e.isSymLink())
            QFile::link(e.symLinkTarget(), to);
        else if (e.isDir())
            for (const QFileInfo& f : QDir(e.filePath()).entryInfoList(QDir::Files))
                QFile::copy(f.filePath(), to + QLatin1Char('/') + f.fileName());
        else
            QFile::copy(e.filePath(), to);
    }
    return target;
}

// The desk program (or another program of the system) run from a folder of its own, "prog" under
// the desk fixture's folder: its settings file is the fixture's, with the log beside the program
// ("Selvaro.log"). The folder; empty when the program or its settings could not be written.
inline QString DeskProgramFolder(const QString& deskFolder,
                                 const QString& program = QStringLiteral("Zorvan")) {
    const QString folder = deskFolder + QStringLiteral("/prog");
    if (CopyProgramInto(folder, program).isEmpty())
        return QString();
    IniFile ini(deskFolder + QStringLiteral("/Selvaro.ini"));
    ini.writeString(QStringLiteral("SELVARO"), QStringLiteral("LogFileName"),
                    folder + QStringLiteral("/Selvaro.log"));
    return ini.save(folder + QStringLiteral("/Selvaro.ini")) ? folder : QString();
}

// Starts the desk program of `folder` (or the program named) offscreen, on the engine's
// configuration beside it.
inline bool StartDeskProgram(QProcess& p, const QString& folder,
                             const QString& program = QStringLiteral("Zorvan")) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.remove(QStringLiteral("FIREBIRD"));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(folder + QLatin1Char('/') + program, {});
    return p.waitForStarted(30000);
}

// The programs attached to the database, this look's own attachment not counted.
inline int ProgramAttachments(const QString& dbPath) {
    fb::Database db;
    db.open(connectParams(dbPath));
    fb::Transaction tr(db, fb::Isolation::ReadCommittedNoWait);
    tr.start();
    fb::Query q(tr, QStringLiteral("select count(*) from MON$ATTACHMENTS where MON$SYSTEM_FLAG = 0 and "
                                   "MON$ATTACHMENT_ID <> CURRENT_CONNECTION"));
    const int n = q.scalar().toInt();
    q.close();
    tr.commit();
    return n;
}

}  // namespace testsupport
