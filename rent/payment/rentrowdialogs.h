#pragma once
// The dialogs that compose one row of a rent payment; the row is left in Ttemp.

#include <QString>

// "Ред от фактурата" for the contract. True when the dialog was left with "Изход"; false on
// "Добре", when Ttemp holds the row and vatFlag is 1 for a row with VAT, else 0.
bool AskRentInvoiceRow(int contractId, int& vatFlag);

// "Размер на "такса смет" в лева": the amount on "Добре", 0 on "Изход".
void AskTrashAmount(double& amount);

// "Сума върху която се дължи "Такса смет"": the base on "Добре", 0 on "Изход".
void AskTrashBase(double& amount);

// "Допълнителни финансови отношения по наема": on "Добре" the chosen obligation's account,
// its VAT-due flag, the amount typed, its partida's text, the basis typed and the partida;
// on "Изход" 0, 0, 0, empty, empty, 0. The second argument is not used.
void PickRentTax(int contractId, double unused, int& codeAns, int& vatDue, double& amount, QString& part,
                 QString& basis, int& partyId);
// "Лихви по допълнителни финансови отношения по наема": the same of the obligation's interest
// and its interest partida.
void PickRentTaxInterest(int contractId, double unused, int& codeAns, int& vatDue, double& amount,
                         QString& part, QString& basis, int& partyId);
