/*
 * Runs a worker with its own connection and transaction. A single request slot (sql_, binds_,
 * request_) and the terminated_ flag, guarded by mutex_ and signalled through cond_, carry work
 * from the calling thread into run(). The record-count worker takes each request, runs it and
 * emits one result or one error, then announces "suspend" and sleeps. The free wait functions
 * listen to those signals and process the caller's events until an answer arrives or time runs
 * out.
 */
#include "foundation/data/basedbtr.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include "foundation/data/datam.h"
#include "platform/fb/error.h"
#include "platform/fb/query.h"

namespace {
const QString kSuspend = QStringLiteral("suspend");
const QString kResume = QStringLiteral("Resume");
const QString kThreadError = QStringLiteral("Error in Thread Execution");
}  // namespace

TBaseDb_Thread::TBaseDb_Thread(fb::Isolation transactionParams, const fb::ConnectParams& databaseParams,
                               QObject* owner)
    : QThread(owner), tr_(db_, transactionParams) {
    db_.open(databaseParams);
}

TBaseDb_Thread::~TBaseDb_Thread() {
    // The thread is stopped before the transaction and connection go away, because run() may still
    // be using tr_.
    stopAndWait();
    tr_.abandon();
    try {
        db_.close();
    } catch (const fb::Error&) {
    }
}

void TBaseDb_Thread::stopAndWait() {
    {
        QMutexLocker lock(&mutex_);
        // The slot is cleared and the flag set under the lock, then every sleeper is woken so the
        // loops in waitForWork and run see terminated_. wait() then joins the thread after any
        // count in progress.
        sql_.clear();
        request_ = false;
        terminated_ = true;
        cond_.wakeAll();
    }
    wait();
}

void TBaseDb_Thread::Request(const QString& sql, Binds binds) {
    {
        QMutexLocker lock(&mutex_);
        sql_ = sql;
        binds_ = std::move(binds);
        request_ = true;
        cond_.wakeAll();
    }
    // The thread starts with its first request, when the subclass is complete.
    if (!isRunning() && !isFinished())
        start();
}

bool TBaseDb_Thread::RequestPending() const {
    QMutexLocker lock(&mutex_);
    return request_;
}

bool TBaseDb_Thread::terminated() const {
    QMutexLocker lock(&mutex_);
    return terminated_;
}

bool TBaseDb_Thread::takeRequest(QString& sql) {
    Binds binds;
    return takeRequest(sql, binds);
}

bool TBaseDb_Thread::takeRequest(QString& sql, Binds& binds) {
    QMutexLocker lock(&mutex_);
    if (!request_)
        return false;
    request_ = false;
    sql = sql_;
    // The binds are copied and binds_ is left as it was; only request_ marks the slot as used.
    binds = binds_;
    return true;
}

void TBaseDb_Thread::waitForWork() {
    QMutexLocker lock(&mutex_);
    while (!terminated_ && !request_) cond_.wait(&mutex_);
}

void TBaseDb_Thread::suspendUnlessPending() {
    {
        QMutexLocker lock(&mutex_);
        if (terminated_ || request_)
            return;
    }
    // The signal is sent outside the lock. A request that arrives in between is not lost, because
    // waitForWork checks request_ under the lock before it sleeps.
    emit RecCountStatus(kSuspend);
    waitForWork();
}

void TBaseDb_Thread::run() {
    QMutexLocker lock(&mutex_);
    while (!terminated_) cond_.wait(&mutex_);
}

TGetRecordCount_Thread::~TGetRecordCount_Thread() {
    stopAndWait();
}

void TGetRecordCount_Thread::run() {
    // Request sets request_ before it starts the thread, so the first wait returns at once.
    waitForWork();
    while (!terminated()) {
        QString sql;
        Binds binds;
        if (takeRequest(sql, binds)) {
            if (announceResume_)
                emit RecCountStatus(kResume);
            try {
                // The same transaction is reused across requests; it is started only when it is
                // not active.
                tr_.ensureStarted();
                qint64 count = 0;
                {
                    fb::Query q(tr_, sql);
                    for (const auto& [name, value] : binds) q.bind(name, value);
                    q.exec();
                    if (q.next())
                        count = q.value(0).toInt64();
                    q.close();
                }
                tr_.commit();
                // Only a count whose transaction ended well is reported, so that every request
                // gets exactly one answer: a count or an error.
                emit RecCountResult(count);
            } catch (const std::exception&) {
                // The transaction of a failed count stays open and serves the next request.
                emit RecCountError(kThreadError);
            }
        }
        suspendUnlessPending();
    }
}

fb::ConnectParams MainDatabaseParams() {
    fb::ConnectParams p = Datam->db.params();
    // Blanks around the database path are removed before the worker's own connection uses it.
    p.database = p.database.trimmed();
    return p;
}

std::optional<qint64> WaitForRecordCount(TBaseDb_Thread& worker, const QString& sql) {
    std::optional<qint64> count;
    bool answered = false;
    QEventLoop loop;
    // The loop is the connection context, so both lambdas are disconnected when the loop is
    // destroyed on return. The signals come from the worker thread and are delivered to the
    // calling thread.
    QObject::connect(&worker, &TBaseDb_Thread::RecCountResult, &loop, [&](qint64 n) {
        count = n;
        answered = true;
        loop.quit();
    });
    QObject::connect(&worker, &TBaseDb_Thread::RecCountError, &loop, [&](const QString&) {
        answered = true;
        loop.quit();
    });
    worker.Request(sql);
    // Input waits until the answer is in; painting and timers go on.
    while (!answered) loop.exec(QEventLoop::ExcludeUserInputEvents);
    return count;
}

std::optional<qint64> WaitForRecordCountWithin(TBaseDb_Thread& worker, const QString& sql,
                                               TBaseDb_Thread::Binds binds, int timeoutMs) {
    std::optional<qint64> count;
    bool ended = false;
    // Connections die with this object on return, so an answer that arrives after the timeout does
    // not write to the finished locals.
    QObject context;
    QObject::connect(&worker, &TBaseDb_Thread::RecCountResult, &context, [&](qint64 n) {
        count = n;
        ended = true;
    });
    QObject::connect(&worker, &TBaseDb_Thread::RecCountError, &context,
                     [&](const QString&) { ended = true; });
    QTimer timer;
    timer.setSingleShot(true);
    // The timer's timeout is an event that wakes the blocking processEvents call; the deadline
    // alone would not. The deadline still bounds the loop.
    QObject::connect(&timer, &QTimer::timeout, &context, [&] { ended = true; });
    worker.Request(sql, std::move(binds));
    timer.start(timeoutMs);
    // Events are processed here rather than in a local event loop: a loop's exec returns at
    // once while the application is quitting, which would spin without ever seeing the answer.
    const QDeadlineTimer deadline(timeoutMs);
    while (!ended && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
    // Empty after an error and after the timeout.
    return count;
}
