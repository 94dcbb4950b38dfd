#pragma once
// What the paying test desks share beside twophasedesk.h for two more moments of a commit over
// several databases: a desk that lives through the cut of a link during its commit and goes on
// with its next payment (its attachments recover at every connection, as the programs' data
// modules make them), a desk whose commit the test holds in the server while it cuts the desk's
// link to its own database, and a desk killed after the K-th statement that makes a journal
// object.
//
// The desk whose commit is held says "hold" before it, then its outcome as the desk program finds
// it out, and goes on as the desk that lives through a cut does (HoldAndGoOn).
//
// The desk that goes on says, on the standard output: "cut" (twophasedesk.h) at the step of the
// cut, then the outcome of the payment cut ("posted N" or "failed TEXT"), "ready" and waits for
// the test's "next"; then the outcome of the next payment, "waiting", and waits for "quit" while
// it holds its attachments. Each recovery its attachments ran says "recovered N in DATABASE" or
// "limbo left in DATABASE: waiting for ...".

#include <QByteArray>
#include <QScopeGuard>
#include <csignal>
#include <cstdio>
#include <functional>
#include <optional>

#include "foundation/base/rulerror.h"
#include "ledger/postingtoken.h"
#include "platform/fb/error.h"
#include "platform/fb/twophase.h"
#include "tests/support/twophasedesk.h"

