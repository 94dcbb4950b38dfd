// A desk creating the monthly invoices of rent of kinds 5 and 7 for the current month, for the
// test that kills it midway:
//   zv_invoicedesk FOLDER MODE
// It connects as the desk program does, from the settings file of FOLDER, with monthly
// invoices and their VAT enabled (VAT debit account 419, sales VAT 453), and bills through the
// program's own code. After its first contracts it prints "started"; in MODE "slow" it then
// takes its time over each contract, so that it is still billing when the test kills it. At
// the end it prints "done CREATED VAT PASSED".
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTextStream>
#include <QThread>

#include "foundation/data/datam.h"
#include "foundation/data/employee.h"
#include "platform/fb/transaction.h"
#include "platform/sys/clock.h"
#include "platform/sys/system.h"
#include "platform/ui/recordingui.h"
#include "rent/invoice/rentinvoicecreation.h"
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
    InstitutionConfig.rIsDdsInMend = 1;
    InstitutionConfig.RISSIMPLEINVINMEND = 1;
    InstitutionConfig.RDDSRATE = 20;
    InstitutionConfig.rDDSinMendAnsCode = 419;
    InstitutionConfig.rddsKTMendansCode = 453;

    const QDate day = sys::today();
    rentinv::TRentInvoiceCreation run(QStringLiteral("5,7"), day);
    {
        fb::Transaction read(datam.db, fb::Isolation::ReadCommittedNoWait);
        read.start();
        run.Collect(read, run.LoadContracts(read));
        read.commit();
    }
    QTextStream out(stdout);
    int steps = 0;
    const rentinv::TRentInvoiceResult result = run.Create(day, day.month(), [&] {
        if (++steps == 20)
            out << "started" << Qt::endl;
        else if (steps > 20 && slow)
            QThread::msleep(5);
    });
    out << "done " << result.created << " " << result.vatDocuments << " " << result.passedOver << Qt::endl;
    return 0;
}
