#pragma once
// Many rent contracts of kind 5 for the close of April 2026, written straight into a
// database, for the kill-and-rerun test and the benchmark of the real close: a realistic
// mix of running contracts with a due, ended ones, blocked ones, contracts without a rent
// partida or with no revenue account, and plans of zero.

#include <QString>
#include <map>

namespace fb {
class Database;
}

namespace realclosedata {

// Writes the configuration row, employee 5, the rent accounts (receivable 101 with its kind
// of partida 11, revenue 701) and kind 5 without interest.
void WriteSetup(fb::Database& db);

// Writes `contracts` contracts (ids from 1) with their tenants, rent partidas and plans, in
// one transaction. Returns the due of each contract the real close posts.
std::map<int, double> WriteContracts(fb::Database& db, int contracts);

// The contracts' partida: its id.
int PartidaOf(int contractId);

}  // namespace realclosedata
