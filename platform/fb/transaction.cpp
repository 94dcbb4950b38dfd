#include "platform/fb/transaction.h"

#include <ibase.h>

#include <algorithm>

#include "platform/fb/error.h"
#include "platform/fb/query.h"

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

// The layout isc_start_multiple expects for each attachment.
struct TransactionElement {
    isc_db_handle* db;
    int tpbLength;
    const char* tpb;
};

}  // namespace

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
    const std::string tpb = buildTpb(isolation_, lockTimeout_);
    ISC_STATUS_ARRAY status;
    isc_tr_handle h = 0;
    if (joined_.empty()) {
        if (isc_start_transaction(status, &h, 1, db_.handlePtr(), static_cast<unsigned short>(tpb.size()),
                                  tpb.data())) {
            throw Error::fromStatus(status);
        }
    } else {
        std::vector<TransactionElement> elements;
        elements.push_back({db_.handlePtr(), static_cast<int>(tpb.size()), tpb.data()});
        for (Database* other : joined_)
            elements.push_back({other->handlePtr(), static_cast<int>(tpb.size()), tpb.data()});
        if (isc_start_multiple(status, &h, static_cast<short>(elements.size()), elements.data()))
            throw Error::fromStatus(status);
    }
    handle_ = h;
}

void Transaction::commit() {
    if (owner_)
        return owner_->commit();
    if (!handle_)
        throw Error(QStringLiteral("Транзакцията не е активна"));
    if (!joined_.empty())
        return commitTwoPhase();
    ISC_STATUS_ARRAY status;
    isc_tr_handle h = handle_;
    if (isc_commit_transaction(status, &h))
        throw Error::fromStatus(status);
    handle_ = 0;
}

// Every database first makes the work durable and promises to keep it; only then is it
// committed. A program that dies between the two leaves it "in limbo" in each database, to be
// resolved from the others' states by the limbo recovery (see fb::RecoverLimbo).
void Transaction::commitTwoPhase() {
    ISC_STATUS_ARRAY status;
    isc_tr_handle h = handle_;
    if (isc_prepare_transaction(status, &h))
        throw Error::fromStatus(status);
    if (betweenPhases())
        betweenPhases()();
    if (isc_commit_transaction(status, &h))
        throw Error::fromStatus(status);
    handle_ = 0;
}

void Transaction::commitRetaining() {
    if (owner_)
        return owner_->commitRetaining();
    if (!handle_)
        throw Error(QStringLiteral("Транзакцията не е активна"));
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
    ISC_STATUS_ARRAY status;
    isc_tr_handle h = handle_;
    const ISC_STATUS rc = isc_rollback_transaction(status, &h);
    handle_ = 0;  // a failed rollback still ends the transaction for this program
    if (rc)
        throw Error::fromStatus(status);
}

void Transaction::abandon() noexcept {
    if (owner_)
        return owner_->abandon();
    if (!handle_)
        return;
    ISC_STATUS_ARRAY status;
    isc_tr_handle h = handle_;
    if (isc_rollback_transaction(status, &h)) {
        // The attachment may already be gone; nothing else can be done here.
    }
    handle_ = 0;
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
