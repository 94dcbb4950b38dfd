#include "platform/fb/transaction.h"

#include <ibase.h>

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

}  // namespace

Transaction::Transaction(Database& db, Isolation isolation) : db_(db), isolation_(isolation) {}

Transaction::~Transaction() {
    abandon();
}

void Transaction::setIsolation(Isolation isolation) {
    if (handle_)
        throw Error(QStringLiteral("Транзакцията вече е активна"));
    isolation_ = isolation;
}

void Transaction::setLockTimeout(int seconds) {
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
    if (handle_)
        throw Error(QStringLiteral("Транзакцията вече е активна"));
    if (!db_.isConnected())
        throw Error(QStringLiteral("Няма връзка с базата данни"));
    const std::string tpb = buildTpb(isolation_, lockTimeout_);
    ISC_STATUS_ARRAY status;
    isc_tr_handle h = 0;
    if (isc_start_transaction(status, &h, 1, db_.handlePtr(), static_cast<unsigned short>(tpb.size()),
                              tpb.data())) {
        throw Error::fromStatus(status);
    }
    handle_ = h;
}

void Transaction::commit() {
    if (!handle_)
        throw Error(QStringLiteral("Транзакцията не е активна"));
    ISC_STATUS_ARRAY status;
    isc_tr_handle h = handle_;
    if (isc_commit_transaction(status, &h))
        throw Error::fromStatus(status);
    handle_ = 0;
}

void Transaction::commitRetaining() {
    if (!handle_)
        throw Error(QStringLiteral("Транзакцията не е активна"));
    ISC_STATUS_ARRAY status;
    isc_tr_handle h = handle_;
    if (isc_commit_retaining(status, &h))
        throw Error::fromStatus(status);
}

void Transaction::rollback() {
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
