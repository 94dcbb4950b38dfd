/*
 * Provides the wait windows shown while the user-interface thread is busy: two stepped progress
 * gauges, a moving-bar window, a spinning-fan window and two title-only windows, each held in a
 * global pointer set by its Create function and cleared by its Free function. The moving bar and
 * the fan pair a QTimer animation with a TTimerThread whose wait starts on show and ends on a
 * Signal from hide or close. The thread then queues a callback to the user-interface thread that
 * stops the animation. The show functions create the window on first use and process events once
 * so it paints before the caller's work resumes.
 */
#include "foundation/viewers/waitwindows.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDeadlineTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

// Each pointer is null until its Create call, and Free sets it back to null, so a later Create
// builds a new window.
TFGauge* FGauge = nullptr;
TFGaugeEx* FGaugeEx = nullptr;
TUanimatedGaugeF* UanimatedGaugeF = nullptr;
TUanimatedFanF* UanimatedFanF = nullptr;
TFrmWaitF* FrmWaitF = nullptr;
TFrmShowMeF* FrmShowMeF = nullptr;

namespace {
constexpr int kFramePauseMs = 25;
constexpr int kFanPauseMs = 60;
}  // namespace

// ---- TTimerThread ----------------------------------------------------------------

TTimerThread::TTimerThread(Callback callback) : callback_(std::move(callback)) {
    // The thread starts at construction and sleeps on the condition until the first Start, so
    // owners never start it themselves.
    start();
}

TTimerThread::~TTimerThread() {
    // Stop wakes run so it leaves its loop, and wait joins the thread before the members it reads
    // are destroyed.
    Stop();
    wait();
}

void TTimerThread::Start(int timeoutMs) {
    QMutexLocker lock(&mutex_);
    timeout_ = timeoutMs;
    // Clearing the flag drops a Signal left from an earlier wait, so it cannot end this new one.
    event_ = false;
    // A new generation makes a running wait start over and drops an outcome not yet delivered.
    ++generation_;
    // The wait counts as in progress from here on, so that a Signal right after Start is not lost.
    waiting_ = true;
    cond_.wakeAll();
}

void TTimerThread::Signal() {
    QMutexLocker lock(&mutex_);
    // A Signal outside a wait is ignored, for example before any Start or after the wait has
    // already ended, so a hide without a show changes nothing.
    if (!waiting_)
        return;
    event_ = true;
    cond_.wakeAll();
}

void TTimerThread::Stop() {
    QMutexLocker lock(&mutex_);
    terminated_ = true;
    // The new generation also makes deliver drop an outcome that is already queued.
    ++generation_;
    cond_.wakeAll();
}

bool TTimerThread::Waiting() const {
    QMutexLocker lock(&mutex_);
    return waiting_;
}

bool TTimerThread::Signalled() const {
    QMutexLocker lock(&mutex_);
    return signalled_;
}

void TTimerThread::run() {
    // run holds the mutex except while blocked in cond_.wait, which releases it, so Start, Signal
    // and Stop only change state between its checks.
    QMutexLocker lock(&mutex_);
    while (!terminated_) {
        if (!waiting_) {
            cond_.wait(&mutex_);
            continue;
        }
        const quint64 generation = generation_;
        // A negative timeout waits with no deadline; Start(500) ends after 500 ms with signalled
        // false unless a Signal comes first.
        const QDeadlineTimer deadline =
            timeout_ < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(timeout_);
        // The loop repeats after spurious wakeups; a false return from wait means the deadline
        // passed.
        while (!event_ && !terminated_ && generation == generation_)
            if (!cond_.wait(&mutex_, deadline))
                break;
        if (terminated_)
            break;
        if (generation != generation_)
            continue;  // started again: the new wait replaces this one
        // This is true when a Signal ended the wait and false on a timeout, and Signalled()
        // reports the last such outcome.
        signalled_ = event_;
        event_ = false;
        waiting_ = false;
        if (callback_) {
            const bool signalled = signalled_;
            // The owner's callback runs on the thread that owns this object (the user-interface thread).
            QMetaObject::invokeMethod(
                this, [this, generation, signalled] { deliver(generation, signalled); },
                Qt::QueuedConnection);
        }
    }
    // Clearing the flag on exit makes Waiting() report false after Stop.
    waiting_ = false;
}

