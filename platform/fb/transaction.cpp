#include "platform/fb/transaction.h"

#include <ibase.h>

#include <algorithm>
#include <optional>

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
    tpb.push_back(isc_tpb_write);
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
    if (handle_)
        throw Error(QStringLiteral("Транзакцията вече е активна"));
    isolation_ = isolation;
}

void Transaction::setLockTimeout(int seconds) {
    if (owner_)
        return owner_->setLockTimeout(seconds);
    if (handle_)
        throw Error(QStringLiteral("Транзакцията вече е активна"));
    lockTimeout_ = seconds > 0 ? seconds : 0;
}

Query& Transaction::prepared(const QString& sql) {
    // Statements belong to the attachment: after a reconnect they are prepared anew.
    if (statementsAttachment_ != db_.attachmentNumber()) {
        statements_.clear();
        statementsAttachment_ = db_.attachmentNumber();
    }
    auto it = statements_.find(sql);
    if (it == statements_.end())
        it = statements_.emplace(sql, std::make_unique<Query>(*this, sql)).first;
    return *it->second;
}

std::vector<Transaction*> Transaction::parts() {
    std::vector<Transaction*> all{this};
    for (Database* other : joined_) all.push_back(views_.at(other).get());
    return all;
}

void Transaction::start() {
    if (owner_)
        return owner_->start();
    if (handle_)
        throw Error(QStringLiteral("Транзакцията вече е активна"));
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
    // A joined transaction is one transaction of each attachment, so that each can be prepared,
    // committed or rolled back on its own: a commit that one database failed is finished in
    // the others, and none is left waiting on an attachment that still lives.
    for (Transaction* part : parts()) {
        ISC_STATUS_ARRAY status;
        isc_tr_handle h = 0;
        if (isc_start_transaction(status, &h, 1, part->db_.handlePtr(),
                                  static_cast<unsigned short>(tpb.size()), tpb.data())) {
            const Error error = Error::fromStatus(status);
            abandon();
            throw error;
        }
        part->handle_ = h;
    }
}

void Transaction::commit() {
    if (owner_)
        return owner_->commit();
    if (!handle_)
        throw Error(QStringLiteral("Транзакцията не е активна"));
    if (!joined_.empty())
        return commitTwoPhase();
    static const QString kCommit = QStringLiteral("commit");
    const StatementTimer timer(kCommit);
    ISC_STATUS_ARRAY status;
    isc_tr_handle h = handle_;
    if (isc_commit_transaction(status, &h))
        throw Error::fromStatus(status);
    handle_ = 0;
}

// Every database first makes the work durable and promises to keep it; only then is it
// committed. The journal written before the prepare (MarkTwoPhase) tells a recovery what was
// decided when the program dies or a link breaks on the way (see fb::RecoverLimbo).
void Transaction::commitTwoPhase() {
    const QString token = MarkTwoPhase(*this);
    const std::vector<Transaction*> all = parts();
    for (size_t i = 0; i < all.size(); ++i) {
        step(TwoPhaseStep::BeforePrepare, i);
        ISC_STATUS_ARRAY status;
        isc_tr_handle h = all[i]->handle_;
        if (isc_prepare_transaction(status, &h)) {
            // Nothing is committed anywhere yet: the whole is rolled back (a database that
            // prepared and cannot be reached is rolled back by the recovery, which finds this
            // one gone).
            const Error error = Error::fromStatus(status);
            abandon();
            throw error;
        }
        step(TwoPhaseStep::AfterPrepare, i);
    }
    if (betweenPhases())
        betweenPhases()();
    // Decided: every database is committed, whichever of them fails; one that failed stays
    // prepared for the recovery, which commits it because the others did.
    std::optional<Error> failed;
    for (size_t i = 0; i < all.size(); ++i) {
        step(TwoPhaseStep::BeforeCommit, i);
        ISC_STATUS_ARRAY status;
        isc_tr_handle h = all[i]->handle_;
        if (isc_commit_transaction(status, &h)) {
            if (!failed)
                failed = Error::fromStatus(status);
        }
        all[i]->handle_ = 0;
        step(TwoPhaseStep::AfterCommit, i);
    }
    if (failed)
        throw *failed;
    std::vector<Database*> databases{&db_};
    databases.insert(databases.end(), joined_.begin(), joined_.end());
    ForgetTwoPhase(databases, token);
}

void Transaction::commitRetaining() {
    if (owner_)
        return owner_->commitRetaining();
    if (!handle_)
        throw Error(QStringLiteral("Транзакцията не е активна"));
    if (!joined_.empty())
        throw Error(QStringLiteral("Транзакция над няколко бази данни не се потвърждава частично"));
    ISC_STATUS_ARRAY status;
    isc_tr_handle h = handle_;
    if (isc_commit_retaining(status, &h))
        throw Error::fromStatus(status);
}

void Transaction::rollback() {
    if (owner_)
        return owner_->rollback();
    if (!handle_)
        return;
    std::optional<Error> failed;
    for (Transaction* part : parts()) {
        ISC_STATUS_ARRAY status;
        isc_tr_handle h = part->handle_;
        if (!h)
            continue;
        const ISC_STATUS rc = isc_rollback_transaction(status, &h);
        part->handle_ = 0;  // a failed rollback still ends the transaction for this program
        if (rc && !failed)
            failed = Error::fromStatus(status);
    }
    if (failed)
        throw *failed;
}

void Transaction::abandon() noexcept {
    if (owner_)
        return owner_->abandon();
    for (Transaction* part : parts()) {
        ISC_STATUS_ARRAY status;
        isc_tr_handle h = part->handle_;
        if (!h)
            continue;
        if (isc_rollback_transaction(status, &h)) {
            // The attachment may already be gone; nothing else can be done here.
        }
        part->handle_ = 0;
    }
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
