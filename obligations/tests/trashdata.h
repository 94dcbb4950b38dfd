#pragma once
// Many obligations of the household-waste fee with their receivable partidas and a year of
// payments, written straight into a database, for the kill-and-rerun test and the benchmark of
// the yearly recalculation: a third prepaid the discounted fee from 1 February to 31 March, a
// third paid part of it then, a third nothing then; all paid something in January and later.

#include <QString>
#include <map>

namespace fb {
class Database;
class Transaction;
}  // namespace fb

namespace trashdata {

// The dues of March to December of an obligation, as "D3|..|D12" (two decimals).
using Dues = std::map<int, QString>;

// Writes the configuration row (financial year 2026), a garbage-fee kind (code 1, discount 5 %)
// and a kind of another fee (code 2), and `obligations` obligations (ids from 1; every tenth of
// the other kind) with their partidas and payments, in one transaction.
void Write(fb::Database& db, int obligations);

// The dues of every obligation as they are now, read in tr.
Dues ReadDues(fb::Transaction& tr);

// The recalculation done plainly: one aggregate query of the credits from 1 February to
// 31 March and one prepared update per obligation, in tr. The number of obligations updated.
int RecalculatePlainly(fb::Transaction& tr);

// The recalculation's floor: the same reads and updates in one block on the server (each
// obligation's credits of the period summed by its partida, each obligation updated once), in a
// transaction of its own that it commits.
void RecalculateInBlock(fb::Database& db);

}  // namespace trashdata
