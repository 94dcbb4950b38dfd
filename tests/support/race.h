#pragma once
// The test side of a race of two desks over one row (the desks are tests/support/racedesk.h):
// two desk processes on one database through a server of the test's own, made ready on a row
// and released at the same instant, with the desks' write turn free or held by the test until a
// desk waits for it. Every action two desks can take on one row is raced this way, round after
// round; exactly one may win.

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QThread>
#include <array>
#include <functional>
#include <memory>
#include <optional>

#include "foundation/base/inifile.h"
#include "platform/fb/database.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "tests/support/testsupport.h"

namespace testsupport {

struct TRaceRound {
    std::array<QString, 2> answers;  // "won ...", "lost ...", "error ..." or empty (no answer)
    int winners() const {
        int n = 0;
        for (const QString& a : answers) n += a.startsWith(QLatin1String("won")) ? 1 : 0;
        return n;
    }
    // The text after the loser's "lost ", or empty.
    QString loserText() const {
        for (const QString& a : answers)
            if (a.startsWith(QLatin1String("lost ")))
                return a.mid(5);
        return QString();
    }
    bool oneWinnerOneLoser() const {
        return winners() == 1 && (answers[0].startsWith(QLatin1String("lost ")) ||
                                  answers[1].startsWith(QLatin1String("lost ")));
    }
    std::string describe() const {
        return ("desk A: " + answers[0] + " / desk B: " + answers[1]).toStdString();
    }
};

// The settings file of a race desk's folder, naming the database at `connection`.
inline void WriteRaceDeskSettings(const QString& folder, const QString& connection) {
    QDir().mkpath(folder);
    IniFile ini;
    const QString s = QStringLiteral("SELVARO");
    ini.writeString(s, QStringLiteral("LogFileName"), folder + QStringLiteral("/Selvaro.log"));
    ini.writeString(s, QStringLiteral("database_name"), connection);
    ini.writeInteger(s, QStringLiteral("KindProtocol"), -1);
    ini.writeString(s, QStringLiteral("user_name"), QStringLiteral("SYSDBA"));
    ini.writeString(s, QStringLiteral("Password"), QStringLiteral("masterkey"));
    ini.save(folder + QStringLiteral("/Selvaro.ini"));
}

class TRaceDesks {
  public:
    // Two desks of `program`, each in a folder of its own under `folder` (its settings file
    // written there, and whatever `settings` adds), on the database at `connection`.
    TRaceDesks(const QString& program, const QString& connection, const QString& folder,
               const std::function<void(const QString& deskFolder)>& settings = {})
        : connection_(connection) {
        for (int i = 0; i < 2; ++i) {
            const QString own = folder + (i == 0 ? QStringLiteral("/deskA") : QStringLiteral("/deskB"));
            WriteRaceDeskSettings(own, connection);
            if (settings)
                settings(own);
            auto p = std::make_unique<QProcess>();
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
            p->setProcessEnvironment(env);
            p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            p->start(program, {own});
            desks_[size_t(i)] = std::move(p);
        }
        watcher_.open({connection, QStringLiteral("SYSDBA"), QStringLiteral("masterkey")});
    }
    ~TRaceDesks() {
        for (auto& p : desks_) {
            if (!p)
                continue;
            p->write("quit\n");
            p->closeWriteChannel();
            if (!p->waitForFinished(20000))
                p->kill();
            p->waitForFinished(5000);
        }
    }
    TRaceDesks(const TRaceDesks&) = delete;
    TRaceDesks& operator=(const TRaceDesks&) = delete;

    // Makes both desks ready on the rows their arguments name; false (with both answers in
    // `why`) when one of them could not.
    bool prepare(const QStringList& argsA, const QStringList& argsB, QString* why = nullptr) {
        send(0, QStringLiteral("prep ") + argsA.join(QLatin1Char(' ')));
        send(1, QStringLiteral("prep ") + argsB.join(QLatin1Char(' ')));
        const QString a = answer(0), b = answer(1);
        if (why)
            *why = QStringLiteral("desk A: %1 / desk B: %2").arg(a, b);
        return a == QLatin1String("ready") && b == QLatin1String("ready");
    }

