#include "administration/maintenance.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <ifaddrs.h>
#include <netdb.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QSysInfo>
#include <QUuid>
#include <QtEndian>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "administration/admindatam.h"
#include "foundation/base/messages.h"
#include "foundation/base/rulerror.h"
#include "foundation/base/settings.h"
#include "foundation/base/ulog.h"
#include "platform/fb/error.h"
#include "platform/fb/query.h"
#include "platform/fb/script.h"
#include "platform/fb/service.h"
#include "platform/fb/transaction.h"
#include "platform/sys/system.h"

namespace admin {

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

// Where the name of the last folder ends, in either form of separator (the path may be the
// server's, written the Windows way).
qsizetype nameStart(const QString& path) {
    return std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\'))) + 1;
}

// Reopens the data module's connection when the scope ends, however it ends.
class Reconnect {
  public:
    explicit Reconnect(TDatam& dm) : dm_(dm) {}
    ~Reconnect() { dm_.ConnectAdminDatabase(); }
    Reconnect(const Reconnect&) = delete;
    Reconnect& operator=(const Reconnect&) = delete;

  private:
    TDatam& dm_;
};

// What the tool said goes to the log whole on a failure, its last lines otherwise.
void LogRun(const QString& what, const ToolRun& run) {
    QString text = QStringLiteral("%1: gbak exit code %2\n").arg(what).arg(run.exitCode);
    const QString output = run.output.trimmed();
    text += run.exitCode != 0 ? output.right(20000) : output.right(2000);
    WriteLog(text);
}

FreeSpaceProbe& Probe() {
    static FreeSpaceProbe probe;
    return probe;
}

MonitoringProbe& Monitor() {
    static MonitoringProbe probe;
    return probe;
}

qint64 FreeSpace(const QString& folder) {
    if (Probe())
        return Probe()(folder);
    return QStorageInfo(folder).bytesAvailable();
}

// A folder whose mode lets nobody write is kept as it is even by the superuser.
bool FolderWritable(const QString& folder) {
    const QFileInfo info(folder);
    const auto write = QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
    return info.isDir() && info.isWritable() && (info.permissions() & write);
}

// The tool's failure by its cause, from what it said.
RestoreResult ToolFault(const QString& output) {
    const auto has = [&output](const char* text) {
        return output.contains(QLatin1String(text), Qt::CaseInsensitive);
    };
    if (has("No space left on device") || has("File too large") || has("Disk quota exceeded"))
        return RestoreResult::NoRoom;
    if (has("Permission denied") || has("Read-only file system") || has("no permission"))
        return RestoreResult::Permission;
    if (has("expected backup") || has("Backup incomplete") || has("end of file") || has("backup file") ||
        has("bad attribute") || has("wrong length") || has("not a valid") || has("unknown switch") ||
        has("Unexpected I/O error while reading"))
        return RestoreResult::Unreadable;
    return RestoreResult::Failed;
}

RestoreResult ErrnoFault(int error) {
    switch (error) {
        case ENOSPC:
        case EFBIG:
        case EDQUOT:
            return RestoreResult::NoRoom;
        case EACCES:
        case EPERM:
        case EROFS:
            return RestoreResult::Permission;
        default:
            return RestoreResult::Failed;
    }
}

fb::ConnectParams Params(const DbConnectionSettings& c, const QString& path) {
    return {BuildConnectionString(c.kindProtocol, c.serverName, path), c.userName, c.password};
}

// The readings of a server's host as the settings write it, its port taken off: "host/port",
// "host:port", "[v6]/port", "[v6]:port", a bare IPv6 address. A bare IPv6 address followed by
// ":port" ("::1:3050") reads both ways: whole, and without its last group.
QStringList HostReadings(const QString& server) {
    QString host = server.trimmed().toLower();
    if (host.startsWith(QLatin1Char('['))) {
        const qsizetype end = host.indexOf(QLatin1Char(']'));
        return {end < 0 ? host.mid(1) : host.mid(1, end - 1)};
    }
    const qsizetype slash = host.indexOf(QLatin1Char('/'));
    if (slash >= 0)
        host = host.left(slash);
    QStringList readings{host};
    static const QRegularExpression withPort(QStringLiteral("^(.+):[0-9]+$"));
    const QRegularExpressionMatch m = withPort.match(host);
    if (m.hasMatch())
        readings << m.captured(1);
    return readings;
}

// An address as text ("127.0.0.1", "::1"), an IPv4 address written as IPv6 as the IPv4 one;
// empty for another family.
QString AddressText(int family, const void* address) {
    char text[INET6_ADDRSTRLEN] = {};
    if (family == AF_INET6 && IN6_IS_ADDR_V4MAPPED(static_cast<const in6_addr*>(address)))
        return AddressText(AF_INET, static_cast<const unsigned char*>(address) + 12);
    if (family == AF_INET || family == AF_INET6)
        ::inet_ntop(family, address, text, sizeof text);
    return QString::fromLatin1(text).toLower();
}

QString AddressText(const sockaddr* a) {
    if (a && a->sa_family == AF_INET)
        return AddressText(AF_INET, &reinterpret_cast<const sockaddr_in*>(a)->sin_addr);
    if (a && a->sa_family == AF_INET6)
        return AddressText(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(a)->sin6_addr);
    return QString();
}

// This computer's addresses: a loopback one, or one of its interfaces'.
bool AddressHere(const QString& address) {
    if (address.isEmpty())
        return false;
    if (address.startsWith(QStringLiteral("127.")) || address == QStringLiteral("::1"))
        return true;
    bool here = false;
    ifaddrs* all = nullptr;
    if (::getifaddrs(&all) == 0) {
        for (const ifaddrs* a = all; a && !here; a = a->ifa_next) here = AddressText(a->ifa_addr) == address;
        ::freeifaddrs(all);
    }
    return here;
}

// One reading of the host: a numeric address, this computer's name, or a name looked up.
bool HostHere(const QString& host) {
    if (host.isEmpty())
        return false;
    if (host == QStringLiteral("localhost") ||
        host.compare(QSysInfo::machineHostName(), Qt::CaseInsensitive) == 0)
        return true;
    const QByteArray text = host.toLatin1();
    unsigned char address[sizeof(in6_addr)] = {};
    if (::inet_pton(AF_INET, text.constData(), address) == 1)
        return AddressHere(AddressText(AF_INET, address));
    if (::inet_pton(AF_INET6, text.constData(), address) == 1)
        return AddressHere(AddressText(AF_INET6, address));
    // No name holds a colon: a host with its port left on is not looked up.
    if (host.contains(QLatin1Char(':')))
        return false;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(text.constData(), nullptr, &hints, &found) != 0)
        return false;
    bool here = false;
    for (const addrinfo* a = found; a && !here; a = a->ai_next) here = AddressHere(AddressText(a->ai_addr));
    ::freeaddrinfo(found);
    return here;
}

QString ServiceManager(const DbConnectionSettings& c) {
    const QString manager = QStringLiteral("service_mgr");
    return c.kindProtocol < 0 ? manager : BuildConnectionString(c.kindProtocol, c.serverName, manager);
}

// The tables every desk works with.
const char* const kNeededTables[] = {"CFG", "EMPL", "RML", "CUSTOMERS", "NORDERS", "OPER", "ANS", "PARTY"};

// Whether the restored database is this system's: its mark, or (made before the mark) its
// tables; the tables the desk needs in either case; the page size asked for.
RestoreResult CheckRestored(const DbConnectionSettings& c, const QString& path) {
    fb::Database db;
    try {
        db.open(Params(c, path));
    } catch (const fb::Error& e) {
        WriteLog(QStringLiteral("The restored database does not open: ") + e.message());
        return RestoreResult::Unreadable;
    }
    fb::Transaction tr(db, fb::Isolation::ReadCommitted);
    tr.start();
    QStringList tables;
    {
        fb::Query q(tr, QStringLiteral("select trim(RDB$RELATION_NAME) from RDB$RELATIONS "
                                       "where coalesce(RDB$SYSTEM_FLAG, 0) = 0"));
        q.exec();
        while (q.next()) tables << q.value(0).toString().toUpper();
    }
    for (const char* table : kNeededTables) {
        if (!tables.contains(QLatin1String(table))) {
            WriteLog(QStringLiteral("The restored database has no table ") + QLatin1String(table));
            return RestoreResult::NotOurs;
        }
    }
    if (tables.contains(QStringLiteral("SYSTEM_MARK"))) {
        fb::Query q(tr, QStringLiteral("select count(*) from SYSTEM_MARK where NAME = 'Selvaro'"));
        if (q.scalar().toInt() != 1) {
            WriteLog(QStringLiteral("The restored database carries another mark"));
            return RestoreResult::NotOurs;
        }
    }
    fb::Query p(tr, QStringLiteral("select MON$PAGE_SIZE from MON$DATABASE"));
    const int pageSize = p.scalar().toInt();
    tr.commit();
    if (pageSize != 8192) {
        WriteLog(QStringLiteral("The restored database has pages of %1 bytes").arg(pageSize));
        return RestoreResult::Failed;
    }
    return RestoreResult::Done;
}

