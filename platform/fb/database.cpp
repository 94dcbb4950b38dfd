#include "platform/fb/database.h"

#include <fcntl.h>
#include <ibase.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QMutex>
#include <QScopeGuard>
#include <QSocketNotifier>
#include <QSysInfo>
#include <QThread>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <memory>
#include <type_traits>
#include <vector>

#include "platform/fb/codec.h"
#include "platform/fb/enginecall.h"
#include "platform/fb/error.h"
#include "platform/fb/query.h"
#include "platform/fb/statementclock.h"
#include "platform/fb/transaction.h"
#include "platform/fb/twophase.h"

static_assert(std::is_same_v<FB_API_HANDLE, fb::Handle>, "handle type of the client library");

namespace fb {

namespace {

// Every date and time read from the database becomes a local QDateTime, through the C library's
// mktime. With TZ unset the C library looks at /etc/localtime again on each call (a file system
// call per value: a third of a large report's time); named once in TZ, the zone is read once.
// The same zone: an unset TZ means /etc/localtime. Set before main, while no thread can read
// the environment.
const bool kZoneNamed = [] {
    if (!std::getenv("TZ"))
        ::setenv("TZ", ":/etc/localtime", 0);
    ::tzset();
    return true;
}();

void addString(std::string& dpb, char tag, const QByteArray& value) {
    if (value.size() > 255)
        throw Error(QStringLiteral("Твърде дълъг параметър на връзката"));
    dpb.push_back(tag);
    dpb.push_back(static_cast<char>(value.size()));
    dpb.append(value.constData(), static_cast<size_t>(value.size()));
}

// The program and the computer, which the server shows among the attachments (the embedded
// engine would name nobody): the administration program names the desks that keep a
// database it has to take out of use.
QByteArray processName() {
    // The program's file name (Zorvan, Kelmit): the desk's application name is its Cyrillic title.
    QString program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    if (program.isEmpty())
        program = QCoreApplication::applicationName();
    if (program.isEmpty())
        program = QStringLiteral("program");
    // The client reads the name in the system's character set, which may be plain ASCII (no
    // LANG): a letter outside it would refuse the connection, so only ASCII is passed on.
    QByteArray name;
    for (const QChar c : program + QLatin1Char('@') + QSysInfo::machineHostName())
        name.append(c.unicode() >= 0x20 && c.unicode() < 0x7f ? static_cast<char>(c.unicode()) : '_');
    return name.left(250);
}

std::string buildDpb(const ConnectParams& p, bool forCreate) {
    std::string dpb;
    dpb.push_back(isc_dpb_version1);
    addString(dpb, isc_dpb_user_name, toWin1251(p.user));
    addString(dpb, isc_dpb_password, toWin1251(p.password));
    addString(dpb, isc_dpb_process_name, processName());
    dpb.push_back(isc_dpb_process_id);
    dpb.push_back(4);
    const int pid = static_cast<int>(::getpid());
    dpb.append(reinterpret_cast<const char*>(&pid), 4);
    if (!forCreate)
        addString(dpb, isc_dpb_lc_ctype, p.charset.toLatin1());
    if (forCreate) {
        addString(dpb, isc_dpb_set_db_charset, p.charset.toLatin1());
        dpb.push_back(isc_dpb_sql_dialect);
        dpb.push_back(4);
        const int dialect = 1;
        dpb.append(reinterpret_cast<const char*>(&dialect), 4);
    }
    if (p.connectTimeoutSeconds) {
        dpb.push_back(isc_dpb_connect_timeout);
        dpb.push_back(4);
        const int seconds = *p.connectTimeoutSeconds;
        dpb.append(reinterpret_cast<const char*>(&seconds), 4);
    }
    if (p.forcedWrites) {
        dpb.push_back(isc_dpb_force_write);
        dpb.push_back(1);
        dpb.push_back(*p.forcedWrites ? 1 : 0);
    }
    return dpb;
}

}  // namespace

namespace {
std::function<void()>& signalHandler() {
    static std::function<void()> handler;
    return handler;
}

std::atomic<bool> g_signalled{false};

// The program's own handler takes a termination signal and wakes the user-interface thread
// through a pipe (the only safe thing to do inside a signal handler), which then asks the program
// to end through its own shut-down.
int g_signalPipe[2] = {-1, -1};

void wakeForSignal() {
    g_signalled = true;
    if (g_signalPipe[1] < 0)
        return;
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &c, 1);
}

extern "C" void onTerminationSignal(int) {
    const int saved = errno;
    wakeForSignal();
    errno = saved;
}

// The client library starts a shutdown of its own on a termination signal (its own handler,
// installed at its first call, chains to the program's): on a thread of its own it would end
// every attachment and unload the engine while the program runs on, and a process that ends
// meanwhile cuts that thread off inside the engine's lock table, held then for every other
// program of the computer. The program refuses it: only its own shut-down ends the attachments.
// Runs on the library's thread: touches nothing but the flag and the pipe.
int refuseSignalShutdown(const int reason, const int, void*) {
    if (reason != fb_shutrsn_signal)
        return 0;
    wakeForSignal();
    return 1;
}

void installHandlers() {
    if (qApp && ::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        g_signalPipe[0] = g_signalPipe[1] = -1;
    if (qApp && g_signalPipe[0] >= 0) {
        auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, qApp);
        QObject::connect(notifier, &QSocketNotifier::activated, qApp, [] {
            char buf[16];
            while (::read(g_signalPipe[0], buf, sizeof buf) > 0) {
            }
            if (signalHandler())
                signalHandler()();
        });
    }
    struct sigaction sa {};
    sa.sa_handler = onTerminationSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
}
}  // namespace

