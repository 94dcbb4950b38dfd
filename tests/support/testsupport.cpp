#include "tests/support/testsupport.h"

#include <unistd.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "platform/fb/query.h"
#include "platform/fb/transaction.h"

namespace testsupport {

QString scratchDir() {
    static const QString dir = [] {
        QString base = qEnvironmentVariable("ZV_TEST_TMP");
        if (base.isEmpty())
            base = QDir::tempPath() + QStringLiteral("/zvtests");
        const QString d = base + QStringLiteral("/") +
                          QFileInfo(QFile::decodeName(program_invocation_name)).fileName() +
                          QStringLiteral("-") + QString::number(getpid());
        QDir(d).removeRecursively();
        QDir().mkpath(d);
        // Every test program copies databases here; left behind, a few runs fill the disk.
        // ZV_KEEP_TEST_TMP keeps them for looking at after a failure.
        if (qEnvironmentVariableIsEmpty("ZV_KEEP_TEST_TMP")) {
            static const std::string* const leaving = new std::string(QFile::encodeName(d).toStdString());
            std::atexit([] { QDir(QFile::decodeName(leaving->c_str())).removeRecursively(); });
        }
        return d;
    }();
    return dir;
}

namespace {
QString copyTemplate(const QString& templ, const QString& name) {
    static int counter = 0;
    const QString target = scratchDir() + QStringLiteral("/%1-%2.fdb").arg(name).arg(++counter);
    QFile::remove(target);
    if (!QFile::copy(templ, target))
        throw std::runtime_error(("cannot copy the template database " + templ).toStdString());
    QFile::setPermissions(target,
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup);
    return target;
}
}  // namespace

QString freshDatabase(const QString& name) {
    return copyTemplate(QStringLiteral(ZV_TEMPLATE_DB), name);
}

QString freshExternalDatabase(const QString& kind) {
    return copyTemplate(QFileInfo(QStringLiteral(ZV_TEMPLATE_DB)).path() + QStringLiteral("/") + kind +
                            QStringLiteral(".fdb"),
                        kind);
}

fb::ConnectParams connectParams(const QString& path) {
    return fb::ConnectParams{path, QStringLiteral("SYSDBA"), QStringLiteral("masterkey")};
}

bool waitForRunningStatement(const fb::ConnectParams& params, int timeoutMs) {
    fb::Database db;
    db.open(params);
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        // A fresh transaction for each look: the monitoring tables are a snapshot per transaction.
        fb::Transaction tr(db, fb::Isolation::ReadCommittedNoWait);
        tr.start();
        // Not the look into the commit journal that every new attachment makes first: the
        // statement waited for is the other side's own.
        fb::Query q(tr, QStringLiteral("select count(*) from MON$STATEMENTS where MON$STATE = 1 and "
                                       "MON$ATTACHMENT_ID <> CURRENT_CONNECTION and MON$SQL_TEXT not "
                                       "containing 'TPC_INTENT'"));
        const bool running = q.scalar().toInt() > 0;
        q.close();
        tr.commit();
        if (running)
            return true;
        QThread::msleep(10);
    }
    return false;
}

QString dbSourceFolder() {
    return QStringLiteral(ZV_SOURCE_DIR "/db");
}
QString binFolder() {
    return QStringLiteral(ZV_BIN_DIR);
}

}  // namespace testsupport
