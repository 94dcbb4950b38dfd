#pragma once
// The counts and the progress window of the close windows. A count runs on the window's record-count worker
// while the window keeps painting, but never longer than a time-out; a worker that gives no count in time (or
// has no connection) leaves the count to the desk's own connection.

#include <QString>
#include <functional>
#include <memory>
#include <optional>

class TBaseDb_Thread;
class TGetRecordCount_Thread;

// The worker's count of the statement, waiting at most timeoutMs with the calling thread's
// events (not input) processed; nothing on the worker's error or when the time runs out.
std::optional<qint64> WaitForRecordCountWithin(TBaseDb_Thread& worker, const QString& sql, int timeoutMs);

// The count of the statement in a read-committed transaction of the data module's connection.
qint64 CountInDeskConnection(const QString& sql);

// The counts of a close window on its record-count worker, made at the first count with a
// connection of its own. A worker that cannot be made, or that does not answer within
// timeoutMs, is not asked again (a late answer would be taken for the next count's): the
// desk's own connection counts instead. `counting` paints the window's circle meanwhile.
class TCloseCounter {
  public:
    TCloseCounter();
    ~TCloseCounter();
    TCloseCounter(const TCloseCounter&) = delete;
    TCloseCounter& operator=(const TCloseCounter&) = delete;
    qint64 count(const QString& sql, const std::function<void(bool counting)>& counting = {});
    int timeoutMs = 30000;

  private:
    std::unique_ptr<TGetRecordCount_Thread> worker_;
    bool answers_ = true;
};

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
