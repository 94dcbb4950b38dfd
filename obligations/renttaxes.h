#pragma once
// The additional obligations of one rent contract (register type 1): their list with the
// balances of their partidas, the dues of the twelve months against the kind's due dates, and the
// removal of one without balance. Rules only; the windows are in frmrenttaxf.h.

#include <QDate>
#include <QString>
#include <array>

#include "platform/grid/rowmodel.h"

namespace fb {
class Transaction;
}

namespace renttax {

using Months = std::array<double, 12>;
using DueDates = std::array<QDate, 12>;  // an invalid date: the month has none

// The contract's header as the window shows it.
struct Contract {
    bool found = false;
    QString nDog;
    QDate dateOk, dateDo;
    int custId = 0;  // the tenant, the person of new obligations (0 when none)
};
Contract ReadContract(fb::Transaction& tr, int contractId);

// The contract's obligations of register type 1 in the order of their ids, as the list and the
// summary show them: the columns of VIEWTAXESBYDOG_ID and the balances of both partidas
// (RR_DT, RR_KT, RR_SD, RL_DT, RL_KT, RL_SD, RRL_SD).
void ReadObligations(fb::Transaction& tr, int contractId, grid::RowModel& model);

// The due dates of a kind's months (M1..M12; none when empty or not after the zero date).
DueDates ReadDueDates(fb::Transaction& tr, int kind);

// "За м.януари не е определена дата на падеж" and the others, month 1..12.
QString NoDueDateText(int month);

// The first month (1..12) with a due other than 0 and no due date; 0 when there is none.
int FirstMonthWithoutDueDate(const Months& dues, const DueDates& dates);

// Saves the dues as typed in one bound update, after checking them against the due dates of the
// obligation's kind read again in the transaction. RuleError with the month's text when refused,
// or when the obligation is gone; a database failure passes on.
void SaveDues(fb::Transaction& write, int obligationId, const Months& dues);
// The same with the user: the refusal as a warning. True once saved.
bool SaveDuesInteractive(int obligationId, const Months& dues);

extern const QString kConfirmRemoval;
extern const QString kNoDeleteRight;
extern const QString kBalanceNotZero;
extern const QString kRemoved;

// Removes the obligation's Taxes row (its partidas stay), refusing with kBalanceNotZero when the
// rounded balance of its receivable or of its interest partida is not 0, read again in the
// transaction.
void RemoveObligation(fb::Transaction& write, int obligationId);
// "Премахни": the confirmation, the right, the removal and its message. True once removed.
bool RemoveObligationInteractive(int obligationId);

}  // namespace renttax
