#pragma once
// The desk side of a race of two desks over one row: a desk process connected through the
// settings file of its folder (its first argument), as the desk program connects, that takes
// one command a line from its standard input and answers each with one line:
//   "prep ARGS..."  reads what the window would have read before the press on the row ARGS
//                   name; answers "ready" (or "error TEXT")
//   "go T"          presses at the instant T (milliseconds since the epoch), so that both desks
//                   press together; answers "won TEXT", "lost TEXT" (refused, in the system's
//                   words) or "error TEXT" (anything else: a failure of the test)
//   "quit"
// The same process races round after round: a loser must be able to go on.

#include <unistd.h>

#include <QApplication>
#include <QDateTime>
#include <QStringList>
#include <QTextStream>
#include <QThread>
#include <cstdio>
#include <functional>
#include <iostream>
#include <string>

#include "foundation/base/rulerror.h"
#include "foundation/data/datam.h"
#include "foundation/data/employee.h"
#include "platform/fb/error.h"
#include "platform/sys/system.h"
#include "platform/ui/recordingui.h"
#include "tests/support/childdesk.h"

namespace testsupport {

struct TRaceOutcome {
    bool won = false;
    QString text;  // what the desk was told (the loser's refusal), one line
};

using TRaceAction = std::function<TRaceOutcome()>;
// Given the arguments of "prep", returns the press. Throwing RuleError or fb::Error answers
// "error".
using TRacePrepare = std::function<TRaceAction(const QStringList& args)>;

// What the recording UI showed since `from`, joined on one line: the loser's messages.
inline QString ShownSince(const ui::RecordingUi& rec, qsizetype from) {
    QStringList texts;
    for (qsizetype i = from; i < rec.messages.size(); ++i) texts << rec.messages.at(i).text;
    return texts.join(QStringLiteral(" | ")).replace(QLatin1Char('\n'), QLatin1Char(' '));
}

inline void RaceSay(const QString& line) {
    const QByteArray text = line.toUtf8() + '\n';
    qsizetype done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(STDOUT_FILENO, text.constData() + done, size_t(text.size() - done));
        if (n <= 0)
            return;
        done += n;
    }
}

// Runs the desk: `setup` once after the data module is connected (the settings a window's
// module would have loaded), then the commands. Returns the process's exit code.
inline int RunRaceDesk(int argc, char** argv, const std::function<void(TDatam&, ui::RecordingUi&)>& setup,
                       const TRacePrepare& prepare) {
    UseChildDeskRuntime(argc, argv);
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2)
        return 2;
    sys::setProgramFolder(args.at(1));
    ui::ScopedRecordingUi rec;
    TDatam datam;
    if (!datam.db.isConnected())
        return 3;
    CurUserId = 5;
    if (setup)
        setup(datam, *rec);
    TRaceAction press;
    std::string raw;
    while (std::getline(std::cin, raw)) {
        const QString line = QString::fromStdString(raw).trimmed();
        QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.isEmpty())
            continue;
        const QString command = words.takeFirst();
        try {
            if (command == QLatin1String("quit")) {
                break;
            } else if (command == QLatin1String("prep")) {
                press = prepare(words);
                RaceSay(QStringLiteral("ready"));
            } else if (command == QLatin1String("go") && press && !words.isEmpty()) {
                // Both desks press at the same instant of the clock, whichever read its line first.
                const qint64 at = words.at(0).toLongLong();
                while (QDateTime::currentMSecsSinceEpoch() < at) QThread::usleep(200);
                const TRaceOutcome outcome = press();
                press = nullptr;
                RaceSay((outcome.won ? QStringLiteral("won ") : QStringLiteral("lost ")) + outcome.text);
            } else {
                RaceSay(QStringLiteral("error unknown command: ") + line);
            }
        } catch (const RuleError& e) {
            press = nullptr;
            RaceSay(QStringLiteral("error ") + e.message().replace(QLatin1Char('\n'), QLatin1Char(' ')));
        } catch (const fb::Error& e) {
            press = nullptr;
            RaceSay(QStringLiteral("error ") + e.message().replace(QLatin1Char('\n'), QLatin1Char(' ')));
        }
    }
    return 0;
}

}  // namespace testsupport
