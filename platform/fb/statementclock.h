#pragma once
// Time spent in each statement text and commit, by the thread that runs the clock:
// a benchmark sees where a posting spends the time while it holds rows other desks wait for.
// Off unless a ScopedStatementClock is alive; then each statement costs two clock reads.

#include <QString>
#include <functional>
#include <map>

namespace fb {

struct StatementTime {
    long long count = 0;
    long long ns = 0;
};

class ScopedStatementClock {
  public:
    ScopedStatementClock();
    ~ScopedStatementClock();
    ScopedStatementClock(const ScopedStatementClock&) = delete;
    ScopedStatementClock& operator=(const ScopedStatementClock&) = delete;
    // By statement text (its execution and each fetch), "commit" and "write turn held".
    const std::map<QString, StatementTime>& times() const { return times_; }

  private:
    friend class StatementTimer;
    std::map<QString, StatementTime> times_;
    ScopedStatementClock* outer_;
};

// Times what it lives through under `what`, when a clock runs on this thread.
class StatementTimer {
  public:
    explicit StatementTimer(const QString& what);
    // Timed under `prefix` followed by `what`.
    StatementTimer(const char* prefix, const QString& what);
    ~StatementTimer();
    StatementTimer(const StatementTimer&) = delete;
    StatementTimer& operator=(const StatementTimer&) = delete;

  private:
    const QString* what_ = nullptr;
    QString label_;
    long long started_ = 0;
};

// For tests only: runs `hook` with the request's name before every request a StatementTimer
// covers (an attachment, a prepare, an execution, a fetch, a start, a commit, a rollback), on whichever
// thread sends it: a test stops the server at a chosen request.
class ScopedBeforeRequestHook {
  public:
    explicit ScopedBeforeRequestHook(std::function<void(const QString&)> hook);
    ~ScopedBeforeRequestHook();
    ScopedBeforeRequestHook(const ScopedBeforeRequestHook&) = delete;
    ScopedBeforeRequestHook& operator=(const ScopedBeforeRequestHook&) = delete;

  private:
    std::function<void(const QString&)> saved_;
};

}  // namespace fb