// The generation is checked again because a Start or Stop after queueing makes the outcome stale:
// when a hide is quickly followed by a show, the new Start drops the queued stop and the new
// animation keeps running.
void TTimerThread::deliver(quint64 generation, bool signalled) {
    {
        QMutexLocker lock(&mutex_);
        if (terminated_ || generation != generation_)
            return;
    }
    // The callback runs after the lock is released, so it may call Start or Signal without
    // deadlocking on the non-recursive mutex.
    callback_(this, signalled);
}

// ---- the moving bar --------------------------------------------------------------

void TWaitBarAnimation::reset(int width) {
    // A negative width counts as zero.
    width_ = std::max(0, width);
    // At least one pixel a frame, or a narrow panel would never move.
    step_ = std::max(1, width_ / 50);
    phase_ = 0;
    left_ = 0;
    right_ = 0;
}

// The bar cycles through four phases: it grows rightward, shrinks from the left, grows back
// leftward and then shrinks to the left edge. A 248-pixel width gives a step of 4, so phase 0
// takes 63 frames, about 1.6 s at 25 ms a frame.
void TWaitBarAnimation::advance() {
    switch (phase_) {
        case 0:
            right_ += step_;
            if (right_ > width_) {
                right_ = width_;
                phase_ = 1;
            }
            break;
        case 1:
            left_ += step_;
            if (left_ >= right_) {
                left_ = right_;
                phase_ = 2;
            }
            break;
        case 2:
            left_ -= step_;
            // Ending at below 1 rather than below 0 sets left to exactly 0 when a step overshoots.
            if (left_ < 1) {
                left_ = 0;
                phase_ = 3;
            }
            break;
        default:
            right_ -= step_;
            if (right_ < 1) {
                right_ = 0;
                phase_ = 0;
            }
            break;
    }
}

TWaitBarPanel::TWaitBarPanel(QWidget* parent) : QFrame(parent), timer_(new QTimer(this)) {
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(1);
    setMinimumSize(250, 24);
    // The interval is only set here; the timer runs from startAnimation.
    timer_->setInterval(kFramePauseMs);
    connect(timer_, &QTimer::timeout, this, [this] {
        animation_.advance();
        update();
    });
}

void TWaitBarPanel::startAnimation() {
    // The reset makes the bar begin empty at the left edge and fit the current width.
    animation_.reset(contentsRect().width());
    timer_->start();
}

void TWaitBarPanel::stopAnimation() {
    timer_->stop();
    // The reset and update make the next paint erase the strip at once.
    animation_.reset(contentsRect().width());
    update();
}

bool TWaitBarPanel::animating() const {
    return timer_->isActive();
}

void TWaitBarPanel::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    // The cycle restarts only when the width changes, so left and right never pass the new width.
    // The timer restarts only if it was running, so a stopped bar stays stopped.
    if (animation_.width() != contentsRect().width()) {
        const bool running = animating();
        animation_.reset(contentsRect().width());
        if (running)
            timer_->start();
    }
}

void TWaitBarPanel::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    QPainter p(this);
    const QRect r = contentsRect();
    // Each paint fills the whole contents area first, which erases the strip of the previous
    // frame.
    p.fillRect(r, palette().color(QPalette::Window));
    if (animating() && animation_.right() > animation_.left())
        p.fillRect(
            QRect(r.left() + animation_.left(), r.top(), animation_.right() - animation_.left(), r.height()),
            QColor(0, 0, 255));
}

// ---- the fan ---------------------------------------------------------------------

TFanPicture::TFanPicture(QWidget* parent) : QWidget(parent), timer_(new QTimer(this)) {
    setFixedSize(64, 64);
    timer_->setInterval(kFanPauseMs);
    connect(timer_, &QTimer::timeout, this, [this] {
        // At 15 degrees every 60 ms, a full turn takes 24 frames, about 1.44 s.
        angle_ = (angle_ + 15) % 360;
        update();
    });
}

