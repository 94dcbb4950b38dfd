#pragma once
// The dialogs that compose one row of a rent payment; the row is left in Ttemp.

// "Ред от фактурата" for the contract. True when the dialog was left with "Изход"; false on
// "Добре", when Ttemp holds the row and vatFlag is 1 for a row with VAT, else 0.
bool AskRentInvoiceRow(int contractId, int& vatFlag);

// "Размер на "такса смет" в лева": the amount on "Добре", 0 on "Изход".
void AskTrashAmount(double& amount);
