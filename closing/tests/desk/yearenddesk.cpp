// A desk running the month end, the year end or the plan update, for the tests that kill it
// midway:
//   zv_yearenddesk FOLDER month MONTH SPEED     the month end of MONTH of the financial year
//   zv_yearenddesk FOLDER yearend YEAR SPEED    the year end to YEAR (first working day 3 January)
//   zv_yearenddesk FOLDER plans YEAR SPEED      the plans of YEAR
// It connects as the desk program does, from the settings file of FOLDER, and works through the
// program's own code. Once it has written its first rows it prints "started N"; with SPEED
// "slow" it then takes its time over each step, so that it is still writing when the test
// kills it. At the end it prints "done N"; a refusal prints "refused" and its text.
#include <QApplication>
#include <QTextStream>
#include <QThread>

#include "closing/monthend.h"
#include "closing/yearend.h"
#include "foundation/base/rulerror.h"
#include "foundation/data/datam.h"
#include "foundation/data/employee.h"
#include "platform/sys/system.h"
#include "platform/ui/recordingui.h"
#include "rent/contract/mass/rentmass.h"
#include "tests/support/childdesk.h"

int main(int argc, char** argv) {
    testsupport::UseChildDeskRuntime(argc, argv);
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 5)
        return 2;
    const QString mode = args.at(2);
    const int number = args.at(3).toInt();
    const bool slow = args.at(4) == QLatin1String("slow");
    sys::setProgramFolder(args.at(1));
    ui::ScopedRecordingUi rec;
    TDatam datam;
    if (!datam.db.isConnected())
        return 3;
    CurUserId = 5;

    QTextStream out(stdout);
    bool started = false;
    const auto step = [&](int done, int = 0) {
        if (!started) {
            started = true;
            out << "started " << done << Qt::endl;
        } else if (slow) {
            QThread::msleep(20);
        }
    };
    try {
        int done = 0;
        if (mode == QLatin1String("month")) {
            done = monthend::RunMonthEnd(datam.trWrite, number, WorkYear, step);
        } else if (mode == QLatin1String("yearend")) {
            out << "started 0" << Qt::endl;
            yearend::RunYearEnd(datam.trWrite, number, yearend::ProposedFirstWorkingDay(number));
            done = 1;
        } else if (mode == QLatin1String("plans")) {
            done = UpdateFinPlansForNewYear(datam.trWrite, number, step).recomputed;
        } else {
            return 2;
        }
        out << "done " << done << Qt::endl;
    } catch (const RuleError& e) {
        out << "refused " << e.message() << Qt::endl;
    }
    return 0;
}