void TFanPicture::start() {
    timer_->start();
}
void TFanPicture::stop() {
    timer_->stop();
}
bool TFanPicture::running() const {
    return timer_->isActive();
}

void TFanPicture::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(4, 4, -4, -4);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 128));
    // Pie angles are in sixteenths of a degree: four 40-degree blades, 90 degrees apart, turn with
    // angle_.
    for (int blade = 0; blade < 4; ++blade) p.drawPie(r, (angle_ + blade * 90) * 16, 40 * 16);
    p.setBrush(palette().color(QPalette::Window));
    // A hub disk in the window colour covers the point where the blades meet.
    p.drawEllipse(r.center(), 5, 5);
}

// ---- the windows -----------------------------------------------------------------

namespace {
const QString kWait4 = QStringLiteral("Моля изчакайте....");
const QString kWait = QStringLiteral("Моля изчакайте");

QProgressBar* newBar(QWidget* parent) {
    auto* bar = new QProgressBar(parent);
    bar->setRange(0, 100);
    bar->setValue(0);
    bar->setTextVisible(false);
    bar->setMinimumWidth(300);
    return bar;
}

void stepBar(QProgressBar* bar, int step) {
    // Like a progress bar's StepIt: past the maximum it starts again from the minimum.
    int v = bar->value() + step;
    // The overshoot carries over; with range 0 to 100, value 95 and step 10 give 105, which
    // becomes 5.
    if (v > bar->maximum())
        v = bar->minimum() + (v - bar->maximum());
    bar->setValue(v);
    // The bar repaints at once, because callers step it from busy code that may not return to the
    // event loop.
    bar->repaint();
}
}  // namespace

TFGauge::TFGauge(QWidget* parent) : QDialog(parent) {
    setWindowTitle(kWait4);
    Bar = newBar(this);
    auto* l = new QVBoxLayout(this);
    l->addWidget(Bar);
}

void TFGauge::StepIt() {
    stepBar(Bar, Step);
}

TFGaugeEx::TFGaugeEx(QWidget* parent) : QDialog(parent) {
    setWindowTitle(kWait4);
    Label = new QLabel(this);
    Bar = newBar(this);
    btnStop = new QPushButton(QStringLiteral("Стоп"), this);
    auto* l = new QVBoxLayout(this);
    l->addWidget(Label);
    l->addWidget(Bar);
    auto* b = new QHBoxLayout;
    b->addStretch();
    b->addWidget(btnStop);
    b->addStretch();
    l->addLayout(b);
    // The button only sets the flag; the caller must poll Stopped, and a click arrives only while
    // events are processed.
    connect(btnStop, &QPushButton::clicked, this, [this] { Stopped = true; });
}

void TFGaugeEx::StepIt() {
    stepBar(Bar, Step);
}

TUanimatedGaugeF::TUanimatedGaugeF(QWidget* parent) : QDialog(parent) {
    setWindowTitle(kWait);
    auto* l = new QVBoxLayout(this);
    auto* caption = new QLabel(kWait, this);
    caption->setAlignment(Qt::AlignCenter);
    Panel = new TWaitBarPanel(this);
    Panel->setToolTip(kWait);
    l->addWidget(caption);
    l->addWidget(Panel);
    // When the wait ends, the callback stops the bar. With no deadline, only a Signal can end the
    // wait.
    timer_ = std::make_unique<TTimerThread>([this](TTimerThread*, bool) { Panel->stopAnimation(); });
}

TUanimatedGaugeF::~TUanimatedGaugeF() {
    // Resetting stops and joins the thread first, and a delivery still queued is dropped because
    // the thread is terminated.
    timer_.reset();
}

void TUanimatedGaugeF::closeEvent(QCloseEvent* event) {
    // A window closed by the user ends the running wait, so the queued callback stops the
    // animation.
    timer_->Signal();
    QDialog::closeEvent(event);
}

