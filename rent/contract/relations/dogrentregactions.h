#pragma once
// The register of rent relations' own writes and reads on one contract, without the window:
// removal, service deletion, signed return receipts, notes, the overheads' preparation and the
// letters count. Each write is one transaction that checks again what another desk may have
// changed; a refusal throws RuleError with the system's text and changes nothing.

#include <QString>

// "Грешка при изтриване на договор от регистъра " that a failed removal puts before the error.
extern const QString kDogRentRemovalFailed;
// The balance test's refusal.
extern const QString kDogRentHasTurnovers;

// The balance test of the removal, before the question: the refusal text, or empty.
QString DogRentRemovalRefusal(int contractId);
// Removes the contract: the balance test again, the object freed when no other running
// contract names it, DELDOGRENT; one transaction. Throws RuleError: the balance test's
// refusal, or kDogRentRemovalFailed and the database's error.
void RemoveDogRent(int contractId);

// The stored password of the employee allows the service deletion.
bool ServiceDeletionAllowed(const QString& storedPassword);
// Removes the contract with its documents and takes back their effect on the balances, in
// one transaction; a failure (RuleError, kDogRentRemovalFailed and the cause) leaves everything
// as it was.
void ServiceDeleteDogRent(int contractId);

// Signed return receipts ("NUMRAZP"; 0 when null) and their update.
int DogRentNumRazp(int contractId);
void SetDogRentNumRazp(int contractId, int count);

// The contract's notes (empty when there are none) and their save, creating the row when
// missing.
QString DogRentNotes(int contractId);
void SaveDogRentNotes(int contractId, const QString& notes);

// Creates the contract's missing overhead rows (Ins_Rej).
void PrepareRejCosts(int contractId);

// Letters sent under the contract (0 when null).
int DogRentMailNum(int contractId);
