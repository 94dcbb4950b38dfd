/*
 * Counts records for the close and shows its progress. A count first goes to a worker on a second
 * connection and waits a limited time; when that connection can't be made or the answer is late,
 * this and every later count of the same counter runs in the desk's own connection. The progress
 * gauge repaints only every so many steps.
 */
#include "rent/close/closecount.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QProgressBar>
#include <QTimer>
#include <algorithm>

#include "foundation/data/basedbtr.h"
#include "foundation/data/datam.h"
#include "foundation/viewers/waitwindows.h"
#include "platform/fb/error.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"

std::optional<qint64> WaitForRecordCountWithin(TBaseDb_Thread& worker, const QString& sql, int timeoutMs) {
    return WaitForRecordCountWithin(worker, sql, {}, timeoutMs);
}

qint64 CountInDeskConnection(const QString& sql) {
    fb::Transaction tr(Datam->db, fb::Isolation::ReadCommitted);
    fb::TransactionGuard guard(tr);
    fb::Query q(tr, sql);
    const fb::Value v = q.scalar();
    guard.commit();
    // A null result counts as 0.
    return v.isNull() ? 0 : v.toInt64();
}

TCloseCounter::TCloseCounter() = default;
TCloseCounter::~TCloseCounter() = default;

qint64 TCloseCounter::count(const QString& sql, const std::function<void(bool)>& counting) {
    // The worker is made on first use only; after one failure answers_ stays false.
    if (!worker_ && answers_) {
        try {
            worker_ =
                std::make_unique<TGetRecordCount_Thread>(fb::Isolation::ReadCommitted, MainDatabaseParams());
        } catch (const fb::Error&) {
            answers_ = false;  // no second connection: the desk's own one counts
        }
    }
    std::optional<qint64> n;
    if (worker_ && answers_) {
        if (counting)
            counting(true);
        n = WaitForRecordCountWithin(*worker_, sql, timeoutMs);
        if (counting)
            counting(false);
        if (!n)
            answers_ = false;
    }
    if (!n)
        n = CountInDeskConnection(sql);
    return *n;
}

// every_ limits repaints to about 200: a total of 1000 gives every_ 5, and a total under 200 gives
// 1.
TCloseProgress::TCloseProgress(int total) : every_(std::max(1, total / 200)) {
    CreateFGauge();
    FGauge->Bar->setMaximum(std::max(1, total));
    FGauge->Bar->setValue(0);
    FGauge->Step = 1;
    FGauge->show();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

TCloseProgress::~TCloseProgress() {
    if (FGauge)
        FGauge->hide();
}

void TCloseProgress::step() {
    if (++done_ % every_ != 0)
        return;
    // The min keeps the bar at its maximum when more steps come than the total.
    FGauge->Bar->setValue(std::min(done_, FGauge->Bar->maximum()));
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}
