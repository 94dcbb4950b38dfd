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
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <thread>

#include "platform/fb/database.h"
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
    while (!ProcessEnded(pid) && !deadline.hasExpired()) QThread::msleep(1);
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
            if (!first.isEmpty()) {
                EXPECT_FALSE(text.contains(first)) << text.toStdString();
            }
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

// What one start showed: the texts the user read and a short name of how it ended, for the table.
struct StartSeen {
    QStringList texts;
    QString outcome;
};

// The short name of how a start ended, from the texts it showed and the dialogs it opened.
inline QString StartOutcome(const QStringList& texts, const QStringList& dialogs) {
    if (texts.isEmpty())
        return dialogs.isEmpty() ? QStringLiteral("started, no message")
                                 : QStringLiteral("started, no message (dialogs: %1)")
                                       .arg(dialogs.join(QStringLiteral(", ")));
    if (dialogs == QStringList{QStringLiteral("Регистрация на база данни")} &&
        texts == QStringList{QStringLiteral("Моля стартирайте програмата отново")})
        return QStringLiteral("failed connection: the connection dialog, \"start again\"");
    if (dialogs.isEmpty() && texts == QStringList{fb::kConnectionLostText})
        return QStringLiteral("failed connection: \"Няма връзка със сървъра...\"");
    return QStringLiteral("dialogs [%1], texts [%2]")
        .arg(dialogs.join(QStringLiteral(" | ")),
             texts.join(QStringLiteral(" | ")).replace(QLatin1Char('\n'), QLatin1Char(' ')));
}

// The text of a configuration that cannot be read: untrue whenever the row is sound.
inline void ExpectNoUnreadConfiguration(const QStringList& shown) {
    for (const QString& text : shown)
        EXPECT_FALSE(text.contains(QStringLiteral("(таблица Cfg) не може да бъде прочетен")))
            << text.toStdString();
}

// How many starts a run at random moments makes: ZV_STARTUP_KILLS when set (a long run), else
// `byDefault`.
inline int StartupKills(int byDefault) {
    const QByteArray v = qgetenv("ZV_STARTUP_KILLS");
    return v.isEmpty() ? byDefault : std::max(1, v.toInt());
}

// Kills the server from a thread of its own once a delay has passed since it was armed, unless
// the piece of work ended first.
class DelayedKill {
  public:
    explicit DelayedKill(qint64 pid) : pid_(static_cast<pid_t>(pid)) {}
    ~DelayedKill() { disarm(); }
    DelayedKill(const DelayedKill&) = delete;
    DelayedKill& operator=(const DelayedKill&) = delete;
    // Once only: later calls do nothing.
    void arm(std::chrono::microseconds delay) {
        if (armed_.exchange(true))
            return;
        thread_ = std::thread([this, delay] {
            std::unique_lock<std::mutex> lock(mutex_);
            if (wake_.wait_for(lock, delay, [this] { return disarmed_; }))
                return;
            lock.unlock();
            KillAndWait(pid_);
            killed_ = true;
        });
    }
    // Stops a kill not yet made, and waits for one under way.
    void disarm() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            disarmed_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable())
            thread_.join();
    }
    bool killed() const { return killed_; }

  private:
    pid_t pid_;
    std::atomic<bool> armed_{false};
    std::atomic<bool> killed_{false};
    std::mutex mutex_;
    std::condition_variable wake_;
    bool disarmed_ = false;
    std::thread thread_;
};

// The moments of a start at which the server dies in a run at random moments.
enum class StartMoment { WhileAttaching, AfterAttachment, InFirstRequests };

inline const char* StartMomentName(StartMoment m) {
    switch (m) {
        case StartMoment::WhileAttaching:
            return "before/while attaching";
        case StartMoment::AfterAttachment:
            return "0-1 s after the attachment";
        case StartMoment::InFirstRequests:
            return "within the first requests";
    }
    return "";
}

