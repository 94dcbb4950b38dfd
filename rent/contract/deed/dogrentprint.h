#pragma once
// The print of a contract's text from a template of its kind (or one the user chose): the
// conclusion, the edit and the annex fill the same variables c1 to c36 (the edit adds c37, the
// vehicle model) into "Report.Doc" and open it.

#include <QString>
#include <QStringList>

// The lines "c1=" .. "c36=" (and "c37=" with the vehicle model) of the contract, from the print
// records that LoadDogRentBase fills.
QStringList DogRentPrintValues(int contractId, bool withCarModel = false);

// The print: the warning "Липсва файл ... за печат на документ" when the template is missing,
// nothing for a contract not saved yet (id below 1), else the document is written and opened.
// True when written.
bool PrintDogRent(int contractId, const QString& templateName, bool withCarModel = false);