TUanimatedFanF::TUanimatedFanF(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setWindowTitle(kWait);
    auto* l = new QVBoxLayout(this);
    Fan = new TFanPicture(this);
    Panel = new QLabel(kWait, this);
    Panel->setAlignment(Qt::AlignCenter);
    Panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    l->addWidget(Fan, 0, Qt::AlignHCenter);
    l->addWidget(Panel);
    // When the wait ends, the callback stops the fan.
    timer_ = std::make_unique<TTimerThread>([this](TTimerThread*, bool) { Fan->stop(); });
}

TUanimatedFanF::~TUanimatedFanF() {
    timer_.reset();
}

void TUanimatedFanF::closeEvent(QCloseEvent* event) {
    timer_->Signal();
    QDialog::closeEvent(event);
}

TFrmWaitF::TFrmWaitF(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Моля Изчакайте. Зареждам данни..."));
    setMinimumSize(320, 60);
}

TFrmShowMeF::TFrmShowMeF(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Моля изчакайте.... Зареждам данните"));
    setMinimumSize(320, 60);
}

// ---- creation and destruction ----------------------------------------------------

namespace {
template <class T>
void createOnce(T*& w) {
    // A second Create keeps the existing window.
    if (!w)
        w = new T;
}
template <class T>
void freeWindow(T*& w) {
    // Deleting a null pointer does nothing, so Free may be called without a Create.
    delete w;
    w = nullptr;
}
}  // namespace

void CreateFGauge() {
    createOnce(FGauge);
}
void FreeFGauge() {
    freeWindow(FGauge);
}
void CreateFGaugeEx() {
    createOnce(FGaugeEx);
}
void FreeFGaugeEx() {
    freeWindow(FGaugeEx);
}
void CreateUanimatedGaugeF() {
    createOnce(UanimatedGaugeF);
}
void FreeUanimatedGaugeF() {
    freeWindow(UanimatedGaugeF);
}
void CreateUanimatedFanF() {
    createOnce(UanimatedFanF);
}
void FreeUanimatedFanF() {
    freeWindow(UanimatedFanF);
}
void CreateFrmWaitF() {
    createOnce(FrmWaitF);
}
void FreeFrmWaitF() {
    freeWindow(FrmWaitF);
}
void CreateFrmShowMeF() {
    createOnce(FrmShowMeF);
}
void FreeFrmShowMeF() {
    freeWindow(FrmShowMeF);
}

// ---- show and hide ---------------------------------------------------------------

void ShowWaitAnimation() {
    CreateUanimatedGaugeF();
    TUanimatedGaugeF* w = UanimatedGaugeF;
    w->show();
    w->raise();
    w->Panel->show();
    // Each call starts a new wait, which also drops a stop still queued from an earlier hide.
    w->timerThread()->Start(TTimerThread::kInfinite);
    // The check avoids restarting a running bar, which would reset it to empty.
    if (!w->Panel->animating())
        w->Panel->startAnimation();
    // Events are processed once so the window paints; after that, the bar moves only while the
    // caller lets events run.
    QCoreApplication::processEvents();
}

void HideWaitAnimation() {
    TUanimatedGaugeF* w = UanimatedGaugeF;
    if (!w)
        return;
    // The Signal only ends the wait; the bar stops later, when the queued callback reaches the
    // event loop.
    w->timerThread()->Signal();
    w->Panel->hide();
    w->hide();
}

void ShowWaitFan() {
    CreateUanimatedFanF();
    TUanimatedFanF* w = UanimatedFanF;
    // Adjusting the size first makes the frame geometry match the laid-out size before centering.
    // Without a primary screen, the window keeps its position.
    w->adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect r = w->frameGeometry();
        r.moveCenter(screen->availableGeometry().center());
        w->move(r.topLeft());
    }
    w->show();
    w->raise();
    w->Fan->start();
    w->Panel->show();
    w->timerThread()->Start(TTimerThread::kInfinite);
    QCoreApplication::processEvents();
}

void HideWaitFan() {
    TUanimatedFanF* w = UanimatedFanF;
    if (!w)
        return;
    w->timerThread()->Signal();
    // The fan stops here at once instead of waiting for the queued callback.
    w->Fan->stop();
    w->Panel->hide();
    w->hide();
}
