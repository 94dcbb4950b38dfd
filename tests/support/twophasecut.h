#pragma once
// The test's side of the desk that lives through the cut of a link during its commit
// (twophasecutdesk.h): it is started, its link cut when it says "cut", told to go on with its
// next payment and, once the test has checked the databases from its own attachments while the
// desk still holds its own, told to quit. And the checks of a database whose journal was made by
// a desk killed on the way.

#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <functional>

#include "platform/fb/twophase.h"
#include "tests/support/tcprelay.h"
#include "tests/support/twophasekill.h"

namespace testsupport::twophase {

// How a link is cut: both ends see it (the server ends the desk's attachment at once), or only
// the desk's (the server keeps the attachment and its transaction, as after a link broken near
// the desk, until told otherwise).
enum class LinkCut { BothEnds, DeskEnd };

inline const char* LinkCutName(LinkCut cut) {
    return cut == LinkCut::BothEnds ? "both ends" : "the desk's end";
}

class GoingOnDesk {
  public:
    // Starts the desk and cuts the relay's connections when it says "cut"; returns once the desk
    // has told the outcome of the payment cut (false when it did not, in a minute).
    bool start(const QString& program, const QStringList& args, TcpRelay& relay,
               LinkCut how = LinkCut::BothEnds) {
        desk_.start(program, args);
        if (!waitFor(QStringLiteral("cut")))
            return false;
        cuts_ = how == LinkCut::BothEnds ? relay.cut() : relay.cutLeavingServer();
        tell("go");
        if (!waitFor(QStringLiteral("ready")))
            return false;
        cutOutcome_ = outcomes().value(0);
        return true;
    }
    // Tells the desk to make its next payment; false when it did not tell its outcome in time.
    bool next() {
        tell("next");
        if (!waitFor(QStringLiteral("waiting")))
            return false;
        nextOutcome_ = outcomes().value(1);
        return true;
    }
    DeskExit quit() {
        tell("quit");
        DeskExit e = Finish(desk_, 60000);
        e.out = QString::fromLocal8Bit(said_) + e.out;
        return e;
    }
    ~GoingOnDesk() {
        if (desk_.state() != QProcess::NotRunning) {
            desk_.kill();
            desk_.waitForFinished(10000);
        }
    }

    // The databases where the server keeps more attachments of the desk's process than the one it
    // holds ("connection: N"): a lost attachment the server still keeps, whose transaction the
    // limbo listing and a plain read would wait for.
    QStringList attachmentsBeyondItsOwn(const QStringList& connections) {
        QStringList found;
        for (const QString& c : connections) {
            const double n =
                Number(c, QStringLiteral("select count(*) from MON$ATTACHMENTS where MON$REMOTE_PID = :pid"),
                       {{QStringLiteral("pid"), fb::Value(int(desk_.processId()))}});
            if (n != 1)
                found << QStringLiteral("%1: %2").arg(c).arg(n);
        }
        return found;
    }
    int cuts() const { return cuts_; }
    // "posted N" or "failed TEXT".
    const QString& cutOutcome() const { return cutOutcome_; }
    const QString& nextOutcome() const { return nextOutcome_; }
    // What the desk said so far, with its errors and how it ended when it did.
    QString said() {
        QString text = QString::fromLocal8Bit(said_) + QString::fromLocal8Bit(desk_.readAllStandardError());
        if (desk_.state() == QProcess::NotRunning)
            text +=
                QStringLiteral("\n(ended: exit %1%2)")
                    .arg(desk_.exitCode())
                    .arg(desk_.exitStatus() == QProcess::CrashExit ? QStringLiteral(", crashed") : QString());
        return text;
    }
    // What its attachments' recoveries said ("recovered ...", "limbo left ...").
    QStringList recoveries() const {
        QStringList r;
        for (const QString& l : lines())
            if (l.startsWith(QStringLiteral("recovered ")) || l.startsWith(QStringLiteral("limbo left ")))
                r << l;
        return r;
    }

