#pragma once
// What the paying test desks share for the tests of the commit over several databases: a line
// on the standard output at each moment of a payment (written at once, so that a test that
// kills the desk knows by the last line where the kill landed), and the cut of a link: at the
// chosen step of the commit for the chosen database the desk says "cut" and waits until the
// test has closed that database's connection and answered.

#include <unistd.h>

#include <QByteArray>
#include <cstdio>
#include <optional>
#include <vector>

#include "platform/fb/transaction.h"

namespace testdesk {

// One line on the standard output, unbuffered.
inline void Say(const QByteArray& line) {
    const QByteArray text = line + '\n';
    qsizetype done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(STDOUT_FILENO, text.constData() + done, size_t(text.size() - done));
        if (n <= 0)
            return;
        done += n;
    }
}

inline const char* StepName(fb::TwoPhaseStep step) {
    switch (step) {
        case fb::TwoPhaseStep::BeforePrepare:
            return "before-prepare";
        case fb::TwoPhaseStep::AfterPrepare:
            return "after-prepare";
        case fb::TwoPhaseStep::BeforeCommit:
            return "before-commit";
        case fb::TwoPhaseStep::AfterCommit:
            return "after-commit";
    }
    return "?";
}

inline std::optional<fb::TwoPhaseStep> StepNamed(const QByteArray& name) {
    for (fb::TwoPhaseStep s : {fb::TwoPhaseStep::BeforePrepare, fb::TwoPhaseStep::AfterPrepare,
                               fb::TwoPhaseStep::BeforeCommit, fb::TwoPhaseStep::AfterCommit})
        if (name == StepName(s))
            return s;
    return std::nullopt;
}

// Every step of a commit over `databases` databases, by name, with its database, in the order
// the commit takes them (fb::TwoPhaseSteps).
struct NamedStep {
    const char* step;
    int database;
};
inline std::vector<NamedStep> StepsOfACommit(int databases) {
    std::vector<NamedStep> all;
    for (const fb::TwoPhaseMoment& m : fb::TwoPhaseSteps(databases))
        all.push_back({StepName(m.step), m.database});
    return all;
}

// Whether a payment whose program died, or whose link to `database` was cut, at `step` of its
// commit is kept: once the desk's database (0) committed it, the decision, and never before.
// A joined database's link cut after its prepare does not stop the desk's commit.
inline bool KeptWhenBrokenOffAt(const QByteArray& step, int database) {
    if (database == 0)
        return step == StepName(fb::TwoPhaseStep::AfterCommit);
    return step != StepName(fb::TwoPhaseStep::BeforePrepare);
}

// Where the link is cut: at `step` for the database `database` (0 the desk's own, then the
// joined ones in their order).
struct CutAt {
    fb::TwoPhaseStep step = fb::TwoPhaseStep::BeforePrepare;
    int database = 0;
};

// Says every step of every commit ("step after-prepare 1"); at `cut` says "cut" and waits for
// the test's line on the standard input.
class StepTrace {
  public:
    explicit StepTrace(std::optional<CutAt> cut = std::nullopt)
        : hook_([cut](fb::TwoPhaseStep step, int database) {
              Say(QByteArray("step ") + StepName(step) + ' ' + QByteArray::number(database));
              if (cut && cut->step == step && cut->database == database) {
                  Say("cut");
                  char line[64];
                  if (!std::fgets(line, sizeof line, stdin))
                      return;
              }
          }) {}

  private:
    fb::ScopedTwoPhaseStepHook hook_;
};

// The cut of "cut STEP DATABASE" among the arguments from `first`, or nothing.
inline std::optional<CutAt> CutOf(int argc, char** argv, int first) {
    if (argc < first + 3 || QByteArray(argv[first]) != "cut")
        return std::nullopt;
    const std::optional<fb::TwoPhaseStep> step = StepNamed(argv[first + 1]);
    if (!step)
        return std::nullopt;
    return CutAt{*step, QByteArray(argv[first + 2]).toInt()};
}

}  // namespace testdesk
