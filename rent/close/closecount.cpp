#include "rent/close/closecount.h"

#include <QApplication>
#include <QEventLoop>
#include <QProgressBar>
#include <QTimer>
#include <algorithm>

#include "foundation/data/basedbtr.h"
#include "foundation/data/datam.h"
#include "foundation/viewers/waitwindows.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"

std::optional<qint64> WaitForRecordCountWithin(TBaseDb_Thread& worker, const QString& sql, int timeoutMs) {
    std::optional<qint64> count;
    bool ended = false;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&worker, &TBaseDb_Thread::RecCountResult, &loop, [&](qint64 n) {
        count = n;
        ended = true;
        loop.quit();
    });
    QObject::connect(&worker, &TBaseDb_Thread::RecCountError, &loop, [&](const QString&) {
        ended = true;
        loop.quit();
    });
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        ended = true;
        loop.quit();
    });
    worker.Request(sql);
    timer.start(timeoutMs);
    while (!ended) loop.exec(QEventLoop::ExcludeUserInputEvents);
    return count;
}

qint64 CountInDeskConnection(const QString& sql) {
    fb::Transaction tr(Datam->db, fb::Isolation::ReadCommitted);
    fb::TransactionGuard guard(tr);
    fb::Query q(tr, sql);
    const fb::Value v = q.scalar();
    guard.commit();
    return v.isNull() ? 0 : v.toInt64();
}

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
    FGauge->Bar->setValue(std::min(done_, FGauge->Bar->maximum()));
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}
