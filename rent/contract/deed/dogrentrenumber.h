#pragma once
// Renumbering a contract's rent partida: the partida moves behind every partida of its group
// (the same account, kind number, kind and person, over every office), and every operation
// booked on it, in any year, gets the new partida text. A service tool of the register.

#include <QString>

namespace fb {
class Transaction;
}

// "Нямам счетоводна партида по договора": the contract has no rent partida to renumber.
extern const QString kDogRentNoPartida;

struct PartidaRenumbering {
    int partidaId = 0;
    int rid = 0;
    QString num;      // the two-digit text of rid
    QString account;  // office, kind number, person number and num run together
};

// The proposal as the data stand now (read committed, a transaction of its own). Throws
// RuleError: kDogRentNoPartida, or kDogRent99Partidas when the new number would pass 99.
PartidaRenumbering ProposePartidaRenumbering(int contractId);

// Counts the number again inside one write transaction and writes it into Part, every Party
// row of the partida and the partida text of its operations on both sides; the number
// written. Throws RuleError as the proposal does and then changes nothing.
PartidaRenumbering RenumberDogRentPartida(fb::Transaction& write, int contractId);
