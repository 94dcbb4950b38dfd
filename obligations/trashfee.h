#pragma once
// The household-waste fee: the settings of the fee charged automatically on rent payments (four
// columns of Cfg) and the yearly recalculation of the fee held as obligations of a garbage-fee
// kind (the procedure TRASHCALCULATE). The windows are in frmtrash.h.

#include <QDate>
#include <QString>

namespace fb {
class Transaction;
}

extern const QString kTrashWrongMonth;    // "Грешен месец"
extern const QString kTrashWrongDate;     // "Грешна дата"
extern const QString kTrashConfirm;       // the question before the recalculation
extern const QString kTrashRecalculated;  // the information after it

// The four settings as Cfg holds them.
struct TrashAutoSettings {
    int hasTrashAuto = 0;  // 0 "НЕ", 1 "ДА"
    double promil = 0;
    int codeAnsTrashAcc = 0;  // 0: no account
    int hasTrashDds = 0;      // 1 taxable deals
};

// What Cfg holds now, read in tr (started when it is not; left open).
TrashAutoSettings ReadTrashSettings(fb::Transaction& tr);

// The values written for the window's choices: with "НЕ" every column is 0, whatever the fields
// showed. account 0 and promil 0 are kept with "ДА": the fee may be switched on before they are
// known.
TrashAutoSettings TrashSettingsOfChoice(bool charged, double promil, int account, bool taxable);

// Writes the settings into the one row of Cfg in one write transaction, then reloads the
// configuration in memory, so that the next rent payment charges by them. A database error is passed
// on and the configuration in memory stays as it was.
void SaveTrashSettings(fb::Transaction& write, const TrashAutoSettings& s);

// The refusal of the recalculation on the workstation's day: kTrashWrongMonth in January and
// February, kTrashWrongDate before the 25th; empty when it may run.
QString TrashRecalculationRefusal(const QDate& workstationDay);

// TRASHCALCULATE in one write transaction, committed whole or not at all.
void RunTrashCalculation(fb::Transaction& write);
