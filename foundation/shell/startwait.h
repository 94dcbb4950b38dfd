#pragma once
// While a program starts, from its first attachment to its first window, its calls of the engine
// (the attachments and the start's reads) are made off the window's thread, so that a start the
// engine keeps waiting never stands without a window: after a moment a window says that the program
// waits for the database, and when the wait goes on, what may hold it and that all programs of the
// system on this computer must be closed, with a button that ends the program.

#include <QDialog>
#include <QElapsedTimer>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "platform/fb/database.h"

class QLabel;
class QPushButton;
class QTimer;

// A termination signal (a session's end, a service stopping the program) ends the program through
// the same shut-down as its exit, and its log says so. The request is remembered (AppTerminated),
// not only sent to a running loop: the signal may be taken while no loop runs yet (the splash, the
// connection), and the first window must then not wait for input. Each program calls it before its
// first attachment: the program, not the client library, owns the signal.
void EndOnTerminationSignal();

// "The program waits for the database" and the text once the wait has gone on too long (for a
// database of the program's own engine: another program of this computer may have stopped inside
// it).
QString StartWaitingText(const QString& database);
QString StartStalledText(const QString& database);

class TfrmStartWait : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmStartWait(const QString& database, QWidget* parent = nullptr);
    // The database the start now waits for (its texts name it).
    void setDatabase(const QString& database);
    // Shows the text of a wait gone on too long and the button that ends the program.
    void showStalled();
    bool stalled() const { return stalled_; }
    QLabel* lbText;
    QPushButton* btnEnd;

  signals:
    void endRequested();

  protected:
    void closeEvent(QCloseEvent* e) override;
    void reject() override;

  private:
    QString database_;
    bool stalled_ = false;
};

struct StartWaitTimes {
    int noticeMs = 1500;  // the window comes up
    int stallMs = 15000;  // the wait is told as gone on too long, counted from the start's first wait
};

// The start's wait is one for the whole start: the window, once shown, is there whenever a call of
// the start waits, and its text of a wait gone on too long with the button stays until the start
// has reached its first window.
class ScopedStartWait {
  public:
    using Times = StartWaitTimes;
    // `endProgram` ends the program when the user asks, or when a termination signal has come and
    // the engine has not given the waiting call back. By default the program then ends at once,
    // without its shut-down (the waiting call cannot be taken back from the engine): once every
    // other thread of the program is out of the engine and the waiting call sleeps in its wait, so
    // that nothing of the program is cut off inside the engine's lock table. A test's own
    // returns, and the wait goes on.
    explicit ScopedStartWait(Times times = Times(), std::function<void()> endProgram = {});
    ~ScopedStartWait();
    ScopedStartWait(const ScopedStartWait&) = delete;
    ScopedStartWait& operator=(const ScopedStartWait&) = delete;

  private:
    struct Call;
    struct Canceller;
    void run(const fb::ConnectParams& params, const std::function<void()>& call);
    void cancelCalls();
    void askEnd(const QString& why);
    [[noreturn]] void endWhileWaiting(const QString& why);
    Times times_;
    std::function<void()> endProgram_;
    std::unique_ptr<fb::ScopedEngineRunner> runner_;
    QElapsedTimer clock_;      // from the start wait's beginning
    qint64 firstWaitAt_ = -1;  // when the call that first waited began (clock_)
    std::unique_ptr<TfrmStartWait> window_;
    // Hides the window once the start goes on without a call of the engine (a message of its own).
    std::unique_ptr<QTimer> hide_;
    bool endAsked_ = false;
    std::vector<Call*> calls_;  // the calls being made off the window's thread
    std::shared_ptr<Canceller> canceller_;
};
