#include "tests/support/fbserver.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include "platform/fb/database.h"
#include "platform/fb/error.h"
#include "tests/support/testsupport.h"

namespace testsupport {

namespace {

const char* kServerBinary = "/usr/sbin/firebird";
const char* kEngineRoot = "/usr/lib/x86_64-linux-gnu/firebird/3.0";

// Binding to port 0 lets the kernel pick a free loopback port, which getsockname reads back. The
// socket is closed before the port is returned, so nothing holds the port until the server binds
// it.
int freePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    const int port = ntohs(a.sin_port);
    ::close(fd);
    return port;
}

}  // namespace

FirebirdServer::FirebirdServer() = default;

FirebirdServer::~FirebirdServer() {
    stop();
}

bool FirebirdServer::start(QString* why) {
    if (!QFileInfo::exists(QString::fromLatin1(kServerBinary))) {
        if (why)
            *why = QStringLiteral("no Firebird server binary (package firebird3.0-server)");
        return false;
    }
    // The counter gives each server of the test process its own folder: the second start() uses
    // fbserver-2. removeRecursively clears whatever an earlier run left there.
    static int counter = 0;
    dir_ = scratchDir() + QStringLiteral("/fbserver-%1").arg(++counter);
    QDir(dir_).removeRecursively();
    const QString root = dir_ + QStringLiteral("/root");
    QDir().mkpath(root + QStringLiteral("/intl"));
    QDir().mkpath(dir_ + QStringLiteral("/data"));
    const QString engine = QString::fromLatin1(kEngineRoot);
    // These entries are linked, but the character-set module and its configuration are copied into
    // a real intl folder just below.
    for (const char* item : {"plugins", "UDF", "firebird.msg", "plugins.conf", "lib"})
        QFile::link(engine + QLatin1Char('/') + QString::fromLatin1(item),
                    root + QLatin1Char('/') + QString::fromLatin1(item));
    QFile::copy(engine + QStringLiteral("/intl/libfbintl.so"), root + QStringLiteral("/intl/libfbintl.so"));
    QFile::copy(engine + QStringLiteral("/intl/fbintl.conf"), root + QStringLiteral("/intl/fbintl.conf"));
    port_ = freePort();
    QFile conf(root + QStringLiteral("/firebird.conf"));
    conf.open(QIODevice::WriteOnly);
    // The port goes into IpcName as well, so servers of parallel tests on this machine get
    // different local names.
    conf.write(QStringLiteral("ServerMode = Super\nRemoteServicePort = %1\nRemoteBindAddress = 127.0.0.1\n"
                              "SecurityDatabase = %2/security.fdb\nAuthServer = Srp\nUserManager = Srp\n"
                              "UdfAccess = None\nIpcName = zvtest_fb_%1\n")
                   .arg(port_)
                   .arg(root)
                   .toUtf8());
    conf.close();

    // The security database and its SYSDBA, made by the command-line tool on this root.
    QProcess isql;
    // isql gets the same FIREBIRD root and lock folder that launch() gives the server, so the
    // security database is made under the configuration the server will read.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("FIREBIRD"), root);
    env.insert(QStringLiteral("FIREBIRD_LOCK"), dir_ + QStringLiteral("/lock"));
    isql.setProcessEnvironment(env);
    isql.start(QStringLiteral("isql-fb"),
               {QStringLiteral("-q"), QStringLiteral("-user"), QStringLiteral("SYSDBA")});
    isql.write(
        QStringLiteral("create database '%1/security.fdb'; create user SYSDBA password 'masterkey' using "
                       "plugin Srp; commit; quit;\n")
            .arg(root)
            .toUtf8());
    isql.closeWriteChannel();
    // A timeout of 60 s or a non-zero exit fails start(), with isql's standard output as the
    // reason.
    if (!isql.waitForFinished(60000) || isql.exitCode() != 0) {
        if (why)
            *why =
                QStringLiteral("cannot create the security database: ") + QString::fromUtf8(isql.readAll());
        return false;
    }
    // The folder is given to the server's user only after isql has written into it, and before
    // launch(), since the server then runs as that user.
    if (!runAs_.isEmpty() && !giveToServerUser(dir_, why))
        return false;

    return launch(why);
}

bool FirebirdServer::giveToServerUser(const QString& path, QString* why) const {
    if (runAs_.isEmpty())
        return true;
    const passwd* pw = ::getpwnam(runAs_.toLocal8Bit().constData());
    if (!pw) {
        if (why)
            *why = QStringLiteral("no user ") + runAs_;
        return false;
    }
    // The list holds the path itself and, for a folder, every entry below it, hidden and system
    // ones included.
    QStringList paths{path};
    if (QFileInfo(path).isDir()) {
        QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) paths << it.next();
    }
    for (const QString& p : paths) {
        // The engine's own files the root links to stay as they are.
        if (::lchown(QFile::encodeName(p).constData(), pw->pw_uid, pw->pw_gid) != 0) {
            if (why)
                *why = QStringLiteral("cannot give %1 to %2").arg(p, runAs_);
            return false;
        }
    }
    return true;
}

