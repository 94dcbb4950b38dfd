#pragma once
// Rent contracts and obligations in debt that bear interest, written straight into a database,
// for the tests of the day end's interest, its kill-and-rerun test and its benchmark.
//
// Accounts: 101 rent receivable (partidas of kind 11), 102 interest receivable (partidas of
// kind 12), 702 interest revenue (no partida). Kinds of rent relation: 5 statutory interest,
// 6 contractual interest at 36.5 % a year (0.1 % a day). Kind of obligation 3. Rate periods:
// 01.01.2025-30.06.2025 at 2 % + 10 % and 01.07.2025-31.12.2027 at 3.6 % + 32.4 % (0.1 % a day).

#include <QDate>
#include <QString>

namespace fb {
class Database;
class Transaction;
}  // namespace fb

namespace dayenddata {

// The configuration row (year 2026, office "00"), employee 5, the accounts, kinds and rates.
void WriteSetup(fb::Database& db, bool withConfig = true);

// The partidas of contract `id` (from 1): rent and interest; of obligation `id`: its receivable
// and its interest.
int RentPartida(int id);
int InterestPartida(int id);
int TaxPartida(int id);
int TaxInterestPartida(int id);

// The owed amount of contract or obligation `id`.
double Owed(int id);

// `count` contracts from `first` in one transaction: tenants, both partidas (the rent one owing
// Owed(id), debited earlier in the year), the contract bearing interest (every third of kind 6), and
// its LdogRent row accrued up to `lastOlix` (null when invalid) with `lixva` waiting.
void WriteContracts(fb::Database& db, int first, int count, const QDate& lastOlix, double lixva = 0);

// `count` obligations of obliged persons from `first` (kind 3), their Ltaxlix rows likewise.
void WriteObligations(fb::Database& db, int first, int count, const QDate& lastOlix, double lixva = 0);

}  // namespace dayenddata
