/*
 * Reads, chooses and saves the four settings of the household-waste fee held in the single Cfg
 * row, decides from the workstation's day whether the yearly recalculation may run, and runs the
 * procedure TRASHCALCULATE. Reading uses a transaction the caller owns; each write runs inside
 * fb::RunWriteTransaction, and the settings save reloads the configuration in memory only after
 * that call has returned. The recalculation first stores the server date in a context variable of
 * the transaction and then runs the procedure in that same transaction, so the stamp has to come
 * first.
 */
#include "obligations/trashfee.h"

#include "foundation/data/datam.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/fb/writeretry.h"

const QString kTrashWrongMonth = QStringLiteral("Грешен месец");
const QString kTrashWrongDate = QStringLiteral("Грешна дата");
const QString kTrashConfirm = QStringLiteral(
    "Сигурни ли сте, че желаете да изпълните тази процедура? Задължително следва да сте направили сигурен "
    "архив на базата данни!");
const QString kTrashRecalculated = QStringLiteral(
    "Преизчисленията завършиха. Можете да прегледате преизчислениете такси битови отпадъци. Можете да "
    "извършите приключването на такса смет след прегледа на някой от преизчислените такси смет за да сте "
    "сигурни в изчисленията");

TrashAutoSettings ReadTrashSettings(fb::Transaction& tr) {
    // The transaction is started only when it is idle, so a transaction the caller already opened
    // is used as it is and stays open afterwards.
    if (!tr.isActive())
        tr.start();
    fb::Query q(tr, QStringLiteral("Select * from Cfg"));
    q.exec();
    TrashAutoSettings s;
    // With no Cfg row every setting keeps its zero default. Only the first row is read.
    if (q.next()) {
        s.hasTrashAuto = q.value(QStringLiteral("HASTRASHAUTO")).toInt();
        s.promil = q.value(QStringLiteral("TRASHAUTOPROMIL")).toDouble();
        s.codeAnsTrashAcc = q.value(QStringLiteral("CODEANSTRASHACC")).toInt();
        s.hasTrashDds = q.value(QStringLiteral("HASTRASHDDS")).toInt();
    }
    return s;
}

TrashAutoSettings TrashSettingsOfChoice(bool charged, double promil, int account, bool taxable) {
    if (!charged)
        return {};
    // Example: (true, 2.5, -3, false) gives {1, 2.5, 0, 0}, because an account that is not
    // positive is stored as 0, meaning no account.
    return {1, promil, account > 0 ? account : 0, taxable ? 1 : 0};
}

void SaveTrashSettings(fb::Transaction& write, const TrashAutoSettings& s) {
    fb::RunWriteTransaction(write, [&](int) {
        fb::Query q(write, QStringLiteral("Update Cfg Set HasTrashAuto=:HasTrashAuto, "
                                          "TrashAutoPromil=:TrashAutoPromil, "
                                          "CodeAnsTrashAcc=:CodeAnsTrashAcc, HasTrashDds=:HasTrashDds"));
        q.bind(QStringLiteral("HasTrashAuto"), s.hasTrashAuto)
            .bind(QStringLiteral("TrashAutoPromil"), s.promil)
            .bind(QStringLiteral("CodeAnsTrashAcc"), s.codeAnsTrashAcc)
            .bind(QStringLiteral("HasTrashDds"), s.hasTrashDds)
            .exec();
    });
    // This line is not reached when the write throws, so the settings in memory change only after
    // a write that succeeded.
    Datam->LoadInstitutionConfig();
}

QString TrashRecalculationRefusal(const QDate& workstationDay) {
    // The month is tested before the day. For example, 10 February gives kTrashWrongMonth, 20
    // March gives kTrashWrongDate, and the 25th of any month from March on gives an empty string.
    if (workstationDay.month() < 3)
        return kTrashWrongMonth;
    if (workstationDay.day() < 25)
        return kTrashWrongDate;
    return QString();
}

void RunTrashCalculation(fb::Transaction& write) {
    // The day of the run as the desk reads the server's: the procedure stamps it.
    const QDate day = Datam->ServerDate();
    fb::RunWriteTransaction(write, [&](int) {
        // rdb$set_context takes its value as a string, so the date is bound as ISO text.
        fb::Query stamp(write, QStringLiteral("select rdb$set_context('USER_TRANSACTION', 'ZV_TODAY', :d) "
                                              "from rdb$database"));
        // The select sets the context as its row is fetched.
        stamp.bind(QStringLiteral("d"), day.toString(Qt::ISODate)).scalar();
        stamp.close();
        fb::Query q(write, QStringLiteral("Execute procedure TRASHCALCULATE"));
        q.exec();
    });
}