void handleTerminationSignals(std::function<void()> onSignal) {
    const bool first = !signalHandler();
    signalHandler() = std::move(onSignal);
    if (!first)
        return;
    // Before the client library's first call, so that its handler, installed then, chains to
    // this one.
    installHandlers();
    ISC_STATUS_ARRAY status;
    fb_shutdown_callback(status, refuseSignalShutdown, fb_shut_confirmation, nullptr);
}

bool terminationSignalled() {
    return g_signalled;
}

namespace {
// Every attachment of the program has its own number, a reconnection's too.
std::atomic<quint64> g_attachments{0};

QMutex g_attachedLock;
std::function<void(Database&)>& onAttached() {
    static std::function<void(Database&)> hook;
    return hook;
}

void attached(Database& db) {
    std::function<void(Database&)> hook;
    {
        QMutexLocker guard(&g_attachedLock);
        hook = onAttached();
    }
    if (hook)
        hook(db);
}

std::function<void(Database&)>& afterOpen() {
    static std::function<void(Database&)> hook;
    return hook;
}
}  // namespace

void SetOnEveryAttachment(std::function<void(Database&)> hook) {
    QMutexLocker guard(&g_attachedLock);
    onAttached() = std::move(hook);
}

ScopedAfterOpenHook::ScopedAfterOpenHook(std::function<void(Database&)> hook) : saved_(afterOpen()) {
    afterOpen() = std::move(hook);
}

ScopedAfterOpenHook::~ScopedAfterOpenHook() {
    afterOpen() = saved_;
}

Database::~Database() {
    try {
        close();
    } catch (...) {
    }
}

namespace {
// A rejection that comes later than this is a server that did not answer, not one that refused.
constexpr qint64 kQuickRejectionMs = 2000;

isc_db_handle attachNow(const ConnectParams& params) {
    const StatementTimer timer("attach ", params.database);
    ISC_STATUS_ARRAY status;
    const std::string dpb = buildDpb(params, false);
    const QByteArray name = params.database.toLocal8Bit();
    isc_db_handle h = 0;
    const QDeadlineTimer quick(kQuickRejectionMs);
    if (isc_attach_database(status, static_cast<short>(name.size()), name.constData(), &h,
                            static_cast<short>(dpb.size()), dpb.data())) {
        const Error e = Error::fromStatus(status);
        if (!e.hasCode(isc_connect_reject))
            throw e;
        // The client gives the same code when a server took the connection and never answered
        // (a stopped one) until the connection's time-out ran out: asked again, it would wait as
        // long once more.
        if (quick.hasExpired())
            throw e.asConnectionLost();
        // A server that dies while it takes the connection rejects it as a server that refuses
        // the client would: asked once more, a dead server is not reached at all. Rejected again
        // (something listens there but takes no client), no server is reached either.
        h = 0;
        if (isc_attach_database(status, static_cast<short>(name.size()), name.constData(), &h,
                                static_cast<short>(dpb.size()), dpb.data())) {
            const Error again = Error::fromStatus(status);
            throw again.hasCode(isc_connect_reject) ? again.asConnectionLost() : again;
        }
    }
    return h;
}

QMutex g_runnerLock;
// Set only while a program starts: the calls of the engine ask for the runner only then.
std::atomic<bool> g_runnerSet{false};
EngineRunner& engineRunner() {
    static EngineRunner runner;
    return runner;
}

// The program's attachments, whose waiting calls CancelEngineCalls asks the engine to give back.
QMutex g_liveLock;
std::vector<isc_db_handle>& liveAttachments() {
    static std::vector<isc_db_handle> handles;
    return handles;
}

void forgetAttachment(isc_db_handle h) {
    QMutexLocker guard(&g_liveLock);
    std::erase(liveAttachments(), h);
}

isc_db_handle attach(const ConnectParams& params) {
    isc_db_handle h = 0;
    RunEngineCall(params, [&] { h = attachNow(params); });
    QMutexLocker guard(&g_liveLock);
    liveAttachments().push_back(h);
    return h;
}

// The server's number of the attachment (0 when it does not say).
qint64 serverAttachmentOf(isc_db_handle& h) {
    ISC_STATUS_ARRAY status;
    const char items[] = {isc_info_attachment_id, isc_info_end};
    char buffer[32] = {};
    if (isc_database_info(status, &h, sizeof items, items, sizeof buffer, buffer) ||
        buffer[0] != isc_info_attachment_id)
        return 0;
    const short length = static_cast<short>(isc_vax_integer(buffer + 1, 2));
    if (length <= 0 || length > 8)
        return 0;
    return isc_portable_integer(reinterpret_cast<const ISC_UCHAR*>(buffer + 3), length);
}

// How long a reconnection waits for the server to end the program's lost attachment.
constexpr int kLostAttachmentEndMs = 10000;
}  // namespace

