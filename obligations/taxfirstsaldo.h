#pragma once
// The opening balances of an obligation: what the person already owed when the obligation was
// taken over, loaded once onto its receivable partida and, with interest, onto its interest
// partida through the server procedure TaxFirstSaldo. The partida rows are those of the
// contract's opening balances (rent/contractacc/rentfirstsaldo.h). The window is
// frmaddfirstsaldobytaxf.h.

#include <QString>
#include <QStringList>

#include "rent/contractacc/rentfirstsaldo.h"

namespace fb {
class Transaction;
}

namespace taxsaldo {

// What the window shows and enables for an obligation.
struct State {
    bool found = false;
    bool valid = false, stopped = false;
    int isOlix = 0;
    int partidR = 0, partidL = 0;
    int codeAnsR = 0, codeAnsL = 0;
    bool principalAccountFound = false, interestAccountFound = false;
    firstsaldo::PartyRow principal, interest;
    // Which amount fields a valid obligation enables (the side follows the principal).
    bool principalEnabled = false, interestEnabled = false;
    // The state panel's lines; with any, the input stays closed.
    QStringList lines;
    bool inputEnabled() const { return lines.isEmpty(); }
};

State ReadState(fb::Transaction& tr, int obligationId);

// The side of the principal, as the side list offers it.
QStringList SideNames();

extern const QString kConfirmPrincipal;
extern const QString kConfirmInterest;
extern const QString kFailed;  // "Грешка при осчетоводяване на начални салда "

// The loads in tr, each checking the obligation again there: a stopped, invalid or missing one,
// or one whose partida has a turnover already (loaded before), is refused with RuleError.
void LoadPrincipal(fb::Transaction& tr, int obligationId, double amount, int side);
void LoadInterest(fb::Transaction& tr, int obligationId, double amount);

// The same with the user: a partida with a turnover already is refused before the confirmation
// (its state panel's first line as a warning); then the confirmation, one write transaction of
// the data module and the failure message (the prefix and the database's text). True once
// committed.
bool LoadPrincipalInteractive(int obligationId, double amount, int side);
bool LoadInterestInteractive(int obligationId, double amount);

}  // namespace taxsaldo