namespace testdesk {

// The recovery at every attachment and reconnection, as InstallLimboRecovery installs it in the
// programs, each outcome said on the standard output.
class RecoveryAtEveryAttachment {
  public:
    RecoveryAtEveryAttachment() {
        fb::RecoverAtEveryAttachment([](const fb::ConnectParams& params, const fb::LimboOutcome& outcome) {
            if (outcome.resolved > 0)
                Say("recovered " + QByteArray::number(outcome.resolved) + " in " + params.database.toUtf8());
            if (!outcome.settled())
                Say("limbo left in " + params.database.toUtf8() + ": waiting for " +
                    outcome.waitsFor().toUtf8().replace('\n', ", "));
        });
    }
    ~RecoveryAtEveryAttachment() { fb::RecoverAtEveryAttachment({}); }
    RecoveryAtEveryAttachment(const RecoveryAtEveryAttachment&) = delete;
    RecoveryAtEveryAttachment& operator=(const RecoveryAtEveryAttachment&) = delete;
};

// Waits for the test's word on the standard input (false when the input ended).
inline bool Await(const char* word) {
    char line[64];
    while (std::fgets(line, sizeof line, stdin))
        if (QByteArray(line).trimmed() == word)
            return true;
    return false;
}

// Runs a payment (its document's number) and says its outcome: "posted N" or "failed TEXT".
inline void SayOutcome(const std::function<int()>& pay) {
    try {
        Say("posted " + QByteArray::number(pay()));
    } catch (const fb::Error& e) {
        Say("failed " + e.message().toUtf8().replace('\n', ' '));
    } catch (const RuleError& e) {
        Say("failed " + e.message().toUtf8().replace('\n', ' '));
    }
}

// The desk that goes on after the cut: the payment cut at `cut` (a step trace says each step),
// then on the test's word the next one, then it waits for the test's "quit". The recovery at every
// attachment must be in force before the databases were opened.
inline int GoOnAfterTheCut(const CutAt& cut, const std::function<int()>& pay) {
    {
        const StepTrace trace(cut);
        SayOutcome(pay);
    }
    Say("ready");
    if (!Await("next"))
        return 1;
    SayOutcome(pay);
    Say("waiting");
    return Await("quit") ? 0 : 1;
}

// The token of the press the test holds at its commit (SayHeldOutcome); the desks' postings carry
// it when set, as a window's posting carries its document's.
inline QString& PressToken() {
    static QString token;
    return token;
}

// Runs the payment whose commit the test holds in the server (a commit trigger waiting on a gate)
// while it cuts the desk's link to its own database, under a token, and says its outcome as the
// desk program finds it out: "posted N" when the commit answered; after an answer lost at the
// commit, the desk's database connected again as the data module does it (the lost attachment
// ended by the new one, the recovery run at it) and the token looked up: "posted N", "failed not
// written" or "failed unknown". Any other failure: "failed TEXT".
inline void SayHeldOutcome(fb::Database& main, const std::function<int()>& pay) {
    PressToken() = ledger::NewPostingToken();
    const QString token = PressToken();
    const auto clear = qScopeGuard([] { PressToken().clear(); });
    try {
        Say("posted " + QByteArray::number(pay()));
        return;
    } catch (const fb::Error& e) {
        if (!e.isAtCommit()) {
            Say("failed " + e.message().toUtf8().replace('\n', ' '));
            return;
        }
    } catch (const RuleError& e) {
        Say("failed " + e.message().toUtf8().replace('\n', ' '));
        return;
    }
    const fb::ConnectParams params = main.params();
    try {
        main.close();
    } catch (const fb::Error&) {
        // The lost attachment is let go all the same, and ended by the next one.
    }
    try {
        main.open(params);
    } catch (const fb::Error& e) {
        Say("failed unknown: " + e.message().toUtf8().replace('\n', ' '));
        return;
    }
    std::optional<ledger::StoredDocument> stored;
    switch (ledger::LookUpPostingOutcome(main, token, 10, &stored)) {
        case ledger::PostingOutcome::Written:
            Say("posted " + QByteArray::number(stored ? stored->doc.orderId : 0));
            return;
        case ledger::PostingOutcome::NotWritten:
            Say("failed not written");
            return;
        case ledger::PostingOutcome::Unknown:
            Say("failed unknown");
            return;
    }
}

// The desk whose payment the test holds at its commit: `prepare` posts what it reverses, if
// anything, saying nothing; then the held payment (SayHeldOutcome), "ready", on the test's "next"
// the next payment, "waiting", and it waits for "quit" while it holds its attachments. The
// recovery at every attachment must be in force before the databases were opened.
inline int HoldAndGoOn(fb::Database& main, const std::function<void()>& prepare,
                       const std::function<int()>& held, const std::function<int()>& next) {
    if (prepare)
        prepare();
    Say("hold");
    SayHeldOutcome(main, held);
    Say("ready");
    if (!Await("next"))
        return 1;
    SayOutcome(next);
    Say("waiting");
    return Await("quit") ? 0 : 1;
}

// Kills the program after the K-th statement that made an object of a journal (counted over
// every database from 1), saying "journal DATABASE OBJECT" after each.
class DieAfterJournalStatement {
  public:
    explicit DieAfterJournalStatement(int k)
        : hook_([k, made = 0](fb::Database& db, const fb::JournalObject& object) mutable {
              Say("journal " + db.params().database.toUtf8() + ' ' + object.name);
              if (++made == k)
                  std::raise(SIGKILL);
          }) {}

  private:
    fb::ScopedJournalObjectHook hook_;
};

// The cut of "cut-go-on STEP DATABASE" among the arguments from `first`, or nothing.
inline std::optional<CutAt> GoOnCutOf(int argc, char** argv, int first) {
    if (argc < first + 3 || QByteArray(argv[first]) != "cut-go-on")
        return std::nullopt;
    const std::optional<fb::TwoPhaseStep> step = StepNamed(argv[first + 1]);
    if (!step)
        return std::nullopt;
    return CutAt{*step, QByteArray(argv[first + 2]).toInt()};
}

// The K of "die-journal K" among the arguments from `first` (0: none).
inline int DieJournalOf(int argc, char** argv, int first) {
    if (argc < first + 2 || QByteArray(argv[first]) != "die-journal")
        return 0;
    return QByteArray(argv[first + 1]).toInt();
}

}  // namespace testdesk
