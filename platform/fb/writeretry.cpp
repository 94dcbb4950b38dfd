#include "platform/fb/writeretry.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <thread>

#include "platform/fb/error.h"
#include "platform/fb/query.h"
#include "platform/fb/service.h"
#include "platform/fb/statementclock.h"

namespace fb {

namespace {

RetryPolicy& policyInForce() {
    static RetryPolicy policy;
    return policy;
}

// Desks that met each other wait for different times, so that they do not meet again.
int pauseBefore(int nextAttempt, const RetryPolicy& policy) {
    thread_local std::mt19937 random{std::random_device{}()};
    const int base = policy.pauseMs * (nextAttempt - 1);
    return base + std::uniform_int_distribution<int>(0, std::max(base, 1))(random);
}

// The transaction's own parameters come back afterwards, whatever happened.
class WriteParameters {
  public:
    WriteParameters(Transaction& tr, int lockTimeout)
        : tr_(tr), isolation_(tr.isolation()), lockTimeout_(tr.lockTimeout()) {
        // Read committed: the reads that decide see the other desks' commits, and a row
        // another desk changed and committed before this transaction reached it is no
        // conflict, as it would be for a snapshot. A row still held is waited for; the
        // server reports its commit as a conflict, and the repeat follows at once.
        tr_.setIsolation(Isolation::ReadCommitted);
        tr_.setLockTimeout(lockTimeout);
    }
    ~WriteParameters() {
        if (tr_.isActive())
            tr_.abandon();
        tr_.setIsolation(isolation_);
        tr_.setLockTimeout(lockTimeout_);
    }

  private:
    Transaction& tr_;
    Isolation isolation_;
    int lockTimeout_;
};

// The desks' turn to write (the one row of WRITE_TURN), taken in the write transaction by a
// desk whose first attempt met another desk's row (or that met one a moment ago), and given back
// by its commit or rollback. Every posting raises the same counters and balances; desks that
// waited for them all met the holder's commit as an update conflict and repeated their work
// together, over and over. Here the desks queue on one row before they change any other, and a
// desk that meets the holder's commit on that row takes it again on the server, in the same
// statement: the turn passes on as the holder commits, with no trip to the desk and back.
// The statements that take it set MET (declared by the request that runs them) to 1 when another
// desk held the turn. A conflict means another desk committed; a desk waits at most the lock
// time-out for each.
const QString kTurnDeclarations = QStringLiteral("declare variable TURN_TRIES integer = 0;\n");
const QString kTurnStatements = QStringLiteral(
    "  MET = 0;\n"
    "  while (1 = 1) do\n"
    "  begin\n"
    "    begin\n"
    "      update WRITE_TURN set TAKEN = TAKEN where ID = 1;\n"
    "      leave;\n"
    "      when gdscode update_conflict, gdscode deadlock do\n"
    "      begin\n"
    "        MET = 1;\n"
    "        TURN_TRIES = TURN_TRIES + 1;\n"
    "        if (TURN_TRIES >= 1000) then exception;\n"
    "      end\n"
    "    end\n"
    "  end\n");

// Returns true when another desk held the turn.
bool TakeWriteTurn(Transaction& tr) {
    static const QString kTake = QStringLiteral("execute block returns (MET smallint) as\n") +
                                 kTurnDeclarations + QStringLiteral("begin\n") + kTurnStatements +
                                 QStringLiteral("  suspend;\nend");
    Query* take = nullptr;
    try {
        take = &tr.prepared(kTake);
        take->prepare();
    } catch (const Error& e) {
        if (e.isConnectionLost())
            throw;
        // A database made before the turn existed still writes, only without a queue.
        return false;
    }
    // Its one row comes with the execution: one request.
    take->execOneRow();
    const bool met = take->next() && take->value(0).toInt() != 0;
    take->close();
    return met;
}

// Where a body that calls BeforeContendedRows takes the turn of its attempt: its next statement
// takes it first, or carries the taking itself (CarryDueTurn).
struct TurnPoint {
    Transaction* tr = nullptr;
    std::function<void()> take;  // empty once due, or when the attempt does not queue
    std::function<void(bool met)> taken;
    bool due = false;
};
thread_local TurnPoint* currentTurnPoint = nullptr;

TurnPoint* dueTurnOf(const Transaction& tr) {
    TurnPoint* point = currentTurnPoint;
    return point && point->tr == &tr && point->due ? point : nullptr;
}

class ScopedTurnPoint {
  public:
    explicit ScopedTurnPoint(TurnPoint& point) : outer_(currentTurnPoint) { currentTurnPoint = &point; }
    ~ScopedTurnPoint() { currentTurnPoint = outer_; }
    ScopedTurnPoint(const ScopedTurnPoint&) = delete;
    ScopedTurnPoint& operator=(const ScopedTurnPoint&) = delete;

