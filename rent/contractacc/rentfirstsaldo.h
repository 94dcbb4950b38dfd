#pragma once
// The opening balances of a rent contract's two partidas (rent, and interest or penalties),
// put on them through the server procedure RentFirstSaldo without an accounting document:
// loaded once while a partida has no turnover, and corrected (old balance out, new in, in
// one transaction) while the rent partida has had no operation besides them.
// The rules and messages without the windows (frmaddfirstsaldof.h, frmedfirstsaldof.h).

#include <QString>
#include <QStringList>
#include <optional>

#include "rent/contract/deed/dogrent.h"

namespace fb {
class Transaction;
}

namespace firstsaldo {

// The side of the rent balance, as the side box offers it.
enum Side { kTenantOwes = 0, kTenantPaidAhead = 1 };
QStringList SideNames();

// The balance row of a partida (Party holds one per partida).
struct PartyRow {
    bool found = false;
    int id = 0;
    double dts = 0, kts = 0, nDebit = 0, nKredit = 0, nSaldo = 0;
    // Any turnover at all (the loading form's test).
    bool hasTurnover() const;
    // A turnover besides the opening balance (the correction's test).
    bool hasOperations() const;
    // The current opening balance: the debit one unless the credit one is larger.
    Side side() const;
    double amount() const;
};

// The balance row of a partida (none for 0). Locked, when the caller writes after reading: a
// posting of another desk on the partida then waits for this transaction, or this one for it,
// and never slips between the test and the write.
PartyRow ReadParty(fb::Transaction& tr, int partida, bool lock);
// The five lines of a loaded row: opening balances, turnovers and balance ("#,##0.00").
QStringList RowLines(const PartyRow& r);

// What both forms read about a contract.
struct State {
    std::optional<Dogrent> contract;
    bool rentAccountFound = false, lixAccountFound = false;
    PartyRow rent, lix;
    // Which inputs a valid contract enables.
    bool rentEnabled = false, lixEnabled = false;
    // The notes of the loading form; with any, its entry stays disabled.
    QStringList notes;
    // The notes the correction form shows one by one (they do not block it).
    QStringList correctionInfos;
    bool entryEnabled() const { return contract.has_value() && notes.isEmpty(); }
};

State ReadState(fb::Transaction& tr, int contractId);

extern const QString kConfirmRent;
extern const QString kConfirmLix;
extern const QString kConfirmRentCorrection;
extern const QString kConfirmLixCorrection;
extern const QString kHasOperations;
extern const QString kNoData;
extern const QString kFailed;

// Each raises RuleError with the text the user sees when what it re-checks inside its
// one transaction refuses, and fb::Error (passed on) when the database fails.

// Loads the rent balance on the side (refused once the partida has a turnover).
void LoadRent(fb::Transaction& tr, int contractId, double amount, int side);
// Loads the interest balance, always a debit one.
void LoadLix(fb::Transaction& tr, int contractId, double amount);
// Replaces the rent balance: the old one out on its side, the new one in on the new side.
void CorrectRent(fb::Transaction& tr, int contractId, double newAmount, int newSide);
// Replaces the interest balance.
void CorrectLix(fb::Transaction& tr, int contractId, double newAmount);

// The same with the user: the confirmation, one write transaction of the data module and
// the failure message. True once committed.
bool LoadRentInteractive(int contractId, double amount, int side);
bool LoadLixInteractive(int contractId, double amount);
bool CorrectRentInteractive(int contractId, double newAmount, int newSide);
bool CorrectLixInteractive(int contractId, double newAmount);

}  // namespace firstsaldo
