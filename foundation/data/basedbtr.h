#pragma once
// Worker threads with a database connection of their own. The record-count worker
// counts rows for a window while the window keeps painting; the counts, its status
// and its errors reach the window as queued signals (copies of the texts).

#include <QMutex>
#include <QString>
#include <QThread>
#include <QWaitCondition>
#include <optional>
#include <utility>
#include <vector>

#include "platform/fb/database.h"
#include "platform/fb/transaction.h"
#include "platform/fb/value.h"

class TBaseDb_Thread : public QThread {
    Q_OBJECT
  public:
    // Opens the worker's own connection on the calling thread (fb::Error when it cannot).
    // The thread starts with the first request. The owner (parent) frees it.
    TBaseDb_Thread(fb::Isolation transactionParams, const fb::ConnectParams& databaseParams,
                   QObject* owner = nullptr);
    // Ends the thread (after a count in progress) and closes the connection.
    ~TBaseDb_Thread() override;

    using Binds = std::vector<std::pair<QString, fb::Value>>;
    // Hands a statement (with the values of its parameters) to the worker and wakes it. A
    // request not yet taken is replaced.
    void Request(const QString& sql, Binds binds = {});
    bool RequestPending() const;
    // The rent report program's worker also announces "Resume" when it takes a request.
    void setAnnounceResume(bool on) { announceResume_ = on; }

    fb::Database& database() { return db_; }

  signals:
    void RecCountStatus(const QString& text);
    void RecCountResult(qint64 count);
    void RecCountError(const QString& text);

  protected:
    // Sleeps until it is ended.
    void run() override;

    // Takes the pending request, clearing it; false when there is none.
    bool takeRequest(QString& sql);
    bool takeRequest(QString& sql, Binds& binds);
    // Sleeps until a request comes or the thread is ended.
    void waitForWork();
    // After a request: unless ended or another request is pending, announces "suspend" and sleeps.
    void suspendUnlessPending();
    bool terminated() const;
    // Ends the thread and waits for it; every subclass's destructor calls it first, while
    // its own loop still exists.
    void stopAndWait();

    fb::Database db_;
    fb::Transaction tr_;
    bool announceResume_ = false;

  private:
    mutable QMutex mutex_;
    QWaitCondition cond_;
    QString sql_;
    Binds binds_;
    bool request_ = false;
    bool terminated_ = false;
};

// Counts rows: the first column of the first row of the statement, as an integer.
class TGetRecordCount_Thread : public TBaseDb_Thread {
    Q_OBJECT
  public:
    using TBaseDb_Thread::TBaseDb_Thread;
    ~TGetRecordCount_Thread() override;

  protected:
    void run() override;
};

// The connection values of the main database (the data module's), for a worker.
fb::ConnectParams MainDatabaseParams();

// Hands the statement to the worker and waits for its answer while the calling thread
// keeps processing its (non-input) events, so that its windows keep painting.
// The count, or nothing when the worker reported an error.
std::optional<qint64> WaitForRecordCount(TBaseDb_Thread& worker, const QString& sql);

// The same, waiting at most timeoutMs with the calling thread's events (not input) processed;
// nothing on the worker's error or when the time runs out.
std::optional<qint64> WaitForRecordCountWithin(TBaseDb_Thread& worker, const QString& sql,
                                               TBaseDb_Thread::Binds binds, int timeoutMs);
