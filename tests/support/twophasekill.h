#pragma once
// What the tests of payments over several databases share when they kill the paying desk at
// random moments, or cut one database's link during the commit, and then check that each payment
// is whole or absent: the desk run and killed, its start-up's recovery, the plain reads, the
// transactions in limbo, and the kill loop with its figures.
//
// The kill loop starts the paying desk (a test desk's "loop" mode, which says each moment of a
// payment on its standard output, see twophasedesk.h), kills it after a random delay, lets the
// next start recover and runs the family's checks, again and again. ZV_TWOPHASE_KILLS sets the
// kills of each run, ZV_TWOPHASE_SEED replays the random delays of a printed seed.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "platform/fb/database.h"
#include "platform/fb/error.h"
#include "platform/fb/query.h"
#include "platform/fb/service.h"
#include "platform/fb/transaction.h"
#include "platform/fb/value.h"
#include "tests/support/tcprelay.h"

namespace testsupport::twophase {

// The kills of each family and transport.
inline int KillsPerRun(int byDefault) {
    const QByteArray v = qgetenv("ZV_TWOPHASE_KILLS");
    return v.isEmpty() ? byDefault : v.toInt();
}

// The seed of the random kill moments, printed so that a failure can be replayed.
inline quint64 KillSeed() {
    const QByteArray v = qgetenv("ZV_TWOPHASE_SEED");
    const quint64 seed = v.isEmpty() ? std::random_device{}() : v.toULongLong();
    std::printf("ZV_TWOPHASE_SEED=%llu\n", static_cast<unsigned long long>(seed));
    std::fflush(stdout);
    return seed;
}

inline fb::ConnectParams Params(const QString& connection) {
    return fb::ConnectParams{connection, QStringLiteral("SYSDBA"), QStringLiteral("masterkey")};
}

// How a desk's run ended, with what it said.
struct DeskExit {
    bool finished = false;
    QProcess::ExitStatus status = QProcess::NormalExit;
    int code = -1;
    QString out, err;
    bool ok() const { return finished && status == QProcess::NormalExit && code == 0; }
    std::string text() const {
        return QStringLiteral("exit %1%2; out: %3; err: %4")
            .arg(code)
            .arg(status == QProcess::CrashExit ? QStringLiteral(" (crashed)") : QString())
            .arg(out.trimmed(), err.trimmed())
            .toStdString();
    }
};

inline DeskExit Finish(QProcess& desk, int timeoutMs) {
    DeskExit e;
    e.finished = desk.waitForFinished(timeoutMs);
    if (!e.finished) {
        desk.kill();
        desk.waitForFinished(10000);
    }
    e.status = desk.exitStatus();
    e.code = desk.exitCode();
    e.out = QString::fromLocal8Bit(desk.readAllStandardOutput());
    e.err = QString::fromLocal8Bit(desk.readAllStandardError());
    return e;
}

inline DeskExit RunDesk(const QString& program, const QStringList& args, int timeoutMs = 120000) {
    QProcess desk;
    desk.start(program, args);
    return Finish(desk, timeoutMs);
}

// The desk's start-up recovery (its "recover" mode), started again while it reports limbo left
// (exit 3): an attachment of a killed desk can hold its transaction on a server a moment longer.
// Bounded by a deadline and a count of starts.
inline DeskExit RecoverAtStart(const QString& program, const QStringList& args, int* starts = nullptr) {
    QElapsedTimer t;
    t.start();
    DeskExit e;
    for (int i = 1; i <= 100; ++i) {
        e = RunDesk(program, args);
        if (starts)
            *starts = i;
        if (!(e.finished && e.status == QProcess::NormalExit && e.code == 3) || t.elapsed() > 30000)
            break;
    }
    return e;
}

// While one lives, the plain reads of this thread reuse one attachment per database instead of
// attaching for each statement: a family's checks read dozens of figures, and an attachment to a
// server costs many times a read. Each read is still its own transaction, so it sees what was
// committed before it; an attachment whose read failed is let go, so the next read attaches anew.
class ReadSession {
  public:
    ReadSession() : outer_(current()) { current() = this; }
    ~ReadSession() { current() = outer_; }
    ReadSession(const ReadSession&) = delete;
    ReadSession& operator=(const ReadSession&) = delete;

    static ReadSession*& current() {
        static thread_local ReadSession* session = nullptr;
        return session;
    }
    fb::Database& database(const QString& connection) {
        std::unique_ptr<fb::Database>& db = databases_[connection];
        if (!db) {
            auto opened = std::make_unique<fb::Database>();
            opened->open(Params(connection));
            db = std::move(opened);
        }
        return *db;
    }
    void forget(const QString& connection) { databases_.erase(connection); }

