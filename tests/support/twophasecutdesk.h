#pragma once
// What the paying test desks share beside twophasedesk.h for two more moments of a commit over
// several databases: a desk that lives through the cut of a link during its commit and goes on
// with its next payment (its attachments recover at every connection, as the programs' data
// modules make them), and a desk killed after the K-th statement that makes a journal object.
//
// The desk that goes on says, on the standard output: "cut" (twophasedesk.h) at the step of the
// cut, then the outcome of the payment cut ("posted N" or "failed TEXT"), "ready" and waits for
// the test's "next"; then the outcome of the next payment, "waiting", and waits for "quit" while
// it holds its attachments. Each recovery its attachments ran says "recovered N in DATABASE" or
// "limbo left in DATABASE: waiting for ...".

#include <QByteArray>
#include <csignal>
#include <cstdio>
#include <functional>
#include <optional>

#include "foundation/base/rulerror.h"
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