  private:
    TurnPoint* outer_;
};

// When this program's writes last met another desk's row (steady clock, ms).
std::atomic<long long> lastMetMs{std::numeric_limits<long long>::min() / 2};

long long nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A row left by a two-phase commit that never ended: its limbo is resolved in every database of
// the transaction; a row still in limbo afterwards waits for a database out of reach, which the
// refusal names (once, however many of the databases wait for it). The transaction is repeated
// once: a row met in limbo again is refused in the same words.
void recoverLimboOf(Transaction& tr, const Error& met, bool& recovered) {
    std::vector<Database*> databases{&tr.database()};
    databases.insert(databases.end(), tr.joinedDatabases().begin(), tr.joinedDatabases().end());
    std::vector<LimboOutcome> outcomes;
    bool waits = false;
    for (Database* db : databases) {
        LimboOutcome outcome;
        try {
            outcome = RecoverLimbo(db->params());
        } catch (const Error&) {
            outcome.failure = db->params().database;
        }
        waits = waits || !outcome.settled();
        outcomes.push_back(outcome);
    }
    if (waits || recovered)
        throw InLimboRefusal(met, outcomes);
    recovered = true;
}

}  // namespace

const RetryPolicy& CurrentRetryPolicy() {
    return policyInForce();
}

ScopedRetryPolicy::ScopedRetryPolicy(const RetryPolicy& policy) : saved_(policyInForce()) {
    policyInForce() = policy;
}

ScopedRetryPolicy::~ScopedRetryPolicy() {
    policyInForce() = saved_;
}

bool IsTransientConflict(const Error& e) {
    return e.isUpdateConflict() || e.isLockConflict() || e.isUniqueViolation();
}

void BeforeContendedRows(Transaction& tr) {
    if (!currentTurnPoint || currentTurnPoint->tr != &tr || !currentTurnPoint->take)
        return;
    currentTurnPoint->take = nullptr;
    currentTurnPoint->due = true;
}

void TakeDueTurn(Transaction& tr) {
    TurnPoint* point = dueTurnOf(tr);
    if (!point)
        return;
    point->due = false;
    point->taken(TakeWriteTurn(tr));
}

bool CarryDueTurn(Transaction& tr) {
    TurnPoint* point = dueTurnOf(tr);
    if (!point)
        return false;
    point->due = false;
    return true;
}

void TurnNotCarried(Transaction& tr) {
    if (currentTurnPoint && currentTurnPoint->tr == &tr && currentTurnPoint->taken)
        currentTurnPoint->due = true;
}

void TurnCarried(Transaction& tr, bool met) {
    if (currentTurnPoint && currentTurnPoint->tr == &tr && currentTurnPoint->taken)
        currentTurnPoint->taken(met);
}

const QString& TurnTakingDeclarations() {
    return kTurnDeclarations;
}

const QString& TurnTakingStatements() {
    return kTurnStatements;
}

void RunWriteTransaction(Transaction& tr, const std::function<void(int attempt)>& body,
                         const std::function<void(int nextAttempt)>& beforeRepeat,
                         const RetryPolicy& policy) {
    if (tr.isActive()) {
        TransactionGuard guard(tr);
        body(1);
        guard.commit();
        return;
    }
    using Clock = std::chrono::steady_clock;
    const auto since = [](Clock::time_point t) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
    };
    // The server counts lock time-outs in whole seconds: a wait that ended clearly sooner
    // ended because the other desk committed.
    const int waitedOutMs =
        std::max(policy.lockTimeoutSeconds * 1000 - 1500, policy.lockTimeoutSeconds * 400);
    WriteParameters parameters(tr, policy.lockTimeoutSeconds);
    const Isolation waiting = tr.isolation();
    const auto first = Clock::now();
    int counted = 0;
    // The first attempt goes without the turn and waits for nothing: alone, as a desk mostly
    // is, it costs one transaction. A row another desk holds ends it at once, before it has
    // done much; the desk then queues for the turn, taking it anew at every repeat. While desks
    // post together, it queues from its first attempt.
    bool queued = nowMs() - lastMetMs.load() < policy.stayQueuedMs;
    bool limboRecovered = false;
    for (int attempt = 1;; ++attempt) {
        const auto started = Clock::now();
        int pauseMs = 0;
        const bool queuedAttempt = queued;
        try {
            tr.setIsolation(queued ? waiting : Isolation::ReadCommittedNoWait);
            // How long the other desks wait for this one, for a statement clock: ends with the
            // guard's commit or rollback, which gives the turn back.
            std::optional<StatementTimer> held;
            TransactionGuard guard(tr);
            const auto taken = [&](bool met) {
                if (met)
                    lastMetMs = nowMs();
                static const QString kHeld = QStringLiteral("write turn held");
                held.emplace(kHeld);
            };
            const auto takeTurn = [&] { taken(TakeWriteTurn(tr)); };
            if (queued && !policy.turnAtContendedRows)
                takeTurn();
            // The reads before the contended rows go on while another desk holds the turn.
            TurnPoint point{&tr, queued && !held ? std::function<void()>(takeTurn) : nullptr, taken};
            ScopedTurnPoint scoped(point);
            body(attempt);
            guard.commit();
            return;
        } catch (const Error& e) {
            if (e.isInLimbo()) {
                tr.abandon();
                recoverLimboOf(tr, e, limboRecovered);
                if (beforeRepeat)
                    beforeRepeat(attempt + 1);
                continue;
            }
            if (!IsTransientConflict(e))
                throw;
            if (!queuedAttempt) {
                // Met another desk's row without waiting: queue for the turn, no pause.
                queued = true;
                lastMetMs = nowMs();
            } else if (e.isUpdateConflict() && since(started) < waitedOutMs) {
                // Waited for another desk's posting and met its commit: the turn has come.
                if (since(first) >= policy.turnMs)
                    throw;
            } else {
                if (++counted >= policy.attempts)
                    throw;
                pauseMs = pauseBefore(counted + 1, policy);
            }
        }
        if (beforeRepeat)
            beforeRepeat(attempt + 1);
        if (pauseMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
    }
}

}  // namespace fb