  private:
    ReadSession* outer_;
    std::map<QString, std::unique_ptr<fb::Database>> databases_;
};

// One value of a statement in a plain read: a snapshot that ignores nothing in limbo. Values are
// bound as the statement's named parameters. Throws the engine's error.
inline fb::Value ReadScalar(const QString& connection, const QString& sql,
                            const std::vector<std::pair<QString, fb::Value>>& values = {}) {
    const auto read = [&](fb::Database& db) {
        fb::Transaction tr(db);
        fb::TransactionGuard guard(tr);
        fb::Query q(tr, sql);
        for (const auto& [name, value] : values) q.bind(name, value);
        const fb::Value v = q.scalar();
        q.close();
        guard.commit();
        return v;
    };
    if (ReadSession* session = ReadSession::current()) {
        try {
            return read(session->database(connection));
        } catch (const fb::Error&) {
            session->forget(connection);
            throw;
        }
    }
    fb::Database db;
    db.open(Params(connection));
    return read(db);
}

// The numbers of a row of statements, as one read sees them; an unreadable one makes the check
// fail with the engine's words.
inline double Number(const QString& connection, const QString& sql,
                     const std::vector<std::pair<QString, fb::Value>>& values = {}) {
    try {
        const fb::Value v = ReadScalar(connection, sql, values);
        return v.isNull() ? 0 : v.toDouble();
    } catch (const fb::Error& e) {
        ADD_FAILURE() << connection.toStdString() << ": " << sql.toStdString() << ": "
                      << e.message().toStdString();
        return -1;
    }
}

// Whether `name` is a plain table name as the schema stores it (names cannot be bound, so only
// such a name is written into a statement).
inline bool PlainName(const QString& name) {
    static const QRegularExpression plain(QStringLiteral("^[A-Z][A-Z0-9_$]*$"));
    return plain.match(name).hasMatch();
}

// The tables of a database that a plain read cannot read through, with the engine's words.
// `tables` are named as the schema stores them.
inline QStringList Unreadable(const QString& connection, const QStringList& tables) {
    QStringList faults;
    for (const QString& table : tables) {
        if (!PlainName(table)) {
            faults << connection + QStringLiteral(" ") + table + QStringLiteral(": not a plain table name");
            continue;
        }
        try {
            ReadScalar(connection, QStringLiteral("select count(*) from ") + table);
        } catch (const fb::Error& e) {
            faults << connection + QStringLiteral(" ") + table + QStringLiteral(": ") + e.message();
        }
    }
    return faults;
}

// The transactions in limbo of each database ("connection: ids"), by the server's own list.
inline QStringList Limbo(const QStringList& connections) {
    QStringList found;
    for (const QString& c : connections) {
        try {
            const std::vector<fb::LimboTransaction> limbo = fb::ListLimbo(Params(c));
            QStringList ids;
            for (const fb::LimboTransaction& t : limbo)
                ids << QString::number(t.id) + QStringLiteral(" (") + t.databases.join(QStringLiteral(", ")) +
                           QStringLiteral(")");
            if (!ids.isEmpty())
                found << c + QStringLiteral(": ") + ids.join(QStringLiteral("; "));
        } catch (const fb::Error& e) {
            found << c + QStringLiteral(": cannot list: ") + e.message();
        }
    }
    return found;
}

// Where a kill landed, by the last line the desk said before it.
enum class Landed { StartUp, Body, Commit, AfterCommit };
constexpr int kLandings = 4;
inline const char* LandedName(Landed l) {
    switch (l) {
        case Landed::StartUp:
            return "start-up and recovery";
        case Landed::Body:
            return "body of a payment or between payments";
        case Landed::Commit:
            return "inside the commit (journal, prepare, commit)";
        case Landed::AfterCommit:
            return "after the last commit, forgetting the journal";
    }
    return "?";
}

// The kind of document the desk was at when killed: its last "kind NAME" line ("-" when none).
inline QString KindAt(const QString& output) {
    const QStringList lines = output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (auto it = lines.crbegin(); it != lines.crend(); ++it)
        if (it->startsWith(QStringLiteral("kind ")))
            return it->mid(5);
    return QStringLiteral("-");
}

// A line that says a document was posted (a payment, an annulment, a credit note).
inline bool SaysDocument(const QString& line) {
    return line.startsWith(QStringLiteral("posted ")) || line.startsWith(QStringLiteral("annulled ")) ||
           line.startsWith(QStringLiteral("credited "));
}

// `databases` is how many the run's commits join at most; a commit that joins fewer (a reversal
// that leaves one database alone) ends with the step of the last database it named since its
// "commit" line.
inline Landed LandedAt(const QString& output, int databases) {
    const QStringList lines = output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (lines.isEmpty())
        return Landed::StartUp;
    const QString last = lines.last();
    if (last == QStringLiteral("commit"))
        return Landed::Commit;
    if (!last.startsWith(QStringLiteral("step ")))
        return Landed::Body;
    int joined = 0;
    for (auto it = lines.crbegin(); it != lines.crend() && *it != QStringLiteral("commit"); ++it)
        if (it->startsWith(QStringLiteral("step ")))
            joined = std::max(joined, it->section(QLatin1Char(' '), 2, 2).toInt() + 1);
    joined = std::min(std::max(joined, 1), databases);
    return last == QStringLiteral("step after-commit %1").arg(joined - 1) ? Landed::AfterCommit
                                                                          : Landed::Commit;
}

struct KillFigures {
    int kills = 0, documents = 0, retries = 0;
    int landed[kLandings] = {};
    qint64 ms = 0;
    qint64 startMs = 0, paymentMs = 0;  // as the first run measured them
    // By the kind of document the kill met: the kills, and those inside the commit.
    std::map<QString, std::pair<int, int>> kinds;
    std::string text() const {
        QString s = QStringLiteral(
                        "%1 kills in %2 s (%3 ms a cycle), %4 documents said posted, %5 restarts "
                        "of a recovery that found limbo left; the desk's start %6 ms, a payment %7 ms")
                        .arg(kills)
                        .arg(ms / 1000.0, 0, 'f', 1)
                        .arg(kills ? ms / kills : 0)
                        .arg(documents)
                        .arg(retries)
                        .arg(startMs)
                        .arg(paymentMs);
        for (int i = 0; i < kLandings; ++i)
            s += QStringLiteral("; %1: %2").arg(QString::fromLatin1(LandedName(Landed(i)))).arg(landed[i]);
        if (kinds.size() > 1 || (kinds.size() == 1 && kinds.begin()->first != QStringLiteral("-"))) {
            s += QStringLiteral("; by kind (kills/inside the commit):");
            for (const auto& [kind, n] : kinds)
                s += QStringLiteral(" %1 %2/%3").arg(kind).arg(n.first).arg(n.second);
        }
        return s.toStdString();
    }
};

// A family's kill run.
struct KillRun {
    QString program;
    QStringList loopArgs;  // pays until killed
    // When set, the loop's arguments of each cycle (from 1) instead: a loop over several kinds of
    // document can start each cycle at another kind, so that the kills meet every kind.
    std::function<QStringList(int cycle)> loopArgsOf;
    QStringList recoverArgs;  // the start-up's recovery alone
    QStringList payArgs;      // one payment, run to its end
    int databases = 2;        // joined in each commit
    QStringList connections;  // every database of the family, for the limbo list
    // The family's checks after each cycle (whole or absent, tables readable), as expectations.
    std::function<void()> check;
    // The desk program's own start after each kill, before the test desk's recovery: empty when
    // it started, else what went wrong (not set: not run).
    std::function<QString()> deskStart;
};

// After a kill: the desk program's own start, the start-up's recovery, the limbo list and the
// family's checks, as expectations. The recovery's starts (more than one while limbo was left).
inline int ExpectTheNextStartClean(const KillRun& run) {
    if (run.deskStart) {
        const QString said = run.deskStart();
        EXPECT_TRUE(said.isEmpty()) << "the desk program's start: " << said.toStdString();
    }
    int starts = 0;
    const DeskExit recovered = RecoverAtStart(run.program, run.recoverArgs, &starts);
    EXPECT_TRUE(recovered.ok()) << "the start-up's recovery: " << recovered.text();
    const QStringList limbo = Limbo(run.connections);
    EXPECT_TRUE(limbo.isEmpty()) << limbo.join(QLatin1Char('\n')).toStdString();
    ReadSession reads;
    run.check();
    return starts;
}

// Kills the paying desk `kills` times at random moments; after each kill the next start
// recovers and the family's checks and the limbo list run. Stops at the first failing cycle,
// naming the seed, the cycle and where the kill landed.
inline KillFigures RunKills(const KillRun& run, int kills, quint64 seed) {
    KillFigures f;
    std::mt19937_64 rng(seed);
    QElapsedTimer total;
    total.start();
    // The first run measures how long the start and a payment take: the kills then fall anywhere
    // from the start to the third payment, most of them after the start.
    qint64 window = 0;
    for (int cycle = 1; cycle <= kills; ++cycle) {
        QProcess desk;
        desk.start(run.program, run.loopArgsOf ? run.loopArgsOf(cycle) : run.loopArgs);
        if (!desk.waitForStarted(30000)) {
            ADD_FAILURE() << "the desk did not start";
            break;
        }
        bool endedByItself = false;
        QByteArray said;  // what the first run said while it was measured
        if (window == 0) {
            // Until the third document (or the deadline).
            QElapsedTimer t;
            t.start();
            qint64 started = -1, first = -1, third = -1;
            while (third < 0 && t.elapsed() < 120000) {
                if (!desk.waitForReadyRead(int(120000 - t.elapsed()))) {
                    endedByItself = desk.state() == QProcess::NotRunning;
                    break;
                }
                said += desk.readAllStandardOutput();
                const QList<QByteArray> lines = said.split('\n');
                int docs = 0;
                for (const QByteArray& l : lines) {
                    if (l == "start" && started < 0)
                        started = t.elapsed();
                    if (SaysDocument(QString::fromLatin1(l)))
                        ++docs;
                }
                if (docs >= 1 && first < 0)
                    first = t.elapsed();
                if (docs >= 3)
                    third = t.elapsed();
            }
            if (third < 0 && !endedByItself) {
                ADD_FAILURE() << "the paying desk posted no three documents in two minutes: "
                              << said.constData();
                desk.kill();
                desk.waitForFinished(10000);
                break;
            }
            if (!endedByItself) {
                f.startMs = started;
                f.paymentMs = std::max<qint64>(1, (third - first) / 2);
                window = std::max<qint64>(50, started + 3 * f.paymentMs);
            }
            desk.kill();
        } else {
            // A quarter of the kills within the start, the rest within its first three payments.
            const bool inStart = std::uniform_int_distribution<int>(0, 3)(rng) == 0;
            const qint64 delay =
                inStart ? std::uniform_int_distribution<qint64>(0, f.startMs)(rng)
                        : f.startMs + std::uniform_int_distribution<qint64>(0, window - f.startMs)(rng);
            if (desk.waitForFinished(int(delay)))
                endedByItself = true;
            else
                desk.kill();
        }
        DeskExit killed = Finish(desk, 30000);
        killed.out = QString::fromLocal8Bit(said) + killed.out;
        if (endedByItself) {
            ADD_FAILURE() << "seed " << seed << " cycle " << cycle
                          << ": the paying desk ended by itself: " << killed.text();
            break;
        }
        const Landed landed = LandedAt(killed.out, run.databases);
        ++f.kills;
        ++f.landed[int(landed)];
        std::pair<int, int>& byKind = f.kinds[KindAt(killed.out)];
        ++byKind.first;
        if (landed == Landed::Commit)
            ++byKind.second;
        for (const QString& l : killed.out.split(QLatin1Char('\n')))
            if (SaysDocument(l))
                ++f.documents;
        const QStringList lines = killed.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        SCOPED_TRACE(QStringLiteral("seed %1, cycle %2, the kill after \"%3\" (%4)")
                         .arg(seed)
                         .arg(cycle)
                         .arg(lines.isEmpty() ? QString() : lines.last())
                         .arg(QString::fromLatin1(LandedName(landed)))
                         .toStdString());
        f.retries += ExpectTheNextStartClean(run) - 1;
        if (::testing::Test::HasFailure())
            break;
    }
    if (!::testing::Test::HasFailure()) {
        SCOPED_TRACE("the payment after the last kill");
        const DeskExit paid = RunDesk(run.program, run.payArgs);
        EXPECT_TRUE(paid.ok()) << paid.text();
        ReadSession reads;
        run.check();
    }
    f.ms = total.elapsed();
    return f;
}

// One document killed between the two phases of its commit (the desk's die-between mode, which
// kills itself once every database has prepared): the desk program's next start, the start-up's
// recovery, the limbo list and the family's checks, then the next payment and the checks again.
// The desk's run is returned, for what it said before its death.
inline DeskExit KillBetweenThePhases(const KillRun& run, const QStringList& dieArgs) {
    const DeskExit died = RunDesk(run.program, dieArgs);
    EXPECT_TRUE(died.finished && died.status == QProcess::CrashExit)
        << "the desk was to die between the phases: " << died.text();
    ExpectTheNextStartClean(run);
    const DeskExit paid = RunDesk(run.program, run.payArgs);
    EXPECT_TRUE(paid.ok()) << "the next payment: " << paid.text();
    ReadSession reads;
    run.check();
    return died;
}

// Runs the desk's "cut" mode: when the desk says "cut" the relay's connections are cut, and the
// desk is told to go on. `cuts` gets how many connections were cut (-1 when never asked).
inline DeskExit RunWithCut(const QString& program, const QStringList& args, TcpRelay& relay, int* cuts) {
    *cuts = -1;
    QProcess desk;
    desk.start(program, args);
    QElapsedTimer t;
    t.start();
    QByteArray said;
    while (*cuts < 0 && t.elapsed() < 120000 && desk.waitForReadyRead(int(120000 - t.elapsed()))) {
        said += desk.readAllStandardOutput();
        if (said.split('\n').contains("cut")) {
            *cuts = relay.cut();
            desk.write("go\n");
            desk.waitForBytesWritten(10000);
        }
    }
    DeskExit e = Finish(desk, 120000);
    e.out = QString::fromLocal8Bit(said) + e.out;
    return e;
}

}  // namespace testsupport::twophase
