#pragma once
// The wait and progress windows shown while long work runs. They are created once
// at start-up and kept to the end of the run, so that showing them costs nothing.
// Qt paints only on the user-interface thread: the moving bar and the fan are driven
// by timers of that thread; a one-shot timer thread tells the window when to stop.

#include <QDialog>
#include <QFrame>
#include <QMutex>
#include <QThread>
#include <QWaitCondition>
#include <functional>
#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

// A wait that ends when it is signalled or when its time-out passes; the owner's
// callback then runs on the user-interface thread with the outcome (true: signalled).
// Between waits the thread sleeps; it ends when stopped or destroyed.
class TTimerThread : public QThread {
  public:
    static constexpr int kInfinite = -1;
    using Callback = std::function<void(TTimerThread* sender, bool signalled)>;

    explicit TTimerThread(Callback callback = {});
    ~TTimerThread() override;

    // Starts a wait of the given milliseconds (kInfinite: until signalled). A wait still
    // in progress, or its outcome not yet delivered, ends without its callback.
    void Start(int timeoutMs);
    // Ends the wait in progress as signalled; nothing when no wait is in progress.
    void Signal();
    // Ends the thread; a pending callback is dropped.
    void Stop();

    bool Waiting() const;
    // The outcome of the last wait that ended.
    bool Signalled() const;

  protected:
    void run() override;

  private:
    void deliver(quint64 generation, bool signalled);

    Callback callback_;
    mutable QMutex mutex_;
    QWaitCondition cond_;
    bool terminated_ = false;
    bool waiting_ = false;
    bool event_ = false;
    bool signalled_ = false;
    int timeout_ = kInfinite;
    quint64 generation_ = 0;
};

// The frames of the moving bar: it grows to the right, shrinks from the left, grows back
// to the left and shrinks to the left, each phase in about fifty frames.
class TWaitBarAnimation {
  public:
    explicit TWaitBarAnimation(int width = 0) { reset(width); }
    void reset(int width);
    void advance();
    int phase() const { return phase_; }
    int left() const { return left_; }
    int right() const { return right_; }
    int step() const { return step_; }
    int width() const { return width_; }

  private:
    int width_ = 0, step_ = 1, phase_ = 0, left_ = 0, right_ = 0;
};

// The panel "Моля изчакайте" that carries the moving bar (pure blue on the panel's colour).
class TWaitBarPanel : public QFrame {
    Q_OBJECT
  public:
    explicit TWaitBarPanel(QWidget* parent = nullptr);
    void startAnimation();
    void stopAnimation();
    bool animating() const;
    const TWaitBarAnimation& animation() const { return animation_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    QTimer* timer_;
    TWaitBarAnimation animation_;
};

// The turning picture of the fan window.
class TFanPicture : public QWidget {
    Q_OBJECT
  public:
    explicit TFanPicture(QWidget* parent = nullptr);
    void start();
    void stop();
    bool running() const;
    int angle() const { return angle_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QTimer* timer_;
    int angle_ = 0;
};

// "Моля изчакайте....": a progress bar whose callers set maximum, position and step.
class TFGauge : public QDialog {
    Q_OBJECT
  public:
    explicit TFGauge(QWidget* parent = nullptr);
    QProgressBar* Bar;
    int Step = 1;
    // Advances the bar by Step and repaints it at once.
    void StepIt();
};

// The same with a label and a "Стоп" button that sets Stopped.
class TFGaugeEx : public QDialog {
    Q_OBJECT
  public:
    explicit TFGaugeEx(QWidget* parent = nullptr);
    QProgressBar* Bar;
    QLabel* Label;
    QPushButton* btnStop;
    bool Stopped = false;
    int Step = 1;
    void StepIt();
};

// "Моля изчакайте" with the moving bar.
class TUanimatedGaugeF : public QDialog {
    Q_OBJECT
  public:
    explicit TUanimatedGaugeF(QWidget* parent = nullptr);
    ~TUanimatedGaugeF() override;
    TWaitBarPanel* Panel;
    TTimerThread* timerThread() { return timer_.get(); }

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    std::unique_ptr<TTimerThread> timer_;
};

// A borderless window on top of the others, centred on the desktop, with the turning fan.
class TUanimatedFanF : public QDialog {
    Q_OBJECT
  public:
    explicit TUanimatedFanF(QWidget* parent = nullptr);
    ~TUanimatedFanF() override;
    TFanPicture* Fan;
    QLabel* Panel;
    TTimerThread* timerThread() { return timer_.get(); }

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    std::unique_ptr<TTimerThread> timer_;
};

// "Моля Изчакайте. Зареждам данни..." (shown and hidden by the rent register).
class TFrmWaitF : public QDialog {
    Q_OBJECT
  public:
    explicit TFrmWaitF(QWidget* parent = nullptr);
};

// "Моля изчакайте.... Зареждам данните".
class TFrmShowMeF : public QDialog {
    Q_OBJECT
  public:
    explicit TFrmShowMeF(QWidget* parent = nullptr);
};

// The windows of the run (null before start-up creates them and after exit frees them).
extern TFGauge* FGauge;
extern TFGaugeEx* FGaugeEx;
extern TUanimatedGaugeF* UanimatedGaugeF;
extern TUanimatedFanF* UanimatedFanF;
extern TFrmWaitF* FrmWaitF;
extern TFrmShowMeF* FrmShowMeF;

// Creation and destruction of each window, for start-up's ordered list; creating an
// existing window keeps it.
void CreateFGauge();
void FreeFGauge();
void CreateFGaugeEx();
void FreeFGaugeEx();
void CreateUanimatedGaugeF();
void FreeUanimatedGaugeF();
void CreateUanimatedFanF();
void FreeUanimatedFanF();
void CreateFrmWaitF();
void FreeFrmWaitF();
void CreateFrmShowMeF();
void FreeFrmShowMeF();

// Shows the moving bar and lets pending events run (creates the window when start-up has not).
void ShowWaitAnimation();
// Ends the wait of the window's timer (its callback stops the bar) and hides the window.
void HideWaitAnimation();
void ShowWaitFan();
void HideWaitFan();
