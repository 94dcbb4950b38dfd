/*
 * Tests the timer thread that reports either a signal or a timeout to a callback, the step
 * arithmetic of the wait-bar animation, and the global wait windows created, shown, hidden and
 * freed through free functions. Outcomes reach the callback through the UI thread's event loop, so
 * the tests process events or call waitUntil before they look at them. A fresh Start drops both a
 * running wait and an outcome not yet delivered. Hiding the animated gauge stops the bar only when
 * the timer's callback runs, and a show before that keeps it moving.
 */
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QProgressBar>
#include <vector>

#include "foundation/tests/desktest.h"
#include "foundation/viewers/waitwindows.h"

using desktest::waitUntil;

namespace {

// Records each delivered outcome in order: true for a signal, false for a timeout.
struct Outcomes {
    std::vector<bool> got;
    TTimerThread::Callback callback() {
        return [this](TTimerThread*, bool signalled) { got.push_back(signalled); };
    }
};

TEST(TimerThread, SignalAndTimeOutReachTheCallbackOnTheUiThread) {
    Outcomes o;
    Qt::HANDLE callbackThread = nullptr;
    // Checks the sender, the thread the callback runs on, and the outcome.
    TTimerThread t([&](TTimerThread* sender, bool signalled) {
        EXPECT_EQ(sender, &t);
        callbackThread = QThread::currentThreadId();
        o.got.push_back(signalled);
    });
    // kInfinite waits only for a signal; the 50 ms start below ends by timeout instead.
    t.Start(TTimerThread::kInfinite);
    // A signal right after the start is not lost.
    t.Signal();
    ASSERT_TRUE(waitUntil([&] { return o.got.size() == 1; }));
    EXPECT_TRUE(o.got[0]);
    // The callback runs on the test's own thread, not on the timer thread.
    EXPECT_EQ(callbackThread, QThread::currentThreadId());
    EXPECT_FALSE(t.Waiting());

    QElapsedTimer clock;
    clock.start();
    t.Start(50);
    ASSERT_TRUE(waitUntil([&] { return o.got.size() == 2; }));
    EXPECT_FALSE(o.got[1]);
    // Allows a few milliseconds of timer slack under the 50 ms wait.
    EXPECT_GE(clock.elapsed(), 45);
    EXPECT_FALSE(t.Signalled());

    // Signalling with no wait in progress does nothing.
    t.Signal();
    QCoreApplication::processEvents();
    // Gives a stray outcome time to arrive and be processed before the count is checked.
    QThread::msleep(30);
    QCoreApplication::processEvents();
    EXPECT_EQ(o.got.size(), 2u);
}

TEST(TimerThread, StartingAgainEndsTheRunningWaitWithoutItsCallback) {
    Outcomes o;
    TTimerThread t(o.callback());
    t.Start(30);
    t.Start(TTimerThread::kInfinite);  // the 30 ms wait ends without its callback
    // 80 ms is well past the 30 ms timeout, so a callback from the first wait would have been
    // delivered by now.
    QThread::msleep(80);
    QCoreApplication::processEvents();
    EXPECT_TRUE(o.got.empty());
    EXPECT_TRUE(t.Waiting());

    // An outcome not yet delivered is dropped by a new start as well.
    t.Signal();
    // Wait for the outcome without processing events, so that it is still undelivered.
    const QDeadlineTimer deadline(10000);
    while (t.Waiting() && !deadline.hasExpired()) QThread::msleep(5);
    // The wait has ended but no events have run, so its outcome is queued and still undelivered
    // when the new Start comes.
    ASSERT_FALSE(t.Waiting());
    t.Start(TTimerThread::kInfinite);
    QCoreApplication::processEvents();
    EXPECT_TRUE(o.got.empty());
    t.Signal();
    ASSERT_TRUE(waitUntil([&] { return o.got.size() == 1; }));
    EXPECT_TRUE(o.got[0]);
}

TEST(TimerThread, StopEndsTheThreadWithoutCallback) {
    Outcomes o;
    // Held by unique_ptr so that the destructor runs at reset, after the thread has ended.
    auto t = std::make_unique<TTimerThread>(o.callback());
    t->Start(TTimerThread::kInfinite);
    t->Stop();
    // wait(2000) returns true once the thread has finished within two seconds.
    ASSERT_TRUE(t->wait(2000));
    QCoreApplication::processEvents();
    EXPECT_TRUE(o.got.empty());
    t.reset();  // a stopped thread is freed without waiting
}

TEST(WaitBarAnimation, GrowsShrinksGrowsBackAndShrinksInAboutFiftyFramesEach) {
    // A 200 px panel gives a step of 4, so crossing the panel takes about 200 / 4 = 50 frames per
    // phase.
    TWaitBarAnimation a(200);
    EXPECT_EQ(a.step(), 4);
    std::vector<int> framesPerPhase(4, 0);
    int phase = 0;
    int frames = 0;
    for (int i = 0; i < 1000; ++i) {
        a.advance();
        ++frames;
        EXPECT_LE(a.left(), a.right());
        EXPECT_GE(a.left(), 0);
        EXPECT_LE(a.right(), 200);
        // On each phase change, stores the frame count of the phase just ended; the loop stops
        // once phase 3 ends.
        if (a.phase() != phase) {
            framesPerPhase[static_cast<size_t>(phase)] = frames;
            frames = 0;
            if (phase == 3)
                break;
            phase = a.phase();
        }
    }
    for (int n : framesPerPhase) {
        EXPECT_GE(n, 49);
        EXPECT_LE(n, 52);
    }
    // Back at the start: an empty bar, growing to the right again.
    EXPECT_EQ(a.phase(), 0);
    EXPECT_EQ(a.left(), 0);
    EXPECT_EQ(a.right(), 0);
}

TEST(WaitBarAnimation, NarrowPanelStillMoves) {
    // At 20 px the panel is narrower than one pixel per frame over 50 frames, yet one advance
    // still moves the right edge to 1.
    TWaitBarAnimation a(20);
    a.advance();
    EXPECT_EQ(a.right(), 1);
}

TEST(WaitWindows, GaugeStepsAndCaptions) {
    CreateFGauge();
    CreateFGaugeEx();
    CreateFrmWaitF();
    CreateFrmShowMeF();
    EXPECT_EQ(FGauge->windowTitle(), QStringLiteral("Моля изчакайте...."));
    EXPECT_EQ(FGaugeEx->windowTitle(), QStringLiteral("Моля изчакайте...."));
    EXPECT_EQ(FrmWaitF->windowTitle(), QStringLiteral("Моля Изчакайте. Зареждам данни..."));
    EXPECT_EQ(FrmShowMeF->windowTitle(), QStringLiteral("Моля изчакайте.... Зареждам данните"));
    EXPECT_EQ(FGauge->Bar->maximum(), 100);
    FGauge->Bar->setMaximum(10);
    FGauge->Bar->setValue(0);
    // Each StepIt adds Step to the bar, so two steps of 3 give 6.
    FGauge->Step = 3;
    FGauge->StepIt();
    FGauge->StepIt();
    EXPECT_EQ(FGauge->Bar->value(), 6);
    FGaugeEx->btnStop->click();
    EXPECT_TRUE(FGaugeEx->Stopped);
    TFGauge* same = FGauge;
    CreateFGauge();  // creating again keeps the window
    EXPECT_EQ(FGauge, same);
    FreeFGauge();
    FreeFGaugeEx();
    FreeFrmWaitF();
    FreeFrmShowMeF();
    EXPECT_EQ(FGauge, nullptr);
    EXPECT_EQ(FGaugeEx, nullptr);
}

TEST(WaitWindows, AnimationStopsWhenTheTimersCallbackRunsAndStartsAgain) {
    ShowWaitAnimation();
    ASSERT_NE(UanimatedGaugeF, nullptr);
    EXPECT_EQ(UanimatedGaugeF->windowTitle(), QStringLiteral("Моля изчакайте"));
    EXPECT_TRUE(UanimatedGaugeF->isVisible());
    EXPECT_TRUE(UanimatedGaugeF->Panel->animating());
    // The bar moves while events are processed.
    const int before = UanimatedGaugeF->Panel->animation().right();
    // Allows up to 10 s, because the bar moves only while events are processed.
    EXPECT_TRUE(waitUntil([&] { return UanimatedGaugeF->Panel->animation().right() != before; }, 10000));

    HideWaitAnimation();
    EXPECT_FALSE(UanimatedGaugeF->isVisible());
    // Hiding does not stop the animation at once; it stops after the timer's callback has run.
    ASSERT_TRUE(waitUntil([] { return !UanimatedGaugeF->Panel->animating(); }));

    ShowWaitAnimation();
    EXPECT_TRUE(UanimatedGaugeF->Panel->animating());
    // Hidden and shown again before the callback ran: the bar keeps moving.
    HideWaitAnimation();
    ShowWaitAnimation();
    // Sleeping and then processing events lets the callback from the first hide run, and the show
    // that followed must keep the bar moving.
    QThread::msleep(50);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(UanimatedGaugeF->Panel->animating());
    HideWaitAnimation();
    ASSERT_TRUE(waitUntil([] { return !UanimatedGaugeF->Panel->animating(); }));
    FreeUanimatedGaugeF();
    EXPECT_EQ(UanimatedGaugeF, nullptr);
}

TEST(WaitWindows, FanTurnsUntilHidden) {
    ShowWaitFan();
    ASSERT_NE(UanimatedFanF, nullptr);
    EXPECT_TRUE(UanimatedFanF->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(UanimatedFanF->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(UanimatedFanF->Fan->running());
    EXPECT_EQ(UanimatedFanF->Panel->text(), QStringLiteral("Моля изчакайте"));
    const int angle = UanimatedFanF->Fan->angle();
    // The fan's angle changes only while events are processed, so the check waits up to 10 s.
    EXPECT_TRUE(waitUntil([&] { return UanimatedFanF->Fan->angle() != angle; }, 10000));
    HideWaitFan();
    EXPECT_FALSE(UanimatedFanF->Fan->running());
    EXPECT_FALSE(UanimatedFanF->isVisible());
    FreeUanimatedFanF();
}

}  // namespace
