/*
 * Keeps a per-thread chain of clocks through a thread_local pointer: each ScopedStatementClock
 * stores the clock it replaced and puts it back when it ends. A StatementTimer adds its
 * steady-clock nanoseconds to whichever clock is innermost when it ends. The before-request hook
 * is a single function shared by all threads, swapped in and restored by ScopedBeforeRequestHook.
 */
#include "platform/fb/statementclock.h"

#include <chrono>

namespace fb {

namespace {

thread_local ScopedStatementClock* running = nullptr;

std::function<void(const QString&)>& beforeRequest() {
    // A single hook for the whole process, unlike the per-thread clock.
    static std::function<void(const QString&)> hook;
    return hook;
}

long long nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

ScopedStatementClock::ScopedStatementClock() : outer_(running) {
    running = this;
}

ScopedStatementClock::~ScopedStatementClock() {
    running = outer_;
}

StatementTimer::StatementTimer(const QString& what) {
    if (beforeRequest())
        beforeRequest()(what);
    // The hook runs even when no clock is running; only the timing needs one.
    if (!running)
        return;
    // Only a pointer is kept, so `what` must outlive the timer.
    what_ = &what;
    started_ = nowNs();
}

StatementTimer::StatementTimer(const char* prefix, const QString& what) {
    if (beforeRequest())
        beforeRequest()(QLatin1String(prefix) + what);
    if (!running)
        return;
    label_ = QLatin1String(prefix) + what;
    what_ = &label_;
    started_ = nowNs();
}

StatementTimer::~StatementTimer() {
    // If the clock has ended by now, nothing is recorded; otherwise the time goes to the innermost
    // clock that is running.
    if (!what_ || !running)
        return;
    StatementTime& t = running->times_[*what_];
    ++t.count;
    t.ns += nowNs() - started_;
}

ScopedBeforeRequestHook::ScopedBeforeRequestHook(std::function<void(const QString&)> hook)
    : saved_(beforeRequest()) {
    beforeRequest() = std::move(hook);
}

ScopedBeforeRequestHook::~ScopedBeforeRequestHook() {
    beforeRequest() = saved_;
}

}  // namespace fb
