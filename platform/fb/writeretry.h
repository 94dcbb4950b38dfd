#pragma once
// A write transaction that waits its turn on rows other desks hold and, when it still
// meets another desk's change, is repeated whole instead of failing.

#include <functional>

#include "platform/fb/transaction.h"

namespace fb {

class Error;

struct RetryPolicy {
    // Repeats after a row held past the lock time-out or a row made twice at once; each
    // after a pause that grows with its number and has a random part.
    int attempts = 8;
    int lockTimeoutSeconds = 3;  // how long one attempt waits for a row another desk holds
    int pauseMs = 20;
    // A desk that waited for another desk's posting and then met its committed change
    // (the server reports it as an update conflict) repeats at once: its turn has come.
    // Such repeats go on for up to this long in all.
    int turnMs = 30000;
    // A desk that met another desk's row less than this long ago queues for the turn at its
    // first attempt: while desks post together, a first attempt without the turn nearly always
    // meets another desk, and its work is lost and holds up the desk that holds the turn.
    int stayQueuedMs = 1000;
    // The body calls BeforeContendedRows before it changes any row that other desks change:
    // a desk that queues takes the turn there, after the body's reads, and not before the body.
    bool turnAtContendedRows = false;
};

// The policy of the program's write transactions; tests shorten it with ScopedRetryPolicy.
const RetryPolicy& CurrentRetryPolicy();

class ScopedRetryPolicy {
  public:
    explicit ScopedRetryPolicy(const RetryPolicy& policy);
    ~ScopedRetryPolicy();
    ScopedRetryPolicy(const ScopedRetryPolicy&) = delete;
    ScopedRetryPolicy& operator=(const ScopedRetryPolicy&) = delete;

  private:
    RetryPolicy saved_;
};

// Errors that a repeat of the whole transaction may not meet again: another desk's
// committed change of a row (update conflict, deadlock), a row held past the lock
// time-out, or a row that another desk created at the same moment as this one (the year
// row of an account, the turnover row of an account pair, a counter on its first use).
bool IsTransientConflict(const Error& e);

// Runs `body` in `tr` (read committed) and commits. The first attempt waits for no row:
// when the body meets a row another desk holds, it is rolled back at once and repeated
// after taking the desks' write turn (WRITE_TURN) in the transaction, anew at every further
// repeat (its commit or rollback gives the turn back), waiting on locks up to the policy's
// time-out. A desk that met another desk a moment ago (the policy's
// `stayQueuedMs`) queues for the turn at its first attempt already. Under
// `turnAtContendedRows` the turn is taken where the body calls BeforeContendedRows. When the body or the
// commit meets a transient conflict the transaction is rolled back whole, `beforeRepeat` is called, and the
// body runs again from its start, in a new transaction: whatever it draws or writes, it draws and writes
// again. When the policy's bounds are spent the conflict is passed on; any other error at once. `attempt`
// counts from 1. A transaction the caller already started holds work that cannot be repeated: the body then
// runs once in it.
void RunWriteTransaction(Transaction& tr, const std::function<void(int attempt)>& body,
                         const std::function<void(int nextAttempt)>& beforeRepeat = {},
                         const RetryPolicy& policy = CurrentRetryPolicy());

// Called by a write body before its first change of a row that other desks change (the
// counters, the balances): where RunWriteTransaction, under `turnAtContendedRows`, takes the
// desks' turn for an attempt that queues. Elsewhere it does nothing. The turn is then due: the
// next statement run in `tr` takes it first (Query::exec calls TakeDueTurn), unless a request
// carries the taking itself: one that CarryDueTurn hands the due turn to begins with
// TurnTakingStatements, which set its MET (smallint) to 1 when another desk held the turn, and
// reports MET by TurnCarried once it has run (or gives it back by TurnNotCarried when it cannot be
// made, and the next statement takes it). The request that carries it saves the desks behind a
// trip to the server and back.
void BeforeContendedRows(Transaction& tr);
void TakeDueTurn(Transaction& tr);
bool CarryDueTurn(Transaction& tr);
void TurnCarried(Transaction& tr, bool met);
void TurnNotCarried(Transaction& tr);
const QString& TurnTakingDeclarations();
const QString& TurnTakingStatements();

}  // namespace fb