  private:
    QStringList lines() const {
        return QString::fromLocal8Bit(said_).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    void tell(const char* word) {
        desk_.write(QByteArray(word) + '\n');
        desk_.waitForBytesWritten(10000);
    }
    bool waitFor(const QString& line) {
        QElapsedTimer t;
        t.start();
        for (;;) {
            if (lines().contains(line))
                return true;
            if (t.elapsed() > kWaitMs || !desk_.waitForReadyRead(int(kWaitMs - t.elapsed())))
                return lines().contains(line);
            said_ += desk_.readAllStandardOutput();
        }
    }
    // The outcomes said so far: the payment cut's, then the next one's.
    QStringList outcomes() const {
        QStringList o;
        for (const QString& l : lines())
            if (l.startsWith(QStringLiteral("posted ")) || l.startsWith(QStringLiteral("failed ")))
                o << l;
        return o;
    }

    // A payment takes a second or two; one that waits longer waits on a row held for good.
    static constexpr int kWaitMs = 60000;
    QProcess desk_;
    QByteArray said_;
    int cuts_ = -1;
    QString cutOutcome_, nextOutcome_;
};

// The checks made from the test's own attachments while the desk that lived through a cut holds
// its own, after its next payment: no lost attachment of the desk kept by the server (it would hold
// the listing and the reads), nothing in limbo, the family's books whole with CFG readable, the
// documents as the cut's step decides (`posted`: the cut payment kept), and what the desk said of
// the cut payment true.
inline void ExpectSettledWhileTheDeskLives(GoingOnDesk& desk, const QStringList& connections,
                                           const QString& main, bool posted,
                                           const std::function<void()>& expectWhole,
                                           const std::function<int()>& documents) {
    const QStringList kept = desk.attachmentsBeyondItsOwn(connections);
    ASSERT_TRUE(kept.isEmpty()) << kept.join(QLatin1Char('\n')).toStdString();
    const QStringList limbo = Limbo(connections);
    EXPECT_TRUE(limbo.isEmpty()) << limbo.join(QLatin1Char('\n')).toStdString();
    ReadSession reads;
    expectWhole();
    const QStringList cfg = Unreadable(main, {QStringLiteral("CFG")});
    EXPECT_TRUE(cfg.isEmpty()) << cfg.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(documents(), posted ? 2 : 1) << desk.said().toStdString();
    if (desk.cutOutcome().startsWith(QStringLiteral("posted ")))
        EXPECT_EQ(documents(), 2);
    if (desk.cutOutcome() == QStringLiteral("failed ") + fb::kConnectionLostText)
        EXPECT_EQ(documents(), 1);
}

// The journal's objects missing from a database ("connection: NAME").
inline QStringList JournalMissing(const QString& connection) {
    QStringList missing;
    for (const fb::JournalObject& o : fb::TwoPhaseJournalObjects()) {
        const QString sql =
            o.procedure ? QStringLiteral("select count(*) from RDB$PROCEDURES where RDB$PROCEDURE_NAME = :n")
                        : QStringLiteral("select count(*) from RDB$RELATIONS where RDB$RELATION_NAME = :n");
        if (Number(connection, sql, {{QStringLiteral("n"), fb::Value(QString::fromLatin1(o.name))}}) != 1)
            missing << connection + QStringLiteral(": ") + QString::fromLatin1(o.name);
    }
    return missing;
}

// Runs a desk's "die-journal K" mode: the journal statements it said it made before its death.
inline QStringList JournalStatementsBeforeDeath(const QString& program, const QStringList& args, bool* died) {
    const DeskExit e = RunDesk(program, args);
    *died = e.finished && e.status == QProcess::CrashExit;
    QStringList made;
    for (const QString& l : e.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        if (l.startsWith(QStringLiteral("journal ")))
            made << l.mid(8);
    return made;
}

}  // namespace testsupport::twophase
