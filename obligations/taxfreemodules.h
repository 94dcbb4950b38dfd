#pragma once
// The windows of the obligations of obliged persons that the register opens and that the desk
// payment opens too; InstallObligationModules assigns them (each says that it is not available
// until then).

#include <QDate>

#include "foundation/shell/modules.h"

namespace modules {

extern EntryPoint<void(int obligationId)> ShowTaxFreeStop;
extern EntryPoint<void(int obligationId, int custId)> ShowTaxFreeStorno;
extern Routine ShowTaxFreeSummary;
// The period of the operations of a person; false when cancelled.
extern EntryPoint<bool(QDate& from, QDate& to)> AskTaxFreePeriod;
extern EntryPoint<void(int custId, const QDate& from, const QDate& to)> ShowTaxFreeOperations;
extern EntryPoint<void(int custId)> ShowTaxFreeByPerson;
// The annulment of the desk payment's invoices, which the entry dialog of the payment opens.
extern Routine ShowTaxFreeInvoiceStorno;

}  // namespace modules
