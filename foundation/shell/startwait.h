#pragma once
// While a program starts, from its first attachment to its first window, its calls of the engine
// (the attachments and the start's reads) are made off the window's thread, so that a start the
// engine keeps waiting never stands without a window: after a moment a window says that the program
// waits for the database, and when the wait goes on, what may hold it and that all programs of the
// system on this computer must be closed, with a button that ends the program.

#include <QDialog>
#include <QString>
#include <functional>
#include <memory>

#include "platform/fb/database.h"

class QLabel;
class QPushButton;

// A termination signal (a session's end, a service stopping the program) ends the program through
// the same shut-down as its exit. The request is remembered (AppTerminated), not only sent to a
// running loop: the signal may be taken while no loop runs yet (the splash, the connection), and
// the first window must then not wait for input. Each program calls it before its first attachment.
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
    // Shows the text of a wait gone on too long and the button that ends the program.
    void showStalled();
    QLabel* lbText;
    QPushButton* btnEnd;

  signals:
    void endRequested();

  protected:
    void closeEvent(QCloseEvent* e) override;
    void reject() override;

  private:
    QString database_;
};

struct StartWaitTimes {
    int noticeMs = 1500;  // the window comes up
    int stallMs = 15000;  // the wait is told as gone on too long
};

class ScopedStartWait {
  public:
    using Times = StartWaitTimes;
    // `endProgram` ends the program when the user asks (or a termination signal has come) while a
    // call of the engine still waits and the wait counts as gone on too long: by default it writes
    // the log and ends the process at once, since the waiting call cannot be taken back from the
    // engine. A test's own returns, and the wait goes on.
    explicit ScopedStartWait(Times times = Times(), std::function<void()> endProgram = {});
    ~ScopedStartWait();
    ScopedStartWait(const ScopedStartWait&) = delete;
    ScopedStartWait& operator=(const ScopedStartWait&) = delete;

  private:
    void run(const fb::ConnectParams& params, const std::function<void()>& call);
    Times times_;
    std::function<void()> endProgram_;
    std::unique_ptr<fb::ScopedEngineRunner> runner_;
};
