#pragma once
// Many obligations of contracts of kind 3 for the close of April 2026, written straight into a
// database, for the kill-and-rerun test and the benchmark of the close of contract obligations:
// a realistic mix of obligations with a due, with interest partidas, without a principal
// partida or a revenue account, of no due in April, and not valid.

#include <map>

namespace fb {
class Database;
}

namespace taxclosedata {

constexpr int kKind = 3;
constexpr int kReceivable = 301, kInterest = 302, kRevenue = 801, kInterestRevenue = 802;

// Writes the configuration row, employee 5, the accounts with their kinds of partida and
// kind 3 of contract obligations with its close row.
void WriteSetup(fb::Database& db);

// Writes `count` obligations (ids from 1), each on a contract and a tenant of its own, with
// their partidas, in one transaction. Returns the due of each obligation the real close posts.
std::map<int, double> WriteObligations(fb::Database& db, int count);

// The principal partida of an obligation.
int PartidaOf(int obligationId);

}  // namespace taxclosedata
