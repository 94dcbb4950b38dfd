#include "foundation/shell/startwait.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "foundation/base/application.h"
#include "foundation/base/ulog.h"
#include "platform/fb/enginecall.h"

QString StartWaitingText(const QString& database) {
    return QStringLiteral("Програмата изчаква базата данни:\n%1").arg(database);
}

QString StartStalledText(const QString& database) {
    if (fb::IsEmbeddedConnection(database))
        return QStringLiteral(
                   "Базата данни %1 не отговаря.\n"
                   "Възможно е друга програма на системата на този компютър да е спряла, докато е работила "
                   "с базата данни, и да я задържа.\n"
                   "Затворете всички програми на системата на този компютър и стартирайте програмата "
                   "отново. Данните в базата данни не се губят.")
            .arg(database);
    return QStringLiteral(
               "Сървърът на базата данни %1 не отговаря.\n"
               "Можете да продължите да чакате или да затворите програмата и да я стартирате отново "
               "по-късно.")
        .arg(database);
}

TfrmStartWait::TfrmStartWait(const QString& database, QWidget* parent)
    : QDialog(parent), database_(database) {
    setObjectName(QStringLiteral("frmStartWait"));
    setWindowTitle(QCoreApplication::applicationName());
    setWindowFlag(Qt::WindowStaysOnTopHint);
    // The start's other windows wait with it.
    setWindowModality(Qt::ApplicationModal);
    lbText = new QLabel(StartWaitingText(database), this);
    lbText->setObjectName(QStringLiteral("lbText"));
    lbText->setWordWrap(true);
    lbText->setMinimumWidth(460);
    btnEnd = new QPushButton(QStringLiteral("Затвори програмата"), this);
    btnEnd->setObjectName(QStringLiteral("btnEnd"));
    btnEnd->hide();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lbText);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(btnEnd);
    layout->addLayout(row);
    connect(btnEnd, &QPushButton::clicked, this, &TfrmStartWait::endRequested);
    adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TfrmStartWait::setDatabase(const QString& database) {
    if (database == database_)
        return;
    database_ = database;
    lbText->setText(stalled_ ? StartStalledText(database_) : StartWaitingText(database_));
    adjustSize();
}

void TfrmStartWait::showStalled() {
    stalled_ = true;
    lbText->setText(StartStalledText(database_));
    btnEnd->show();
    btnEnd->setDefault(true);
    btnEnd->setFocus();
    adjustSize();
}

void TfrmStartWait::closeEvent(QCloseEvent* e) {
    // The window goes with the wait; closing it before the button is there does not end it. Closed
    // by the program itself (a termination signal closes every window), the signal ends it.
    if (btnEnd->isVisible() && e->spontaneous())
        emit endRequested();
    e->ignore();
}

void TfrmStartWait::reject() {
    if (btnEnd->isVisible())
        emit endRequested();
}

void EndOnTerminationSignal() {
    fb::handleTerminationSignals([] {
        static bool told = false;
        if (!told) {
            told = true;
            WriteLog(QStringLiteral("Termination signal: the program ends"));
            FlushLog();
        }
        AppTerminate();
        QApplication::closeAllWindows();
    });
}