    // Releases both desks at one instant and waits for both answers. With `turnHeld` the test
    // holds the desks' write turn from before the release until a statement of a desk waits (a
    // desk queued for the turn) or both desks have answered.
    TRaceRound release(bool turnHeld) {
        std::optional<fb::Transaction> hold;
        if (turnHeld) {
            hold.emplace(watcher_, fb::Isolation::ReadCommittedNoWait);
            hold->start();
            fb::Query(*hold, QStringLiteral("update WRITE_TURN set TAKEN = TAKEN where ID = 1")).exec();
        }
        const qint64 at = QDateTime::currentMSecsSinceEpoch() + 60;
        for (int i = 0; i < 2; ++i) send(i, QStringLiteral("go %1").arg(at));
        TRaceRound round;
        QDeadlineTimer deadline(120000);
        while (!deadline.hasExpired() && (round.answers[0].isEmpty() || round.answers[1].isEmpty())) {
            for (int i = 0; i < 2; ++i)
                if (round.answers[size_t(i)].isEmpty())
                    round.answers[size_t(i)] = takeLine(i, 5);
            if (hold && (DeskWaits() || (!round.answers[0].isEmpty() && !round.answers[1].isEmpty())))
                hold.reset();  // rolled back: the turn is free
        }
        return round;
    }

    // Prepares and releases: one round.
    TRaceRound race(const QStringList& argsA, const QStringList& argsB, bool turnHeld) {
        QString why;
        if (!prepare(argsA, argsB, &why)) {
            TRaceRound failed;
            failed.answers = {QStringLiteral("error not ready: ") + why, QString()};
            return failed;
        }
        return release(turnHeld);
    }

    fb::Database& watcher() { return watcher_; }

  private:
    void send(int desk, const QString& line) {
        desks_[size_t(desk)]->write(line.toUtf8() + '\n');
        desks_[size_t(desk)]->waitForBytesWritten(5000);
    }
    // The desk's next line, waiting at most `waitMs` for it; empty when none came.
    QString takeLine(int desk, int waitMs) {
        QProcess& p = *desks_[size_t(desk)];
        QByteArray& pending = pending_[size_t(desk)];
        if (pending.indexOf('\n') < 0) {
            p.waitForReadyRead(waitMs);
            pending += p.readAllStandardOutput();
        }
        const qsizetype nl = pending.indexOf('\n');
        if (nl >= 0) {
            const QString line = QString::fromUtf8(pending.left(nl)).trimmed();
            pending.remove(0, nl + 1);
            return line;
        }
        if (p.state() == QProcess::NotRunning)
            return QStringLiteral("error the desk ended (code %1)").arg(p.exitCode());
        return QString();
    }
    QString answer(int desk) {
        QDeadlineTimer deadline(120000);
        while (!deadline.hasExpired()) {
            const QString line = takeLine(desk, 50);
            if (!line.isEmpty())
                return line;
        }
        return QStringLiteral("error no answer");
    }
    // A desk's statement is running: one waiting for the turn the test holds.
    bool DeskWaits() {
        fb::Transaction tr(watcher_, fb::Isolation::ReadCommittedNoWait);
        tr.start();
        fb::Query q(tr, QStringLiteral("select count(*) from MON$STATEMENTS where MON$STATE = 1 and "
                                       "MON$ATTACHMENT_ID <> CURRENT_CONNECTION"));
        const bool running = q.scalar().toInt() > 0;
        q.close();
        tr.commit();
        return running;
    }

    QString connection_;
    std::array<std::unique_ptr<QProcess>, 2> desks_;
    std::array<QByteArray, 2> pending_;
    fb::Database watcher_;
};

}  // namespace testsupport
