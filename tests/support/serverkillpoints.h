#pragma once
// Kills the tests' own server at one request after another of a piece of work (a program's
// start, a desk's press): before the request is sent, or while it is on its way. Each run is
// checked for what the user was shown, and the client's codes met on the way are counted.

#include <gtest/gtest.h>
#include <signal.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QThread>
#include <atomic>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>

#include "platform/fb/error.h"
#include "platform/fb/statementclock.h"
#include "tests/support/fbserver.h"

namespace testsupport {

// The client's codes met by every run, with how the program read them.
class LostCodeTable {
  public:
    void add(const fb::Error& e) {
        const std::lock_guard<std::mutex> lock(mutex_);
        for (const long code : e.gdsCodes()) {
            Row& r = rows_[code];
            ++r.met;
            if (e.isConnectionLost())
                ++r.lost;
            if (r.text.isEmpty())
                r.text = e.engineText().section(QLatin1Char('\n'), 0, 0);
        }
    }
    // Every error that is not read as a lost connection, for the test to judge.
    std::vector<fb::Error> notLost() const {
        const std::lock_guard<std::mutex> lock(mutex_);
        return notLost_;
    }
    void noteNotLost(const fb::Error& e) {
        const std::lock_guard<std::mutex> lock(mutex_);
        notLost_.push_back(e);
    }
    void print(const char* title) const {
        const std::lock_guard<std::mutex> lock(mutex_);
        std::printf("%s: client codes met when the server was killed\n", title);
        std::printf("  %-10s %6s %6s  %s\n", "code", "met", "lost", "engine text");
        for (const auto& [code, r] : rows_)
            std::printf("  %-10ld %6d %6d  %s\n", code, r.met, r.lost, r.text.toUtf8().constData());
        std::printf(
            "  (lost: read as a lost connection; a connection rejected while it is made is asked for\n"
            "   once more, and the second answer decides)\n");
        std::fflush(stdout);
    }

  private:
    struct Row {
        int met = 0;
        int lost = 0;
        QString text;
    };
    mutable std::mutex mutex_;
    std::map<long, Row> rows_;
    std::vector<fb::Error> notLost_;
};

// Kills the process and waits until it is dead (a zombie, left for its owner to reap).
inline void KillAndWait(pid_t pid) {
    ::kill(pid, SIGKILL);
    QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            return;
        const QByteArray line = stat.readAll();
        const qsizetype close = line.lastIndexOf(')');
        if (close < 0 || line.mid(close + 2, 1) == "Z")
            return;
        QThread::msleep(1);
    }
}

// While alive: the server dies at the request numbered `point` (from 1) of this thread and
// every other. `inFlight` lets the request go out while the server is dying; otherwise the
// server is gone before it is sent. Every error built meanwhile goes to the table.
class KillAtRequest {
  public:
    KillAtRequest(FirebirdServer& server, int point, bool inFlight, LostCodeTable& table)
        : hook_([this, &server, point, inFlight](const QString& request) {
              if (++requests_ != point)
                  return;
              killedAt_ = request;
              const auto pid = static_cast<pid_t>(server.pid());
              if (inFlight)
                  ::kill(pid, SIGKILL);
              else if (QThread::currentThread() == server.thread())
                  server.kill();
              else
                  KillAndWait(pid);  // the server's process object belongs to another thread
          }),
          observer_([&table](const fb::Error& e) {
              table.add(e);
              if (!e.isConnectionLost())
                  table.noteNotLost(e);
          }) {}
    // The requests counted so far (a run without a kill counts a start's requests).
    int requests() const { return requests_; }
    bool killed() const { return !killedAt_.isEmpty(); }
    QString killedAt() const { return killedAt_; }

  private:
    std::atomic<int> requests_{0};
    QString killedAt_;
    fb::ScopedBeforeRequestHook hook_;
    fb::ScopedErrorObserver observer_;
};

// The points to kill at among `requests` requests: all of them when few, else spread evenly,
// the first and the last always among them.
inline std::vector<int> KillPoints(int requests, int most = 24) {
    std::vector<int> points;
    if (requests <= most) {
        for (int i = 1; i <= requests; ++i) points.push_back(i);
        return points;
    }
    for (int i = 0; i < most; ++i)
        points.push_back(1 + static_cast<int>((long long)i * (requests - 1) / (most - 1)));
    return points;
}

// What the user was shown holds none of the engine's own texts: no error's engine text (a lost
// connection's is kept for the log only) and none of the engine's typical English words.
inline void ExpectNoEngineText(const QStringList& shown, const std::vector<fb::Error>& notLost) {
    static const QRegularExpression kEngineWords(
        QStringLiteral(
            "\\b(invalid|handle|connection|network|rejected|shutdown|unavailable|Error (reading|writing)|"
            "remote interface|statement|transaction)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    for (const QString& text : shown) {
        EXPECT_FALSE(kEngineWords.match(text).hasMatch()) << text.toStdString();
        for (const fb::Error& e : notLost) {
            const QString first = e.engineText().section(QLatin1Char('\n'), 0, 0);
            if (!first.isEmpty())
                EXPECT_FALSE(text.contains(first)) << text.toStdString();
        }
    }
}

// The warning of a transaction in limbo at the start: never shown when none is in limbo.
inline void ExpectNoLimboWarning(const QStringList& shown) {
    for (const QString& text : shown)
        EXPECT_FALSE(text.contains(QStringLiteral("незавършена транзакция"))) << text.toStdString();
}

// Runs `run` (a program's start or a desk's press, giving back the texts the user was shown)
// against the server: left alone until its count of requests settles (a first run may make
// what the later ones find), then once per kill point, the server killed before the request
// and while it is on its way. `prepare` comes before each run, the server up again. No run
// shows an engine text or a limbo warning; the table of the codes met is printed.
inline void KillAtEveryRequest(FirebirdServer& server, const char* title,
                               const std::function<void()>& prepare, const std::function<QStringList()>& run,
                               int most = 200) {
    LostCodeTable table;
    int requests = 0;
    for (int previous = -1, rounds = 0; requests != previous && rounds < 4; ++rounds) {
        previous = requests;
        prepare();
        const KillAtRequest count(server, 0, false, table);
        const QStringList shown = run();
        requests = count.requests();
        ExpectNoEngineText(shown, table.notLost());
    }
    ASSERT_GT(requests, 0);
    int runs = 0;
    for (const bool inFlight : {false, true})
        for (const int point : KillPoints(requests, most)) {
            SCOPED_TRACE(QStringLiteral("%1: request %2 of %3%4")
                             .arg(QString::fromUtf8(title))
                             .arg(point)
                             .arg(requests)
                             .arg(inFlight ? QStringLiteral(", on its way") : QString())
                             .toStdString());
            QString why;
            ASSERT_TRUE(server.restart(&why)) << why.toStdString();
            prepare();
            QStringList shown;
            {
                const KillAtRequest kill(server, point, inFlight, table);
                shown = run();
                EXPECT_TRUE(kill.killed());
            }
            ExpectNoEngineText(shown, table.notLost());
            ExpectNoLimboWarning(shown);
            ++runs;
        }
    QString why;
    ASSERT_TRUE(server.restart(&why)) << why.toStdString();
    std::printf("%s: %d runs, %d requests each\n", title, runs, requests);
    table.print(title);
}

}  // namespace testsupport