// Whether the database at the path opens and answers.
bool Opens(const DbConnectionSettings& c, const QString& path) {
    try {
        fb::Database db;
        db.open(Params(c, path));
        fb::Transaction tr(db, fb::Isolation::ReadCommitted);
        tr.start();
        fb::Query q(tr, QStringLiteral("select count(*) from EMPL"));
        q.scalar();
        tr.commit();
        return true;
    } catch (const fb::Error& e) {
        WriteLog(QStringLiteral("The database does not open: ") + e.message());
        return false;
    }
}

// Brings the database at the path back into use when the scope ends, unless dismissed.
class BackOnline {
  public:
    BackOnline(const DbConnectionSettings& c, const QString& serverPath) : c_(c), path_(serverPath) {}
    ~BackOnline() {
        if (dismissed_)
            return;
        try {
            fb::Service(ServiceManager(c_), c_.userName, c_.password).bringOnline(path_);
        } catch (const fb::Error& e) {
            WriteLog(QStringLiteral("The database was not brought online: ") + e.engineText());
        }
    }
    void dismiss() { dismissed_ = true; }
    BackOnline(const BackOnline&) = delete;
    BackOnline& operator=(const BackOnline&) = delete;

  private:
    const DbConnectionSettings& c_;
    QString path_;
    bool dismissed_ = false;
};

// Removes a file of ours, saying so in the log when it stays.
void RemoveOwnFile(const QString& path) {
    if (QFileInfo::exists(path) && !QFile::remove(path))
        WriteLog(QStringLiteral("File not removed: ") + path);
}

// A rename that never replaces a file; errno tells why it failed.
bool RenameNoReplace(const QString& from, const QString& to) {
    const QByteArray a = QFile::encodeName(from);
    const QByteArray b = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the flag: the name is checked first.
    if (QFileInfo::exists(to)) {
        errno = EEXIST;
        return false;
    }
    return ::rename(a.constData(), b.constData()) == 0;
}

QString UserName(uid_t uid) {
    const passwd* pw = ::getpwuid(uid);
    return pw ? QString::fromLocal8Bit(pw->pw_name) : QString::number(uid);
}

QString GroupName(gid_t gid) {
    const group* gr = ::getgrgid(gid);
    return gr ? QString::fromLocal8Bit(gr->gr_name) : QString::number(gid);
}

// "firebird:firebird, 0640"
QString OwnerText(const struct stat& st) {
    return UserName(st.st_uid) + QLatin1Char(':') + GroupName(st.st_gid) + QStringLiteral(", ") +
           QStringLiteral("%1").arg(st.st_mode & 07777, 4, 8, QLatin1Char('0'));
}

// "A, B и C"
QString ListOf(const QStringList& parts) {
    if (parts.size() < 2)
        return parts.join(QString());
    return parts.mid(0, parts.size() - 1).join(QStringLiteral(", ")) + u(" и ") + parts.last();
}

// Gives `file` the owner, group and mode of `model`, each only where it differs: only root may give
// a file away, only a member of a group give it that group, only the file's owner change its mode.
// False, with `missing` naming what could not be given, `why` why (the error of each call that was
// refused, taken as the call returned) and the log the calls' errors. `owner` is the model's, as text.
bool GiveOwnerAndMode(const QString& model, const QString& file, QString* owner, QString* missing,
                      QString* why) {
    const QByteArray m = QFile::encodeName(model);
    const QByteArray f = QFile::encodeName(file);
    struct stat want {};
    if (::stat(m.constData(), &want) != 0) {
        const int error = errno;
        WriteLog(QStringLiteral("Restore: the database's owner not read: ") +
                 QString::fromLocal8Bit(strerror(error)));
        return false;
    }
    *owner = OwnerText(want);
    struct stat have {};
    if (::stat(f.constData(), &have) != 0) {
        const int error = errno;
        WriteLog(QStringLiteral("Restore: the restored file's owner not read: ") +
                 QString::fromLocal8Bit(strerror(error)));
        return false;
    }
    const QString was = OwnerText(have);
    const QString self = UserName(::geteuid());
    const QString program = u("потребителят ") + self + u(", с който работи програмата, ");
    QStringList failed;
    QStringList reasons;
    enum class Part { Owner, Group, Mode };
    // Why a call was refused, in the message's words: a refusal of the kernel (EPERM) by the rule that
    // refused it, any other error by its own text.
    const auto refused = [&](Part part, int error, const QString& what, const QString& given) {
        WriteLog(QStringLiteral("Restore: the restored file (%1) not given %2 of %3: %4")
                     .arg(was, what, *owner, QString::fromLocal8Bit(strerror(error))));
        failed << given;
        QString reason;
        if (error != EPERM)
            reason = QString::fromLocal8Bit(strerror(error));
        else if (part == Part::Owner)
            reason = program + u("няма право да дава файлове на друг потребител");
        else if (have.st_uid != ::geteuid())
            reason = u("възстановеният файл е на потребителя ") + UserName(have.st_uid) +
                     u(", а не на потребителя ") + self + u(", с който работи програмата");
        else if (part == Part::Group)
            reason = program + u("не е член на групата ") + GroupName(want.st_gid);
        else
            reason = QString::fromLocal8Bit(strerror(error));
        if (!reasons.contains(reason))
            reasons << reason;
    };
    if (have.st_uid != want.st_uid && ::chown(f.constData(), want.st_uid, gid_t(-1)) != 0) {
        const int error = errno;
        refused(Part::Owner, error, QStringLiteral("the owner"), u("собственика ") + UserName(want.st_uid));
    }
    if (have.st_gid != want.st_gid && ::chown(f.constData(), uid_t(-1), want.st_gid) != 0) {
        const int error = errno;
        refused(Part::Group, error, QStringLiteral("the group"), u("групата ") + GroupName(want.st_gid));
    }
    // After the owner and group: a change of either may clear the set-id bits.
    const mode_t mode = want.st_mode & 07777;
    const QString modeText = u("правата ") + QStringLiteral("%1").arg(mode, 4, 8, QLatin1Char('0'));
    if (::stat(f.constData(), &have) == 0 && (have.st_mode & 07777) != mode &&
        ::chmod(f.constData(), mode) != 0) {
        const int error = errno;
        refused(Part::Mode, error, QStringLiteral("the mode"), modeText);
    }
    if (!failed.isEmpty()) {
        *missing = ListOf(failed);
        *why = reasons.join(QStringLiteral("; "));
        return false;
    }
    if (::stat(f.constData(), &have) != 0 || have.st_uid != want.st_uid || have.st_gid != want.st_gid ||
        (have.st_mode & 07777) != mode) {
        WriteLog(QStringLiteral("Restore: the restored file is %1, not %2").arg(OwnerText(have), *owner));
        if (have.st_uid != want.st_uid)
            failed << u("собственика ") + UserName(want.st_uid);
        if (have.st_gid != want.st_gid)
            failed << u("групата ") + GroupName(want.st_gid);
        if ((have.st_mode & 07777) != mode || failed.isEmpty())
            failed << modeText;
        *missing = ListOf(failed);
        *why = u("възстановеният файл остана ") + OwnerText(have);
        return false;
    }
    WriteLog(QStringLiteral("Restore: the restored file given %1 as the database had").arg(*owner));
    return true;
}

// The user a process of this computer runs as; false when it is not known.
bool ProcessUser(qint64 pid, uid_t* uid) {
    struct stat st {};
    if (pid <= 0 || ::stat(QStringLiteral("/proc/%1").arg(pid).toLatin1().constData(), &st) != 0)
        return false;
    *uid = st.st_uid;
    return true;
}

// Who writes the files the engine makes on this computer: the server's process, as the server
// tells of this attachment, or, embedded, this program's user (its tool runs as it does).
struct Writer {
    bool known = false;
    bool server = false;
    uid_t uid = 0;
    QString name() const { return UserName(uid); }
};

Writer WriterOf(const DbConnectionSettings& c) {
    Writer w;
    w.server = c.kindProtocol >= 0;
    if (!w.server) {
        w.known = true;
        w.uid = ::geteuid();
        return w;
    }
    try {
        fb::Database db;
        db.open(Params(c, c.databaseName));
        fb::Transaction tr(db, fb::Isolation::ReadCommitted);
        tr.start();
        const qint64 pid = fb::Query(tr, QStringLiteral("select MON$SERVER_PID from MON$ATTACHMENTS "
                                                        "where MON$ATTACHMENT_ID = CURRENT_CONNECTION"))
                               .scalar()
                               .toInt64();
        tr.commit();
        w.known = ProcessUser(pid, &w.uid);
        if (!w.known)
            WriteLog(QStringLiteral("The server's process %1 is not found on this computer").arg(pid));
    } catch (const fb::Error& e) {
        WriteLog(QStringLiteral("The server's user not found: ") + e.engineText());
    }
    return w;
}

