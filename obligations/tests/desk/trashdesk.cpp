// A desk that runs the yearly recalculation of the household-waste fee on a server database, for
// the test that kills it midway.
//   zv_trashdesk CONNECTION
// Ends with 0 when the recalculation was committed, 1 when it failed.
#include <QCoreApplication>
#include <QTextStream>

#include "obligations/trashfee.h"
#include "platform/fb/database.h"
#include "platform/fb/error.h"
#include "platform/fb/transaction.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2)
        return 2;
    try {
        fb::Database db;
        db.open({args.at(1), QStringLiteral("SYSDBA"), QStringLiteral("masterkey")});
        fb::Transaction write(db, fb::Isolation::ReadCommitted);
        RunTrashCalculation(write);
        return 0;
    } catch (const fb::Error& e) {
        QTextStream(stderr) << "database: " << e.message() << "\n";
    }
    return 1;
}