ScopedEngineRunner::ScopedEngineRunner(EngineRunner runner) {
    QMutexLocker guard(&g_runnerLock);
    saved_ = std::move(engineRunner());
    engineRunner() = std::move(runner);
    g_runnerSet = static_cast<bool>(engineRunner());
}

ScopedEngineRunner::~ScopedEngineRunner() {
    QMutexLocker guard(&g_runnerLock);
    engineRunner() = std::move(saved_);
    g_runnerSet = static_cast<bool>(engineRunner());
}

void CancelEngineCalls() {
    std::vector<isc_db_handle> handles;
    {
        QMutexLocker guard(&g_liveLock);
        handles = liveAttachments();
    }
    for (isc_db_handle h : handles) {
        // An attachment with no call in the engine answers that there is nothing to cancel.
        ISC_STATUS_ARRAY status;
        fb_cancel_operation(status, &h, fb_cancel_raise);
    }
}

void RunEngineCall(const ConnectParams& params, const std::function<void()>& call) {
    EngineRunner runner;
    if (g_runnerSet) {
        QMutexLocker guard(&g_runnerLock);
        runner = engineRunner();
    }
    if (!runner) {
        call();
        return;
    }
    // Made perhaps on another thread: what it throws comes back to the caller.
    std::exception_ptr failure;
    runner(params, [&] {
        try {
            call();
        } catch (...) {
            failure = std::current_exception();
        }
    });
    if (failure)
        std::rethrow_exception(failure);
}

bool IsEmbeddedConnection(const QString& connection) {
    const QString c = connection.trimmed();
    // inet://, xnet://, wnet:// and the like go through a server, the local one too.
    if (c.contains(QStringLiteral("://")) || c.startsWith(QStringLiteral("\\\\")))
        return false;
    const int colon = c.indexOf(QLatin1Char(':'));
    // "C:\\..." is a drive; "host:path" and "host/port:path" name a server.
    if (colon < 0 || (colon == 1 && c.at(0).isLetter()))
        return true;
    return c.startsWith(QLatin1Char('/'));
}

void Database::letLostGo() {
    if (!handle_)
        return;
    // The client lets a broken link's handle go without a word from the server, which may keep
    // the attachment all the same.
    ISC_STATUS_ARRAY status;
    isc_db_handle h = handle_;
    forgetAttachment(h);
    isc_detach_database(status, &h);
    handle_ = 0;
    rememberLost();
}

void Database::rememberLost() {
    if (serverAttachment_ != 0) {
        lostServerAttachment_ = serverAttachment_;
        lostDatabase_ = params_.database;
    }
    serverAttachment_ = 0;
}

void Database::endLostAttachment() {
    // Not again from a reconnection its own statements cause: that one's lost attachment waits
    // for the next.
    if (endingLost_ || lostServerAttachment_ == 0 || lostDatabase_ != params_.database)
        return;
    endingLost_ = true;
    const auto done = qScopeGuard([this] { endingLost_ = false; });
    const qint64 lost = lostServerAttachment_;
    lostServerAttachment_ = 0;
    lostDatabase_.clear();
    const int pid = static_cast<int>(::getpid());
    const QString kStillThere = QStringLiteral(
        "select count(*) from MON$ATTACHMENTS where MON$ATTACHMENT_ID = :id and MON$REMOTE_PID = :pid");
    try {
        Transaction end(*this, Isolation::ReadCommittedNoWait);
        end.start();
        // Only this process's own attachment, by its number and the process that made it.
        Query(end, QStringLiteral("delete from MON$ATTACHMENTS where MON$ATTACHMENT_ID = :id and "
                                  "MON$REMOTE_PID = :pid and MON$ATTACHMENT_ID <> CURRENT_CONNECTION"))
            .bind(QStringLiteral("id"), static_cast<long long>(lost))
            .bind(QStringLiteral("pid"), pid)
            .exec();
        end.commit();
        // The server ends it on its own thread: its transaction is rolled back, or left in limbo
        // when prepared, only then.
        const QDeadlineTimer deadline(kLostAttachmentEndMs);
        for (;;) {
            Transaction look(*this, Isolation::ReadCommittedNoWait);
            look.start();
            const int left = Query(look, kStillThere)
                                 .bind(QStringLiteral("id"), static_cast<long long>(lost))
                                 .bind(QStringLiteral("pid"), pid)
                                 .scalar()
                                 .toInt();
            look.commit();
            if (left == 0 || deadline.hasExpired())
                return;
            QThread::msleep(10);
        }
    } catch (const Error&) {
        // The new attachment meets the trouble itself at its first use; the server ends the lost
        // one when it finds its link broken.
    }
}