// Whether a user may make files in a folder (`st`), by the folder's mode; the superuser when the mode
// lets anybody write (as FolderWritable).
bool UserMayWrite(uid_t uid, const struct stat& st) {
    if (!S_ISDIR(st.st_mode))
        return false;
    if (uid == 0)
        return (st.st_mode & 0222) != 0;
    if (st.st_uid == uid)
        return (st.st_mode & S_IWUSR) && (st.st_mode & S_IXUSR);
    if (const passwd* pw = ::getpwuid(uid)) {
        int n = 64;
        std::vector<gid_t> groups(static_cast<size_t>(n));
        if (::getgrouplist(pw->pw_name, pw->pw_gid, groups.data(), &n) < 0) {
            groups.resize(static_cast<size_t>(n));
            ::getgrouplist(pw->pw_name, pw->pw_gid, groups.data(), &n);
        }
        groups.resize(static_cast<size_t>(std::max(n, 0)));
        if (std::find(groups.begin(), groups.end(), st.st_gid) != groups.end())
            return (st.st_mode & S_IWGRP) && (st.st_mode & S_IXGRP);
    }
    return (st.st_mode & S_IWOTH) && (st.st_mode & S_IXOTH);
}

// "Потребителят firebird, с който работи сървърът на базата данни, няма право за запис в " + where
QString NoWriteRight(const QString& user, bool serverUser, const QString& where) {
    return u("Потребителят ") + user + u(", с който работи ") +
           (serverUser ? u("сървърът на базата данни") : u("програмата")) + u(", няма право за запис в ") +
           where;
}

// The access lists of files and folders (POSIX ACLs, kept by the kernel in these attributes).
constexpr char kAccessList[] = "system.posix_acl_access";
constexpr char kDefaultList[] = "system.posix_acl_default";

// An error that says there is no list: none on the file, or a file system without lists.
bool NoList(int error) {
    return error == ENODATA || error == ENOTSUP || error == EOPNOTSUPP;
}

// Whether the file or folder has an access list beyond its mode (a list that says only what the
// mode says is not kept).
bool HasAccessList(const QByteArray& path) {
    return ::getxattr(path.constData(), kAccessList, nullptr, 0) > 0;
}

// Whether every member of the database file's group may read it: the group's bits let it, and every
// folder on the way lets each member pass, whatever other group the folder has. A file or folder
// with an access list says no, its mode not telling who may.
bool GroupMayRead(const QString& database, const struct stat& db) {
    if (!(db.st_mode & S_IRGRP))
        return false;
    char real[PATH_MAX];
    if (!::realpath(QFile::encodeName(database).constData(), real))
        return false;
    const QByteArray path(real);
    if (HasAccessList(path))
        return false;
    for (qsizetype cut = path.lastIndexOf('/');; cut = path.lastIndexOf('/', cut - 1)) {
        const QByteArray folder = cut <= 0 ? QByteArrayLiteral("/") : path.left(cut);
        struct stat st {};
        if (::stat(folder.constData(), &st) != 0 || HasAccessList(folder))
            return false;
        // A member may be the folder's owner or in its group, or be one of its others.
        const mode_t pass = st.st_gid == db.st_gid ? S_IXUSR | S_IXGRP : S_IXUSR | S_IXGRP | S_IXOTH;
        if ((st.st_mode & pass) != pass)
            return false;
        if (cut <= 0)
            return true;
    }
}

// The mode of a backup of the database: never open to others (a folder on the way may close the
// database to them); the database's bits for the owner; the group's only while the file has the
// database's group and every member of it may read the database. An unknown database gets the
// owner's alone.
mode_t BackupMode(const struct stat* database, bool groupMayRead, const struct stat& file) {
    if (!database)
        return 0600;
    mode_t mode = database->st_mode & 0600;
    if (groupMayRead && file.st_gid == database->st_gid)
        mode |= database->st_mode & 0060;
    return mode;
}

// The folder on the way to `path` that this program's user may not enter, the nearest to the
// root; empty when it may enter every one.
QString ClosedFolderOnTheWay(const QString& path) {
    const QStringList parts = QFileInfo(path).absolutePath().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString folder = QStringLiteral("/");
    for (qsizetype i = 0;; ++i) {
        if (::faccessat(AT_FDCWD, QFile::encodeName(folder).constData(), X_OK, AT_EACCESS) != 0 &&
            errno == EACCES)
            return folder;
        if (i == parts.size())
            return QString();
        folder += (i ? QStringLiteral("/") : QString()) + parts.at(i);
    }
}

// The file of the database a name leads to (a path or the server's alias), as the engine that
// opened it names it; empty, with the engine's words in `why`, when the name opens no database.
QString EngineFileOf(const DbConnectionSettings& c, const QString& name, QString* why) {
    try {
        fb::Database db;
        db.open(Params(c, name));
        fb::Transaction tr(db, fb::Isolation::ReadCommitted);
        tr.start();
        const QString file = fb::Query(tr, QStringLiteral("select MON$DATABASE_NAME from MON$DATABASE"))
                                 .scalar()
                                 .toString()
                                 .trimmed();
        tr.commit();
        return file;
    } catch (const fb::Error& e) {
        *why = e.engineText();
        return QString();
    }
}

// The database file as the engine opened it: a server's alias, or a name this program may not
// see, leads to the file. `answered` tells whether the engine was asked; the name of the settings
// when it was not.
QString DatabaseFile(const DbConnectionSettings& c, bool* answered = nullptr) {
    QString why;
    const QString file = EngineFileOf(c, c.databaseName, &why);
    if (answered)
        *answered = !file.isEmpty();
    if (!file.isEmpty())
        return file;
    WriteLog(QStringLiteral("The database's file not asked of the engine: ") + why);
    return c.databaseName;
}

