#pragma once
// A transaction of one attachment, with its own parameters.

#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/fb/database.h"

namespace fb {

class Query;

enum class Isolation {
    Snapshot,             // the server's default: concurrency, wait
    ReadCommitted,        // read_committed, rec_version, wait
    ReadCommittedNoWait,  // read_committed, rec_version, nowait
    // read only, read_committed, rec_version, nowait, ignore_limbo: a row that a transaction in
    // limbo changed reads as it was last committed. Only for what must be read while another
    // database a commit waits for is out of reach (the configuration at a program's start).
    ReadPastLimbo,
};

class Transaction {
  public:
    Transaction(Database& db, Isolation isolation = Isolation::Snapshot);
    ~Transaction();  // rolls back when still active
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // Makes `other` a second attachment of this transaction: it starts in both and commits in
    // two phases (`other` prepared, then this one's own database committed, which decides, then
    // `other` committed), so that a write here and its write there are kept or lost together;
    // the journal of `twophase.h` lets a recovery decide one that a death or a lost connection
    // broke off. Only between transactions.
    void join(Database& other);
    // The same transaction bound to `db` (this one's own database or a joined one): queries,
    // prepared statements and every routine that takes a transaction work on it unchanged.
    // Starting, committing or ending it starts, commits or ends the whole.
    Transaction& on(Database& db);
    // Lets the joined attachments go: the next start is over this one's database alone.
    void leaveJoined();
    bool isJoined() const { return !joined_.empty(); }
    const std::vector<Database*>& joinedDatabases() const { return joined_; }

    void start();
    void commit();
    void commitRetaining();
    void rollback();
    // Ends the transaction without its work and never throws: for the paths that already
    // carry an error or a refusal of their own. A rollback that fails (the attachment is
    // gone, and the server drops the work with it) must not take the place of that error
    // or of the message the user has to see.
    void abandon() noexcept;
    // Started and not yet ended. A transaction whose attachment was lost meanwhile (see
    // Database::isLost) is no longer active when it has only read: its next start begins on the
    // connection made again. One that wrote stays active, so that its next use reports the loss
    // of its work instead of going on without it.
    bool isActive() const;
    // Starts the transaction when it is not active (the common "start when not active").
    void ensureStarted() {
        if (!isActive())
            start();
    }
    // Commits when active; the reading services do this before reopening a query.
    void commitIfActive() {
        if (isActive())
            commit();
    }

    Database& database() { return db_; }
    Isolation isolation() const { return isolation_; }

    // A lost connection (Error::isConnectionLost) never leaves the desk with a dead attachment:
    // whatever meets it marks the attachment lost (Database::markLost), and the next start
    // connects again first, once and quietly (Database::ensureAlive). A start that itself meets
    // a lost connection connects again and starts once more, since nothing was done yet. A
    // read (fb::Query) that meets one in a transaction that has written nothing is repeated
    // once in the transaction started again; a write is not repeated: its error goes to the
    // caller, whose work is lost and whose next attempt starts afresh. A commit that meets one
    // is an error (Error::atCommit: not known whether kept) when the transaction wrote, and
    // nothing at all when it only read.
    //
    // The transaction has written, or may have: a statement other than a select ran in it, or
    // a writer (TransactionGuard, RunWriteTransaction, a number drawn) holds it. Reset at start.
    bool mayHaveWritten() const { return owner_ ? owner_->mayHaveWritten() : wrote_; }
    void noteWrite();
    // Used by a read that met a lost connection: marks the attachments lost and starts the
    // transaction again on the connection made again (throws when the server cannot be reached).
    void restartAfterLoss();
    // Used by a read that met a row in limbo, once the recovery ran: a transaction that only
    // read and sees a snapshot (where the row stays in limbo) starts again; others go on.
    void restartForRead();
    // Used before a statement runs: a transaction that was active on an attachment lost since
    // starts again when it only read, and reports the loss (a lost connection) when it wrote.
    void resumeIfLost();
    // Both take effect at the next start; changing them while active is an error.
    void setIsolation(Isolation isolation);
    // How long a waiting transaction waits for a row another one holds before it gives up
    // with a lock time-out (seconds; 0 waits as long as it takes).
    void setLockTimeout(int seconds);
    int lockTimeout() const { return lockTimeout_; }

