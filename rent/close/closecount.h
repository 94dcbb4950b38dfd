#pragma once
// The counts and the progress window of the close windows. A count runs on the window's record-count worker
// while the window keeps painting, but never longer than a time-out; a worker that gives no count in time (or
// has no connection) leaves the count to the desk's own connection.

#include <QString>
#include <optional>

class TBaseDb_Thread;

// The worker's count of the statement, waiting at most timeoutMs with the calling thread's
// events (not input) processed; nothing on the worker's error or when the time runs out.
std::optional<qint64> WaitForRecordCountWithin(TBaseDb_Thread& worker, const QString& sql, int timeoutMs);

// The count of the statement in a read-committed transaction of the data module's connection.
qint64 CountInDeskConnection(const QString& sql);

// The progress window over the contracts of a run, its maximum the count; the bar is moved and
// painted every few contracts, so that a run of many thousands spends its time on them.
class TCloseProgress {
  public:
    explicit TCloseProgress(int total);
    ~TCloseProgress();
    TCloseProgress(const TCloseProgress&) = delete;
    TCloseProgress& operator=(const TCloseProgress&) = delete;
    void step();

  private:
    int every_;
    int done_ = 0;
};
