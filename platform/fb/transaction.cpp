#include "platform/fb/transaction.h"

#include <ibase.h>

#include <algorithm>
#include <optional>

#include "platform/fb/enginecall.h"
#include "platform/fb/error.h"
#include "platform/fb/query.h"
#include "platform/fb/statementclock.h"
#include "platform/fb/twophase.h"

namespace fb {

namespace {

void addLockTimeout(std::string& tpb, int seconds) {
    if (seconds <= 0)
        return;
    tpb.push_back(isc_tpb_lock_timeout);
    tpb.push_back(4);
    for (int i = 0; i < 4; ++i) tpb.push_back(static_cast<char>((seconds >> (8 * i)) & 0xff));
}

std::string buildTpb(Isolation isolation, int lockTimeout) {
    std::string tpb;
    tpb.push_back(isc_tpb_version3);
    tpb.push_back(isolation == Isolation::ReadPastLimbo ? isc_tpb_read : isc_tpb_write);
    switch (isolation) {
        case Isolation::Snapshot:
            tpb.push_back(isc_tpb_concurrency);
            tpb.push_back(isc_tpb_wait);
            addLockTimeout(tpb, lockTimeout);
            break;
        case Isolation::ReadCommitted:
            tpb.push_back(isc_tpb_read_committed);
            tpb.push_back(isc_tpb_rec_version);
            tpb.push_back(isc_tpb_wait);
            addLockTimeout(tpb, lockTimeout);
            break;
        case Isolation::ReadCommittedNoWait:
            tpb.push_back(isc_tpb_read_committed);
            tpb.push_back(isc_tpb_rec_version);
            tpb.push_back(isc_tpb_nowait);
            break;
        case Isolation::ReadPastLimbo:
            tpb.push_back(isc_tpb_read_committed);
            tpb.push_back(isc_tpb_rec_version);
            tpb.push_back(isc_tpb_nowait);
            tpb.push_back(isc_tpb_ignore_limbo);
            break;
    }
    return tpb;
}

std::function<void()>& betweenPhases() {
    static std::function<void()> hook;
    return hook;
}

std::function<void(TwoPhaseStep, int)>& stepHook() {
    static std::function<void(TwoPhaseStep, int)> hook;
    return hook;
}

void step(TwoPhaseStep at, size_t database) {
    if (stepHook())
        stepHook()(at, static_cast<int>(database));
}

}  // namespace

ScopedTwoPhaseStepHook::ScopedTwoPhaseStepHook(std::function<void(TwoPhaseStep, int)> hook)
    : saved_(stepHook()) {
    stepHook() = std::move(hook);
}

ScopedTwoPhaseStepHook::~ScopedTwoPhaseStepHook() {
    stepHook() = saved_;
}

ScopedBetweenPhasesHook::ScopedBetweenPhasesHook(std::function<void()> hook) : saved_(betweenPhases()) {
    betweenPhases() = std::move(hook);
}

ScopedBetweenPhasesHook::~ScopedBetweenPhasesHook() {
    betweenPhases() = saved_;
}

Transaction::Transaction(Database& db, Isolation isolation) : db_(db), isolation_(isolation) {}

Transaction::Transaction(Transaction& owner, Database& db) : db_(db), isolation_(owner.isolation_) {
    owner_ = &owner;
}

Transaction::~Transaction() {
    if (!owner_)
        abandon();
}

void Transaction::join(Database& other) {
    if (owner_)
        return owner_->join(other);
    if (isActive())
        throw Error(QStringLiteral("Транзакцията вече е активна"));
    if (&other == &db_ || std::find(joined_.begin(), joined_.end(), &other) != joined_.end())
        return;
    joined_.push_back(&other);
    views_.emplace(&other, std::unique_ptr<Transaction>(new Transaction(*this, other)));
}

void Transaction::leaveJoined() {
    if (owner_)
        return owner_->leaveJoined();
    if (isActive())
        throw Error(QStringLiteral("Транзакцията вече е активна"));
    joined_.clear();
    views_.clear();
}

Transaction& Transaction::on(Database& db) {
    if (owner_)
        return owner_->on(db);
    if (&db == &db_)
        return *this;
    const auto it = views_.find(&db);
    if (it == views_.end())
        throw Error(QStringLiteral("Базата данни не участва в транзакцията"));
    return *it->second;
}

void Transaction::setIsolation(Isolation isolation) {
    if (owner_)
        return owner_->setIsolation(isolation);
    if (isActive())
        throw Error(QStringLiteral("Транзакцията вече е активна"));
    isolation_ = isolation;
}

void Transaction::setLockTimeout(int seconds) {
    if (owner_)
        return owner_->setLockTimeout(seconds);
    if (isActive())
        throw Error(QStringLiteral("Транзакцията вече е активна"));
    lockTimeout_ = seconds > 0 ? seconds : 0;
}

Query& Transaction::prepared(const QString& sql) {
    forgetStatementsOfLostAttachment();
    auto it = statements_.find(sql);
    if (it == statements_.end())
        it = statements_.emplace(sql, std::make_unique<Query>(*this, sql)).first;
    return *it->second;
}

Query& Transaction::preparedShape(const QString& sql) {
    forgetStatementsOfLostAttachment();
    auto it = shapes_.find(sql);
    if (it == shapes_.end()) {
        if (shapes_.size() >= kShapesKept)
            shapes_.erase(std::min_element(shapes_.begin(), shapes_.end(), [](const auto& a, const auto& b) {
                return a.second.second < b.second.second;
            }));
        it = shapes_.emplace(sql, std::make_pair(std::make_unique<Query>(*this, sql), quint64{0})).first;
    }
    it->second.second = ++shapeUses_;
    return *it->second.first;
}

void Transaction::forgetStatementsOfLostAttachment() {
    if (statementsAttachment_ != db_.attachmentNumber()) {
        statements_.clear();
        shapes_.clear();
        statementsAttachment_ = db_.attachmentNumber();
    }
}

std::vector<Transaction*> Transaction::parts() {
    std::vector<Transaction*> all{this};
    for (Database* other : joined_) all.push_back(views_.at(other).get());
    return all;
}

bool Transaction::isActive() const {
    if (owner_)
        return owner_->isActive();
    return handle_ != 0 && (wrote_ || !stale());
}

bool Transaction::stale() const {
    if (!handle_)
        return false;
    if (db_.isLost() || db_.attachmentNumber() != startedOn_)
        return true;
    for (size_t i = 0; i < joined_.size(); ++i)
        if (joined_[i]->isLost() || joined_[i]->attachmentNumber() != joinedOn_[i])
            return true;
    return false;
}

void Transaction::markLost() {
    db_.markLost();
    for (Database* other : joined_) other->markLost();
}

void Transaction::dropLost() noexcept {
    for (Transaction* part : parts()) {
        ISC_STATUS_ARRAY status;
        isc_tr_handle h = part->handle_;
        if (h)
            isc_rollback_transaction(status, &h);  // fails: only the client's handle is let go
        part->handle_ = 0;
    }
}

void Transaction::noteWrite() {
    if (owner_)
        return owner_->noteWrite();
    wrote_ = true;
}

void Transaction::restartAfterLoss() {
    if (owner_)
        return owner_->restartAfterLoss();
    markLost();
    dropLost();
    start();
}

void Transaction::restartForRead() {
    if (owner_)
        return owner_->restartForRead();
    if (isolation_ != Isolation::Snapshot)
        return;
    abandon();
    start();
}

void Transaction::resumeIfLost() {
    if (owner_)
        return owner_->resumeIfLost();
    if (!stale())
        return;
    const bool wrote = wrote_;
    dropLost();
    if (wrote)
        throw Error(kConnectionLostText, -902, {isc_network_error});
    start();
}

void Transaction::start() {
    if (owner_)
        return owner_->start();
    if (handle_ && !stale())
        throw Error(QStringLiteral("Транзакцията вече е активна"));
    if (handle_)
        dropLost();
    // The first use after a lost connection connects again (once; an error when the server
    // cannot be reached).
    bool reconnected = db_.isLost();
    for (Database* other : joined_) reconnected = reconnected || other->isLost();
    const auto ensureAlive = [this] {
        db_.ensureAlive();
        for (Database* other : joined_) other->ensureAlive();
    };
    ensureAlive();
    try {
        startOnce();
        return;
    } catch (const Error& e) {
        if (!e.isConnectionLost())
            throw;
        markLost();
        if (reconnected)
            throw;
    }
    // The connection broke while the desk was idle: nothing was done yet, so the start is made
    // again on a new connection.
    ensureAlive();
    try {
        startOnce();
    } catch (const Error& e) {
        if (e.isConnectionLost())
            markLost();
        throw;
    }
}

void Transaction::startOnce() {
    if (!db_.isConnected())
        throw Error(QStringLiteral("Няма връзка с базата данни"));
    for (Database* other : joined_) {
        if (!other->isConnected())
            throw Error(QStringLiteral("Няма връзка с базата данни ") + other->params().database);
    }
    // The journal a commit over several databases writes is made before the transaction
    // starts: a snapshot would not see a procedure created after its start.
    if (!joined_.empty()) {
        for (Transaction* part : parts()) EnsureTwoPhaseJournal(part->db_);
    }
    const std::string tpb = buildTpb(isolation_, lockTimeout_);
    static const QString kStart = QStringLiteral("start");
    const StatementTimer timer(kStart);
    // A joined transaction is one transaction of each attachment, so that each can be prepared,
    // committed or rolled back on its own: a commit that one database failed is finished in
    // the others, and none is left waiting on an attachment that still lives.
    for (Transaction* part : parts()) {
        ISC_STATUS_ARRAY status;
        isc_tr_handle h = 0;
        if (EngineStatus(part->db_.params(), [&] {
                return isc_start_transaction(status, &h, 1, part->db_.handlePtr(),
                                             static_cast<unsigned short>(tpb.size()), tpb.data());
            })) {
            const Error error = Error::fromRequest(status, part->db_.handlePtr());
            abandon();
            throw error;
        }
        part->handle_ = h;
    }
    wrote_ = false;
    startedOn_ = db_.attachmentNumber();
    joinedOn_.clear();
    for (Database* other : joined_) joinedOn_.push_back(other->attachmentNumber());
}

void Transaction::commit() {
    if (owner_)
        return owner_->commit();
    if (!handle_)
        throw Error(QStringLiteral("Транзакцията не е активна"));
    if (stale()) {
        // Its attachment was lost before the commit: what it wrote is gone, what it read stays read.
        const bool wrote = wrote_;
        dropLost();
        if (wrote)
            throw Error(kConnectionLostText, -902, {isc_network_error});
        return;
    }
    if (!joined_.empty()) {
        try {
            commitTwoPhase();
        } catch (const Error& e) {
            if (!e.isConnectionLost())
                throw;
            markLost();
            throw e.atCommit();
        }
        return;
    }
    static const QString kCommit = QStringLiteral("commit");
    const StatementTimer timer(kCommit);
    ISC_STATUS_ARRAY status;
    isc_tr_handle h = handle_;
    if (EngineStatus(db_.params(), [&] { return isc_commit_transaction(status, &h); })) {
        const Error e = Error::fromRequest(status, db_.handlePtr());
        if (!e.isConnectionLost())
            throw e;
        markLost();
        if (wrote_)
            throw e.atCommit();
        handle_ = 0;  // a transaction that only read has nothing to keep
        return;
    }
    handle_ = 0;
}

std::vector<TwoPhaseMoment> TwoPhaseSteps(int databases) {
    std::vector<TwoPhaseMoment> all;
    for (int i = 1; i < databases; ++i) {
        all.push_back({TwoPhaseStep::BeforePrepare, i});
        all.push_back({TwoPhaseStep::AfterPrepare, i});
    }
    for (int i = 0; i < databases; ++i) {
        all.push_back({TwoPhaseStep::BeforeCommit, i});
        all.push_back({TwoPhaseStep::AfterCommit, i});
    }
    return all;
}

// The rule of the commit over several databases is at the top of twophase.h: every partner
// prepares, then the desk's own database commits in one phase, and that commit is the decision;
// the partners follow it. The desk's own database is never prepared, so nothing of it is ever left
// in limbo for the rest of the office to meet, whatever database is away.
void Transaction::commitTwoPhase() {
    const QString token = MarkTwoPhase(*this);
    const std::vector<Transaction*> all = parts();
    for (size_t i = 1; i < all.size(); ++i) {
        step(TwoPhaseStep::BeforePrepare, i);
        ISC_STATUS_ARRAY status;
        isc_tr_handle h = all[i]->handle_;
        if (EngineStatus(all[i]->db_.params(), [&] { return isc_prepare_transaction(status, &h); })) {
            // Nothing is decided yet: the whole is rolled back (a partner that prepared and
            // cannot be reached follows the desk's database, which then never committed).
            const Error error = Error::fromRequest(status, all[i]->db_.handlePtr());
            abandon();
            throw error;
        }
        step(TwoPhaseStep::AfterPrepare, i);
    }
    step(TwoPhaseStep::BeforeCommit, 0);
    {
        ISC_STATUS_ARRAY status;
        isc_tr_handle h = handle_;
        if (EngineStatus(db_.params(), [&] { return isc_commit_transaction(status, &h); })) {
            const Error error = Error::fromRequest(status, db_.handlePtr());
            // Any failure but a lost connection leaves the transaction running here, undecided:
            // the whole is rolled back. A lost connection leaves it unknown whether the decision
            // was taken, and from here only the desk database's state decides the partners: none
            // is rolled back (nor by the guards and destructors that end this transaction, which
            // find no partner's handle). Each partner's attachment is let go with its share
            // prepared, in limbo, and the recovery, which reads the desk's database, decides it:
            // at the reconnection that finds out the outcome, or at the latest at the next start.
            if (!error.isConnectionLost()) {
                abandon();
                throw error;
            }
            for (size_t i = 1; i < all.size(); ++i) {
                all[i]->handle_ = 0;
                all[i]->db_.leavePrepared();
            }
            throw error;
        }
        handle_ = 0;
    }
    step(TwoPhaseStep::AfterCommit, 0);
    if (betweenPhases())
        betweenPhases()();
    // Decided and kept: each partner is committed; one that fails stays prepared, and the
    // recovery at its database's next attachment commits it because the desk's database did.
    // Its attachment is let go, so that the server no longer counts that transaction as a
    // living program's.
    for (size_t i = 1; i < all.size(); ++i) {
        step(TwoPhaseStep::BeforeCommit, i);
        ISC_STATUS_ARRAY status;
        isc_tr_handle h = all[i]->handle_;
        const bool failed =
            EngineStatus(all[i]->db_.params(), [&] { return isc_commit_transaction(status, &h); }) != 0;
        all[i]->handle_ = 0;
        if (failed)
            all[i]->db_.leavePrepared();
        step(TwoPhaseStep::AfterCommit, i);
    }
    std::vector<Database*> databases{&db_};
    for (size_t i = 1; i < all.size(); ++i)
        if (!all[i]->db_.isLost())
            databases.push_back(&all[i]->db_);
    if (databases.size() == all.size())
        ForgetTwoPhase(databases, token);
}

void Transaction::commitRetaining() {
    if (owner_)
        return owner_->commitRetaining();
    if (!handle_)
        throw Error(QStringLiteral("Транзакцията не е активна"));
    if (!joined_.empty())
        throw Error(QStringLiteral("Транзакция над няколко бази данни не се потвърждава частично"));
    if (stale()) {
        commit();  // reports the loss of what it wrote
        start();
        return;
    }
    ISC_STATUS_ARRAY status;
    isc_tr_handle h = handle_;
    if (EngineStatus(db_.params(), [&] { return isc_commit_retaining(status, &h); })) {
        const Error e = Error::fromRequest(status, db_.handlePtr());
        if (!e.isConnectionLost())
            throw e;
        markLost();
        if (wrote_)
            throw e.atCommit();
        dropLost();
        start();
    }
}

void Transaction::rollback() {
    if (owner_)
        return owner_->rollback();
    if (!handle_)
        return;
    if (stale()) {
        dropLost();  // its attachment is gone, and its work with it
        return;
    }
    std::optional<Error> failed;
    for (Transaction* part : parts()) {
        ISC_STATUS_ARRAY status;
        isc_tr_handle h = part->handle_;
        if (!h)
            continue;
        const ISC_STATUS rc =
            EngineStatus(part->db_.params(), [&] { return isc_rollback_transaction(status, &h); });
        part->handle_ = 0;  // a failed rollback still ends the transaction for this program
        if (rc && !failed)
            failed = Error::fromRequest(status, part->db_.handlePtr());
    }
    if (failed) {
        if (failed->isConnectionLost())
            markLost();  // the server drops the work of a lost attachment by itself
        throw *failed;
    }
}

void Transaction::abandon() noexcept {
    if (owner_)
        return owner_->abandon();
    static const QString kAbandon = QStringLiteral("rollback");
    const StatementTimer timer(kAbandon);
    for (Transaction* part : parts()) {
        ISC_STATUS_ARRAY status;
        isc_tr_handle h = part->handle_;
        if (!h)
            continue;
        if (EngineStatus(part->db_.params(), [&] { return isc_rollback_transaction(status, &h); })) {
            // The attachment may already be gone; the next use connects again.
            if (Error::fromRequest(status, part->db_.handlePtr()).isConnectionLost())
                part->db_.markLost();
        }
        part->handle_ = 0;
    }
}

TransactionGuard::TransactionGuard(Transaction& tr) : tr_(tr) {
    tr_.ensureStarted();
    // Saves and postings run under a guard: a read of theirs that meets a lost connection is
    // not repeated on its own, away from the work done before it.
    tr_.noteWrite();
}

TransactionGuard::~TransactionGuard() {
    if (!done_)
        tr_.abandon();
}

void TransactionGuard::commit() {
    tr_.commit();
    done_ = true;
}

void TransactionGuard::rollback() noexcept {
    done_ = true;
    tr_.abandon();
}

}  // namespace fb