// Whether the file open for reading is a database of the engine, by its first page: a header page
// (type 1) of a page size the engine knows and an on-disk structure of its family.
bool HeaderOfADatabase(int fd) {
    unsigned char page[20] = {};
    const ssize_t n = ::pread(fd, page, sizeof page, 0);
    if (n != ssize_t(sizeof page) || page[0] != 1)
        return false;
    const unsigned size = qFromLittleEndian<quint16>(page + 16);
    const unsigned ods = qFromLittleEndian<quint16>(page + 18);
    return size >= 1024 && size <= 32768 && (size & (size - 1)) == 0 && (ods & 0x8000);
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A descriptor closed when the scope ends.
class ScopedFd {
  public:
    explicit ScopedFd(int fd) : fd_(fd) {}
    ~ScopedFd() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    ScopedFd(const ScopedFd&) = delete;
    ScopedFd& operator=(const ScopedFd&) = delete;
    int get() const { return fd_; }

  private:
    int fd_;
};

const char* const kChooseAnother = ". Изберете друго име на архивния файл. Архивът не е направен.";
const char* const kFailed = "Процеса завърши с грешка! Опитайте отново или се обадете на автора";

QString OverItself(const QString& target, const QString& database) {
    WriteLog(QStringLiteral("Backup: the file %1 is the database %2").arg(target, database));
    return u("Файлът ") + target + u(" е самата база данни, която се архивира") +
           (database != target ? u(" (") + database + u(")") : QString()) + u(kChooseAnother);
}

QString OverAnother(const QString& target, const QString& file) {
    WriteLog(QStringLiteral("Backup: the file %1 is the database %2").arg(target, file));
    return u("Файлът ") + target + u(" е база данни") +
           (!file.isEmpty() && file != target ? u(" (") + file + u(")") : QString()) + u(kChooseAnother);
}

// The refusal of a backup into a name that the engine opens as a database: the one backed up
// (`database`, the file the engine names; or, `local`, the same device and inode as `db`) or
// another; empty when the engine opens no database by the name.
QString EngineSaysADatabase(const DbConnectionSettings& c, const QString& target, const QString& database,
                            const struct stat* db, bool local) {
    QString why;
    const QString file = EngineFileOf(c, target, &why);
    if (file.isEmpty())
        return QString();
    struct stat named {};
    if (file == database ||
        (local && db && ::stat(QFile::encodeName(file).constData(), &named) == 0 && SameFile(named, *db)))
        return OverItself(target, database);
    return OverAnother(target, file);
}

// A backup's target as this program finds it in the folder it opened: the entry of the name (a
// link not followed) and the file the name leads to (a link followed).
struct TargetLook {
    bool present = false;   // the folder has an entry of the name
    struct stat entry {};   // the entry itself
    bool reached = false;   // the name leads to a file here
    struct stat file {};    // that file
    int readError = 0;      // a regular file that this program could not open for reading: why
    bool database = false;  // its first page is a database's
};

// One look at the name in the folder; false when its entry changed meanwhile. Only a regular file
// is opened (opening a pipe would wait), and only the one the look's entry is.
bool LookOnce(int dir, const QByteArray& name, TargetLook* look) {
    *look = TargetLook();
    if (::fstatat(dir, name.constData(), &look->entry, AT_SYMLINK_NOFOLLOW) != 0)
        return true;
    look->present = true;
    look->reached = ::fstatat(dir, name.constData(), &look->file, 0) == 0;
    if (look->reached && S_ISREG(look->file.st_mode)) {
        const ScopedFd fd(::openat(dir, name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        struct stat opened {};
        if (fd.get() < 0)
            look->readError = errno;
        else if (::fstat(fd.get(), &opened) != 0 || !SameFile(opened, look->file))
            return false;
        else
            look->database = HeaderOfADatabase(fd.get());
    }
    struct stat again {};
    if (::fstatat(dir, name.constData(), &again, AT_SYMLINK_NOFOLLOW) != 0 || !SameFile(again, look->entry))
        return false;
    // An entry that is no link is the file looked at.
    return S_ISLNK(look->entry.st_mode) || !look->reached || SameFile(look->entry, look->file);
}

// The refusal of a backup into the name `name` of the folder `dir` opened (`target` as the user
// wrote it) that is a database: the one backed up (`database`, the file the engine names; `db` its
// file here, compared by device and inode; or the engine naming the same file for the target) or
// another (its header page, or the engine opening it); or a file that neither this program nor the
// engine may read, which may be another user's database. Empty when it is none of them; `look`
// tells what the folder has of the name. `askEngine`: the engine is asked what the target names
// where this program cannot tell (the server's alias, a file it may not read).
QString BackupOverADatabase(const DbConnectionSettings& c, int dir, const QByteArray& name,
                            const QString& target, const QString& database, const struct stat* db,
                            bool askEngine, TargetLook* look) {
    bool steady = false;
    for (int tries = 0; tries < 10 && !steady; ++tries) steady = LookOnce(dir, name, look);
    if (!steady) {
        WriteLog(QStringLiteral("Backup: the file %1 changed each time it was looked at").arg(target));
        return u(kFailed);
    }
    if (look->reached && db && SameFile(look->file, *db))
        return OverItself(target, database);
    if (look->reached && look->database)
        return OverAnother(target, QString());
    // A file that is not a regular one is no database, nor one read whose first page is not a
    // database's.
    if (look->reached && (!S_ISREG(look->file.st_mode) || look->readError == 0))
        return QString();
    // A file this program may not read, or a name that leads to no file here (none, a link to
    // nothing or into a folder closed to this program, the server's alias), may be one to the engine.
    if (askEngine) {
        const QString refusal = EngineSaysADatabase(c, target, database, db, true);
        if (!refusal.isEmpty())
            return refusal;
    }
    if (!look->reached || look->readError == 0)
        return QString();
    WriteLog(QStringLiteral("Backup: the file %1 (%2) is not read: %3")
                 .arg(target, OwnerText(look->file), QString::fromLocal8Bit(strerror(look->readError))));
    return u("Файлът ") + target +
           u(" не може да бъде прочетен от програмата и може да е база данни на друг потребител") +
           u(kChooseAnother);
}

// The access list of a folder of this program's user that one other user may enter and write in
// too, and nobody else: in the kernel's form (a version, then each entry's tag, permissions and id,
// in the order of their tags).
QByteArray FolderListFor(uid_t other) {
    struct Entry {
        quint16 tag;
        quint16 perm;
        quint32 id;
    };
    const quint32 none = 0xffffffffu;
    const Entry entries[] = {
        {0x01, 7, none},   // the owner
        {0x02, 7, other},  // the other user
        {0x04, 0, none},   // the folder's group
        {0x10, 7, none},   // the mask
        {0x20, 0, none},   // the others
    };
    QByteArray list(4 + 8 * qsizetype(std::size(entries)), '\0');
    uchar* p = reinterpret_cast<uchar*>(list.data());
    qToLittleEndian<quint32>(2, p);
    p += 4;
    for (const Entry& e : entries) {
        qToLittleEndian<quint16>(e.tag, p);
        qToLittleEndian<quint16>(e.perm, p + 2);
        qToLittleEndian<quint32>(e.id, p + 4);
        p += 8;
    }
    return list;
}

// The folder beside the database that the restore's copy is made in, removed when the scope ends:
// made by this program's user, closed to everyone but the copy's writer (the server's user, given it
// by an access list or, when this program runs as root, as its owner). The database folder's
// default list does not reach into it. A file system without access lists lets the writer pass as
// one of the others, who may not list the folder and cannot guess the copy's name.
class RestoreFolder {
  public:
    RestoreFolder(const QString& live, const Writer& writer) {
        for (int tries = 0; tries < 100 && path_.isEmpty(); ++tries) {
            const QString name = RestoreFolderBeside(live);
            if (::mkdir(QFile::encodeName(name).constData(), 0700) == 0)
                path_ = name;
            else if (errno != EEXIST)
                break;
        }
        if (path_.isEmpty() || !closeTo(writer)) {
            error_ = path_.isEmpty() && errno == 0 ? EEXIST : errno;
            WriteLog(QStringLiteral("Restore: no folder of its own made beside %1: %2")
                         .arg(live, QString::fromLocal8Bit(strerror(error_))));
            remove();
        }
    }
    ~RestoreFolder() { remove(); }
    RestoreFolder(const RestoreFolder&) = delete;
    RestoreFolder& operator=(const RestoreFolder&) = delete;
    // Empty when the folder could not be made (errno in error()).
    const QString& path() const { return path_; }
    int error() const { return error_; }

  private:
    bool closeTo(const Writer& writer) {
        const QByteArray p = QFile::encodeName(path_);
        if ((::removexattr(p.constData(), kDefaultList) != 0 && !NoList(errno)) ||
            (::removexattr(p.constData(), kAccessList) != 0 && !NoList(errno)) ||
            ::chmod(p.constData(), 0700) != 0)
            return false;
        if (writer.known && writer.uid == ::geteuid())
            return true;
        if (writer.known && ::geteuid() == 0)
            return ::chown(p.constData(), writer.uid, gid_t(-1)) == 0;
        if (writer.known) {
            const QByteArray list = FolderListFor(writer.uid);
            if (::setxattr(p.constData(), kAccessList, list.constData(), size_t(list.size()), 0) == 0)
                return true;
            if (!NoList(errno))
                return false;
        }
        WriteLog(QStringLiteral("Restore: the folder %1 lets %2 pass as one of the others")
                     .arg(path_, writer.known ? writer.name() : QStringLiteral("the server's user")));
        return ::chmod(p.constData(), 0703) == 0;
    }
    void remove() {
        if (path_.isEmpty())
            return;
        if (::rmdir(QFile::encodeName(path_).constData()) != 0)
            WriteLog(QStringLiteral("Restore: the folder %1 not removed: %2")
                         .arg(path_, QString::fromLocal8Bit(strerror(errno))));
        path_.clear();
    }
    QString path_;
    int error_ = 0;
};

// Removes the entry `name` of the folder `dir` when it is still the file of ours `own`, saying so in
// the log when it stays (`shown` names it).
void RemoveOwnEntry(int dir, const QByteArray& name, const struct stat& own, const QString& shown) {
    struct stat st {};
    if (::fstatat(dir, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        WriteLog(
            QStringLiteral("File not removed: %1: %2").arg(shown, QString::fromLocal8Bit(strerror(errno))));
        return;
    }
    if (!SameFile(st, own)) {
        WriteLog(QStringLiteral("File not removed: %1 is no longer this program's file").arg(shown));
        return;
    }
    if (::unlinkat(dir, name.constData(), 0) != 0)
        WriteLog(
            QStringLiteral("File not removed: %1: %2").arg(shown, QString::fromLocal8Bit(strerror(errno))));
}

// Makes the backup's file `name` in the folder `dir`, empty, before a byte of the backup is in it: a
// new file (never one that was there, nor a link's), this program's user's alone, without the access
// list a default list of its folder gave it (a mode given later would open that list to its users),
// then given the database file's owner and group where this program may give them (the group alone,
// to a member of it) and the mode BackupMode gives, so that it is never readable by a user who cannot
// read the database. An unknown database leaves it this program's user's alone. -1, with errno,
// when it cannot be made; `made` the file made.
int MakeBackupFile(int dir, const QByteArray& name, const struct stat* database, bool groupMayRead,
                   struct stat* made) {
    const int fd =
        ::openat(dir, name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    const auto fail = [&] {
        const int error = errno;
        struct stat own {};
        if (::fstat(fd, &own) == 0)
            RemoveOwnEntry(dir, name, own, QFile::decodeName(name));
        ::close(fd);
        errno = error;
        return -1;
    };
    if (::fremovexattr(fd, kAccessList) != 0 && !NoList(errno))
        return fail();
    if (database && ::fchown(fd, database->st_uid, database->st_gid) != 0) {
        const int error = errno;
        struct stat own {};
        ::fstat(fd, &own);
        WriteLog(QStringLiteral("Backup: the file not given to %1 (it is %2): %3")
                     .arg(OwnerText(*database), OwnerText(own), QString::fromLocal8Bit(strerror(error))));
        ::fchown(fd, uid_t(-1), database->st_gid);
    }
    // After the owner: a change of owner may clear the set-id bits.
    if (::fstat(fd, made) != 0 || ::fchmod(fd, BackupMode(database, groupMayRead, *made)) != 0)
        return fail();
    return fd;
}

// How the finished backup took its name.
struct Naming {
    bool done = false;
    QString refusal;  // the check's refusal; empty with `error` for a failure
    int error = 0;
};

// Gives the finished backup, the entry `partial` of the folder `dir`, the name `name`, which `check`
// looks at again just before (its refusal, or nothing and the entry it looked at). A name that no
// file has is taken without replacing a file that came meanwhile; a file that has it is replaced only
// when it is the entry checked: the two swap names in one step, the one that left is looked at, and a
// file that came in between gets its name back and is checked in its turn. So nothing but the file
// checked is ever replaced, whatever comes to the name.
Naming NameBackup(int dir, const QByteArray& partial, const QByteArray& name,
                  const std::function<QString(TargetLook*)>& check) {
    const auto failed = [](int error) { return Naming{false, QString(), error}; };
    for (int tries = 0; tries < 10; ++tries) {
        TargetLook look;
        const QString over = check(&look);
        if (!over.isEmpty())
            return {false, over, 0};
        if (!look.present) {
            if (::renameat2(dir, partial.constData(), dir, name.constData(), RENAME_NOREPLACE) == 0)
                return {true};
            int error = errno;
            if (error == EINVAL || error == ENOSYS) {
                // A file system without the flag: a second link never replaces a file either.
                if (::linkat(dir, partial.constData(), dir, name.constData(), 0) == 0) {
                    if (::unlinkat(dir, partial.constData(), 0) != 0)
                        WriteLog(
                            QStringLiteral("Backup: the name %1 not taken off: %2")
                                .arg(QFile::decodeName(partial), QString::fromLocal8Bit(strerror(errno))));
                    return {true};
                }
                error = errno;
            }
            if (error == EEXIST)
                continue;
            return failed(error);
        }
        // A folder or a device never gives its name to a backup.
        if (!S_ISREG(look.entry.st_mode) && !S_ISLNK(look.entry.st_mode))
            return failed(S_ISDIR(look.entry.st_mode) ? EISDIR : EEXIST);
        if (::renameat2(dir, partial.constData(), dir, name.constData(), RENAME_EXCHANGE) == 0) {
            struct stat left {};
            if (::fstatat(dir, partial.constData(), &left, AT_SYMLINK_NOFOLLOW) == 0 &&
                SameFile(left, look.entry)) {
                // The file replaced: the older backup (or the link) checked.
                if (::unlinkat(dir, partial.constData(), 0) != 0)
                    WriteLog(QStringLiteral("Backup: the file replaced not removed (%1): %2")
                                 .arg(QFile::decodeName(partial), QString::fromLocal8Bit(strerror(errno))));
                return {true};
            }
            if (::renameat2(dir, partial.constData(), dir, name.constData(), RENAME_EXCHANGE) != 0) {
                const int error = errno;
                WriteLog(QStringLiteral("Backup: a file that came to the name %1 is left as %2: %3")
                             .arg(QFile::decodeName(name), QFile::decodeName(partial),
                                  QString::fromLocal8Bit(strerror(error))));
                return failed(error);
            }
            WriteLog(QStringLiteral("Backup: another file came to the name %1; looked at again")
                         .arg(QFile::decodeName(name)));
            continue;
        }
        int error = errno;
        if (error == ENOENT)
            continue;
        if (error == EINVAL || error == ENOSYS) {
            // A file system that cannot swap: the file replaced only when it is the one checked,
            // looked at just before.
            struct stat now {};
            if (::fstatat(dir, name.constData(), &now, AT_SYMLINK_NOFOLLOW) != 0 ||
                !SameFile(now, look.entry))
                continue;
            if (::renameat(dir, partial.constData(), dir, name.constData()) == 0)
                return {true};
            error = errno;
        }
        return failed(error);
    }
    WriteLog(QStringLiteral("Backup: the name %1 changed each time it was to be taken")
                 .arg(QFile::decodeName(name)));
    return failed(0);
}

// The folder a descriptor holds, as the kernel names it now; `shown` when it cannot tell.
QString FolderOf(int dir, const QString& shown) {
    const QString path = QFileInfo(QStringLiteral("/proc/self/fd/%1").arg(dir)).symLinkTarget();
    return path.isEmpty() ? shown : path;
}

// Writes the whole piece; false, with errno, when the file takes no more.
bool WriteAll(int fd, QByteArrayView piece) {
    for (qsizetype done = 0; done < piece.size();) {
        const ssize_t n = ::write(fd, piece.data() + done, static_cast<size_t>(piece.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// "Потребителят nobody, с който работи програмата, няма право " + what
QString NoRight(const QString& user, const QString& what) {
    return u("Потребителят ") + user + u(", с който работи програмата, няма право ") + what;
}

// A backup that the disk of its folder had no room for (nothing of it is left).
QString NoRoomForBackup(const QString& folder) {
    return u("Няма достатъчно място на диска в папката ") + folder + u(". Архивът не е направен.");
}

}  // namespace

QString DefaultBackupName(const QString& databaseName, const QDate& today) {
    return databaseName.left(nameStart(databaseName)) + QStringLiteral("Tamrel") +
           QString::number(today.month()) + QString::number(today.day()) + QStringLiteral(".gbk");
}

bool ServerOnThisComputer(int kindProtocol, const QString& serverName) {
    if (kindProtocol < 0)
        return true;
    if (kindProtocol != 0)
        return false;
    const QStringList readings = HostReadings(serverName);
    return std::any_of(readings.begin(), readings.end(), HostHere);
}

QString ServerPath(int kindProtocol, const QString& server, const QString& path) {
    return BuildConnectionString(kindProtocol, server, path, QString());
}

void SetProgramFolderCurrent() {
    const QString folder = sys::programFolder();
    if (QDir::current() != QDir(folder))
        QDir::setCurrent(folder);
}

QString FindGbak() {
    const QString folder = sys::programFolder();
    for (const QString& name : {QStringLiteral("gbak"), QStringLiteral("gbak.exe")}) {
        const QString path = sys::findFileNoCase(folder, name);
        const QFileInfo info(path);
        if (info.isFile() && info.isExecutable())
            return path;
    }
    return QStandardPaths::findExecutable(QStringLiteral("gbak"));
}

ToolRun RunAndWait(const QString& program, const QStringList& arguments, const QProcessEnvironment& extra) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(extra);
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    // A damaged backup makes gbak ask for the next volume on its input: closed, it gives up.
    p.setStandardInputFile(QProcess::nullDevice());
    ToolRun run;
    p.start(program, arguments);
    if (!p.waitForStarted(-1))
        throw RuleError(QStringLiteral("Failed to execute program.  Error Code %1").arg(int(p.error())));
    // The windows keep painting while the tool runs; input to them waits. Waited for in steps,
    // not in an event loop of its own, which a program told to end would leave at once.
    while (p.state() != QProcess::NotRunning) {
        if (!p.waitForFinished(50))
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    run.output += QString::fromLocal8Bit(p.readAll());
    run.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return run;
}

QStringList BackupArguments(const QString& database, const QString& backupFile) {
    return {QStringLiteral("-backup"), QStringLiteral("-v"), database, backupFile};
}

QStringList RestoreArguments(const QString& backupFile, const QString& database) {
    return {QStringLiteral("-c"),
            QStringLiteral("-k"),
            QStringLiteral("-p"),
            QStringLiteral("8192"),
            QStringLiteral("-v"),
            backupFile,
            database};
}

QProcessEnvironment GbakEnvironment(const QString& user, const QString& password) {
    QProcessEnvironment env;
    env.insert(QStringLiteral("ISC_USER"), user);
    env.insert(QStringLiteral("ISC_PASSWORD"), password);
    return env;
}

QString RestoreFolderBeside(const QString& databaseName) {
    const qsizetype dot = databaseName.lastIndexOf(QLatin1Char('.'));
    return FreeNameBeside(dot < nameStart(databaseName) ? databaseName : databaseName.left(dot),
                          QStringLiteral("_restore"));
}

QString FreeNameBeside(const QString& databaseName, const QString& tag) {
    const qsizetype start = nameStart(databaseName);
    qsizetype dot = databaseName.lastIndexOf(QLatin1Char('.'));
    if (dot < start)
        dot = databaseName.size();
    for (int n = 0;; ++n) {
        const QString name =
            databaseName.left(dot) + tag + (n ? QString::number(n) : QString()) + databaseName.mid(dot);
        if (!QFileInfo::exists(name))
            return name;
    }
}

void SetFreeSpaceProbe(FreeSpaceProbe probe) {
    Probe() = std::move(probe);
}

void SetMonitoringProbe(MonitoringProbe probe) {
    Monitor() = std::move(probe);
}

QString RestoreMessage(const RestoreOutcome& outcome) {
    const QString unchanged = u(" Базата данни не е променена.");
    switch (outcome.result) {
        case RestoreResult::Done:
            return u("Процеса завърши");
        case RestoreResult::NoRoom:
            return u("Няма достатъчно място на диска за възстановяване на базата данни.") + unchanged;
        case RestoreResult::NotOurs:
            return u("Архивният файл не е архив на базата данни на тази система.") + unchanged;
        case RestoreResult::Unreadable:
            return u("Архивният файл е повреден или не може да бъде прочетен.") + unchanged;
        case RestoreResult::InUse:
            if (outcome.detail.isEmpty())
                return u("Базата данни се ползва от други програми (сървърът на базата данни не съобщава "
                         "кои). Затворете ги и опитайте отново.") +
                       unchanged;
            return u("Базата данни се ползва от: ") + outcome.detail +
                   u(". Затворете тези програми и опитайте отново.") + unchanged;
        case RestoreResult::Permission:
            if (!outcome.user.isEmpty())
                return NoWriteRight(outcome.user, outcome.serverUser,
                                    u("папката на базата данни ") + outcome.detail) +
                       u(".") + unchanged;
            return u("Няма право за запис в папката на базата данни ") + outcome.detail + u(".") + unchanged;
        case RestoreResult::Ownership:
            return u("Възстановената база данни не може да получи ") + outcome.missing +
                   u(" на файла, който заменя (") + outcome.detail + u(")") +
                   (outcome.why.isEmpty() ? QString() : u(": ") + outcome.why) +
                   u(". Изпълнете възстановяването като потребител, който има това право (например root).") +
                   unchanged;
        case RestoreResult::DatabaseFolderClosed:
            return NoRight(outcome.user, u("за достъп до папката ") + outcome.detail +
                                             u(", в която е базата данни ") + outcome.file + u(".")) +
                   unchanged;
        case RestoreResult::BackupFolderClosed:
            return NoRight(outcome.user, u("за достъп до папката ") + outcome.detail +
                                             u(", в която е архивният файл ") + outcome.file + u(".")) +
                   unchanged;
        case RestoreResult::BackupNotReadable:
            return NoRight(outcome.user, u("за четене на архивния файл ") +
                                             QFileInfo(outcome.file).fileName() + u(" в папката ") +
                                             outcome.detail + u(".")) +
                   unchanged;
        case RestoreResult::NotHere:
            return u("Базата данни не е на този компютър: възстановяването се прави на компютъра, на който "
                     "е базата данни.") +
                   unchanged;
        case RestoreResult::Failed:
            break;
    }
    QString text = u("Процеса завърши с грешка! Опитайте отново или се обадете на автора");
    if (!outcome.detail.isEmpty())
        text += u("\rБазата данни е запазена във файл ") + outcome.detail;
    return text;
}

QStringList AttachedPrograms(const DbConnectionSettings& c) {
    fb::Database db;
    db.open(Params(c, c.databaseName));
    fb::Transaction tr(db, fb::Isolation::ReadCommitted);
    tr.start();
    fb::Query q(tr, QStringLiteral("select MON$REMOTE_PROCESS, MON$REMOTE_ADDRESS, MON$REMOTE_PID, "
                                   "MON$REMOTE_PROTOCOL, MON$USER, MON$TIMESTAMP, MON$SERVER_PID "
                                   "from MON$ATTACHMENTS where MON$SYSTEM_FLAG = 0 "
                                   "and MON$ATTACHMENT_ID <> CURRENT_CONNECTION order by MON$ATTACHMENT_ID"));
    q.exec();
    QStringList names;
    while (q.next()) {
        names << AttachmentText(q.value(0).toString(), q.value(1).toString(),
                                q.value(2).isNull() ? 0 : q.value(2).toInt(), q.value(3).toString(),
                                q.value(4).toString(),
                                q.value(5).isNull() ? QDateTime() : q.value(5).toDateTime(),
                                q.value(6).isNull() ? 0 : q.value(6).toInt());
    }
    tr.commit();
    return names;
}

namespace {
// The program of a process of this computer, by the file it runs; empty when unknown.
QString ProgramOfProcess(int pid) {
    if (pid <= 0)
        return QString();
    const QString target = QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
    if (!target.isEmpty())
        return QFileInfo(target).fileName();
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    return comm.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(comm.readAll()).trimmed() : QString();
}
}  // namespace

QString AttachmentText(const QString& process, const QString& address, int pid, const QString& protocol,
                       const QString& user, const QDateTime& since, int enginePid) {
    // Local tools and programs that do not tell their process are named by what the server
    // knows of them all the same, so that the administrator can find them.
    QString name = process.trimmed();
    const bool local = address.trimmed().isEmpty() && protocol.trimmed().isEmpty();
    // An embedded engine runs in the program's own process, which the server knows; a remote
    // attachment's engine is the server's process, which says nothing of the program.
    if (local && pid <= 0 && enginePid > 0) {
        pid = enginePid;
        if (name.isEmpty())
            name = ProgramOfProcess(enginePid);
    }
    name = name.mid(nameStart(name));
    if (name.isEmpty())
        name = u("програма, която не съобщава името си");
    QStringList facts;
    const QString where = address.trimmed();
    if (!where.isEmpty())
        facts << where;
    else if (protocol.trimmed().isEmpty())
        facts << u("локална връзка");
    else
        facts << protocol.trimmed();
    if (pid > 0)
        facts << u("процес ") + QString::number(pid);
    if (!user.trimmed().isEmpty())
        facts << u("потребител ") + user.trimmed();
    if (since.isValid())
        facts << u("свързана от ") + since.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    return name + QStringLiteral(" (") + facts.join(QStringLiteral(", ")) + QLatin1Char(')');
}

RestoreOutcome ReplaceDatabase(const DbConnectionSettings& c, const QString& gbak,
                               const QString& backupFile) {
    // The files are swapped by name on this computer: a server elsewhere reads a path of its own
    // computer, even where this one has a file of the same name.
    if (!ServerOnThisComputer(c.kindProtocol, c.serverName)) {
        WriteLog(QStringLiteral("Restore: the server %1 is not on this computer").arg(c.serverName));
        return {RestoreResult::NotHere, QString()};
    }
    // The file as the engine names it: the settings may name it by the server's alias. The
    // service manager and the connections are given the settings' name, the files are swapped by
    // the file's.
    bool answered = false;
    const QString live = DatabaseFile(c, &answered);
    const QString self = UserName(::geteuid());
    struct stat st {};
    if (::stat(QFile::encodeName(live).constData(), &st) != 0) {
        const int error = errno;
        WriteLog(QStringLiteral("Restore: the database's file %1 not seen: %2")
                     .arg(live, QString::fromLocal8Bit(strerror(error))));
        const QString closed = error == EACCES ? ClosedFolderOnTheWay(live) : QString();
        if (!closed.isEmpty())
            return {RestoreResult::DatabaseFolderClosed, closed, self, false, live};
        // A file that the engine, asked, names and this computer does not have is another's.
        return {answered ? RestoreResult::NotHere : RestoreResult::Failed, QString()};
    }
    if (!S_ISREG(st.st_mode))
        return {RestoreResult::NotHere, QString()};
    const QString folder = QFileInfo(live).absolutePath();
    if (!FolderWritable(folder))
        return {RestoreResult::Permission, folder, self, false};
    // The tool reads the backup as this program's user.
    if (::stat(QFile::encodeName(backupFile).constData(), &st) != 0 && errno == EACCES) {
        const QString closed = ClosedFolderOnTheWay(backupFile);
        if (!closed.isEmpty())
            return {RestoreResult::BackupFolderClosed, closed, self, false, backupFile};
    }
    const QFileInfo backup(backupFile);
    if (backup.isFile() &&
        ::faccessat(AT_FDCWD, QFile::encodeName(backupFile).constData(), R_OK, AT_EACCESS) != 0 &&
        errno == EACCES)
        return {RestoreResult::BackupNotReadable, backup.absolutePath(), self, false, backupFile};
    if (!backup.isFile() || !backup.isReadable() || backup.size() == 0)
        return {RestoreResult::Unreadable, QString()};
    // The restored copy stands beside the database until they swap: about as large as the
    // database, and never smaller than the backup.
    const qint64 needed = std::max(backup.size(), QFileInfo(live).size());
    // A folder whose free space cannot be read (-1, as in a chroot) is not refused: a disk that
    // fills during the restore is still caught, and the database is then left as it was.
    const qint64 free = FreeSpace(folder);
    if (free >= 0 && free < needed) {
        WriteLog(QStringLiteral("Restore: %1 bytes free, %2 needed").arg(free).arg(needed));
        return {RestoreResult::NoRoom, QString()};
    }

    // The restored file is made by the server (or by the tool, embedded), as its user.
    const Writer writer = WriterOf(c);

    // Out of use before the restore, so that nobody commits work that the backup would then
    // replace; nothing is cut. The engine decides: its full shutdown lets nobody in and fails while
    // any program stays attached, whether or not its monitoring lists it (a program stopped, a
    // monitoring that does not answer); the monitoring names them.
    // The service manager of the named server is given the path as that server reads it: the
    // server form ("srv:path") names a database to a client, and the manager refuses it.
    const QString serverLive = c.databaseName;
    const auto attachedNow = [&c] {
        try {
            return Monitor() ? Monitor()(c) : AttachedPrograms(c);
        } catch (const fb::Error& e) {
            WriteLog(QStringLiteral("Restore: the engine's monitoring not read: ") + e.engineText());
            return QStringList();
        }
    };
    QStringList attached = attachedNow();
    if (!attached.isEmpty())
        return {RestoreResult::InUse, attached.join(QStringLiteral(", "))};
    try {
        fb::Service(ServiceManager(c), c.userName, c.password).shutDown(serverLive, 2);
    } catch (const fb::Error& e) {
        // The engine's own words: the cause, which the user's text does not name.
        WriteLog(QStringLiteral("Restore: the database was not taken out of use: ") + e.engineText());
        attached = attachedNow();
        if (!attached.isEmpty())
            return {RestoreResult::InUse, attached.join(QStringLiteral(", "))};
        if (fb::Service::refusedForAttachments(e))
            return {RestoreResult::InUse, QString()};
        return {RestoreResult::Failed, QString()};
    }
    BackOnline online(c, serverLive);

    // Restored once, into a folder of its own beside the database that only the copy's writer may
    // enter besides this program's user: the copy is never more open than the database while it
    // is written and checked, and takes the database's owner, group and mode before it leaves.
    RestoreFolder place(live, writer);
    if (place.path().isEmpty()) {
        if (ErrnoFault(place.error()) == RestoreResult::Permission)
            return {RestoreResult::Permission, folder, self, false};
        return {ErrnoFault(place.error()), QString()};
    }
    const QString trial = place.path() + QLatin1Char('/') + QUuid::createUuid().toString(QUuid::Id128) +
                          QStringLiteral(".") + QFileInfo(live).suffix();
    // The tool reads the backup file on this computer, as the checks above did, and has the
    // named server make the database (which is then the server's user's, as a file it made).
    const ToolRun run =
        RunAndWait(gbak, RestoreArguments(backupFile, ServerPath(c.kindProtocol, c.serverName, trial)),
                   GbakEnvironment(c.userName, c.password));
    LogRun(QStringLiteral("Restore into ") + trial, run);
    if (run.exitCode != 0) {
        // A file that took the name meanwhile is not ours to remove.
        if (!run.output.contains(QStringLiteral("already exists")))
            RemoveOwnFile(trial);
        if (ToolFault(run.output) == RestoreResult::Permission)
            return {RestoreResult::Permission, folder, writer.known ? writer.name() : QString(),
                    writer.server};
        return {ToolFault(run.output), QString()};
    }
    const RestoreResult checked = CheckRestored(c, trial);
    if (checked != RestoreResult::Done) {
        RemoveOwnFile(trial);
        return {checked, QString()};
    }

    // The restored file is the server's to open as the old one was: the same owner, group and
    // mode (the tool made it as the user running it, or as the server's user).
    QString owner;
    QString missing;
    QString why;
    if (!GiveOwnerAndMode(live, trial, &owner, &missing, &why)) {
        RemoveOwnFile(trial);
        RestoreOutcome refused{RestoreResult::Ownership, owner};
        refused.missing = missing;
        refused.why = why;
        return refused;
    }

    // The swap: the old file aside, the new one in its place, the old one back on any failure.
    const QString aside = FreeNameBeside(live, QStringLiteral("_old"));
    if (!RenameNoReplace(live, aside)) {
        const int error = errno;
        WriteLog(QStringLiteral("Restore: the database not moved aside: ") +
                 QString::fromLocal8Bit(strerror(error)));
        RemoveOwnFile(trial);
        if (ErrnoFault(error) == RestoreResult::Permission)
            return {RestoreResult::Permission, folder, UserName(::geteuid()), false};
        return {ErrnoFault(error), QString()};
    }
    bool inPlace = RenameNoReplace(trial, live);
    if (!inPlace)
        WriteLog(QStringLiteral("Restore: the restored database not moved in: ") +
                 QString::fromLocal8Bit(strerror(errno)));
    if (inPlace && !Opens(c, c.databaseName)) {
        inPlace = false;
        if (!RenameNoReplace(live, trial))
            WriteLog(QStringLiteral("Restore: the restored database not moved out: ") +
                     QString::fromLocal8Bit(strerror(errno)));
    }
    if (!inPlace) {
        if (!RenameNoReplace(aside, live)) {
            // Never removed: the office's data are in it.
            WriteLog(QStringLiteral("Restore: the database left as ") + aside);
            online.dismiss();
            return {RestoreResult::Failed, aside};
        }
        RemoveOwnFile(trial);
        return {RestoreResult::Failed, QString()};
    }
    online.dismiss();
    RemoveOwnFile(aside);
    return {RestoreResult::Done, QString()};
}

namespace {

void WarnOfANamedServer() {
    ShowWarning(
        u("Внимание!!! Архивирането от този компютър е възможно да не завърши успешно, защото "
          "базата данни е регистрирана на друг компютър\rДобре е да правите Архивни копия и "
          "възстановяване от сървъра на който сте инсталирали базата данни или да ползвате "
          "IBconsole.exe за тези служебни функции"));
}

// A server on another computer writes the backup there, in the file its path names: the tool
// gives it the server forms of both.
void RunBackupElsewhere(const DbConnectionSettings& c, const QString& backupFile) {
    const QString gbak = FindGbak();
    if (gbak.isEmpty()) {
        ShowError(u("Липсва файл gbak.exe! Архивирането е невъзможно без наличието на този файл"));
        return;
    }
    WarnOfANamedServer();
    // The server's own paths: only the engine can tell what the target names there.
    const QString refusal = EngineSaysADatabase(c, backupFile, DatabaseFile(c), nullptr, false);
    if (!refusal.isEmpty()) {
        ShowError(refusal);
        return;
    }
    const ToolRun run = RunAndWait(gbak,
                                   BackupArguments(ServerPath(c.kindProtocol, c.serverName, c.databaseName),
                                                   ServerPath(c.kindProtocol, c.serverName, backupFile)),
                                   GbakEnvironment(c.userName, c.password));
    LogRun(QStringLiteral("Backup into ") + backupFile, run);
    if (run.exitCode == 0 && !run.output.contains(QStringLiteral("gbak: ERROR")))
        ShowInfo(u("Процеса завърши"));
    else if (ToolFault(run.output) == RestoreResult::NoRoom)
        ShowError(NoRoomForBackup(backupFile.left(std::max<qsizetype>(nameStart(backupFile) - 1, 0))));
    else
        ShowError(u("Процеса завърши с грешка! Опитайте отново или се обадете на автора"));
}

}  // namespace

void RunBackup(TDatam& dm, const QString& backupFile) {
    const DbConnectionSettings& c = dm.settings.db;
    if (c.databaseName.isEmpty() || backupFile.isEmpty())
        return;
    SetProgramFolderCurrent();
    if (!ServerOnThisComputer(c.kindProtocol, c.serverName)) {
        RunBackupElsewhere(c, backupFile);
        return;
    }
    if (c.kindProtocol >= 0)
        WarnOfANamedServer();
    // The server (or, embedded, the engine in this program) sends the backup here and this program
    // writes the file: a file it made itself, as private as the database before its first byte,
    // in a folder where only its own user's right counts.
    const QString notMade = u(". Архивът не е направен.");
    const QString folder = QFileInfo(backupFile).absolutePath();
    const QByteArray name = QFile::encodeName(QFileInfo(backupFile).fileName());
    const QString self = UserName(::geteuid());
    // The folder opened once: the checks, the file, its name and its removal all work in it, so that
    // no link on its path that changes meanwhile leads any of them into another folder.
    const ScopedFd dir(::open(QFile::encodeName(folder).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    struct stat st {};
    const int seen = dir.get() < 0 ? errno : ::fstat(dir.get(), &st) == 0 ? 0 : errno;
    if (seen != 0) {
        const QString closed = seen == EACCES ? ClosedFolderOnTheWay(backupFile) : QString();
        WriteLog(QStringLiteral("Backup: the folder %1 not seen: %2")
                     .arg(folder, seen == ENOTDIR ? QStringLiteral("not a folder")
                                                  : QString::fromLocal8Bit(strerror(seen))));
        ShowError(closed.isEmpty() ? u("Папката ") + folder + u(" не съществува") + notMade
                                   : NoRight(self, u("за достъп до папката ") + closed) + notMade);
        return;
    }
    if (!UserMayWrite(::geteuid(), st)) {
        WriteLog(QStringLiteral("Backup: the folder %1 is not writable by this program's user").arg(folder));
        ShowError(NoWriteRight(self, false, u("папката ") + folder) + notMade);
        return;
    }
    const QString failed = u(kFailed);
    std::unique_ptr<fb::Service> service;
    try {
        service = std::make_unique<fb::Service>(ServiceManager(c), c.userName, c.password);
    } catch (const fb::Error& e) {
        WriteLog(QStringLiteral("Backup: the service manager not reached: ") + e.engineText());
        ShowError(failed);
        return;
    }
    // The file's owner, group and mode are the database file's, as the engine names it.
    const QString database = DatabaseFile(c);
    struct stat db {};
    const bool known = ::stat(QFile::encodeName(database).constData(), &db) == 0;
    if (!known)
        WriteLog(QStringLiteral("Backup: the database's file %1 not seen (%2): the backup is this program's "
                                "user's alone")
                     .arg(database, QString::fromLocal8Bit(strerror(errno))));
    // A backup never takes the place of the database it copies, nor of another database.
    const auto over = [&](bool askEngine, TargetLook* look) {
        return BackupOverADatabase(c, dir.get(), name, backupFile, database, known ? &db : nullptr, askEngine,
                                   look);
    };
    TargetLook look;
    QString refusal = over(true, &look);
    if (!refusal.isEmpty()) {
        ShowError(refusal);
        return;
    }
    // Written under a name of its own while it grows; the chosen name is given only to a
    // complete backup, so a broken one never looks whole (or takes the place of a good one).
    QByteArray partial;
    struct stat own {};
    int fd = -1;
    for (int n = 0; fd < 0 && n < 1000; ++n) {
        partial = name + ".incomplete" + (n ? QByteArray::number(n) : QByteArray());
        fd = MakeBackupFile(dir.get(), partial, known ? &db : nullptr, known && GroupMayRead(database, db),
                            &own);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    const QString shown = folder + QLatin1Char('/') + QFile::decodeName(partial);
    if (fd < 0) {
        const int error = errno;
        WriteLog(QStringLiteral("Backup: the file %1 not made: %2")
                     .arg(shown, QString::fromLocal8Bit(strerror(error))));
        const RestoreResult fault = ErrnoFault(error);
        ShowError(fault == RestoreResult::Permission
                      ? NoWriteRight(self, false, u("папката ") + folder) + notMade
                  : fault == RestoreResult::NoRoom ? NoRoomForBackup(folder)
                                                   : failed);
        return;
    }
    qint64 bytes = 0;
    int writeError = 0;
    QElapsedTimer painted;
    painted.start();
    bool done = false;
    try {
        done = service->backUpTo(c.databaseName, [&](QByteArrayView piece) {
            if (!WriteAll(fd, piece)) {
                writeError = errno;
                return false;
            }
            bytes += piece.size();
            // The windows keep painting while the backup comes; input to them waits.
            if (painted.elapsed() >= 50) {
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
                painted.restart();
            }
            return true;
        });
    } catch (const fb::Error& e) {
        WriteLog(QStringLiteral("Backup: the server's backup failed: ") + e.engineText());
    }
    service.reset();
    if (writeError)
        WriteLog(QStringLiteral("Backup: the file %1 not written: %2")
                     .arg(shown, QString::fromLocal8Bit(strerror(writeError))));
    if (done && bytes == 0) {
        WriteLog(QStringLiteral("Backup: the server sent nothing"));
        done = false;
    }
    if (done && ::fsync(fd) != 0) {
        writeError = errno;
        WriteLog(QStringLiteral("Backup: the file not written to the disk: ") +
                 QString::fromLocal8Bit(strerror(writeError)));
        done = false;
    }
    if (::close(fd) != 0 && done) {
        writeError = errno;
        WriteLog(QStringLiteral("Backup: the file not closed: ") +
                 QString::fromLocal8Bit(strerror(writeError)));
        done = false;
    }
    refusal =
        writeError && ErrnoFault(writeError) == RestoreResult::NoRoom ? NoRoomForBackup(folder) : failed;
    // The chosen name checked again just before it is taken (a database may have come to it
    // meanwhile), and given only in place of the file checked.
    if (done) {
        const Naming named =
            NameBackup(dir.get(), partial, name, [&](TargetLook* l) { return over(false, l); });
        if (!named.done) {
            if (!named.refusal.isEmpty()) {
                refusal = named.refusal;
            } else if (named.error) {
                WriteLog(QStringLiteral("Backup: not renamed to ") + backupFile + QStringLiteral(": ") +
                         QString::fromLocal8Bit(strerror(named.error)));
                if (ErrnoFault(named.error) == RestoreResult::Permission)
                    refusal = NoRight(self, u("да замени файла ") + backupFile) + notMade;
            }
            done = false;
        }
    }
    if (!done) {
        RemoveOwnEntry(dir.get(), partial, own, shown);
        ShowError(refusal);
        return;
    }
    struct stat made {};
    ::fstatat(dir.get(), name.constData(), &made, AT_SYMLINK_NOFOLLOW);
    WriteLog(QStringLiteral("Backup: %1 bytes into %2, in the folder %3; the file is %4, the database %5")
                 .arg(bytes)
                 .arg(backupFile, FolderOf(dir.get(), folder), OwnerText(made),
                      known ? OwnerText(db) : QStringLiteral("unknown")));
    ShowInfo(u("Процеса завърши"));
}

void RunRestore(TDatam& dm, const QString& backupFile) {
    const DbConnectionSettings c = dm.settings.db;
    if (c.databaseName.isEmpty() || backupFile.isEmpty())
        return;
    if (QFileInfo(backupFile).suffix() != QStringLiteral("gbk")) {
        ShowWarning(u("Избери база данни с разширение GBK"));
        return;
    }
    SetProgramFolderCurrent();
    const QString gbak = FindGbak();
    if (gbak.isEmpty()) {
        ShowError(u("Липсва файл gbak.exe! Деархивирането е невъзможно без наличието на този файл"));
        return;
    }
    if (!ConfirmYesNo(u("Потвърдете възтановяването на базата от архивен файл ") + backupFile))
        return;
    dm.CloseAdminDatabase();
    if (dm.db.isConnected()) {
        CaptionedErrorBox(u("Грешка при затваряне на базата"),
                          u("Немога да затворя успешо базата данни!Затворете програмата и опитайте "
                            "отново.Може би има работещ потребител освен Вас."));
        return;
    }
    RestoreOutcome outcome;
    {
        Reconnect reconnect(dm);
        outcome = ReplaceDatabase(c, gbak, backupFile);
    }
    WriteLog(QStringLiteral("Restore from ") + backupFile + QStringLiteral(": ") + RestoreMessage(outcome));
    if (outcome.result == RestoreResult::Done)
        ShowInfo(RestoreMessage(outcome));
    else
        ShowError(RestoreMessage(outcome));
}

bool ScriptIsValid(const QString& script) {
    // Quotes and block comments closed over the whole text.
    const qsizetype n = script.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = script.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            qsizetype j = i + 1;
            for (; j < n; ++j) {
                if (script.at(j) == c) {
                    if (j + 1 < n && script.at(j + 1) == c) {
                        ++j;
                        continue;
                    }
                    break;
                }
            }
            if (j >= n)
                return false;
            i = j;
        } else if (c == QLatin1Char('-') && i + 1 < n && script.at(i + 1) == QLatin1Char('-')) {
            const qsizetype j = script.indexOf(QLatin1Char('\n'), i);
            i = j < 0 ? n : j;
        } else if (c == QLatin1Char('/') && i + 1 < n && script.at(i + 1) == QLatin1Char('*')) {
            const qsizetype j = script.indexOf(QStringLiteral("*/"), i + 2);
            if (j < 0)
                return false;
            i = j + 1;
        }
    }
    // Each statement's blocks balanced: a PSQL body cut at a ";" inside it is not.
    static const QRegularExpression literal(
        QStringLiteral("'(?:[^']|'')*'|\"(?:[^\"]|\"\")*\"|/\\*.*?\\*/|--[^\\n]*"),
        QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression word(QStringLiteral("\\b(BEGIN|CASE|END)\\b"),
                                         QRegularExpression::CaseInsensitiveOption);
    for (const fb::ScriptStatement& st : fb::splitScript(script)) {
        QString text = st.text;
        text.replace(literal, QStringLiteral(" "));
        int depth = 0;
        for (auto it = word.globalMatch(text); it.hasNext();) {
            const QString w = it.next().captured(1).toUpper();
            depth += w == QStringLiteral("END") ? -1 : 1;
            if (depth < 0)
                return false;
        }
        if (depth != 0)
            return false;
    }
    return true;
}

bool RunScript(TDatam& dm, const QString& script, const QString& scriptName) {
    dm.ConnectAdminDatabase();
    if (!dm.db.isConnected()) {
        ShowWarning(u("Базата данни не е отворена"));
        return false;
    }
    if (script.trimmed().isEmpty()) {
        ShowWarning(u("Не сте въвели sql script file"));
        return false;
    }
    if (!ScriptIsValid(script)) {
        ShowWarning(u("SQL Скрипта е невалиден"));
        return false;
    }
    fb::ScriptRunner runner(dm.db);
    runner.commitEachDdl = false;
    runner.isolation = fb::Isolation::ReadCommitted;
    // A table another desk holds would keep the script (and the program) waiting without end.
    runner.lockTimeout = ScriptLockSeconds;
    runner.run(script, scriptName);
    ShowInfo(u("Sql скрипта е изпълнен!"));
    return true;
}

}  // namespace admin
