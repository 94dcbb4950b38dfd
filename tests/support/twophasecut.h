#pragma once
// The test's side of the desk that lives through the cut of a link during its commit
// (twophasecutdesk.h): it is started, its link cut when it says "cut", told to go on with its
// next payment and, once the test has checked the databases from its own attachments while the
// desk still holds its own, told to quit. And the checks of a database whose journal was made by
// a desk killed on the way. And the gate that holds a desk's commit in the server while the test
// cuts the desk's link to its own database (CommitGate, CutWhileHeld).

#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QThread>
#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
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
    // Starts the desk and, once it says "hold" (twophasecutdesk.h), runs `whileHeld` beside it (the
    // test holds its commit in the server, cuts its link and lets the commit go on), which returns
    // the connections cut; returns once the desk has told the outcome of the payment held (false
    // when it did not, in a minute).
    bool startHeld(const QString& program, const QStringList& args, const std::function<int()>& whileHeld) {
        desk_.start(program, args);
        if (!waitFor(QStringLiteral("hold")))
            return false;
        cuts_ = whileHeld();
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

// The gate of the desk's database that holds in the server the commit of a press made under a
// token (the held payment's, twophasecutdesk.h; without `onToken`, of a transaction that sets the
// context ZT_TOKEN itself): a commit trigger that waits on a row the test holds, after saying in an
// autonomous transaction that it got there. Nothing else the desks do meets it: only the held
// press carries a token. A transaction that waits for no row (the first attempt of a write
// transaction) meets the held row at once and is repeated; only one that waits says it got there.
class CommitGate {
  public:
    explicit CommitGate(const QString& main, bool onToken = true) {
        QStringList statements{
            QStringLiteral("create table ZT_GATE (ID integer not null primary key, N integer)"),
            QStringLiteral("create table ZT_GATE_LOG (AT_ integer)"),
            QStringLiteral("insert into ZT_GATE (ID, N) values (1, 0)"),
            QStringLiteral("create trigger ZT_COMMIT_GATE on transaction commit as begin "
                           "  if (rdb$get_context('USER_TRANSACTION', 'ZT_TOKEN') is not null) then begin "
                           "    if (rdb$get_context('SYSTEM', 'LOCK_TIMEOUT') <> '0') then "
                           "      in autonomous transaction do insert into ZT_GATE_LOG (AT_) values (1); "
                           "    update ZT_GATE set N = N + 1 where ID = 1; "
                           "  end "
                           "end")};
        if (onToken)
            statements << QStringLiteral(
                "create trigger ZT_TOKEN_SEEN for POSTING_TOKEN after insert as begin "
                "  rdb$set_context('USER_TRANSACTION', 'ZT_TOKEN', new.TOKEN); "
                "end");
        for (const QString& sql : statements) {
            fb::Database db;
            db.open(Params(main));
            fb::Transaction tr(db);
            fb::TransactionGuard guard(tr);
            fb::Query(tr, sql).exec();
            guard.commit();
        }
        holder_.open(Params(main));
        watch_.open(Params(main));
    }
    // Closes the gate: the row is held until open().
    void close() {
        hold_ = std::make_unique<fb::Transaction>(holder_, fb::Isolation::ReadCommitted);
        hold_->start();
        fb::Query(*hold_, QStringLiteral("update ZT_GATE set N = N where ID = 1")).exec();
    }
    // Waits until a commit waits at the gate (false when none did in a minute).
    bool reached() {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 60000) {
            fb::Transaction tr(watch_, fb::Isolation::ReadCommitted);
            tr.start();
            const int n = fb::Query(tr, QStringLiteral("select count(*) from ZT_GATE_LOG")).scalar().toInt();
            tr.commit();
            if (n > 0)
                return true;
            QThread::msleep(5);
        }
        return false;
    }
    // Opens the gate: the commit that waits there goes on.
    void open() {
        if (hold_)
            hold_->rollback();
        hold_.reset();
    }

  private:
    fb::Database holder_, watch_;
    std::unique_ptr<fb::Transaction> hold_;
};