void Database::open(const ConnectParams& params) {
    close();
    // Kept even when the attachment fails: a message names the database it could not reach.
    params_ = params;
    handle_ = attach(params);
    attachment_ = ++g_attachments;
    serverAttachment_ = serverAttachmentOf(handle_);
    endLostAttachment();
    RememberConnection(params);
    if (afterOpen()) {
        // The hook may end the attachment; it does not run again for a reconnection it causes.
        const std::function<void(Database&)> hook = afterOpen();
        hook(*this);
    }
    attached(*this);
}

void Database::markLost() {
    if (!params_.database.isEmpty())
        lost_ = true;
}

bool Database::answers() {
    if (!handle_)
        return false;
    ISC_STATUS_ARRAY status;
    const char items[] = {isc_info_attachment_id, isc_info_end};
    char buffer[32];
    return isc_database_info(status, &handle_, sizeof items, items, sizeof buffer, buffer) == 0;
}

void Database::ensureAlive() {
    if (!lost_)
        return;
    if (answers()) {
        lost_ = false;
        return;
    }
    // A program told to end is ending: its connections were closed on purpose. The log reads the
    // engine's own words for it, not those of a server gone away.
    if (g_signalled) {
        const ISC_STATUS shutDown[] = {isc_arg_gds, isc_att_shutdown, isc_arg_end};
        throw Error::fromStatus(shutDown);
    }
    // The old attachment's transactions and statements go with it; the server ends its work once
    // it finds the link broken, or when the new attachment tells it to (endLostAttachment).
    letLostGo();
    isc_db_handle h = 0;
    try {
        h = attach(params_);
    } catch (const Error& e) {
        if (onReconnectFailed_)
            onReconnectFailed_(*this, e);
        if (e.isConnectionLost())
            throw;
        // Whatever else refused it, the program's connection is gone: the caller reads it as
        // such, and the next use tries again.
        throw e.asConnectionLost();
    }
    handle_ = h;
    attachment_ = ++g_attachments;
    serverAttachment_ = serverAttachmentOf(handle_);
    lost_ = false;
    endLostAttachment();
    attached(*this);
    if (onReconnected_)
        onReconnected_(*this);
}

void Database::leavePrepared() noexcept {
    if (handle_) {
        ISC_STATUS_ARRAY status;
        isc_db_handle h = handle_;
        EngineStatus(params_, [&] { return isc_detach_database(status, &h); });
        handle_ = 0;
        // A broken link is let go by the client alone, which may say it is done while the server
        // keeps the attachment: the next attachment has the server end it if it is still there,
        // and the recovery then finds the share in limbo all the same.
        rememberLost();
    }
    markLost();
}

void Database::close() {
    const bool wasLost = lost_;
    lost_ = false;
    if (!handle_)
        return;
    ISC_STATUS_ARRAY status;
    isc_db_handle h = handle_;
    forgetAttachment(h);
    const ISC_STATUS rc = EngineStatus(params_, [&] { return isc_detach_database(status, &h); });
    handle_ = 0;
    // Perhaps not let go on the server's side (see letLostGo): the next attachment to the
    // database ends it.
    if (rc || wasLost)
        rememberLost();
    serverAttachment_ = 0;
    if (rc)
        throw Error::fromStatus(status);
}

void Database::create(const ConnectParams& params, int pageSize) {
    ISC_STATUS_ARRAY status;
    std::string dpb = buildDpb(params, true);
    dpb.push_back(isc_dpb_page_size);
    dpb.push_back(4);
    dpb.append(reinterpret_cast<const char*>(&pageSize), 4);
    const QByteArray name = params.database.toLocal8Bit();
    isc_db_handle h = 0;
    if (isc_create_database(status, static_cast<short>(name.size()), name.constData(), &h,
                            static_cast<short>(dpb.size()), dpb.data(), 0)) {
        throw Error::fromStatus(status);
    }
    isc_detach_database(status, &h);
}

}  // namespace fb