bool FirebirdServer::launch(QString* why) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("FIREBIRD"), dir_ + QStringLiteral("/root"));
    env.insert(QStringLiteral("FIREBIRD_LOCK"), dir_ + QStringLiteral("/lock"));
    server_ = std::make_unique<QProcess>();
    server_->setProcessEnvironment(env);
    server_->setProcessChannelMode(QProcess::MergedChannels);
    if (!runAs_.isEmpty()) {
        const passwd* pw = ::getpwnam(runAs_.toLocal8Bit().constData());
        if (!pw) {
            if (why)
                *why = QStringLiteral("no user ") + runAs_;
            return false;
        }
        const uid_t uid = pw->pw_uid;
        const gid_t gid = pw->pw_gid;
        // In the child, before the server runs: its own group alone, then its user.
        server_->setChildProcessModifier([uid, gid] {
            if (::setgroups(1, &gid) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
                ::_exit(126);
        });
    }
    server_->start(QString::fromLatin1(kServerBinary), {});
    if (!server_->waitForStarted(10000)) {
        if (why)
            *why = QStringLiteral("the server did not start");
        return false;
    }
    // Ready when a database can be opened through it.
    const QString probe = freshDatabase(QStringLiteral("probe"));
    for (int i = 0; i < 100; ++i) {
        try {
            fb::Database db;
            db.open({connectionString(probe), QStringLiteral("SYSDBA"), QStringLiteral("masterkey")});
            return true;
        } catch (const fb::Error& e) {
            if (why)
                *why = e.message();
            QThread::msleep(100);
        }
    }
    return false;
}

void FirebirdServer::stop() {
    if (!server_)
        return;
    if (server_->state() != QProcess::NotRunning) {
        server_->terminate();
        // The server is killed only when it is still running after 10 s.
        if (!server_->waitForFinished(10000) && server_->state() != QProcess::NotRunning)
            // Alone in its lock table (its own lock folder), the server is killed without holding
            // anyone up.
            kill();
    }
    server_.reset();
}

// The state letter comes two characters after the last ')', because the command name in
// parentheses may itself hold ')'. In "812 (firebird) Z …" it is Z. A missing stat file counts as
// ended, and so do the states Z (zombie) and X (dead).
bool ProcessEnded(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    const int close = line.lastIndexOf(')');
    return close < 0 || close + 2 >= line.size() || line.at(close + 2) == 'Z' || line.at(close + 2) == 'X';
}

void FirebirdServer::kill() {
    if (!server_)
        return;
    const qint64 pid = server_->processId();
    server_->kill();
    // A test may kill the server from a thread of its own (at a request another thread sends),
    // where the process object cannot wait: the process's state tells it there.
    // One already seen ended (its end taken by an event loop meanwhile) is not waited for: the wait
    // would say false.
    bool ended = server_->state() == QProcess::NotRunning;
    if (!ended && QThread::currentThread() == server_->thread()) {
        ended = server_->waitForFinished(10000) || server_->state() == QProcess::NotRunning;
    } else if (!ended) {
        QElapsedTimer t;
        t.start();
        while (!(ended = ProcessEnded(pid)) && t.elapsed() < 10000) QThread::msleep(10);
    }
    if (!ended)
        ADD_FAILURE() << "the test's Firebird server did not end within 10 s of its kill";
    server_.reset();
}

bool FirebirdServer::restart(QString* why) {
    // An empty dir_ means start() never ran, so a full start is made instead of a relaunch.
    if (dir_.isEmpty())
        return start(why);
    kill();
    return launch(why);
}

QString FirebirdServer::connectionString(const QString& path) const {
    return QStringLiteral("127.0.0.1/%1:%2").arg(port_).arg(path);
}

void FirebirdServer::addAlias(const QString& alias, const QString& path) {
    // The server reads the file again when it changes.
    QFile conf(dir_ + QStringLiteral("/root/databases.conf"));
    // A failed open only records a failure; the write and the handover still run.
    if (!conf.open(QIODevice::WriteOnly | QIODevice::Append))
        ADD_FAILURE() << "the server's aliases cannot be written: " << conf.fileName().toStdString();
    conf.write(QStringLiteral("%1 = %2\n").arg(alias, path).toUtf8());
    conf.close();
    // When the server runs as another user, it must be able to read the aliases file.
    giveToServerUser(conf.fileName());
}

QString FirebirdServer::freshDatabase(const QString& name) {
    // Any earlier file of that name is removed first, so every call starts again from the
    // template.
    const QString target = dir_ + QStringLiteral("/data/") + name + QStringLiteral(".fdb");
    QFile::remove(target);
    QFile::copy(QStringLiteral(ZV_TEMPLATE_DB), target);
    // Only the owner and the group may read and write the copy; others get no access.
    QFile::setPermissions(target,
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup);
    giveToServerUser(target);
    return target;
}

}  // namespace testsupport
