#pragma once
// The reversal of an accrual of an obliged person's obligation: a document of the financial year on
// the obligation's receivable partida is reversed by the accrual's own posting (taxfreeaccrual.h)
// with the document's amount negated, its date and obligation month, in today's posting month; the
// obligation's month column is lowered by the same amount. Nothing marks a document as reversed: a
// reversal may itself be reversed, and a document reversed again. The window is frmtaxstornofreef.h.

#include <QDate>
#include <QString>
#include <optional>

#include "ledger/ledgerreports.h"
#include "ledger/posting.h"
#include "obligations/taxfreeaccrual.h"

namespace fb {
class Transaction;
}

namespace taxfreestorno {

extern const QString kNoMonth;  // "Грешно декодиране на месец за задължения"
extern const QString kFailed;  // "Грешка при осчетоводяване на сторнировъчна операция"

// The documents of kind 10 of register type 4 of the person in the financial year that have an
// article on the obligation's receivable partida (a document of another obligation of the same
// person is not offered), by id.
ledger::ReportQuery DocumentsQuery(int workYear, int custId, int partidR);

// What the reversal takes from the chosen document.
struct Document {
    int orderId = 0;
    QString ref;  // trimmed
    QDate dateO;  // without time
    int md = 0;   // the obligation month; 0 when none
    double items = 0;
};
// The document when it is still one the obligation's list offers.
std::optional<Document> ReadDocument(fb::Transaction& tr, int obligationId, int orderId);

// The checks of the chosen document, in their order: the financial year, then the month. The
// warning's text, empty when it may be reversed.
QString Refusal(const Document& d);

// The accrual that reverses the document on the obligation.
taxfreeacc::Accrual ReversingAccrual(int obligationId, const Document& d);

// The reversal of one document: the document read again and the accrual built in the posting's
// transaction, so that a document no longer offered is refused there.
class TTaxFreeStorno {
  public:
    TTaxFreeStorno(int obligationId, const Document& d);
    // The reversing document built in tr; the refusal's text, empty when it may be posted.
    QString Build(fb::Transaction& tr);
    void Recheck(ledger::Poster& poster, ledger::DocumentHeader& header);
    void AfterArticles(ledger::Poster& poster, const ledger::PostedDocument& doc);
    // Posts in the poster's active transaction.
    ledger::PostedDocument Post(ledger::Poster& poster);
    const taxfreeacc::TTaxFreeAccrual& accrual() const { return accrual_; }

  private:
    int obligationId_, orderId_;
    taxfreeacc::TTaxFreeAccrual accrual_;
};

// "Сторнирай задължение" with the user, in this order: the confirmation, the financial year, the
// month, the accounting check, then one write transaction and the message. The reversing document,
// or nothing (declined, refused, or failed and rolled back whole). `token` identifies the reversal
// being pressed (ledger/postingtoken.h).
std::optional<ledger::PostedDocument> ReverseInteractive(int obligationId, int orderId,
                                                         const QString& token = {});

}  // namespace taxfreestorno
