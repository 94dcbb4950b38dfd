#pragma once
// Accounting documents entered on an obligation: an invoice issued outside the desk, a cash
// receipt order or another document that raises what the person owes. They are the documents
// added to a rent contract (rent/contractacc/rentdocentry.h) on the obligation's receivable
// partida against its revenue account, with reference "T" and kind 10, and an invoice row of the
// obligation's kind. The window is frmadddoctotaxf.h.

#include <QDate>
#include <QString>
#include <functional>
#include <optional>

#include "ledger/posting.h"
#include "rent/contractacc/rentdocentry.h"

namespace fb {
class Transaction;
}

namespace taxdoc {

// The obligation as the document's holder: its receivable partida and account, its revenue
// account, VAT, person, register and kind. The register link is the obligation's contract, or
// the obligation itself when it has none.
rentdoc::Holder ObligationHolder(fb::Transaction& tr, int obligationId);

// What the window enters: dues, or amounts paid ahead (which it only warns about).
enum Mode { kDues = 0, kOverpaid = 1 };
// The mode after a look at the receivable partida's opening balances: an opening credit above
// the debit turns dues into overpaid amounts, an opening debit above the credit back.
int NextMode(int mode, double dts, double kts);

extern const QString kOverpaidOnly;  // "Тази форма е разработена с цел да зареди ..."

// What the window shows of the obligation.
struct State {
    bool found = false;
    QString contractNumber;  // trimmed N_DOG of the obligation's contract
    QDate contractDate;
    QString kindName;
    int partidR = 0, partidL = 0;
    double dts = 0, kts = 0;  // the receivable partida's opening balances
};
State ReadState(fb::Transaction& tr, int obligationId);

// The two read-only lines over the entry in a mode and for a side (0 the obligation, 1 its interest).
QString PurposeText(int mode);
QString SubjectText(int side);

// "Запис": in the overpaid mode only the warning; in the mode of dues the document with the user
// (the checks, the confirmation, one write transaction, `reset`, the success message).
std::optional<ledger::PostedDocument> SaveTaxDocument(int mode, const rentdoc::Input& input,
                                                      const std::function<void()>& reset = {});

}  // namespace taxdoc
