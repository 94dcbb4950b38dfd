// A desk running the mass rent change, for the test that kills it midway:
//   zv_massdesk FOLDER MODE
// It connects as the desk program does, from the settings file of FOLDER, and raises by 10 %
// from the 15th of April of the financial year the rents of kind 5 with their plans, through
// the program's own code. Once it has written its first contracts it prints "started N"; in
// MODE "slow" it then takes its time over each step, so that it is still writing when the
// test kills it. At the end it prints "done N" (the contracts changed).
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTextStream>
#include <QThread>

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
    if (args.size() < 3)
        return 2;
    const bool slow = args.at(2) == QLatin1String("slow");
    sys::setProgramFolder(args.at(1));
    ui::ScopedRecordingUi rec;
    TDatam datam;
    if (!datam.db.isConnected())
        return 3;
    CurUserId = 5;

    MassChangeRequest request;
    request.from = QDate(WorkYear, 4, 15);
    request.percent = 10;
    request.raise = true;
    request.kinds = {5};
    request.withPlans = true;
    QTextStream out(stdout);
    bool started = false;
    const std::vector<RentChangeRow> rows = ApplyRentChange(datam.trWrite, request, WorkYear, [&](int done) {
        if (!started) {
            started = true;
            out << "started " << done << Qt::endl;
        } else if (slow) {
            QThread::msleep(20);
        }
    });
    out << "done " << rows.size() << Qt::endl;
    return 0;
}
