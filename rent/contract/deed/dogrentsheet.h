#pragma once
// A rent contract written out as lines of text for the text viewers and prints of the
// contract register, the desk payment, the monthly close and the rent reports: the full
// information sheet of the contract and its financial plan for the financial year.
// User-interface thread only; they read through the data module and raise database errors.

#include <QDateTime>
#include <QStringList>

// The sheet: main data, accounting data with balances and turnovers, interest, tenant,
// object, the additional obligations and a signed footer. The list is cleared first. A
// contract that does not exist gives the header, its obligations (if any) and the footer.
void DogRentSheetLines(int contractId, QStringList& lines);
// The same with the moment the footer names.
void DogRentSheetLinesAt(int contractId, QStringList& lines, const QDateTime& now);

// The contract's plan for the financial year month by month, under the contract's lines.
// The list is cleared first; without the contract only the heading, without its plan row
// no months.
void FinPlanLines(int contractId, QStringList& lines);