namespace {

// How long a call the engine was asked to give back has to come back.
constexpr int kCancelGraceMs = 3000;
// How long the threads left inside the engine may take to settle into their waits before the
// program ends all the same.
constexpr int kSettleMs = 10000;
// How long a call may take before the window's thread answers its own events meanwhile: most of a
// start's calls take less, and the start goes on as if they were made on its own thread.
constexpr int kQuickMs = 100;
// How long the window stays once a call came back and no other began: the start may go on to a
// message of its own, which the window must not cover.
constexpr int kHideMs = 300;

QByteArray systemCallOf(const QString& tid) {
    QFile f(QStringLiteral("/proc/self/task/") + tid + QStringLiteral("/syscall"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// True while the thread sleeps in a wait of the kernel's (a wait of the engine for another
// process, or for the lock table another process holds), and so holds nothing of the lock table
// that other processes need: a thread that runs may be inside it.
bool asleepInAWait(pid_t tid) {
    return tid > 0 && systemCallOf(QString::number(tid)).startsWith(QByteArray::number(SYS_futex) + ' ');
}

// True while every other thread of the process (the engine's own among them) sleeps in a call of
// the system, none running the engine's code.
bool othersAsleep() {
    const QString self = QString::number(::gettid());
    for (const QString& tid :
         QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (tid == self)
            continue;
        const QByteArray call = systemCallOf(tid);
        // Gone meanwhile, or in a call of the system ("-1": stopped outside one, as in a page fault).
        if (!call.isEmpty() && (call.startsWith("running") || call.startsWith("-1")))
            return false;
    }
    return true;
}

}  // namespace

// A call made on a thread of its own, which the window's thread waits for.
struct ScopedStartWait::Call {
    std::mutex lock;
    std::condition_variable changed;
    bool done = false;
    std::atomic<pid_t> tid{0};
    qint64 began = 0;  // ScopedStartWait::clock_
    // A call on a database through a server waits in the server: nothing of it is inside a lock
    // table of this computer.
    bool embedded = true;
    bool waitFor(int ms) {
        std::unique_lock<std::mutex> guard(lock);
        return changed.wait_for(guard, std::chrono::milliseconds(ms), [this] { return done; });
    }
    bool isDone() {
        const std::lock_guard<std::mutex> guard(lock);
        return done;
    }
    // Nothing of it runs inside the engine.
    bool quiet() { return !embedded || isDone() || asleepInAWait(tid); }
};

// The request to the engine to give the waiting calls back, on a thread of its own: the request
// itself goes through the lock table, which a stopped program may hold.
struct ScopedStartWait::Canceller {
    std::atomic<bool> done{false};
    std::atomic<pid_t> tid{0};
    QElapsedTimer asked;
    bool quiet() const { return done || asleepInAWait(tid); }
};

ScopedStartWait::ScopedStartWait(Times times, std::function<void()> endProgram)
    : times_(times), endProgram_(std::move(endProgram)) {
    clock_.start();
    runner_ = std::make_unique<fb::ScopedEngineRunner>(
        [this](const fb::ConnectParams& params, const std::function<void()>& call) { run(params, call); });
}

ScopedStartWait::~ScopedStartWait() {
    runner_.reset();
    hide_.reset();
    window_.reset();
}

void ScopedStartWait::cancelCalls() {
    if (canceller_)
        return;
    canceller_ = std::make_shared<Canceller>();
    canceller_->asked.start();
    std::thread([c = canceller_] {
        c->tid = static_cast<pid_t>(::gettid());
        fb::CancelEngineCalls();
        c->done = true;
    }).detach();
}

void ScopedStartWait::askEnd(const QString& why) {
    if (endAsked_)
        return;
    endAsked_ = true;
    if (endProgram_) {
        endProgram_();
        return;
    }
    endWhileWaiting(why);
}

void ScopedStartWait::endWhileWaiting(const QString& why) {
    WriteLog(QStringLiteral("Start ended while waiting for the database (") + why + QLatin1Char(')'));
    FlushLog();
    // A call the engine gives back leaves the engine; one it does not stays in its wait, the only
    // thread of the program left inside the engine, and ends with the process. A thread ended
    // while it runs inside the engine could hold the lock table shared with the other programs of
    // this computer, and would hold it for good.
    cancelCalls();
    const auto quiet = [this] {
        for (Call* c : calls_)
            if (!c->quiet())
                return false;
        return canceller_->quiet() && othersAsleep();
    };
    const auto allBack = [this] {
        for (Call* c : calls_)
            if (!c->isDone())
                return false;
        return canceller_->done.load();
    };
    while (!allBack() && canceller_->asked.elapsed() < kCancelGraceMs) QThread::msleep(10);
    QElapsedTimer settling;
    settling.start();
    while (!quiet() && settling.elapsed() < kSettleMs) QThread::msleep(1);
    ::_exit(1);
}

void ScopedStartWait::run(const fb::ConnectParams& params, const std::function<void()>& call) {
    // Another thread's call (a worker's) has no window to keep answering.
    if (!qApp || QThread::currentThread() != qApp->thread()) {
        call();
        return;
    }
    if (hide_)
        hide_->stop();
    Call state;
    state.began = clock_.elapsed();
    state.embedded = fb::IsEmbeddedConnection(params.database);
    std::thread caller([&] {
        state.tid = static_cast<pid_t>(::gettid());
        call();
        {
            const std::lock_guard<std::mutex> guard(state.lock);
            state.done = true;
        }
        state.changed.notify_all();
    });
    const auto joined = qScopeGuard([&] {
        caller.join();
        // Once the start goes on to something of its own the window goes; until then it stays.
        if (window_ && window_->isVisible())
            hide_->start();
    });
    if (state.waitFor(kQuickMs))
        return;
    calls_.push_back(&state);
    const auto forget = qScopeGuard([&] { std::erase(calls_, &state); });

    // A loop of its own rather than a nested event loop: a quit of the application (its last
    // window closed by a termination signal) would end that one while the call still waits.
    QElapsedTimer signalled;
    while (!state.waitFor(10)) {
        const bool shown = window_ && window_->isVisible();
        // The user's input waits until the window is there, which then keeps it from the others:
        // nothing of the start is run again meanwhile.
        QCoreApplication::processEvents(shown ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents,
                                        20);
        // A termination signal: the engine is asked to give the call back, and the start then ends
        // through its own shut-down. A call the engine keeps waiting ends the program here.
        if (fb::terminationSignalled()) {
            if (!signalled.isValid()) {
                signalled.start();
                cancelCalls();
            }
            if (signalled.elapsed() >= kCancelGraceMs)
                askEnd(QStringLiteral("termination signal"));
            continue;
        }
        const qint64 now = clock_.elapsed();
        const bool waits = now - state.began >= times_.noticeMs;
        if (waits && firstWaitAt_ < 0)
            firstWaitAt_ = state.began;
        if (!window_ && waits) {
            window_ = std::make_unique<TfrmStartWait>(params.database);
            QObject::connect(window_.get(), &TfrmStartWait::endRequested, window_.get(),
                             [this] { askEnd(QStringLiteral("asked by the user")); });
            hide_ = std::make_unique<QTimer>();
            hide_->setSingleShot(true);
            hide_->setInterval(kHideMs);
            QObject::connect(hide_.get(), &QTimer::timeout, window_.get(), &QWidget::hide);
        }
        // A wait told as gone on too long is told again at once for the next call that waits.
        if (window_ && !window_->isVisible() && (waits || window_->stalled())) {
            WriteLog(QStringLiteral("Waiting for the database ") + params.database);
            window_->setDatabase(params.database);
            window_->show();
        }
        if (window_ && !window_->stalled() && firstWaitAt_ >= 0 && now - firstWaitAt_ >= times_.stallMs) {
            WriteLog(QStringLiteral("The database does not answer: ") + params.database);
            FlushLog();
            window_->setDatabase(params.database);
            window_->showStalled();
        }
    }
}