    // A statement kept with this transaction and prepared once for the life of the
    // attachment, so that work repeated for every document does not prepare it again.
    // Its parameters keep their values between uses: bind all of them each time.
    Query& prepared(const QString& sql);
    // The same for a statement made for one shape of a document (the rows and accounts it
    // writes): of these, the kShapesKept used last stay prepared, so that a desk posting all day
    // does not keep every shape it ever met prepared on the server.
    Query& preparedShape(const QString& sql);
    static constexpr size_t kShapesKept = 64;
    // This attachment's own transaction (a joined one has one in each attachment).
    Handle* handlePtr() { return &handle_; }

  private:
    Transaction(Transaction& owner, Database& db);
    void commitTwoPhase();
    // This one and the joined views: each holds its attachment's transaction.
    std::vector<Transaction*> parts();
    void startOnce();
    // Statements belong to the attachment: after a reconnect they are prepared anew.
    void forgetStatementsOfLostAttachment();
    // Started on an attachment that has been lost or replaced since.
    bool stale() const;
    void markLost();
    // Forgets a handle of a lost attachment (the server ends its work with the attachment).
    void dropLost() noexcept;

    Transaction* owner_ = nullptr;  // set on a view made by on()
    std::vector<Database*> joined_;
    std::map<Database*, std::unique_ptr<Transaction>> views_;
    Database& db_;
    Isolation isolation_;
    int lockTimeout_ = 0;
    Handle handle_ = 0;              // isc_tr_handle
    quint64 startedOn_ = 0;          // the attachment of db_ at the start
    std::vector<quint64> joinedOn_;  // those of the joined databases
    bool wrote_ = false;
    std::map<QString, std::unique_ptr<Query>> statements_;
    quint64 statementsAttachment_ = 0;  // the attachment they were prepared on
    std::map<QString, std::pair<std::unique_ptr<Query>, quint64>> shapes_;  // with when last used
    quint64 shapeUses_ = 0;
};

// For tests only: runs `hook` in every two-phase commit once it is decided and before any joined
// database committed (every joined database prepared, the transaction's own committed), as a
// program that dies at that moment would have left them.
class ScopedBetweenPhasesHook {
  public:
    explicit ScopedBetweenPhasesHook(std::function<void()> hook);
    ~ScopedBetweenPhasesHook();
    ScopedBetweenPhasesHook(const ScopedBetweenPhasesHook&) = delete;
    ScopedBetweenPhasesHook& operator=(const ScopedBetweenPhasesHook&) = delete;

  private:
    std::function<void()> saved_;
};

// For tests only: runs `hook` at each step of every two-phase commit, with the database of the
// step (0 the transaction's own, then the joined ones in their order), so that a test can cut
// one database's link or end the program at that moment. The steps come in the order of
// TwoPhaseSteps: the transaction's own database is never prepared, only committed.
enum class TwoPhaseStep { BeforePrepare, AfterPrepare, BeforeCommit, AfterCommit };
struct TwoPhaseMoment {
    TwoPhaseStep step;
    int database;
};
// Every step of a commit over `databases` databases (the transaction's own and the joined ones),
// in the order the commit takes them.
std::vector<TwoPhaseMoment> TwoPhaseSteps(int databases);
class ScopedTwoPhaseStepHook {
  public:
    explicit ScopedTwoPhaseStepHook(std::function<void(TwoPhaseStep, int database)> hook);
    ~ScopedTwoPhaseStepHook();
    ScopedTwoPhaseStepHook(const ScopedTwoPhaseStepHook&) = delete;
    ScopedTwoPhaseStepHook& operator=(const ScopedTwoPhaseStepHook&) = delete;

  private:
    std::function<void(TwoPhaseStep, int)> saved_;
};

// Starts the transaction when needed and rolls it back on every path that did not commit.
// Its rollback never throws (see Transaction::abandon), so a refusal may end the
// transaction before its message is shown.
class TransactionGuard {
  public:
    explicit TransactionGuard(Transaction& tr);
    ~TransactionGuard();
    TransactionGuard(const TransactionGuard&) = delete;
    TransactionGuard& operator=(const TransactionGuard&) = delete;

    void commit();
    void rollback() noexcept;
    Transaction& transaction() { return tr_; }

  private:
    Transaction& tr_;
    bool done_ = false;
};

}  // namespace fb