// Runs `run` (a program's start) `starts` times against the server, each with the server killed
// at a random moment of one of the three kinds in turn: while the attachment is being made (from
// just before it is sent to its answer), 0.1 ms to 1 s after the first attachment, or 0-5 ms after
// one of the first requests. No start shows an engine text, the text of an unreadable configuration
// (the row is sound) or a limbo warning; the table of what each moment showed is printed.
inline void KillAtRandomMoments(FirebirdServer& server, const char* title,
                                const std::function<void()>& prepare, const std::function<StartSeen()>& run,
                                int starts) {
    LostCodeTable table;
    // A start left alone: how many requests it makes and how long its attachment takes.
    int requests = 0;
    long long attachUs = 0;
    {
        prepare();
        std::atomic<int> counted{0};
        std::chrono::steady_clock::time_point attachStarted;
        const fb::ScopedBeforeRequestHook count([&](const QString& request) {
            ++counted;
            if (request.startsWith(QStringLiteral("attach ")) && attachUs == 0)
                attachStarted = std::chrono::steady_clock::now();
        });
        const fb::ScopedAfterOpenHook opened([&](fb::Database&) {
            if (attachUs == 0)
                attachUs = std::chrono::duration_cast<std::chrono::microseconds>(
                               std::chrono::steady_clock::now() - attachStarted)
                               .count();
        });
        const StartSeen seen = run();
        requests = counted;
        EXPECT_TRUE(seen.texts.isEmpty()) << seen.texts.join(QLatin1Char('|')).toStdString();
    }
    ASSERT_GT(requests, 1);
    ASSERT_GT(attachUs, 0);
    const QByteArray seedText = qgetenv("ZV_STARTUP_SEED");
    const quint64 seed = seedText.isEmpty() ? std::random_device{}() : seedText.toULongLong();
    std::printf("%s: ZV_STARTUP_SEED=%llu, %d requests, attachment %lld us\n", title,
                static_cast<unsigned long long>(seed), requests, attachUs);
    std::mt19937_64 random(seed);
    const auto uniform = [&](long long low, long long high) {
        return std::uniform_int_distribution<long long>(low, high)(random);
    };
    // Evenly over the orders of magnitude from 0.1 ms to 1 s: a start's own requests follow its
    // attachment within milliseconds, and a later kill finds it ended.
    const auto spread = [&](double lowUs, double highUs) {
        return static_cast<long long>(
            std::exp(std::uniform_real_distribution<double>(std::log(lowUs), std::log(highUs))(random)));
    };
    std::map<std::pair<int, QString>, int> seenAt;
    for (int i = 0; i < starts; ++i) {
        const auto moment = static_cast<StartMoment>(i % 3);
        const std::chrono::microseconds delay(moment == StartMoment::WhileAttaching    ? uniform(0, attachUs)
                                              : moment == StartMoment::AfterAttachment ? spread(100, 1000000)
                                                                                       : uniform(0, 5000));
        const int point = static_cast<int>(uniform(2, std::min(requests, 16)));
        SCOPED_TRACE(QStringLiteral("%1: start %2, %3, %4 us%5")
                         .arg(QString::fromUtf8(title))
                         .arg(i + 1)
                         .arg(QString::fromUtf8(StartMomentName(moment)))
                         .arg(delay.count())
                         .arg(moment == StartMoment::InFirstRequests
                                  ? QStringLiteral(" after request %1").arg(point)
                                  : QString())
                         .toStdString());
        QString why;
        ASSERT_TRUE(server.restart(&why)) << why.toStdString();
        prepare();
        StartSeen seen;
        bool killed = false;
        {
            DelayedKill kill(server.pid());
            std::atomic<int> counted{0};
            const fb::ScopedBeforeRequestHook hook([&](const QString& request) {
                const int n = ++counted;
                if ((moment == StartMoment::WhileAttaching &&
                     request.startsWith(QStringLiteral("attach "))) ||
                    (moment == StartMoment::InFirstRequests && n == point))
                    kill.arm(delay);
            });
            const fb::ScopedAfterOpenHook opened([&](fb::Database&) {
                if (moment == StartMoment::AfterAttachment)
                    kill.arm(delay);
            });
            const fb::ScopedErrorObserver observer([&table](const fb::Error& e) {
                table.add(e);
                if (!e.isConnectionLost())
                    table.noteNotLost(e);
            });
            seen = run();
            kill.disarm();
            killed = kill.killed();
        }
        ExpectNoEngineText(seen.texts, table.notLost());
        ExpectNoUnreadConfiguration(seen.texts);
        ExpectNoLimboWarning(seen.texts);
        ++seenAt[{static_cast<int>(moment),
                  killed ? seen.outcome : seen.outcome + QStringLiteral(" (the kill came after the start)")}];
    }
    QString why;
    ASSERT_TRUE(server.restart(&why)) << why.toStdString();
    std::printf("%s: %d starts killed at random moments\n", title, starts);
    std::printf("  %-28s %5s  %s\n", "moment", "runs", "what the start showed");
    for (const auto& [key, count] : seenAt)
        std::printf("  %-28s %5d  %s\n", StartMomentName(static_cast<StartMoment>(key.first)), count,
                    key.second.toUtf8().constData());
    std::fflush(stdout);
    table.print(title);
}

}  // namespace testsupport