// When the gate opens against the cut of the desk's link to its own database (at the desk's end
// only: the server keeps the attachment and the commit it holds): before the cut, at once after
// it, tens of milliseconds after it, or seconds after it. The moment is the case, not a wait for
// a condition.
struct HeldMoment {
    const char* name;
    int openAfterMs;  // < 0: opened before the cut
};
inline const std::vector<HeldMoment>& HeldMoments() {
    static const std::vector<HeldMoment> all{{"opened before the cut", -1},
                                             {"opened at once", 0},
                                             {"opened 30 ms after", 30},
                                             {"opened 2 s after", 2000}};
    return all;
}

// The rounds of each moment: a few in the suite, ZV_HELD_COMMIT_ROUNDS for a long run.
inline int HeldRounds(int byDefault) {
    const QByteArray v = qgetenv("ZV_HELD_COMMIT_ROUNDS");
    return v.isEmpty() ? byDefault : std::max(1, v.toInt());
}

// Holds the desk's commit at the gate, cuts the desk's end of its link to its own database and
// opens the gate at `moment`; the connections cut (-1 when the commit never reached the gate).
inline int CutWhileHeld(CommitGate& gate, TcpRelay& relay, const HeldMoment& moment) {
    if (!gate.reached()) {
        gate.open();
        return -1;
    }
    if (moment.openAfterMs < 0)
        gate.open();
    const int cuts = relay.cutLeavingServer();
    if (moment.openAfterMs > 0)
        QThread::msleep(static_cast<unsigned long>(moment.openAfterMs));
    gate.open();
    return cuts;
}

// What a held payment's outcome said against the books: counted by the figures of a run.
struct HeldFigures {
    int rounds = 0, cuts = 0, posted = 0, notWritten = 0, split = 0, doubled = 0, untrue = 0, limbo = 0;
    QString text() const {
        return QStringLiteral(
                   "%1 rounds, %2 connections cut, told posted %3, not written %4; split %5, "
                   "doubled %6, untrue %7, left in limbo after the next start %8")
            .arg(rounds)
            .arg(cuts)
            .arg(posted)
            .arg(notWritten)
            .arg(split)
            .arg(doubled)
            .arg(untrue)
            .arg(limbo);
    }
};

// The held payment's outcome against the books, checked from the test's own attachments while the
// desk holds its own after its next payment: no lost attachment of the desk kept by the server,
// nothing in limbo, the books whole (`expectWhole`), the documents of the desk's database
// (`documents`) those posted `before` it, the held one when it was kept, and the next one; as many
// in the other database that books each of them (`partnerDocuments`); what the desk told true.
// Each fault counted in `figures`.
inline void CountHeldOutcome(GoingOnDesk& desk, const QStringList& connections, int before,
                             const std::function<void()>& expectWhole, const std::function<int()>& documents,
                             const std::function<int()>& partnerDocuments, HeldFigures& figures) {
    const QString said = desk.cutOutcome();
    const bool toldPosted = said.startsWith(QStringLiteral("posted "));
    const bool toldNotWritten = said == QStringLiteral("failed not written");
    figures.posted += toldPosted ? 1 : 0;
    figures.notWritten += toldNotWritten ? 1 : 0;
    const QStringList kept = desk.attachmentsBeyondItsOwn(connections);
    EXPECT_TRUE(kept.isEmpty()) << kept.join(QLatin1Char('\n')).toStdString();
    const QStringList limbo = Limbo(connections);
    EXPECT_TRUE(limbo.isEmpty()) << limbo.join(QLatin1Char('\n')).toStdString();
    ReadSession reads;
    const int docs = documents();
    const int partner = partnerDocuments();
    const int held = docs - before - 1;  // 1: the held payment kept
    if (docs != partner)
        ++figures.split;
    if (held > 1)
        ++figures.doubled;
    if (!(toldPosted && held == 1) && !(toldNotWritten && held == 0))
        ++figures.untrue;
    EXPECT_EQ(docs, partner) << "split: " << docs << " documents, " << partner << " in the other database";
    EXPECT_TRUE(held == 0 || held == 1) << "documents " << docs << " after " << before;
    EXPECT_TRUE((toldPosted && held == 1) || (toldNotWritten && held == 0))
        << "told \"" << said.toStdString() << "\", kept " << held << "\n"
        << desk.said().toStdString();
    expectWhole();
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
