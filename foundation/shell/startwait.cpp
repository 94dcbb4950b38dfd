#include "foundation/shell/startwait.h"

#include <unistd.h>

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QThread>
#include <QVBoxLayout>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "foundation/base/application.h"
#include "foundation/base/ulog.h"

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

void TfrmStartWait::showStalled() {
    lbText->setText(StartStalledText(database_));
    btnEnd->show();
    btnEnd->setDefault(true);
    btnEnd->setFocus();
    adjustSize();
}

void TfrmStartWait::closeEvent(QCloseEvent* e) {
    // The window goes with the wait; closing it before the button is there does not end it.
    if (btnEnd->isVisible())
        emit endRequested();
    e->ignore();
}

void TfrmStartWait::reject() {
    if (btnEnd->isVisible())
        emit endRequested();
}

void EndOnTerminationSignal() {
    fb::handleTerminationSignals([] {
        AppTerminate();
        QApplication::closeAllWindows();
    });
}

namespace {

// How long a termination signal leaves the call to fail by itself.
constexpr int kSignalGraceMs = 3000;
// How long a call may take before the window's thread answers its own events meanwhile: most of a
// start's calls take less, and the start goes on as if they were made on its own thread.
constexpr int kQuickMs = 100;

void endProcess() {
    WriteLog(QStringLiteral("Start ended while waiting for the database"));
    FlushLog();
    // The call waits inside the engine on another thread: the usual shut-down would wait with it.
    ::_exit(1);
}

// A call made on a thread of its own, which the window's thread waits for.
struct OffThreadCall {
    std::mutex lock;
    std::condition_variable changed;
    bool done = false;
    bool waitFor(int ms) {
        std::unique_lock<std::mutex> guard(lock);
        return changed.wait_for(guard, std::chrono::milliseconds(ms), [this] { return done; });
    }
};

}  // namespace

ScopedStartWait::ScopedStartWait(Times times, std::function<void()> endProgram)
    : times_(times), endProgram_(endProgram ? std::move(endProgram) : std::function<void()>(endProcess)) {
    runner_ = std::make_unique<fb::ScopedEngineRunner>(
        [this](const fb::ConnectParams& params, const std::function<void()>& call) { run(params, call); });
}

ScopedStartWait::~ScopedStartWait() = default;

void ScopedStartWait::run(const fb::ConnectParams& params, const std::function<void()>& call) {
    // Another thread's call (a worker's) has no window to keep answering.
    if (!qApp || QThread::currentThread() != qApp->thread()) {
        call();
        return;
    }
    QElapsedTimer waited;
    waited.start();
    OffThreadCall state;
    std::thread caller([&] {
        call();
        {
            const std::lock_guard<std::mutex> guard(state.lock);
            state.done = true;
        }
        state.changed.notify_all();
    });
    const auto joined = qScopeGuard([&] { caller.join(); });
    if (state.waitFor(kQuickMs))
        return;

    // A loop of its own rather than a nested event loop: a quit of the application (its last
    // window closed by a termination signal) would end that one while the call still waits.
    std::unique_ptr<TfrmStartWait> window;
    bool stalled = false;
    bool endAsked = false;
    QElapsedTimer signalled;
    const auto askEnd = [&] {
        if (endAsked)
            return;
        endAsked = true;
        endProgram_();
    };
    while (!state.waitFor(10)) {
        // The user's input waits until the window is there, which then keeps it from the others:
        // nothing of the start is run again meanwhile.
        QCoreApplication::processEvents(window ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents,
                                        20);
        // A termination signal fails a call being made: the start then ends through its own
        // shut-down. One the engine keeps waiting ends here, but only once the wait counts as gone
        // on too long: a call merely slow (a busy machine) may be inside the engine's shared lock
        // table, and a process ended there would leave it held for the other programs.
        if (fb::terminationSignalled()) {
            if (!signalled.isValid())
                signalled.start();
            if (signalled.elapsed() >= kSignalGraceMs && waited.elapsed() >= times_.stallMs)
                askEnd();
            continue;
        }
        if (!window && waited.elapsed() >= times_.noticeMs) {
            WriteLog(QStringLiteral("Waiting for the database ") + params.database);
            window = std::make_unique<TfrmStartWait>(params.database);
            QObject::connect(window.get(), &TfrmStartWait::endRequested, window.get(), askEnd);
            window->show();
        }
        if (window && !stalled && waited.elapsed() >= times_.stallMs) {
            stalled = true;
            WriteLog(QStringLiteral("The database does not answer: ") + params.database);
            FlushLog();
            window->showStalled();
        }
    }
}
